/*
 * Tests a controller that holds text together with one style mask per UTF-16 unit, and its use by
 * the text field and the toolbar. Edits reach it as whole new values with a selection, and it has
 * to work out which units were kept and which are new. Kept units hold on to their masks, while
 * new ones take the typing style set by toggling with no text selected. The last test connects the
 * real widgets to one shared controller, so changes flow both ways.
 */
#include "core/forms/description_editor/description_controller.h"
#include "core/forms/description_editor/description_text_edit.h"
#include "core/forms/description_editor/description_toolbar.h"

#include "test_main.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

using korvik::documents::DescriptionRun;
using korvik::documents::FormattedDescription;
using korvik::forms::DescriptionController;

namespace {

// Plain ints, so that combinations such as `I | U` can be listed directly in the expected masks.
constexpr int B = DescriptionController::Bold;
constexpr int I = DescriptionController::Italic;
constexpr int U = DescriptionController::Underline;

// Types one character at the cursor, as a text field would report it.
void type(DescriptionController &c, const QString &characters)
{
    // A negative extent means that no selection was set yet, in which case typing starts at the
    // end of the text.
    int cursor = c.selectionExtent() < 0 ? int(c.text().size()) : c.selectionExtent();
    for (const QChar ch : characters) {
        QString text = c.text();
        text.insert(cursor, ch);
        ++cursor;
        // Reported once per character with a collapsed cursor behind it, so each step is a
        // separate edit that differs from the last text by a single unit.
        c.setValue(text, cursor, cursor);
    }
}

// Passing the same text back changes the selection alone. `base` may be larger than `extent`, as
// when selecting backwards.
void select(DescriptionController &c, int base, int extent)
{
    c.setValue(c.text(), base, extent);
}

// One row of edits: the text and style mask per UTF-16 unit before, the typing style, the
// text after the edit and the masks that must follow it.
struct EditCase
{
    // `masks` needs one entry for each UTF-16 unit of `before`; `edits` reads them by index.
    QString before;
    QList<int> masks;
    int typing = 0;
    QString after;
    QList<int> expected;
};

} // namespace

Q_DECLARE_METATYPE(EditCase)

class DescriptionControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsRunsIntoMasks()
    {
        const QString json = FormattedDescription({DescriptionRun{QStringLiteral("ab"), true, false, false},
                                                   DescriptionRun{QStringLiteral("c"), false, true, true},
                                                   DescriptionRun{QStringLiteral("d"), false, false, false}})
                                 .encode();
        // The plain text is a fallback, so it must not show up while the encoded runs can be read.
        DescriptionController c(json, QStringLiteral("ignored"));
        QCOMPARE(c.text(), QStringLiteral("abcd"));
        QCOMPARE(c.styles(), (QList<int>{B, B, I | U, 0}));
        // Loading sets no selection; -1 stays until a value with a cursor is reported.
        QCOMPARE(c.selectionBase(), -1);
        QCOMPARE(c.document().encode(), json);
    }

    void plainAndBrokenInputLoadsThePlainText()
    {
        DescriptionController plain(std::nullopt, QStringLiteral("Usluga"));
        QCOMPARE(plain.styles(), QList<int>(6, 0));
        QCOMPARE(plain.document().runs().size(), 1);
        DescriptionController empty(std::nullopt, QString());
        // Empty text gives no runs at all, not one run with empty text.
        QCOMPARE(empty.document().encode(), QStringLiteral("[]"));
        // Valid JSON, but the run has no text. The whole input is then given up for the plain
        // text, with all styles cleared.
        DescriptionController broken(QStringLiteral(R"([{"bold":true}])"), QStringLiteral("Usluga"));
        QCOMPARE(broken.text(), QStringLiteral("Usluga"));
        QCOMPARE(broken.styles(), QList<int>(6, 0));
    }

    void documentMergesEqualMasks()
    {
        DescriptionController c(std::nullopt, QString());
        type(c, QStringLiteral("ab"));
        c.toggle(DescriptionController::Bold);
        type(c, QStringLiteral("cd"));
        // Bold has to be switched off before italic is switched on. The bits are independent, so
        // otherwise the last letter would carry both.
        c.toggle(DescriptionController::Bold);
        c.toggle(DescriptionController::Italic);
        type(c, QStringLiteral("e"));
        // Five masks collapse into three runs, because neighbouring units with the same mask are
        // joined.
        QCOMPARE(c.document().encode(),
                 QStringLiteral(R"([{"text":"ab","bold":false,"italic":false,"underline":false},)"
                                R"({"text":"cd","bold":true,"italic":false,"underline":false},)"
                                R"({"text":"e","bold":false,"italic":true,"underline":false}])"));
    }

    void typingStyleFollowsTheCollapsedToggle()
    {
        DescriptionController c(std::nullopt, QString());
        c.toggle(DescriptionController::Bold);
        type(c, QStringLiteral("abc"));
        // Toggling with a collapsed cursor affects what is typed next; the three letters already
        // entered stay bold.
        c.toggle(DescriptionController::Bold);
        type(c, QStringLiteral("d"));
        QCOMPARE(c.styles(), (QList<int>{B, B, B, 0}));
    }

    void toggleOverASelection()
    {
        DescriptionController c(FormattedDescription({DescriptionRun{QStringLiteral("wo"), true, false, false},
                                                      DescriptionRun{QStringLiteral("rd!"), false, false, false}})
                                    .encode(),
                                QString());
        // Base 4 and extent 0 cover units 0 to 3, so the exclamation mark at index 4 is outside.
        select(c, 4, 0); // a backwards selection of "word"
        // Half of the selection is bold already. A mixed selection becomes bold throughout, and
        // the bit is removed only when all of it has it, as in the second toggle.
        c.toggle(DescriptionController::Bold);
        QCOMPARE(c.styles(), (QList<int>{B, B, B, B, 0}));
        c.toggle(DescriptionController::Bold);
        QCOMPARE(c.styles(), QList<int>(5, 0));
        QCOMPARE(c.typingStyle(), 0);
    }

    void edits_data()
    {
        QTest::addColumn<EditCase>("row");
        const auto row = [](const char *name, EditCase edit) { QTest::newRow(name) << edit; };
        row("delete inside a bold run", {"abcd", {B, B, B, B}, 0, "abd", {B, B, B}});
        // The shared x and y at the ends keep their masks, and the three units between them count
        // as new. They take the typing style of 0, not the bold of the text they replace.
        row("type over a bold selection", {"xBOLDy", {0, B, B, B, B, 0}, 0, "xnewy", {0, 0, 0, 0, 0}});
        row("paste with italic typing style", {"ad", {B, U}, I, "abcd", {B, I, I, U}});
        // Comparing the texts can't tell which a is new. Matching from the front first uses up
        // both old ones, so the new unit is at index 2 and gets the underline.
        row("insert before repeated letters lands last", {"aab", {B, B, 0}, U, "aaab", {B, B, U, 0}});
        row("clear everything", {"abc", {B, I, U}, 0, "", {}});
        // The emoji takes two UTF-16 units, so the text starts with four masks, and deleting it
        // has to remove two.
        row("surrogate pair", {QStringLiteral("a\U0001F600b"), {0, B, B, 0}, 0, QStringLiteral("ab"), {0, 0}});
    }

    void edits()
    {
        QFETCH(EditCase, row);
        const auto &[before, masks, typing, after, expected] = row;
        QList<DescriptionRun> runs;
        // One run per unit allows each row to give any mask to any position.
        for (int i = 0; i < before.size(); ++i)
            runs.append(DescriptionRun{before.mid(i, 1), (masks.at(i) & B) != 0, (masks.at(i) & I) != 0,
                                       (masks.at(i) & U) != 0});
        DescriptionController c(FormattedDescription(runs).encode(), QString());
        // Confirms the starting point, so that a later mismatch is due to the edit and not to
        // loading.
        QCOMPARE(c.styles(), masks);
        for (const DescriptionController::StyleBit bit :
             {DescriptionController::Bold, DescriptionController::Italic, DescriptionController::Underline}) {
            if (typing & bit)
                c.toggle(bit); // the selection is invalid, so this sets the typing style
        }
        QCOMPARE(c.typingStyle(), typing);
        c.setValue(after, int(after.size()), int(after.size()));
        QCOMPARE(c.styles(), expected);
        // There must be one mask per UTF-16 unit after any edit, as the two lists are matched by
        // index.
        QCOMPARE(c.styles().size(), c.text().size());
    }

    void bulletsToggleOnTheCursorLine()
    {
        DescriptionController c(std::nullopt, QStringLiteral("a\nb"));
        // Position 3 is the end of the second line. The bullet and its space go in at the start of
        // that line, index 2, so the cursor moves from 3 to 5 and returns to 3 when they are
        // removed.
        select(c, 3, 3);
        c.bullet();
        QCOMPARE(c.text(), QStringLiteral("a\n\u2022 b"));
        QCOMPARE(c.selectionBase(), 5);
        QCOMPARE(c.selectionExtent(), 5);
        QCOMPARE(c.styles().size(), 5);
        c.bullet();
        QCOMPARE(c.text(), QStringLiteral("a\nb"));
        QCOMPARE(c.selectionExtent(), 3);

        DescriptionController empty(std::nullopt, QString());
        select(empty, 0, 0);
        // The cursor is collapsed at 0, so this sets the typing style which the bullet is then
        // expected to take.
        empty.toggle(DescriptionController::Bold);
        empty.bullet();
        QCOMPARE(empty.text(), QStringLiteral("\u2022 "));
        QCOMPARE(empty.selectionExtent(), 2);
        QCOMPARE(empty.styles(), (QList<int>{B, B})); // bullet characters take the typing style

        DescriptionController invalid(std::nullopt, QStringLiteral("x\ny"));
        invalid.bullet(); // no valid selection: the end of the text
        QCOMPARE(invalid.text(), QStringLiteral("x\n\u2022 y"));
    }

    void toolbarAndFieldWorkTogether()
    {
        DescriptionController c(std::nullopt, QString());
        korvik::forms::DescriptionTextEdit field(&c);
        korvik::forms::DescriptionToolbar toolbar(&c);
        // Has to exist before the first click, since a spy records just the signals sent after its
        // creation.
        QSignalSpy changed(&toolbar, &korvik::forms::DescriptionToolbar::changed);
        field.show();
        field.setFocus();

        toolbar.findChild<QToolButton *>(QStringLiteral("descriptionBold"))->click();
        QTest::keyClicks(&field, QStringLiteral("ab"));
        toolbar.findChild<QToolButton *>(QStringLiteral("descriptionBold"))->click();
        QTest::keyClicks(&field, QStringLiteral("c"));
        QCOMPARE(c.text(), QStringLiteral("abc"));
        QCOMPARE(c.styles(), (QList<int>{B, B, 0}));

        // Here the controller changes the text by itself, so the field has to take over both the
        // new text and the shifted cursor, 3 plus 2.
        toolbar.findChild<QToolButton *>(QStringLiteral("descriptionBullet"))->click();
        QCOMPARE(field.toPlainText(), QStringLiteral("\u2022 abc"));
        QCOMPARE(field.textCursor().position(), 5);
        // Two clicks on bold and one on the bullet; the typed letters in between add no signal.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(toolbar.findChild<QToolButton *>(QStringLiteral("descriptionItalic"))->toolTip(),
                 QStringLiteral("Kurziv"));

        // The bold letters are drawn bold.
        const QList<QTextLayout::FormatRange> formats = field.document()->firstBlock().layout()->formats();
        // The bullet and its space take positions 0 and 1 in the typing style, which is no longer
        // bold, so the bold range must start at 2. 700 is the weight of `QFont::Bold`.
        bool boldSeen = false;
        for (const QTextLayout::FormatRange &range : formats)
            boldSeen = boldSeen || (range.start == 2 && range.format.fontWeight() == 700);
        QVERIFY(boldSeen);
    }
};

KORVIK_TEST_MAIN(DescriptionControllerTest)
#include "description_controller_test.moc"
