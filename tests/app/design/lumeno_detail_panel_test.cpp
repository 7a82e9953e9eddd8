/*
 * Opens the modal detail panel through its awaitable entry point and checks its size and the
 * optional result it yields. Each test shows a page, starts a task, causes the panel to close and
 * then waits for the task. Closing by the button, by Escape or by reject() gives an empty
 * optional, while content that calls closeWith() supplies the value. Clicks and key presses are
 * queued before the wait, because the wait blocks the test function until the task ends.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/lumeno_detail_panel.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::settle;

namespace {

// The visibility check matters when one test opens two panels in turn: a closed panel that still
// exists is passed over. Returns null when no panel is showing.
LumenoDetailPanel *openPanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *panel = qobject_cast<LumenoDetailPanel *>(widget); panel && panel->isVisible())
            return panel;
    return nullptr;
}

QWidget *tallContent(int rows)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    for (int i = 0; i < rows; ++i)
        layout->addWidget(new QLabel(QStringLiteral("Prilog %1").arg(i)));
    return content;
}

} // namespace

class LumenoDetailPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    void closeButtonGivesNoValue()
    {
        QWidget page;
        page.resize(1000, 800);
        page.show();
        auto task = showLumenoDetailPanel<int>(&page, QStringLiteral("Prilozi"), tallContent(2));
        LumenoDetailPanel *panel = openPanel();
        QVERIFY(panel);
        QVERIFY(panel->isModal());
        auto *close = panel->findChild<QToolButton *>(QStringLiteral("detail-panel-close"));
        QCOMPARE(close->toolTip(), QStringLiteral("Zatvori"));
        // The zero timer fires only once waitFor() runs the event loop. With the button as context
        // object, the click is dropped if the button is destroyed first.
        QTimer::singleShot(0, close, &QToolButton::click);
        const std::optional<int> result = QCoro::waitFor(task);
        QVERIFY(!result.has_value());
    }

    void escapeGivesNoValue()
    {
        QWidget page;
        page.resize(1000, 800);
        page.show();
        auto task = showLumenoDetailPanel<QString>(&page, QStringLiteral("SEF / eFakture"), tallContent(1));
        LumenoDetailPanel *panel = openPanel();
        QTimer::singleShot(0, panel, [panel] { QTest::keyClick(panel, Qt::Key_Escape); });
        QVERIFY(!QCoro::waitFor(task).has_value());
    }

    void contentClosesWithAValue()
    {
        QWidget page;
        page.resize(1000, 800);
        page.show();
        auto *content = new QPushButton(QStringLiteral("Pošalji"));
        // The panel is looked up at click time, since this connection is made before the panel
        // exists. The QString passed matches the type the task is opened with.
        connect(content, &QPushButton::clicked, content,
                [content] { LumenoDetailPanel::of(content)->closeWith(QStringLiteral("poslato")); });
        auto task = showLumenoDetailPanel<QString>(&page, QStringLiteral("SEF / eFakture"), content);
        QTimer::singleShot(0, content, &QPushButton::click);
        QCOMPARE(QCoro::waitFor(task), std::optional<QString>(QStringLiteral("poslato")));
    }

    void sizeIsCappedAndTallContentScrolls()
    {
        QWidget page;
        page.resize(1200, 700);
        page.show();
        auto task = showLumenoDetailPanel<int>(&page, QStringLiteral("Prilozi"), tallContent(80));
        LumenoDetailPanel *panel = openPanel();
        settle(panel);
        QCOMPARE(panel->width(), 680);
        // The width stops at 680 although the page has 1200, and the height limit follows the
        // page: 85% of 700 is 595. Eighty rows need more than that, so the scroll bar gets a
        // range.
        QCOMPARE(panel->height(), static_cast<int>(700 * 0.85));
        QVERIFY(panel->contentScroll()->verticalScrollBar()->maximum() > 0);
        panel->reject();
        QVERIFY(!QCoro::waitFor(task).has_value());

        auto shortTask = showLumenoDetailPanel<int>(&page, QStringLiteral("Prilozi"), tallContent(1));
        LumenoDetailPanel *shortPanel = openPanel();
        settle(shortPanel);
        // The height is a limit, not a fixed size: a single row leaves the panel far below 595.
        QVERIFY(shortPanel->height() < 200);
        shortPanel->reject();
        QVERIFY(!QCoro::waitFor(shortTask).has_value());
    }
};

KORVIK_TEST_MAIN(LumenoDetailPanelTest)
#include "lumeno_detail_panel_test.moc"
