#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_icons.h"
#include "app/design/design_menu_entry.h"
#include "app/design/design_menu_panel.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::settle;

namespace {

enum class ClientAction { Edit, Delete };

bool hasColor(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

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
        QPointer<DesignMenuPanel> alive(menu);
        // In the window, below its anchor: not a popup window of its own.
        QCOMPARE(menu->parentWidget(), f.window.get());
        QVERIFY(!menu->isWindow());
        QCOMPARE(menu->geometry().top(), f.anchor->geometry().bottom() + 1);
        QWidget *row = menu->entryWidget(QStringLiteral("Obriši klijenta"));
        QVERIFY(row);
        QCOMPARE(row->height(), 48);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(chosen.value<ClientAction>(), ClientAction::Delete);
        QVERIFY(!menu->isOpen());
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
        QVERIFY(!hasColor(plain, error));
        menu->closeMenu();
    }

    void clickOutsideOrEscapeCloses()
    {
        Fixture f;
        DesignMenuPanel *menu = openDesignMenu(f.anchor, {lumenoMenuItem(QIcon(), QStringLiteral("A"), 1)});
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
        QTest::mouseClick(menu->findChild<QWidget *>(QStringLiteral("menu-caption-Organizacija")), Qt::LeftButton);
        QVERIFY(menu->isOpen());
        QWidget *submenuRow = menu->entryWidget(QStringLiteral("Domaća"));
        QTest::mouseClick(submenuRow, Qt::LeftButton);
        DesignMenuPanel *submenu = menu->openSubmenu();
        QVERIFY(submenu && submenu->isOpen());
        QCOMPARE(submenu->geometry().left(), menu->geometry().right() + 1);
        QTest::mouseClick(submenu->entryWidget(QStringLiteral("Nova faktura")), Qt::LeftButton);
        QCOMPARE(chosen.toInt(), 7);
        QVERIFY(!menu->isOpen());
    }
};

KORVIK_TEST_MAIN(DesignMenuPanelTest)
#include "design_menu_panel_test.moc"
