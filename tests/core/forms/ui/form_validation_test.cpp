/*
 * Checks how a failed validation reaches the user: fields are marked, one notice lists the
 * reasons, and the view moves to the first field at fault. Most tests build a ClientForm, add
 * fields and spacers, call show() and then validate, because visibility, focus and scroll
 * positions mean something only in a shown window. Results are read from the live widgets, and
 * changes that need the event loop are polled with QTRY_VERIFY. The last two tests work without
 * that form, on a lone field's reason text and on the label and heading widgets.
 */
#include "core/forms/form_validators.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/collapsible_section.h"
#include "core/forms/ui/feedback_overlay.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "core/forms/ui/required_field_label.h"
#include "core/forms/ui/section_heading.h"
#include "test_main.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace korvik::forms;

namespace {

// Builds a validator that ignores the text and gives the same verdict at every call. No value
// means valid, so fixed({}) passes; a held value means invalid, even when the string in it is
// empty.
FormField::Validator fixed(std::optional<QString> error)
{
    return [error](const std::optional<QString> &) { return error; };
}

FormField::Validator required()
{
    return [](const std::optional<QString> &text) { return requiredFieldValidator(text); };
}

// A long client form in a scroll area, the way the form pages lay theirs out.
struct ClientForm
{
    // Members are initialised in declaration order, so page exists before scroll and host receive
    // it, and content before column and form. Destruction runs the other way, so form goes first.
    QWidget *page = new QWidget;
    QScrollArea *scroll = new QScrollArea(page);
    QWidget *content = new QWidget;
    QVBoxLayout *column = new QVBoxLayout(content);
    ActionFeedbackHost host{page};
    Form form{content};

    ClientForm()
    {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        scroll->setWidgetResizable(true);
        // The scroll area owns content from here on. Its layout has to be in place before this
        // call, which the initialiser of column has seen to.
        scroll->setWidget(content);
    }

    // Fields enter the form in the order of these calls, whatever layout they land in; tests rely
    // on that for fields().at(n) and for the order of the notice. An empty label skips
    // setLabelText(), so the field has none.
    FormField *add(const QString &label, FormField::Validator validator, QVBoxLayout *into = nullptr)
    {
        auto *field = new FormField(new QLineEdit);
        if (!label.isEmpty())
            field->setLabelText(label);
        field->setValidator(std::move(validator));
        (into ? into : column)->addWidget(field);
        form.addField(field);
        return field;
    }

    void spacer(int height)
    {
        auto *gap = new QWidget;
        gap->setFixedHeight(height);
        column->addWidget(gap);
    }

    void show()
    {
        host.resize(700, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }

    QString notice() const
    {
        // Looked up at each call, since the label may not exist before a first notice. A hidden
        // label counts as no notice, which also covers a window not yet shown.
        auto *label = host.findChild<QLabel *>(QStringLiteral("centralActionFeedbackMessage"));
        return label && label->isVisible() ? label->text() : QString();
    }

    // Where the field's top sits in the viewport, as a share of the viewport's height.
    double viewportPosition(FormField *field) const
    {
        // 0 is the top edge and 1 the bottom; a field scrolled off above gives a negative value.
        // In a viewport 500 pixels high, y = 175 gives 175 / 500 = 0.35, and the tolerance of 0.02
        // used by the tests is 10 pixels. The cast keeps the division from truncating.
        return double(field->mapTo(scroll->viewport(), QPoint(0, 0)).y()) / scroll->viewport()->height();
    }
};

} // namespace

class FormValidationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noticeListsEveryInvalidFieldInFormOrder();
    void firstInvalidFieldIsExpandedAndBroughtIntoView();
    void closingTheNoticeFocusesTheFirstInvalidField();
    void quietValidationCanFocusAtOnce();
    void validFormPostsNothing();
    void singleField();
    void reasons_data();
    void reasons();
    void requiredLabelAndHeadings();
};

void FormValidationTest::noticeListsEveryInvalidFieldInFormOrder()
{
    ClientForm f;
    f.add(QStringLiteral("Naziv"), required()); // valid after typing
    FormField *pib = f.add(QStringLiteral("PIB"), fixed(QStringLiteral("Unesite PIB")));
    FormField *noLabel = f.add(QString(), fixed(QStringLiteral("Neispravan broj")));
    f.add(QStringLiteral("PIB"), fixed(QStringLiteral("Unesite PIB"))); // same reason again
    f.add(QStringLiteral("Email"), [](const std::optional<QString> &t) { return optionalEmailValidator(t); });
    qobject_cast<QLineEdit *>(f.form.fields().at(0)->input())->setText(QStringLiteral("Agencija"));
    qobject_cast<QLineEdit *>(f.form.fields().at(4)->input())->setText(QStringLiteral("ana@primer"));
    f.show();

    QCOMPARE(CentralFormValidation::validateWithFeedback(f.form), false);
    // Of the five fields, 0 is valid and 1 to 4 fail, yet three reasons are listed: fields 1 and 3
    // yield the same line, which appears once, at its first place. The field without a label
    // contributes its bare error.
    QCOMPARE(f.notice(), QStringLiteral("Ispravite sledeće podatke:\nPIB: Unesite PIB\nNeispravan broj\n"
                                        "Email: Unesite ispravnu email adresu"));
    // Each invalid field shows its own error.
    QCOMPARE(pib->errorText(), std::optional<QString>(QStringLiteral("Unesite PIB")));
    QCOMPARE(noLabel->input()->property("error").toBool(), true);
    QCOMPARE(f.form.fields().at(0)->input()->property("error").toBool(), false);
    QCOMPARE(f.host.findChild<QFrame *>(QStringLiteral("centralActionFeedback"))->accessibleName(),
             QStringLiteral("Proverite podatke"));
}

void FormValidationTest::firstInvalidFieldIsExpandedAndBroughtIntoView()
{
    ClientForm f;
    f.add(QStringLiteral("Naziv"), fixed({}));
    // The spacers put the section far below the view and leave room beneath it, so the field can
    // reach 35% of the height before the scroll range ends.
    f.spacer(1500);
    auto *sectionContent = new QWidget;
    auto *sectionColumn = new QVBoxLayout(sectionContent);
    auto *section = new CollapsibleSection(QStringLiteral("Adresa"), sectionContent);
    f.column->addWidget(section);
    FormField *city = f.add(QStringLiteral("Mesto"), required(), sectionColumn);
    f.spacer(1500);
    // A second failing field further down shows that the first one in form order decides where the
    // view goes.
    f.add(QStringLiteral("Napomena"), fixed(QStringLiteral("Predugačko")));
    section->setExpanded(false);
    f.show();
    QVERIFY(!city->isVisible());

    QCOMPARE(CentralFormValidation::validateWithFeedback(f.form), false);
    QVERIFY(section->isExpanded());
    QTRY_VERIFY(city->isVisible());
    // The field lies more than 1500 pixels down, so placing it 175 pixels below the top of a 500
    // pixel view takes a scroll value above 1325, well over the 1000 checked next.
    QTRY_VERIFY(qAbs(f.viewportPosition(city) - 0.35) < 0.02);
    QVERIFY(f.scroll->verticalScrollBar()->value() > 1000);
    QVERIFY(f.notice().startsWith(QStringLiteral("Ispravite sledeće podatke:\nMesto: Obavezno polje\n")));
    // The notice has the keyboard, not the field.
    QVERIFY(!city->input()->hasFocus());
}

void FormValidationTest::closingTheNoticeFocusesTheFirstInvalidField()
{
    ClientForm f;
    f.add(QStringLiteral("Naziv"), fixed({}));
    f.spacer(1200);
    FormField *pib = f.add(QStringLiteral("PIB"), required());
    f.spacer(1200);
    f.show();
    QCOMPARE(CentralFormValidation::validateWithFeedback(f.form), false);
    QTRY_VERIFY(qAbs(f.viewportPosition(pib) - 0.35) < 0.02);
    // Back at 0 the field is more than 1200 pixels down, over twice the view height, so the last
    // position check can pass only if closing the notice scrolls again.
    f.scroll->verticalScrollBar()->setValue(0); // the user scrolls away meanwhile
    auto *ok = f.host.findChild<QPushButton *>(QStringLiteral("centralActionFeedbackOk"));
    QVERIFY(ok);
    ok->click();
    QTRY_VERIFY(pib->input()->hasFocus());
    QTRY_VERIFY(qAbs(f.viewportPosition(pib) - 0.35) < 0.02);
}

void FormValidationTest::quietValidationCanFocusAtOnce()
{
    ClientForm f;
    FormField *pib = f.add(QStringLiteral("PIB"), required());
    f.show();
    // With these arguments the call posts no notice and moves the focus itself, as there is no
    // closing of a notice to wait for.
    QCOMPARE(CentralFormValidation::validateWithFeedback(f.form, false, true), false);
    QVERIFY(f.notice().isEmpty());
    QTRY_VERIFY(pib->input()->hasFocus());
}

void FormValidationTest::validFormPostsNothing()
{
    ClientForm f;
    f.add(QStringLiteral("Naziv"), fixed({}));
    f.show();
    QCOMPARE(CentralFormValidation::validateWithFeedback(f.form), true);
    // Asks the queue and not the label, so a notice that is posted but not yet drawn would fail
    // the test too.
    QVERIFY(!FeedbackOverlay::nearest(f.page)->queue().current());
}

void FormValidationTest::singleField()
{
    ClientForm f;
    f.spacer(1500);
    FormField *pib = f.add(QStringLiteral("PIB"), required());
    f.spacer(1500);
    f.show();
    QCOMPARE(CentralFieldValidation::validateWithFeedback(*pib), false);
    QCOMPARE(f.notice(), QStringLiteral("Ispravite podatak:\nPIB: Obavezno polje"));
    QCOMPARE(f.scroll->verticalScrollBar()->value(), 0); // only once the notice closes
    f.host.findChild<QPushButton *>(QStringLiteral("centralActionFeedbackOk"))->click();
    QTRY_VERIFY(qAbs(f.viewportPosition(pib) - 0.35) < 0.02);
    // Unlike the form check, closing this notice scrolls to the field but leaves the focus alone.
    QVERIFY(!pib->input()->hasFocus());
    qobject_cast<QLineEdit *>(pib->input())->setText(QStringLiteral("101883283"));
    QCOMPARE(CentralFieldValidation::validateWithFeedback(*pib), true);
}

void FormValidationTest::reasons_data()
{
    QTest::addColumn<QString>("labelText");
    QTest::addColumn<QString>("customLabel"); // "required:..." or "plain:..."
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<QString>("reason");
    using E = std::optional<QString>;
    QTest::newRow("required label") << QString() << QStringLiteral("required:Naziv klijenta")
                                    << E(QStringLiteral("Obavezno polje"))
                                    << QStringLiteral("Naziv klijenta: Obavezno polje");
    QTest::newRow("plain custom label") << QString() << QStringLiteral("plain:Mesto")
                                        << E(QStringLiteral("Obavezno polje"))
                                        << QStringLiteral("Mesto: Obavezno polje");
    QTest::newRow("label text wins") << QStringLiteral("PIB") << QStringLiteral("required:Drugo")
                                     << E(QStringLiteral("Unesite PIB")) << QStringLiteral("PIB: Unesite PIB");
    QTest::newRow("no label") << QString() << QString() << E(QStringLiteral("Unesite PIB"))
                              << QStringLiteral("Unesite PIB");
    // The error holds an empty string, so the field is invalid with nothing to say, and the reason
    // falls back to a general sentence.
    QTest::newRow("invalid without text")
        << QStringLiteral("PIB") << QString() << E(QString()) << QStringLiteral("PIB: Proverite obavezno polje.");
}

void FormValidationTest::reasons()
{
    QFETCH(QString, labelText);
    QFETCH(QString, customLabel);
    QFETCH(std::optional<QString>, error);
    QFETCH(QString, reason);
    FormField field(new QLineEdit);
    if (!labelText.isEmpty())
        field.setLabelText(labelText);
    // The prefix picks the label type and is cut off: 9 characters for "required:", 6 for
    // "plain:". The label text is set independently, so a row can give both and show which one
    // wins.
    if (customLabel.startsWith(QLatin1String("required:")))
        field.setCustomLabel(new RequiredFieldLabel(customLabel.mid(9)));
    else if (customLabel.startsWith(QLatin1String("plain:")))
        field.setCustomLabel(new QLabel(customLabel.mid(6)));
    field.setValidator(fixed(error));
    QVERIFY(!field.validate());
    QCOMPARE(fieldValidationReason(field), reason);
}

void FormValidationTest::requiredLabelAndHeadings()
{
    RequiredFieldLabel label(QStringLiteral("Naziv klijenta"));
    QCOMPARE(label.text(), QStringLiteral("Naziv klijenta"));
    auto *mark = label.findChild<QLabel *>(QStringLiteral("requiredMark"));
    QVERIFY(mark);
    QCOMPARE(mark->text(), QStringLiteral(" *"));
    QCOMPARE(mark->property("role").toString(), QStringLiteral("requiredMark"));

    QCOMPARE(SectionHeading(QStringLiteral("A")).textStyle(), QStringLiteral("titleLarge"));
    QCOMPARE(SectionHeading(QStringLiteral("A"), true).textStyle(), QStringLiteral("titleMedium"));
    // With both flags set, the third argument overrides the second.
    QCOMPARE(SectionHeading(QStringLiteral("A"), true, true).textStyle(), QStringLiteral("headlineMedium"));
    SectionHeading heading(QStringLiteral("Podaci o firmi"), false, true);
    QCOMPARE(heading.font().weight(), QFont::Bold);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&heading);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Heading);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Podaci o firmi"));
}

KORVIK_TEST_MAIN(FormValidationTest)
#include "form_validation_test.moc"
