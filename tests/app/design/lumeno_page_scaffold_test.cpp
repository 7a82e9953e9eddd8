/*
 * Checks the frame around a page: insets that depend on the window width, a body capped at 1800,
 * and the choice of top bar. A scaffold shows no bar until it is told it can go back, then
 * supplies an untitled back bar whose click comes out as backRequested; on a navigator this state
 * follows the route stack. A bar given by the caller is wrapped to get the same cap and inset,
 * except for the detail header, which brings its own. Tests change state first and call settle()
 * before reading geometry.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/design_top_bar.h"
#include "app/design/lumeno_content.h"
#include "app/design/lumeno_design.h"
#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"

#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::settle;
using korvik::design::testing::showInWindow;

class LumenoPageScaffoldTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    // The inset switches at a window width of 600: 599 gives 16, and 600 already gives 24.
    void pageInsetFollowsTheWindow_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("inset");
        QTest::newRow("narrow window 599") << 599 << 16;
        QTest::newRow("window of 600") << 600 << 24;
        QTest::newRow("wide window") << 1400 << 24;
    }
    void pageInsetFollowsTheWindow()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, inset);
        // The inset is read from the window, however narrow the component itself is.
        auto *small = new QWidget;
        // The component stays at 200 in both narrow and wide windows, so a result of 24 can only
        // come from the window's width.
        small->setFixedWidth(200);
        std::unique_ptr<QWidget> window(showInWindow(small, windowWidth));
        QCOMPARE(LumenoDesign::pageInsetFor(small), inset);
        QCOMPARE(LumenoDesign::pagePaddingFor(small), QMargins(inset, inset, inset, inset));
        // Only the left and right sides of the header padding follow the inset. Its top stays 24
        // and its bottom 8, even in a narrow window.
        QCOMPARE(LumenoDesign::pageHeaderPaddingFor(small), QMargins(inset, 24, inset, 8));
    }

    void boundPaddingChangesWithTheWindow()
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        // One call is enough: the margins are updated on later resizes without binding again. It
        // is made before the page is in a window, so the first real width must be picked up too.
        LumenoDesign::bindPagePadding(page, layout);
        std::unique_ptr<QWidget> window(showInWindow(page, 800));
        QCOMPARE(layout->contentsMargins(), QMargins(24, 24, 24, 24));
        // The window goes below the limit and back again, to show that the margins change in both
        // directions.
        window->resize(599, 900);
        settle(window.get());
        QCOMPARE(layout->contentsMargins(), QMargins(16, 16, 16, 16));
        window->resize(600, 900);
        settle(window.get());
        QCOMPARE(layout->contentsMargins(), QMargins(24, 24, 24, 24));
    }

    void contentIsCappedAndCentred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("childX");
        QTest::addColumn<int>("childWidth");
        QTest::newRow("narrower than the cap stretches") << 1200 << 0 << 1200;
        QTest::newRow("exactly the cap") << 1800 << 0 << 1800;
        // The spare width is split evenly: (2400 - 1800) / 2 = 300 on each side.
        QTest::newRow("wider than the cap is centred") << 2400 << 300 << 1800;
    }
    void contentIsCappedAndCentred()
    {
        QFETCH(int, width);
        QFETCH(int, childX);
        QFETCH(int, childWidth);
        auto *child = new QLabel(QStringLiteral("telo"));
        auto *content = new LumenoContent(child);
        std::unique_ptr<QWidget> window(showInWindow(content, width, 600, true));
        // Only the width is capped; the child gets the full height of 600 in every row.
        QCOMPARE(child->geometry(), QRect(childX, 0, childWidth, 600));
    }

    void contentCanBeAlignedTopLeft()
    {
        auto *child = new QLabel(QStringLiteral("obaveza"));
        auto *content = new LumenoContent(child, 1800, Qt::AlignTop | Qt::AlignLeft);
        std::unique_ptr<QWidget> window(showInWindow(content, 2000, 600, true));
        // All 200 of spare width ends up on the right. The child still fills the height, in spite
        // of the top alignment.
        QCOMPARE(child->geometry(), QRect(0, 0, 1800, 600));
    }

    void bodyIsInTheFullPageFrame()
    {
        auto *body = new QLabel(QStringLiteral("telo"));
        auto *scaffold = new LumenoPageScaffold(body);
        std::unique_ptr<QWidget> window(showInWindow(scaffold, 2000, 700, true));
        auto *frame = scaffold->findChild<LumenoContent *>(QStringLiteral("full-page-frame"));
        QVERIFY(frame);
        QCOMPARE(frame->child(), body);
        // The scaffold puts the body in a content frame with the default cap, so it starts at
        // (2000 - 1800) / 2 = 100.
        QCOMPARE(body->geometry(), QRect(100, 0, 1800, 700));
    }

    void rootPageHasNoBarAndPushedPageGetsABackBar()
    {
        auto *scaffold = new LumenoPageScaffold(new QLabel(QStringLiteral("telo")));
        std::unique_ptr<QWidget> window(showInWindow(scaffold, 1000, 700, true));
        QVERIFY(!scaffold->shownTopBar());
        QVERIFY(!scaffold->findChild<DesignTopBar *>());

        // The bar appears on a scaffold that is already shown, so going back can become possible
        // after construction.
        scaffold->setCanGoBack(true);
        settle(window.get());
        auto *bar = scaffold->findChild<DesignTopBar *>(QStringLiteral("page-back-bar"));
        QVERIFY(bar);
        QVERIFY(bar->title().isEmpty());
        QVERIFY(bar->backButton()->isVisible());
        QSignalSpy back(scaffold, &LumenoPageScaffold::backRequested);
        // The scaffold only reports the request; whoever listens to the signal does the
        // navigating.
        bar->backButton()->click();
        QCOMPARE(back.count(), 1);

        scaffold->setCanGoBack(false);
        settle(window.get());
        QVERIFY(!scaffold->shownTopBar());
    }

    void followsItsRouteOnANavigator()
    {
        using korvik::app::navigation::Navigator;
        using korvik::app::navigation::RouteSpec;
        auto *navigator = new Navigator;
        std::unique_ptr<QWidget> window(showInWindow(navigator, 1000, 700, true));
        LumenoPageScaffold *root = nullptr;
        LumenoPageScaffold *pushed = nullptr;
        // The page is created inside the factory, which stores the pointer in the local variable
        // captured by reference. The pointer stays null until the navigator has run the factory,
        // so it is read after settle().
        navigator->pushRoute(
            RouteSpec::page([&root] { return root = new LumenoPageScaffold(new QLabel(u"koren"_qs)); }));
        settle(window.get());
        QVERIFY(!root->shownTopBar());

        navigator->pushRoute(
            RouteSpec::page([&pushed] { return pushed = new LumenoPageScaffold(new QLabel(u"detalj"_qs)); }));
        settle(window.get());
        auto *bar = pushed->findChild<DesignTopBar *>(QStringLiteral("page-back-bar"));
        QVERIFY(bar);
        QVERIFY(bar->backButton()->isVisible());
        // Pushing a second page must not give the first one a bar, since the first is still at the
        // bottom of the stack.
        QVERIFY(!root->shownTopBar());

        // The back control is a back request to the page's own stack.
        bar->backButton()->click();
        settle(window.get());
        // Only the root route is left. The pushed pointer is not used from here on, as its page
        // may have been deleted with its route.
        QCOMPARE(navigator->routes().size(), 1);
    }

    void otherBarsAreWrappedInsetAndCapped()
    {
        auto *bar = new DesignTopBar(QStringLiteral("Klijent"));
        auto *scaffold = new LumenoPageScaffold(new QLabel(QStringLiteral("telo")), bar);
        std::unique_ptr<QWidget> window(showInWindow(scaffold, 2000, 700, true));
        QCOMPARE(bar->titleSpacing(), 0);
        QCOMPARE(bar->height(), DesignTopBar::barHeight);
        // Capped at 1800 and centred, then inset by 24 on each side.
        QCOMPARE(bar->mapTo(window.get(), QPoint(0, 0)).x(), 100 + 24);
        QCOMPARE(bar->width(), 1800 - 48);

        window->resize(500, 700);
        settle(window.get());
        // At 500 the cap has no effect and the window is below 600, so the inset drops to 16 and
        // the bar gets 500 - 32 = 468.
        QCOMPARE(bar->mapTo(window.get(), QPoint(0, 0)).x(), 16);
        QCOMPARE(bar->width(), 500 - 32);
    }

    void detailHeaderIsNotWrappedAgain()
    {
        auto *header = new LumenoDetailHeader(QStringLiteral("Faktura 12/2025"));
        auto *scaffold = new LumenoPageScaffold(new QLabel(QStringLiteral("telo")), header);
        // Set before the first show, unlike in the back bar test, so the state must also reach a
        // bar that was given in the constructor.
        scaffold->setCanGoBack(true);
        std::unique_ptr<QWidget> window(showInWindow(scaffold, 2000, 700, true));
        QCOMPARE(scaffold->shownTopBar(), header);
        // Being a direct child of the scaffold shows that no wrapper was put around the header.
        QCOMPARE(header->parentWidget(), scaffold);
        QCOMPARE(header->height(), 56);
        QCOMPARE(header->sizeHint().height(), 56);
        QCOMPARE(header->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QVERIFY(header->bar()->backButton()->isVisible());
        // The inner bar lands at 100 + 24 = 124 with a width of 1800 - 48 = 1752, as a wrapped bar
        // does. A second wrapper would add the inset twice.
        QCOMPARE(header->bar()->mapTo(window.get(), QPoint(0, 0)).x(), 124);
        QCOMPARE(header->bar()->width(), 1752);
    }

    void detailHeaderTitleStaysOnOneLine()
    {
        const QString title = QStringLiteral("Faktura ").repeated(40);
        auto *header = new LumenoDetailHeader(title);
        std::unique_ptr<QWidget> window(showInWindow(header, 700, 200));
        auto *label = header->findChild<DesignLabel *>(QStringLiteral("top-bar-title"));
        QVERIFY(label);
        const QStringList lines = label->visibleLines(label->width());
        QCOMPARE(lines.size(), 1);
        // The title of 320 characters can't fit in 700, so its one line ends in an ellipsis
        // (U+2026) and the header keeps its height of 56.
        QVERIFY(lines.first().endsWith(QChar(0x2026)));
        QCOMPARE(header->height(), 56);
    }

    void detailHeaderEditButton()
    {
        // The callback holds a reference to this counter, so it is declared before the window and
        // outlives the header.
        int edits = 0;
        auto *withEdit = new LumenoDetailHeader(QStringLiteral("Klijent"), [&edits] { ++edits; });
        std::unique_ptr<QWidget> window(showInWindow(withEdit, 900, 200));
        auto *edit = withEdit->findChild<QToolButton *>(QStringLiteral("detail-header-edit"));
        QVERIFY(edit);
        QCOMPARE(edit->toolTip(), QStringLiteral("Izmeni"));
        edit->click();
        QCOMPARE(edits, 1);
        // Outside a scaffold nothing has told the header that it can go back, so its back button
        // stays hidden.
        QVERIFY(!withEdit->bar()->backButton()->isVisible());

        auto *without = new LumenoDetailHeader(QStringLiteral("Klijent"));
        std::unique_ptr<QWidget> other(showInWindow(without, 900, 200));
        // Without a callback the edit button is not created, so there is nothing to hide or
        // disable.
        QVERIFY(!without->findChild<QToolButton *>(QStringLiteral("detail-header-edit")));
    }
};

KORVIK_TEST_MAIN(LumenoPageScaffoldTest)
#include "lumeno_page_scaffold_test.moc"
