/*
 * Drives the in-window menu with mouse and keys and checks what it reports, where it lies and when
 * it closes. Most cases create a shown window with an anchor button, open a menu on it with a
 * callback that stores the chosen value, send input and compare that value with the menu's state.
 * The long menu from manyEntries serves both scrolling and keyboard travel, and its labels come
 * from actionLabels so that the expected order has one source.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_icons.h"
#include "app/design/design_menu_entry.h"
#include "app/design/design_menu_panel.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::settle;

namespace {

enum class ClientAction { Edit, Delete };

// The match is exact and one pixel is enough, so blended edge pixels do not count but a solid
// stroke does.
bool hasColor(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// The window is declared before the anchor because members are initialised in that order and the
// button needs its parent. The window owns the button and deletes it.
struct Fixture
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton *anchor = new QPushButton(QStringLiteral("Još"), window.get());

    Fixture()
    {
        window->resize(800, 600);
        anchor->setGeometry(20, 20, 80, 30);
        window->show();
        settle(window.get());
    }
};

} // namespace

// Lets a ClientAction be stored in a QVariant and read back with value<ClientAction>(). The macro
// specialises a Qt template, so it has to stand at global scope.
Q_DECLARE_METATYPE(ClientAction)

// lumenoMenuItem and the in-window menu panel.
class DesignMenuPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    void chosenEntryYieldsItsValueAndCloses()
    {
        Fixture f;
        QVariant chosen;
        DesignMenuPanel *menu = openDesignMenu(
            f.anchor,
            {lumenoMenuItem(designIcon(DesignIcon::Pencil), QStringLiteral("Izmeni klijenta"), ClientAction::Edit),
             lumenoMenuItem(designIcon(DesignIcon::Close), QStringLiteral("Obriši klijenta"), ClientAction::Delete,
                            true)},
            [&chosen](const QVariant &value) { chosen = value; });
        // The QPointer turns null once the panel is destroyed, which a plain pointer could not
        // show.
        QPointer<DesignMenuPanel> alive(menu);
        // In the window, below its anchor: not a popup window of its own.
        QCOMPARE(menu->parentWidget(), f.window.get());
        QVERIFY(!menu->isWindow());
        // QRect::bottom() is y + height - 1, so the anchor at 20 with height 30 ends at 49 and the
        // menu starts at 50.
        QCOMPARE(menu->geometry().top(), f.anchor->geometry().bottom() + 1);
        QWidget *row = menu->entryWidget(QStringLiteral("Obriši klijenta"));
        QVERIFY(row);
        QCOMPARE(row->height(), 48);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(chosen.value<ClientAction>(), ClientAction::Delete);
        QVERIFY(!menu->isOpen());
        // The closed panel is deleted later, through an event. No event loop runs here, so the
        // deletion has to be delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
    }

    void destructiveEntryDrawsInTheErrorColour()
    {
        Fixture f;
        DesignMenuPanel *menu = openDesignMenu(
            f.anchor, {lumenoMenuItem(designIcon(DesignIcon::Pencil), QStringLiteral("Izmeni"), 1),
                       lumenoMenuItem(designIcon(DesignIcon::Close), QStringLiteral("Obriši klijenta"), 2, true)});
        settle(f.window.get());
        const QColor error = testing::sampleError(false);
        const QImage destructive = menu->entryWidget(QStringLiteral("Obriši klijenta"))->grab().toImage();
        const QImage plain = menu->entryWidget(QStringLiteral("Izmeni"))->grab().toImage();
        // Icon (left 16..36) and label (from 48) both carry the error colour.
        QVERIFY(hasColor(destructive.copy(16, 14, 20, 20), error));
        QVERIFY(hasColor(destructive.copy(48, 0, 100, 48), error));
        // The ordinary entry is the control: without it, a menu drawing everything in the error
        // colour would pass.
        QVERIFY(!hasColor(plain, error));
        menu->closeMenu();
    }

    void clickOutsideOrEscapeCloses()
    {
        Fixture f;
        DesignMenuPanel *menu = openDesignMenu(f.anchor, {lumenoMenuItem(QIcon(), QStringLiteral("A"), 1)});
        // The spy must exist before the click, or the signal would be missed. The point (700, 500)
        // lies far from the anchor in the top left corner, so it misses the menu.
        QSignalSpy closed(menu, &DesignMenuPanel::closed);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(700, 500));
        QCOMPARE(closed.count(), 1);

        DesignMenuPanel *second = openDesignMenu(f.anchor, {lumenoMenuItem(QIcon(), QStringLiteral("B"), 2)});
        QSignalSpy secondClosed(second, &DesignMenuPanel::closed);
        QTest::keyClick(f.window.get(), Qt::Key_Escape);
        QCOMPARE(secondClosed.count(), 1);
    }

    void submenuOpensBesideItsEntryAndCaptionsDoNothing()
    {
        Fixture f;
        QVariant chosen;
        DesignMenuPanel *menu =
            openDesignMenu(f.anchor,
                           {DesignMenuEntry::caption(QStringLiteral("Organizacija")), DesignMenuEntry::divider(),
                            DesignMenuEntry::submenu(designIcon(DesignIcon::Document), QStringLiteral("Domaća"),
                                                     {lumenoMenuItem(QIcon(), QStringLiteral("Nova faktura"), 7)})},
                           [&chosen](const QVariant &value) { chosen = value; });
        // A caption is a row without an action, so a click on it must neither choose a value nor
        // close the menu.
        QTest::mouseClick(menu->findChild<QWidget *>(QStringLiteral("menu-caption-Organizacija")), Qt::LeftButton);
        QVERIFY(menu->isOpen());
        QWidget *submenuRow = menu->entryWidget(QStringLiteral("Domaća"));
        QTest::mouseClick(submenuRow, Qt::LeftButton);
        DesignMenuPanel *submenu = menu->openSubmenu();
        QVERIFY(submenu && submenu->isOpen());
        QCOMPARE(submenu->geometry().left(), menu->geometry().right() + 1);
        QTest::mouseClick(submenu->entryWidget(QStringLiteral("Nova faktura")), Qt::LeftButton);
        QCOMPARE(chosen.toInt(), 7);
        // A choice made in the submenu closes the parent menu as well, and its value arrives
        // through the parent's callback.
        QVERIFY(!menu->isOpen());
    }

    void menuTallerThanTheWindowScrollsInsideIt()
    {
        Fixture f;
        DesignMenuPanel *menu = openDesignMenu(f.anchor, manyEntries());
        settle(f.window.get());
        // The size hint still gives the full height: twenty entries of 48 alone make 960, against
        // a window of 600. The geometry checked next is the height cut down to fit.
        QVERIFY(menu->sizeHint().height() > f.window->height());
        QVERIFY(menu->geometry().top() >= 0);
        QVERIFY(menu->geometry().bottom() < f.window->height());
        QVERIFY(menu->scrollArea()->verticalScrollBar()->maximum() > 0);
        // The last entry is there, as tall as the others, out of view until scrolled to.
        QWidget *last = menu->entryWidget(QStringLiteral("Obriši"));
        QVERIFY(last);
        QCOMPARE(last->height(), DesignMenuPanel::entryHeight);
        QVERIFY(!shownInMenu(menu, last));
        // A menu that fits is as tall as its entries, as before.
        menu->closeMenu();
        DesignMenuPanel *small = openDesignMenu(f.anchor, {lumenoMenuItem(QIcon(), QStringLiteral("A"), 1)});
        // The 16 is the space the panel adds around its entries.
        QCOMPARE(small->height(), DesignMenuPanel::entryHeight + 16);
        QCOMPARE(small->scrollArea()->verticalScrollBar()->maximum(), 0);
    }

    void keyboardReachesEveryEntry()
    {
        Fixture f;
        QVariant chosen;
        DesignMenuPanel *menu =
            openDesignMenu(f.anchor, manyEntries(), [&chosen](const QVariant &value) { chosen = value; });
        settle(f.window.get());
        // Opening highlights nothing, so the first Down lands on the first entry.
        QCOMPARE(menu->keyboardEntry(), QString());
        QStringList reached;
        // Twenty-one presses for twenty entries show the wrap to the start. The divider and the
        // caption must be skipped, since the list of reached labels has no place for them.
        for (int i = 0; i < 21; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
            reached << menu->keyboardEntry();
            QVERIFY2(shownInMenu(menu, menu->entryWidget(menu->keyboardEntry())), qPrintable(menu->keyboardEntry()));
        }
        QStringList expected = actionLabels();
        expected << expected.first(); // past the last one it starts again
        QCOMPARE(reached, expected);

        // The last Down ended on the first entry, so Up has to wrap backwards to the last one.
        QTest::keyClick(menu, Qt::Key_Up);
        QCOMPARE(menu->keyboardEntry(), QStringLiteral("Obriši"));
        QTest::keyClick(menu, Qt::Key_Home);
        QCOMPARE(menu->keyboardEntry(), actionLabels().first());
        QTest::keyClick(menu, Qt::Key_End);
        QCOMPARE(menu->keyboardEntry(), QStringLiteral("Obriši"));
        QVERIFY(shownInMenu(menu, menu->entryWidget(QStringLiteral("Obriši"))));
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(chosen.toInt(), 99);
        QVERIFY(!menu->isOpen());
    }

    void keyboardOpensAndLeavesASubmenu()
    {
        Fixture f;
        QVariant chosen;
        DesignMenuPanel *menu =
            openDesignMenu(f.anchor,
                           {lumenoMenuItem(QIcon(), QStringLiteral("Izmeni"), 1),
                            DesignMenuEntry::submenu(QIcon(), QStringLiteral("Nova"),
                                                     {lumenoMenuItem(QIcon(), QStringLiteral("Faktura"), 7),
                                                      lumenoMenuItem(QIcon(), QStringLiteral("Avans"), 8)})},
                           [&chosen](const QVariant &value) { chosen = value; });
        // End moves to "Nova", the last entry, and Right opens its submenu with the first entry
        // highlighted.
        QTest::keyClick(menu, Qt::Key_End);
        QTest::keyClick(menu, Qt::Key_Right);
        DesignMenuPanel *submenu = menu->openSubmenu();
        QVERIFY(submenu && submenu->isOpen());
        QCOMPARE(submenu->keyboardEntry(), QStringLiteral("Faktura"));
        // Keys are still sent to the parent panel while the submenu is open. Left closes the
        // submenu alone and leaves the parent's highlight on the entry that opened it.
        QTest::keyClick(menu, Qt::Key_Left);
        QVERIFY(!submenu->isOpen());
        QCOMPARE(menu->keyboardEntry(), QStringLiteral("Nova"));
        // Space opens the submenu again on "Faktura", Down moves to "Avans", and Enter chooses it,
        // which gives 8.
        QTest::keyClick(menu, Qt::Key_Space);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Enter);
        QCOMPARE(chosen.toInt(), 8);
    }

    void keysTypedElsewhereStayThere()
    {
        Fixture f;
        auto *edit = new QLineEdit(f.window.get());
        edit->setGeometry(400, 20, 200, 30);
        edit->show();
        // A hover menu leaves the focus where it was.
        auto *menu = new DesignMenuPanel({lumenoMenuItem(QIcon(), QStringLiteral("A"), 1)}, f.window.get());
        menu->openBelow(f.anchor);
        // The key goes to the focused field, so the open menu must not take it as a move to its
        // first entry.
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(menu->keyboardEntry(), QString());
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        QVERIFY(menu->isOpen());
        // On the anchor, a key the menu has no use for yet stays the anchor's.
        QSignalSpy pressed(f.anchor, &QPushButton::clicked);
        // With no entry highlighted, Space has nothing to choose in the menu and must click the
        // button exactly once.
        QTest::keyClick(f.anchor, Qt::Key_Space);
        QCOMPARE(pressed.count(), 1);
        menu->closeMenu();
    }

private:
    // Twenty entries, a caption and a divider among them: taller than the 600 of the window.
    static QStringList actionLabels()
    {
        // Gives "Radnja 1" to "Radnja 19" and then "Obriši", in the order the keyboard should
        // visit them.
        QStringList labels;
        for (int i = 1; i < 20; ++i)
            labels << QStringLiteral("Radnja %1").arg(i);
        labels << QStringLiteral("Obriši");
        return labels;
    }
    static QList<DesignMenuEntry> manyEntries()
    {
        QList<DesignMenuEntry> entries;
        const QStringList labels = actionLabels();
        // The last label is left out of the loop because it is added afterwards as a destructive
        // entry with the value 99. The others carry their number, 1 to 19.
        for (int i = 0; i < labels.size() - 1; ++i) {
            // Index 10 is "Radnja 11", so the divider and caption fall between the tenth and
            // eleventh entries.
            if (i == 10) {
                entries << DesignMenuEntry::divider() << DesignMenuEntry::caption(QStringLiteral("Ostalo"));
            }
            entries << lumenoMenuItem(QIcon(), labels.at(i), i + 1);
        }
        entries << lumenoMenuItem(designIcon(DesignIcon::Close), QStringLiteral("Obriši"), 99, true);
        return entries;
    }
    // Whether all of `entry` lies in the part of the menu on screen, inside the window.
    static bool shownInMenu(DesignMenuPanel *menu, QWidget *entry)
    {
        // Both tests are needed: an entry may be scrolled out of the viewport, or lie inside a
        // viewport that itself reaches past the window. mapTo requires the entry to be a
        // descendant of the widget it maps to.
        QWidget *viewport = menu->scrollArea()->viewport();
        const QRect inViewport(entry->mapTo(viewport, QPoint(0, 0)), entry->size());
        const QRect inWindow(entry->mapTo(menu->window(), QPoint(0, 0)), entry->size());
        return viewport->rect().contains(inViewport) && menu->window()->rect().contains(inWindow);
    }
};

KORVIK_TEST_MAIN(DesignMenuPanelTest)
#include "design_menu_panel_test.moc"
