/*
 * Checks that boxes and labels which remember their measurements give the same answers as plain Qt
 * ones. Pairs of equal widget trees, one plain and one remembering, go through the same changes
 * and are compared after each, first by asking the layouts directly and then inside shown scroll
 * areas. Another form is changed while shown and compared with one built afresh from the final
 * texts, while a counter on the viewport tells whether the change travelled up to the scroll area.
 * Shown forms need their posted layout requests handled before anything is compared or counted.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/figure_label.h"
#include "app/design/flow_layout.h"
#include "app/design/height_cached_layout.h"
#include "app/design/line_count_label.h"
#include "app/design/measured_label.h"
#include "app/design/scroll_content_guard.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace korvik::design;

namespace {

// The short text and the long one need different numbers of lines at narrow widths, so swapping
// one for the other has to change a wrapped label's height.
const QString kShort = QStringLiteral("Ukupno za plaćanje");
const QString kLong = QStringLiteral("Posle ove fakture ostaje 6.000.000,00 RSD do godišnjeg limita i "
                                     "8.000.000,00 RSD do limita u poslednjih 365 dana.");

// The same column twice: Qt's own boxes and plain labels, and the remembering ones.
struct Columns
{
    // Both trees are filled in the same order with the same texts, since any difference in content
    // would show up as a difference in height. The titles are a DesignLabel on both sides, so for
    // them the comparison is between the boxes around them.
    Columns()
    {
        auto *plainLayout = new QVBoxLayout(&plain);
        auto *cachedLayout = new HeightCachedColumn(&cached);
        // Set on both so that neither depends on the default margins of its kind of box.
        for (QLayout *layout : {static_cast<QLayout *>(plainLayout), static_cast<QLayout *>(cachedLayout)})
            layout->setContentsMargins(4, 6, 4, 6);
        plainLabel = new QLabel(kShort);
        cachedLabel = new MeasuredLabel(kShort);
        for (QLabel *label : {plainLabel, cachedLabel})
            label->setWordWrap(true);
        plainTitle = new DesignLabel(kShort);
        cachedTitle = new DesignLabel(kShort);
        plainLayout->addWidget(plainTitle);
        plainLayout->addWidget(plainLabel);
        cachedLayout->addWidget(cachedTitle);
        cachedLayout->addWidget(cachedLabel);
        auto *row = new HeightCachedRow;
        row->addWidget(new QLabel(QStringLiteral("Iznos")));
        cachedLayout->addLayout(row);
        auto *plainRow = new QHBoxLayout;
        plainRow->addWidget(new QLabel(QStringLiteral("Iznos")));
        plainLayout->addLayout(plainRow);
    }

    // Asks the layouts directly, so neither widget has to be shown or resized and no events need
    // to run.
    void compare(int width) const
    {
        QCOMPARE(cached.layout()->totalHeightForWidth(width), plain.layout()->totalHeightForWidth(width));
        QCOMPARE(cached.layout()->totalMinimumHeightForWidth(width), plain.layout()->totalMinimumHeightForWidth(width));
    }

    // The two widgets own their layouts and labels; the pointers below are borrowed and valid as
    // long as the struct.
    QWidget plain;
    QWidget cached;
    QLabel *plainLabel;
    QLabel *cachedLabel;
    DesignLabel *plainTitle;
    DesignLabel *cachedTitle;
};

// A scroll area that counts the layout requests of its viewport it handles.
class CountingScrollArea : public QScrollArea
{
public:
    // Grows for the life of the area and is not reset, so a test notes the value before a change
    // and looks at it again after.
    int handled = 0;

protected:
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++handled;
        return QScrollArea::viewportEvent(event);
    }
};

// What a form row of the editor is made of: a card with a flow of a field and its two lines of
// amounts, and a total beside its title, in a guarded scroll area.
struct TypingForm
{
    // The defaults are the starting state of the form. The same struct also describes the end
    // state, which lets a test build a fresh form to compare with.
    struct Texts
    {
        QString amounts = QStringLiteral("Rabat: 0,00 RSD\nUkupno: 1.500,00 RSD");
        QString total = QStringLiteral("30.000,00 RSD");
        bool fieldShown = true;
    };

    explicit TypingForm(const Texts &texts)
    {
        auto *content = new QWidget;
        auto *column = new HeightCachedColumn(content);
        card = new QWidget;
        auto *flow = new FlowLayout(8, 8, card);
        field = new QLabel(QStringLiteral("Cena po jedinici (RSD)"));
        field->setFixedWidth(180);
        field->setVisible(texts.fieldShown);
        amounts = new LineCountLabel(texts.amounts);
        // With the field's 180 this makes 440, more than the 420 the window is wide, so the two
        // cannot fit side by side. The fixed width also means that new figures cannot change the
        // label's width in the flow.
        amounts->setFixedWidth(260);
        amounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        flow->addWidget(field);
        flow->addWidget(amounts);
        column->addWidget(card);
        auto *totalCard = new QWidget;
        auto *row = new HeightCachedRow(totalCard);
        title = new MeasuredLabel(kShort);
        title->setWordWrap(true);
        total = new FigureLabel(texts.total);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The title takes the spare width and wraps, so a wider total beside it leaves it less
        // room and may cost it another line.
        row->addWidget(title, 1);
        row->addWidget(total);
        column->addWidget(totalCard);
        // Wrapped texts below the two cards: when a card changes height these have to move, so a
        // stale height shows in their places too.
        for (int i = 0; i < 12; ++i) {
            auto *line = new MeasuredLabel(kLong);
            line->setWordWrap(true);
            column->addWidget(line);
        }
        scroll.setWidgetResizable(true);
        scroll.setWidget(content);
        guardScrollContentRequests(&scroll);
        scroll.resize(420, 300);
    }

    // Lists the content and then its visible descendants, mapped to the content's coordinates so
    // that nested boxes can be compared. Hidden children are left out because they keep whatever
    // geometry they last had. Two forms built in the same order give their children in the same
    // order, which makes the lists comparable item by item.
    QList<QRect> geometries() const
    {
        QList<QRect> result{scroll.widget()->geometry()};
        for (const QWidget *child : scroll.widget()->findChildren<QWidget *>())
            if (child->isVisibleTo(scroll.widget()))
                result.append(QRect(child->mapTo(scroll.widget(), QPoint()), child->size()));
        return result;
    }

    // Owns the content and so the widgets the pointers below refer to.
    CountingScrollArea scroll;
    QWidget *card;
    QLabel *field;
    LineCountLabel *amounts;
    MeasuredLabel *title;
    FigureLabel *total;
};

// Handling one layout request can post another to the parent, so a single pass may stop halfway up
// the tree. Several rounds, a short wait for timers and a last delivery let the chain run out.
void settleShown()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QTest::qWait(1);
    QCoreApplication::sendPostedEvents();
}

} // namespace

// HeightCachedColumn/Row, MeasuredLabel and DesignLabel's measured heights: the answers are
// Qt's own, asked again at the widths a scroll area alternates between, and follow every change.
class HeightCachedLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    // Each change is followed by the whole list of widths, so a height remembered from before the
    // change would differ from the plain column's at one of them.
    void answersAsQtsOwnBoxesAndFollowsChanges()
    {
        Columns columns;
        // 80 and 240 come back at the end, to be asked again after other widths. 81 stands next to
        // 80, so an answer kept for one must not serve the other.
        const QList<int> widths{80, 240, 81, 600, 80, 240};
        for (int width : widths)
            columns.compare(width);

        // A longer text, in both kinds of label: the heights follow at once.
        columns.plainLabel->setText(kLong);
        columns.cachedLabel->setText(kLong);
        columns.plainTitle->setText(kLong);
        columns.cachedTitle->setText(kLong);
        for (int width : widths)
            columns.compare(width);
        // Guards against both columns agreeing because neither wraps: the long text must need more
        // height at 80 than at 600.
        QVERIFY(columns.cached.layout()->totalHeightForWidth(80) > columns.cached.layout()->totalHeightForWidth(600));

        // A larger font and no wrapping change what the labels measure.
        QFont large = columns.plainLabel->font();
        large.setPixelSize(28);
        for (QWidget *label :
             QList<QWidget *>{columns.plainLabel, columns.cachedLabel, columns.plainTitle, columns.cachedTitle})
            label->setFont(large);
        for (int width : widths)
            columns.compare(width);
        columns.plainLabel->setWordWrap(false);
        columns.cachedLabel->setWordWrap(false);
        for (int width : widths)
            columns.compare(width);

        // Margins of the box.
        columns.plain.layout()->setContentsMargins(20, 30, 20, 30);
        // At a width of 240 the children now get 240 - 40 = 200 where they had 240 - 8 = 232, so
        // heights remembered for the old margins no longer apply.
        columns.cached.layout()->setContentsMargins(20, 30, 20, 30);
        for (int width : widths)
            columns.compare(width);
    }

    void scrollAreaLaysOutAsWithQtsBoxes()
    {
        // The content of a resizable scroll area, changed while shown.
        auto make = [](bool cachedBoxes, QLabel *&changing) {
            auto *content = new QWidget;
            QBoxLayout *column = cachedBoxes ? static_cast<QBoxLayout *>(new HeightCachedColumn(content))
                                             : static_cast<QBoxLayout *>(new QVBoxLayout(content));
            for (int i = 0; i < 30; ++i) {
                QLabel *label = cachedBoxes ? new MeasuredLabel(kLong) : new QLabel(kLong);
                label->setWordWrap(true);
                column->addWidget(label);
                // Overwritten on each round, so the caller ends up with the last label of the
                // column.
                changing = label;
            }
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setWidget(content);
            scroll->resize(300, 400);
            return scroll;
        };
        QLabel *plainLast = nullptr;
        QLabel *cachedLast = nullptr;
        std::unique_ptr<QScrollArea> plain(make(false, plainLast));
        std::unique_ptr<QScrollArea> cached(make(true, cachedLast));
        plain->show();
        cached->show();
        QVERIFY(QTest::qWaitForWindowExposed(plain.get()));
        QVERIFY(QTest::qWaitForWindowExposed(cached.get()));
        // The layout settles through posted events, hence the retrying comparison here and after
        // each text.
        QTRY_COMPARE(cached->widget()->size(), plain->widget()->size());
        const QString twice = kLong + QLatin1Char(' ') + kLong;
        // Starting from the long text, the last label shrinks, grows to double the text and
        // shrinks again, so the content must follow in both directions.
        for (const QString &text : {kShort, twice, kShort}) {
            plainLast->setText(text);
            cachedLast->setText(text);
            QTRY_COMPARE(cached->widget()->size(), plain->widget()->size());
            QCOMPARE(cachedLast->geometry(), plainLast->geometry());
        }
    }

    // A change that leaves every answer of a child as it was goes no further up than the
    // boxes it changes; one that changes an answer reaches the scroll area. Either way the
    // places are those of a form built afresh with the same texts.
    void walkUpStopsWhereNothingChanged_data()
    {
        QTest::addColumn<QString>("amounts");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("fieldShown");
        // 1: the scroll area lays its content out again; 0: it does not; -1: either.
        QTest::addColumn<int>("reachesScroll");
        // Both texts have one line break, so the label keeps two lines and its fixed width, and
        // the total is unchanged: nothing has to reach the scroll area.
        QTest::newRow("same lines, other figures")
            << QStringLiteral("Rabat: 0,00 RSD\nUkupno: 15.007,00 RSD") << QStringLiteral("30.000,00 RSD") << true << 0;
        // The second line break makes three lines, so the label grows taller and the request has
        // to go all the way up.
        QTest::newRow("a third line") << QStringLiteral("Rabat: 0,00 RSD\nUkupno: 1.500,00 RSD\nPDV: nije obveznik")
                                      << QStringLiteral("30.000,00 RSD") << true << 1;
        // Whether the title needs another line beside the wider total depends on the font, so the
        // row leaves the count open and checks the places alone.
        QTest::newRow("a wider total") << QStringLiteral("Rabat: 0,00 RSD\nUkupno: 1.500,00 RSD")
                                       << QStringLiteral("1.234.567.890,00 RSD") << true << -1;
        QTest::newRow("a field hidden") << QStringLiteral("Rabat: 0,00 RSD\nUkupno: 1.500,00 RSD")
                                        << QStringLiteral("30.000,00 RSD") << false << -1;
    }

    void walkUpStopsWhereNothingChanged()
    {
        QFETCH(QString, amounts);
        QFETCH(QString, total);
        QFETCH(bool, fieldShown);
        QFETCH(int, reachesScroll);
        TypingForm form{TypingForm::Texts{}};
        form.scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.scroll));
        // Showing the form posts layout requests of its own. They must be done before the count is
        // noted, or they would be taken for the effect of the change.
        settleShown();
        const int scrollRequests = form.scroll.handled;

        // All three are set for each row, also where the value stays as it was, and no events run
        // in between, so one settling covers them together.
        form.amounts->setText(amounts);
        form.total->setText(total);
        form.field->setVisible(fieldShown);
        settleShown();

        // Asks whether the count moved at all, as the number of requests handled for one change is
        // not fixed.
        if (reachesScroll >= 0)
            QCOMPARE(form.scroll.handled > scrollRequests, reachesScroll == 1);
        // This form has never held the earlier texts, so it has no older measurements to repeat.
        TypingForm fresh{TypingForm::Texts{amounts, total, fieldShown}};
        fresh.scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh.scroll));
        settleShown();
        QCOMPARE(form.geometries(), fresh.geometries());
        QCOMPARE(form.scroll.verticalScrollBar()->maximum(), fresh.scroll.verticalScrollBar()->maximum());
    }

    // The figure and line-count labels answer as QLabel would for the text they measured.
    void labelsMeasureAsQLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a figure") << QStringLiteral("1.234.567,89 RSD");
        QTest::newRow("two lines") << QStringLiteral("Rabat (RSD): 0,00 RSD\nUkupno: 1.500,00 RSD");
        QTest::newRow("empty") << QString();
    }

    void labelsMeasureAsQLabel()
    {
        QFETCH(QString, text);
        QLabel plain(text);
        FigureLabel figure(text);
        LineCountLabel lines(text);
        QFont large = plain.font();
        large.setPixelSize(24);
        large.setBold(true);
        for (QLabel *label : QList<QLabel *>{&plain, &figure, &lines}) {
            // Size hints follow the font, so all three labels need the same one, and it is set
            // after construction to make the labels measure anew.
            label->setFont(large);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        // The width may differ by one pixel; the height must be exactly that of the plain label.
        QVERIFY(qAbs(figure.sizeHint().width() - plain.sizeHint().width()) <= 1);
        QCOMPARE(figure.sizeHint().height(), plain.sizeHint().height());
        // A figure asks for its full width as its minimum too, so a layout that respects minimums
        // does not cut the amount short.
        QCOMPARE(figure.minimumSizeHint(), figure.sizeHint());
        QCOMPARE(lines.sizeHint(), plain.sizeHint());
        QCOMPARE(lines.minimumSizeHint(), plain.minimumSizeHint());
    }

    // A figure typed over keeps answering as a label measuring that text afresh, whether
    // only digits changed (widths kept) or its length or characters did.
    void figureLabelFollowsItsText()
    {
        FigureLabel typed(QStringLiteral("30.000,00 RSD"));
        QFont large = typed.font();
        large.setPixelSize(24);
        large.setBold(true);
        typed.setFont(large);
        // The first two texts keep the length and the places of the punctuation and change digits
        // alone. Then the length grows, the letters change at the same length, a sentence replaces
        // the figure, and the first text returns after all of them.
        for (const QString &text :
             {QStringLiteral("43.507,00 RSD"), QStringLiteral("11.111,11 RSD"), QStringLiteral("1.234.567,00 RSD"),
              QStringLiteral("30.000,00 EUR"), QStringLiteral("Iznos je prevelik."), QStringLiteral("30.000,00 RSD")}) {
            typed.setText(text);
            FigureLabel fresh(text);
            fresh.setFont(large);
            QCOMPARE(typed.sizeHint(), fresh.sizeHint());
        }
    }

    // A line-count label keeps its size for texts of as many lines, and measures anew for
    // another count, another font or margins.
    void lineCountLabelFollowsWhatDecidesItsSize()
    {
        LineCountLabel label(QStringLiteral("Rabat: 0,00 RSD\nUkupno: 1,00 RSD"));
        const QSize two = label.sizeHint();
        label.setText(QStringLiteral("Rabat: 10.000,00 RSD\nUkupno: 1.000.000,00 RSD"));
        // Still one line break, so the whole size stays, width included, although the amounts are
        // longer.
        QCOMPARE(label.sizeHint(), two);
        label.setText(QStringLiteral("Rabat: 0,00 RSD\nUkupno: 1,00 RSD\nPDV"));
        QVERIFY(label.sizeHint().height() > two.height());
        // Back to two lines first, so that the comparison below shows the effect of the font
        // alone.
        label.setText(QStringLiteral("Rabat: 0,00 RSD\nUkupno: 1,00 RSD"));
        QFont large = label.font();
        large.setPixelSize(30);
        label.setFont(large);
        QVERIFY(label.sizeHint().height() > two.height());
        const QSize largeHint = label.sizeHint();
        label.setMargin(10);
        // A margin of 10 counts above and below the text, hence 20 more.
        QCOMPARE(label.sizeHint().height(), largeHint.height() + 20);
    }
};

KORVIK_TEST_MAIN(HeightCachedLayoutTest)
#include "height_cached_layout_test.moc"
