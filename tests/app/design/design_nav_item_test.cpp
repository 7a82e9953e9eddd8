/*
 * Drives a navigation item and its drop-down menu through hover, press, choice and removal,
 * without moving the real pointer or waiting for the close delay. Bar builds a window with one
 * item whose callbacks write to a log, so a test can check both that something ran and in what
 * order. Enter and leave events are sent straight to the button or a menu entry; a leave starts
 * the item's close timer and an enter on a related widget stops it. Where the delay has to run
 * out, the timer's signal is raised by hand.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_icons.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_nav_item.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::settle;

namespace {

const QColor barInk = QColor(Qt::white);

// Delivers the event synchronously, so its effects can be checked on the next line. The same local
// point (2, 2) is given in widget, window and screen coordinates, as QEnterEvent expects.
void enter(QWidget *widget)
{
    QEnterEvent event(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)),
                      widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget *widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

// The close timer's end, without waiting for it.
void fireCloseTimer(const DesignNavItem &item)
{
    // The item exposes its timer as const; the cast lets the test stop it and raise its signal.
    auto *timer = const_cast<QTimer *>(&item.closeTimer());
    // A failed QVERIFY returns from this helper, not from the calling test, so the caller's own
    // checks still run afterwards.
    QVERIFY(timer->isActive());
    // Stopped first so that the real timeout cannot arrive as well when events are processed
    // later.
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

// A window with a single item at its top left. The callbacks capture this, so a Bar has to stay
// where it was constructed. The item belongs to the window through the layout, which leaves the
// raw pointer dangling once a test deletes the item.
struct Bar
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QList<QString> log;
    DesignNavItem *item;

    explicit Bar(bool opensOnHover, bool compact = false, bool selected = false)
    {
        window->resize(1000, 600);
        auto *layout = new QHBoxLayout(window.get());
        layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // One entry opens a submenu and the other is a plain action, so tests can reach both a
        // nested level and a simple entry.
        QList<DesignMenuEntry> entries{
            DesignMenuEntry::submenu(designIcon(DesignIcon::Document), QStringLiteral("Domaća"),
                                     {DesignMenuEntry::action(QIcon(), QStringLiteral("Nova faktura"),
                                                              [this] { log.append(QStringLiteral("invoice")); })}),
            DesignMenuEntry::action(QIcon(), QStringLiteral("Unesi postojeću"), [] {})};
        item = new DesignNavItem(
            QStringLiteral("Fakture"), designIcon(DesignIcon::Document), selected, compact, opensOnHover, barInk,
            [this] {
                // Records the menu's state at the moment the callback runs, which is how the order
                // of closing and acting becomes visible. item is read on the press, long after the
                // constructor has assigned it.
                log.append(item->isMenuOpen() ? QStringLiteral("pressed, menu open")
                                              : QStringLiteral("pressed, menu closed"));
            },
            entries);
        layout->addWidget(item);
        window->show();
        settle(window.get());
    }
};

} // namespace

class DesignNavItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    void buttonCarriesTheKeyAndTheSelectedState()
    {
        Bar bar(true, false, true);
        auto *button = bar.window->findChild<DesignNavButton *>(QStringLiteral("nav-Fakture"));
        QVERIFY(button);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QVERIFY(accessible->state().selected);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Fakture"));
        // The selected background is white at 12%: 255 * 0.12 is 30.6, which rounds to an alpha of
        // 31.
        QCOMPARE(button->backgroundColor().rgba(), qRgba(255, 255, 255, qRound(255 * 0.12)));

        Bar other(true, false, false);
        QVERIFY(!QAccessible::queryAccessibleInterface(other.item->button())->state().selected);
        QCOMPARE(other.item->button()->backgroundColor(), QColor(Qt::transparent));
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("minimumWidth");
        QTest::newRow("compact") << true << 64;
        QTest::newRow("full") << false << 80;
    }
    void sizes()
    {
        QFETCH(bool, compact);
        QFETCH(int, minimumWidth);
        Bar bar(true, compact);
        DesignNavButton *button = bar.item->button();
        QCOMPARE(button->minimumSize(), QSize(minimumWidth, 42));
        QVERIFY(button->width() >= minimumWidth);
        QCOMPARE(button->height(), 42);
        // The label is shown in both forms.
        QCOMPARE(button->text(), QStringLiteral("Fakture"));
        QVERIFY(button->sizeHint().width() > 20 + 7 + 20);
    }

    void hoverOpensOnlyWhenAsked()
    {
        Bar hover(true);
        enter(hover.item->button());
        QVERIFY(hover.item->isMenuOpen());
        DesignMenuPanel *menu = hover.item->menu();
        // The menu is a child of the window, not of the item, so Qt's parent chain does not delete
        // it together with the item.
        QCOMPARE(menu->parentWidget(), hover.window.get());
        // The button is 42 high, so its local point (0, 42) is the first row below it; the menu
        // starts there in window coordinates, with no gap to cross.
        QCOMPARE(menu->geometry().top(), hover.item->button()->mapTo(hover.window.get(), QPoint(0, 42)).y());

        Bar still(false);
        enter(still.item->button());
        QVERIFY(!still.item->isMenuOpen());
    }

    void hoverHighlightOnlyForHoverItems()
    {
        Bar hover(true);
        Bar still(false);
        // What the application marks on the widget under the pointer.
        hover.item->button()->setAttribute(Qt::WA_UnderMouse);
        // Setting the attribute directly gives both buttons the hovered state without sending an
        // enter event, so the result depends on opensOnHover and not on menu handling.
        still.item->button()->setAttribute(Qt::WA_UnderMouse);
        QCOMPARE(hover.item->button()->highlightColor().rgba(), qRgba(255, 255, 255, qRound(255 * 0.08)));
        QCOMPARE(still.item->button()->highlightColor(), QColor(Qt::transparent));
        // A press still shows the highlight.
        still.item->button()->setDown(true);
        // A press gives 10% white, an alpha of 26, against 20 for the 8% hover highlight, so the
        // two states can be told apart.
        QCOMPARE(still.item->button()->highlightColor().rgba(), qRgba(255, 255, 255, qRound(255 * 0.10)));
        still.item->button()->setDown(false);
    }

    void travelThroughTheMenuKeepsItOpen()
    {
        Bar bar(true);
        DesignNavButton *button = bar.item->button();
        enter(button);
        DesignMenuPanel *menu = bar.item->menu();
        // In milliseconds: the time the pointer has to get from one part of the menu to another.
        QCOMPARE(bar.item->closeTimer().interval(), 240);

        // Button -> entry -> submenu entry -> back: each leave schedules, each enter cancels.
        leave(button);
        QVERIFY(bar.item->closeTimer().isActive());
        QWidget *domestic = menu->entryWidget(QStringLiteral("Domaća"));
        enter(domestic);
        QVERIFY(!bar.item->closeTimer().isActive());
        // Entering the entry was enough to open its submenu; no click was sent.
        DesignMenuPanel *submenu = menu->openSubmenu();
        QVERIFY(submenu);
        leave(domestic);
        QVERIFY(bar.item->closeTimer().isActive());
        QWidget *invoice = submenu->entryWidget(QStringLiteral("Nova faktura"));
        enter(invoice);
        QVERIFY(!bar.item->closeTimer().isActive());
        // Goes from the nested level straight back to the button, skipping the parent entry. The
        // button's enter must cancel a close that was scheduled two levels down.
        leave(invoice);
        enter(button);
        QVERIFY(!bar.item->closeTimer().isActive());
        QVERIFY(bar.item->isMenuOpen());

        // Leaving everything closes it when the delay has run out.
        leave(button);
        fireCloseTimer(bar.item[0]);
        QVERIFY(!bar.item->isMenuOpen());
    }

    void reenteringBeforeTheDelayKeepsItOpen()
    {
        Bar bar(true);
        enter(bar.item->button());
        leave(bar.item->button());
        // Uses the plain entry, which has no submenu, so cancelling the close does not depend on a
        // submenu being opened.
        enter(bar.item->menu()->entryWidget(QStringLiteral("Unesi postojeću")));
        QVERIFY(!bar.item->closeTimer().isActive());
        QVERIFY(bar.item->isMenuOpen());
    }

    void pressClosesTheMenuBeforeTheAction()
    {
        Bar bar(true);
        enter(bar.item->button());
        QVERIFY(bar.item->isMenuOpen());
        bar.item->button()->click();
        // Comparing the whole list also shows that one click ran the callback exactly once.
        QCOMPARE(bar.log, QList<QString>{QStringLiteral("pressed, menu closed")});
    }

    void choosingAnEntryRunsItAndCloses()
    {
        Bar bar(true);
        enter(bar.item->button());
        // Clicking the parent entry makes the submenu available for the next line and logs
        // nothing, since the list below holds just the nested action's text.
        QTest::mouseClick(bar.item->menu()->entryWidget(QStringLiteral("Domaća")), Qt::LeftButton);
        QTest::mouseClick(bar.item->menu()->openSubmenu()->entryWidget(QStringLiteral("Nova faktura")), Qt::LeftButton);
        QCOMPARE(bar.log, QList<QString>{QStringLiteral("invoice")});
        QVERIFY(!bar.item->isMenuOpen());
    }

    void removedItemTakesItsMenuAndTimerAlong()
    {
        Bar bar(true);
        enter(bar.item->button());
        // Starts the close timer, so the item is deleted while a close is still pending.
        leave(bar.item->button());
        QPointer<DesignMenuPanel> menu(bar.item->menu());
        delete bar.item;
        // The menu must vanish from the screen at once, although the object itself lives until its
        // deferred deletion is handled.
        QVERIFY(!menu->isVisible());
        // Deferred deletes normally wait for the event loop; this call carries them out now, and
        // the QPointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!menu);
    }

    void entryThatRemovesItsItem()
    {
        // The shell rebuilds its bar when a section changes: the item goes away while its
        // menu is handling the click.
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        window->resize(800, 600);
        // The lambda captures this QPointer by reference. Deleting through it destroys the item
        // inside its own menu's click handler, and the pointer becomes null by itself, which the
        // check after the click relies on.
        QPointer<DesignNavItem> item;
        item = new DesignNavItem(
            QStringLiteral("Klijenti"), designIcon(DesignIcon::People), false, false, true, barInk, {},
            {DesignMenuEntry::action(QIcon(), QStringLiteral("Novi klijent"), [&item] { delete item; })}, window.get());
        window->show();
        settle(window.get());
        enter(item->button());
        QTest::mouseClick(item->menu()->entryWidget(QStringLiteral("Novi klijent")), Qt::LeftButton);
        QVERIFY(!item);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window->findChildren<DesignMenuPanel *>().isEmpty());
    }

    void timerOnAHiddenItemDoesNothing()
    {
        Bar bar(true);
        enter(bar.item->button());
        leave(bar.item->button());
        bar.item->hide();
        // The timer is still active after hide(), as the helper checks, yet its timeout has to
        // leave the menu state unchanged while the item is hidden.
        fireCloseTimer(bar.item[0]);
        QVERIFY(bar.item->isMenuOpen());
    }
};

KORVIK_TEST_MAIN(DesignNavItemTest)
#include "design_nav_item_test.moc"
