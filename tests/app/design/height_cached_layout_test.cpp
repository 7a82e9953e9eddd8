#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/height_cached_layout.h"
#include "app/design/measured_label.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace korvik::design;

namespace {

const QString kShort = QStringLiteral("Ukupno za plaćanje");
const QString kLong = QStringLiteral("Posle ove fakture ostaje 6.000.000,00 RSD do godišnjeg limita i "
                                     "8.000.000,00 RSD do limita u poslednjih 365 dana.");

// The same column twice: Qt's own boxes and plain labels, and the remembering ones.
struct Columns
{
    Columns()
    {
        auto *plainLayout = new QVBoxLayout(&plain);
        auto *cachedLayout = new HeightCachedColumn(&cached);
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

    void compare(int width) const
    {
        QCOMPARE(cached.layout()->totalHeightForWidth(width), plain.layout()->totalHeightForWidth(width));
        QCOMPARE(cached.layout()->totalMinimumHeightForWidth(width), plain.layout()->totalMinimumHeightForWidth(width));
    }

    QWidget plain;
    QWidget cached;
    QLabel *plainLabel;
    QLabel *cachedLabel;
    DesignLabel *plainTitle;
    DesignLabel *cachedTitle;
};

} // namespace

// HeightCachedColumn/Row, MeasuredLabel and DesignLabel's measured heights: the answers are
// Qt's own, asked again at the widths a scroll area alternates between, and follow every change.
class HeightCachedLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void answersAsQtsOwnBoxesAndFollowsChanges()
    {
        Columns columns;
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
        QTRY_COMPARE(cached->widget()->size(), plain->widget()->size());
        const QString twice = kLong + QLatin1Char(' ') + kLong;
        for (const QString &text : {kShort, twice, kShort}) {
            plainLast->setText(text);
            cachedLast->setText(text);
            QTRY_COMPARE(cached->widget()->size(), plain->widget()->size());
            QCOMPARE(cachedLast->geometry(), plainLast->geometry());
        }
    }
};

KORVIK_TEST_MAIN(HeightCachedLayoutTest)
#include "height_cached_layout_test.moc"
