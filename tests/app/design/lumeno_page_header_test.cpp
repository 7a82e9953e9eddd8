/*
 * Checks how a page header derives its icon and subtitle from the title, and where it places its
 * action buttons. The title is looked up by exact text, and an icon passed to the constructor
 * replaces the looked-up one without touching the subtitle. From a width of 1080 the actions share
 * a row with the title block, and below that they go underneath and wrap. Most geometry is read
 * after the header has been put in a window of known width, since positions exist only after
 * layout.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/lumeno_page_header.h"

#include <QPushButton>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::showInWindow;

class LumenoPageHeaderTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so fonts and sizes measured below come from
    // the sample theme.
    void initTestCase() { testing::applySampleTheme(false); }

    // A title that isn't listed gives the house icon and an empty subtitle. The last row differs
    // from "Fakture" only in the case of its first letter, which is enough to miss the match.
    void iconAndSubtitleByTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<DesignIcon>("icon");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("invoices") << u"Fakture"_qs << DesignIcon::Document
                                  << u"Pregled, pretraga i upravljanje dokumentima."_qs;
        QTest::newRow("clients have no subtitle") << u"Klijenti"_qs << DesignIcon::People << QString();
        QTest::newRow("taxes") << u"Porezi"_qs << DesignIcon::BankBuilding
                               << u"Pregled obaveza, uplata i dokumenata."_qs;
        QTest::newRow("reports") << u"Izveštaji"_qs << DesignIcon::BarChart << u"Pregled poslovanja i evidencija."_qs;
        QTest::newRow("catalog") << u"Katalog"_qs << DesignIcon::StorageBox << u"Usluge i proizvodi."_qs;
        QTest::newRow("sef") << u"SEF / eFakture"_qs << DesignIcon::Cloud
                             << u"Pregled i upravljanje elektronskim fakturama."_qs;
        QTest::newRow("more") << u"Više"_qs << DesignIcon::MoreHorizontal << u"Organizacija, podešavanja i podrška."_qs;
        QTest::newRow("dashboard falls to the house") << u"Pregled poslovanja"_qs << DesignIcon::House << QString();
        QTest::newRow("compared exactly") << u"fakture"_qs << DesignIcon::House << QString();
    }
    void iconAndSubtitleByTitle()
    {
        QFETCH(QString, title);
        QFETCH(DesignIcon, icon);
        QFETCH(QString, subtitle);
        // The lookup is checked by itself first, then through a built header, so a failure shows
        // whether the table or the widget is at fault.
        const LumenoPageHeader::Style style = LumenoPageHeader::styleFor(title);
        QCOMPARE(style.icon, icon);
        QCOMPARE(style.subtitle, subtitle);

        auto *header = new LumenoPageHeader(title, {});
        std::unique_ptr<QWidget> window(showInWindow(header, 900));
        QCOMPARE(header->icon(), icon);
        // The label's object name contains the title, for example "page-title-Fakture", so finding
        // it also proves which text the name was built from.
        auto *titleLabel = header->findChild<DesignLabel *>(QStringLiteral("page-title-") + title);
        QVERIFY(titleLabel);
        QCOMPARE(titleLabel->font().pixelSize(), 28);
        auto *subtitleLabel = header->findChild<DesignLabel *>(QStringLiteral("page-subtitle"));
        // An empty subtitle means that no label is created at all, not that a blank one takes up
        // space.
        QCOMPARE(subtitleLabel != nullptr, !subtitle.isEmpty());
        const QWidget *tile = header->findChild<QWidget *>(QStringLiteral("page-header-icon"));
        QCOMPARE(tile->size(), QSize(52, 56));
    }

    // A form that creates something names its icon instead of falling to the house; a listed
    // title keeps its subtitle.
    void aPageNamesItsOwnIcon()
    {
        // This header is never shown. The checks work because the icon and labels already exist
        // once the constructor returns.
        LumenoPageHeader form(QStringLiteral("Nova stavka"), {}, DesignIcon::BoxAdd);
        QCOMPARE(form.icon(), DesignIcon::BoxAdd);
        QVERIFY(!form.findChild<DesignLabel *>(QStringLiteral("page-subtitle")));
        LumenoPageHeader section(QStringLiteral("Katalog"), {}, DesignIcon::BoxAdd);
        QCOMPARE(section.icon(), DesignIcon::BoxAdd);
        QCOMPARE(section.findChild<DesignLabel *>(QStringLiteral("page-subtitle"))->text(), u"Usluge i proizvodi."_qs);
    }

    // The limit is inclusive: 1080 still puts the actions beside the title, and one pixel less
    // moves them below.
    void actionsBesideOrUnderTheTitle_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("exactly 1080") << 1080 << true;
        QTest::newRow("1079") << 1079 << false;
        QTest::newRow("wide") << 1600 << true;
    }
    void actionsBesideOrUnderTheTitle()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        auto *first = new QPushButton(QStringLiteral("Nova faktura"));
        auto *second = new QPushButton(QStringLiteral("Uvoz"));
        auto *header = new LumenoPageHeader(QStringLiteral("Fakture"), {first, second});
        std::unique_ptr<QWidget> window(showInWindow(header, width));
        QCOMPARE(header->actionsBesideTitle(), beside);
        const QWidget *titleBlock = header->findChild<QWidget *>(QStringLiteral("page-header-title-block"));
        const QWidget *actions = header->findChild<QWidget *>(QStringLiteral("page-header-actions"));
        if (beside) {
            QCOMPARE(titleBlock->geometry().x(), 0);
            // Each side gets half the width, and the title block gives up 24 of its half. At 1080
            // it is 516 wide, and the actions may start no further left than 540.
            QCOMPARE(titleBlock->width(), width / 2 - 24);
            // The actions hug the right edge of the other half, 8 apart.
            QCOMPARE(actions->geometry().right(), width - 1);
            QVERIFY(actions->geometry().left() >= width / 2);
            // QRect::right() is the last pixel inside the rectangle, so the extra 1 is subtracted
            // to get the real gap. The same rule explains the "+ 1" after bottom() in the checks
            // below.
            QCOMPARE(second->geometry().left() - first->geometry().right() - 1, 8);
            // The point one past the second button's right edge must map to the header's full
            // width, so no margin is left after the last action.
            QCOMPARE(second->mapTo(header, QPoint(second->width(), 0)).x(), width);
            // Centred vertically on the title block.
            QCOMPARE(actions->geometry().center().y(), titleBlock->geometry().center().y());
        } else {
            QCOMPARE(titleBlock->width(), width);
            // Stacked, the actions start 16 below the title block, which now takes the whole
            // width.
            QCOMPARE(actions->geometry().top(), titleBlock->geometry().bottom() + 1 + 16);
            QCOMPARE(first->mapTo(header, QPoint(0, 0)).x(), 0);
        }
        // 16 of space below the whole header.
        QCOMPARE(header->height(), std::max(titleBlock->geometry().bottom(), actions->geometry().bottom()) + 1 + 16);
    }

    void withoutActionsNothingFollowsTheTitle()
    {
        auto *header = new LumenoPageHeader(QStringLiteral("Klijenti"), {});
        std::unique_ptr<QWidget> window(showInWindow(header, 800));
        const QWidget *titleBlock = header->findChild<QWidget *>(QStringLiteral("page-header-title-block"));
        // With no actions there is no 16 gap for them either, only the space at the bottom: 56 +
        // 16 = 72.
        QCOMPARE(header->height(), titleBlock->height() + 16);
        QCOMPARE(titleBlock->height(), 56);
    }

    void actionsWrapWithinTheirSpace()
    {
        QList<QWidget *> actions;
        for (int i = 0; i < 6; ++i) {
            auto *button = new QPushButton(QStringLiteral("Akcija broj %1").arg(i));
            // A fixed width makes the wrap point independent of the button text and font.
            button->setFixedWidth(150);
            actions.append(button);
        }
        auto *header = new LumenoPageHeader(QStringLiteral("Fakture"), actions);
        std::unique_ptr<QWidget> window(showInWindow(header, 700));
        // 700 holds four buttons of 150 with 8 between them; the rest wrap 8 lower.
        QCOMPARE(actions[3]->y(), actions[0]->y());
        // Four buttons need 4 * 150 + 3 * 8 = 624, and a fifth would need 782, which is over 700.
        // The width is also below 1080, so the actions have the full 700 to themselves.
        QCOMPARE(actions[4]->y(), actions[0]->y() + actions[0]->height() + 8);
        QCOMPARE(actions[4]->x(), 0);
    }
};

KORVIK_TEST_MAIN(LumenoPageHeaderTest)
#include "lumeno_page_header_test.moc"
