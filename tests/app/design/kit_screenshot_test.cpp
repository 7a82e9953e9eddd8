/*
 * Renders two sample pages built from the kit's parts, in a light and a dark theme, and saves each
 * as a picture. Helper functions assemble the widget trees with made-up invoices, and the test
 * functions apply a theme, build a page, size and show it, let it settle and grab it. The theme
 * has to be set before the page is built, and the page has to settle before it is grabbed. The
 * overview page also has a menu and its submenu opened before the picture is taken.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_bars.h"
#include "app/design/design_brand.h"
#include "app/design/design_colors.h"
#include "app/design/design_grid.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_metric.h"
#include "app/design/design_nav_item.h"
#include "app/design/design_section.h"
#include "app/design/design_split.h"
#include "app/design/design_tab_controller.h"
#include "app/design/design_table_heading.h"
#include "app/design/design_table_row.h"
#include "app/design/document_workspace.h"
#include "app/design/lumeno_action_row.h"
#include "app/design/lumeno_design.h"
#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_summary_action.h"
#include "app/design/lumeno_summary_grid.h"
#include "app/design/lumeno_surface.h"
#include "app/design/lumeno_tax_icon.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/design/trevalo_tab_selector.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::settle;

namespace {

// Left end of the bar's gradient. The top byte is the alpha, here fully opaque.
const QColor navigationColor = QColor::fromRgba(0xFF0F2D57);

// The shell's top bar, reduced to what the kit itself offers: brand and navigation items.
class SampleTopBar final : public QWidget
{
public:
    // Builds the row from a table of labels and icons. The callbacks do nothing, since the bar is
    // there to be drawn.
    SampleTopBar()
    {
        setObjectName(QStringLiteral("topNavigation"));
        setFixedHeight(58);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(4);
        row->addWidget(new DesignBrand([] {}, false, Qt::white));
        row->addSpacing(12);
        struct Section
        {
            const char16_t *label;
            DesignIcon icon;
        };
        const Section sections[] = {{u"Početna", DesignIcon::House},      {u"Fakture", DesignIcon::Document},
                                    {u"Klijenti", DesignIcon::People},    {u"Porezi", DesignIcon::BankBuilding},
                                    {u"Izveštaji", DesignIcon::BarChart}, {u"SEF", DesignIcon::Cloud},
                                    {u"Katalog", DesignIcon::StorageBox}, {u"Podešavanja", DesignIcon::Settings}};
        for (const Section &section : sections) {
            const QString label = QString::fromUtf16(section.label);
            QList<DesignMenuEntry> entries;
            // The label decides three things: which item gets menu entries, which gets true as its
            // third argument, and which the screenshot test later finds by object name. Renaming
            // it means changing all of these together.
            if (label == QStringLiteral("Fakture")) {
                entries = {
                    DesignMenuEntry::submenu(
                        designIcon(DesignIcon::Document), QStringLiteral("Domaća"),
                        {DesignMenuEntry::action(designIcon(DesignIcon::Document), QStringLiteral("Nova faktura"), {}),
                         DesignMenuEntry::action(designIcon(DesignIcon::Document), QStringLiteral("Novi predračun"),
                                                 {})}),
                    DesignMenuEntry::submenu(designIcon(DesignIcon::Globe), QStringLiteral("Devizna"), {}),
                    DesignMenuEntry::action(designIcon(DesignIcon::Pencil), QStringLiteral("Unesi postojeću"), {})};
            }
            auto *item = new DesignNavItem(
                label, designIcon(section.icon), label == QStringLiteral("Fakture"), false,
                label != QStringLiteral("Početna"), Qt::white, [] {}, entries);
            row->addWidget(item);
        }
        // Takes the spare width, so the items stay together on the left.
        row->addStretch(1);
    }

protected:
    // Paints the bar anew from its current size, so the gradient spans the full width after a
    // resize as well. The line along the bottom takes its colour from the theme, while the
    // gradient is the same in both.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, navigationColor);
        gradient.setColorAt(1, QColor(0xFF2E4A70));
        painter.fillRect(rect(), gradient);
        // Drawn after the gradient, which would otherwise cover it. With the fixed height of 58 it
        // fills pixel row 57.
        painter.fillRect(QRect(0, height() - 1, width(), 1), DesignColors::of(this).outlineVariant);
    }
};

// The button has no parent yet; whoever receives it places it in a layout.
QPushButton *button(const QString &text)
{
    auto *result = new QPushButton(text);
    result->setMinimumHeight(42);
    return result;
}

// Makes a new tree on each call, so both sample pages can have a table of their own.
QWidget *invoiceTable()
{
    // Stretch factors shared by the heading and the rows. They add up to 10, so the client column
    // gets about four tenths of the free width and the others two each.
    const QList<int> shares{2, 4, 2, 2};
    auto *heading = DesignTableHeading::fromTitles(
        {QStringLiteral("Broj"), QStringLiteral("Klijent"), QStringLiteral("Datum"), QStringLiteral("Iznos")}, shares);
    QList<QWidget *> rows{heading};
    const QStringList data[] = {{u"12/2025"_qs, u"Studio Mirna d.o.o."_qs, u"05.03.2025."_qs, u"120.000,00 RSD"_qs},
                                {u"11/2025"_qs, u"Konto plus"_qs, u"28.02.2025."_qs, u"48.500,00 RSD"_qs},
                                {u"10/2025"_qs, u"Novi list a.d."_qs, u"14.02.2025."_qs, u"9.900,00 RSD"_qs}};
    bool selected = true;
    for (const QStringList &cells : data) {
        auto *content = new QWidget;
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        for (int i = 0; i < cells.size(); ++i) {
            auto *cell = new DesignLabel(cells[i], 1);
            // With the horizontal hint ignored, a long client name does not widen its column. The
            // widths come from the shares alone, so the cells of different rows line up.
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(cell, shares[i]);
        }
        rows.append(new DesignTableRow(
            content, [] {}, selected));
        // True for the first row alone, so the picture shows one selected row beside ordinary
        // ones.
        selected = false;
    }
    return new LumenoSurface(rows);
}

// The controller is a child of the box and lives as long as it does. Its count of 2, the two
// titles and the two pages of the stack belong together and have to change together.
QWidget *tabbedTaxes()
{
    auto *box = new QWidget;
    auto *controller = new DesignTabController(2, box);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new TrevaloTabSelector({QStringLiteral("Rešenja"), QStringLiteral("Prethodne obaveze")}));
    auto *icons = new QWidget;
    auto *iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(12);
    for (const QString &name : {u"Porez na prihod"_qs, u"PIO"_qs, u"Zdravstveno"_qs, u"Nezaposlenost"_qs}) {
        iconRow->addWidget(new LumenoTaxIcon(name));
        iconRow->addWidget(new DesignLabel(name, 1), 0, Qt::AlignVCenter);
    }
    iconRow->addStretch(1);
    auto *stack = new QStackedWidget;
    stack->addWidget(icons);
    // An empty page for the second title, so that the stack has as many pages as there are tabs.
    stack->addWidget(new QWidget);
    controller->bindStack(stack);
    layout->addWidget(stack);
    // Starts on the segment whose value is 0, the percentage discount; the callback ignores
    // changes.
    layout->addWidget(makeTrevaloSegmentedControl<int>(
        {{0, QStringLiteral("Rabat %")}, {1, QStringLiteral("Fiksni rabat RSD")}}, 0, [](const int &) {}));
    return box;
}

// A page built from every part of the kit, as a screen of the program would be.
QWidget *samplePage()
{
    // The content is assembled first and put into the scroll area at the end, after which the
    // scaffold receives the scroll area.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("sample-content"));
    auto *column = new QVBoxLayout(content);
    column->setSpacing(16);
    LumenoDesign::bindPagePadding(content, column);

    column->addWidget(new LumenoPageHeader(
        QStringLiteral("Fakture"), {button(QStringLiteral("Nova faktura")), button(QStringLiteral("Uvezi sa SEF-a"))}));
    column->addWidget(new LumenoSummaryGrid(
        {new LumenoSummaryAction(QStringLiteral("Neplaćene fakture"), designIcon(DesignIcon::Document),
                                 {QStringLiteral("3 fakture čekaju uplatu"), QStringLiteral("Ukupno 178.400,00 RSD")},
                                 [] {}),
         new LumenoSummaryAction(QStringLiteral("Poreske obaveze"), designIcon(DesignIcon::BankBuilding),
                                 {QStringLiteral("Sledeći rok 15.04.2025.")}, [] {}),
         new LumenoSummaryAction(QStringLiteral("SEF"), designIcon(DesignIcon::Cloud),
                                 {QStringLiteral("Sve fakture su poslate.")})}));
    column->addWidget(new DesignGrid(
        {new DesignMetric(QStringLiteral("Promet ove godine"), QStringLiteral("2.450.000,00 RSD"),
                          QStringLiteral("41% godišnjeg limita"), designIcon(DesignIcon::BarChart), std::nullopt, true),
         new DesignMetric(QStringLiteral("Poslednjih 12 meseci"), QStringLiteral("5.120.300,00 RSD"), std::nullopt,
                          designIcon(DesignIcon::House)),
         new DesignMetric(QStringLiteral("Rezervisano predračunima"), QStringLiteral("310.000,00 RSD"),
                          QStringLiteral("2 predračuna"), designIcon(DesignIcon::Document), QColor(0xFF965500)),
         new DesignMetric(QStringLiteral("Klijenti"), QStringLiteral("18"), std::nullopt,
                          designIcon(DesignIcon::People), QColor(0xFF216E39), false, [] {})},
        245, 4));

    DesignBars::Values months;
    // One month is zero, so the chart is also drawn with a month that has no turnover.
    const qint64 amounts[] = {32000000, 41000000, 28000000, 0, 52000000, 39000000};
    // The label is i + 1 padded to two digits: 0 gives 01/2025 and 5 gives 06/2025. The loop bound
    // has to match the number of amounts.
    for (int i = 0; i < 6; ++i)
        months.append({QStringLiteral("%1/2025").arg(i + 1, 2, 10, QLatin1Char('0')), amounts[i]});
    auto *all = new QPushButton(QStringLiteral("Sve fakture"));
    all->setProperty("variant", QStringLiteral("text"));
    column->addWidget(new DesignSplit(
        new DesignSection(QStringLiteral("Poslednje fakture"), invoiceTable(), all),
        new DesignSection(QStringLiteral("Promet po mesecima"), new LumenoSurface({new DesignBars(months)})), 1080));
    column->addWidget(new DesignSection(QStringLiteral("Porezi"), new LumenoSurface({tabbedTaxes()})));
    column->addWidget(new LumenoActionRow({button(QStringLiteral("Sačuvaj")), button(QStringLiteral("Pošalji na SEF")),
                                           button(QStringLiteral("Obriši"))}));
    // Takes the height left over when the window is taller than the content, so the sections are
    // not stretched apart.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the view, so the sections are laid out for the window's
    // size.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sample-page"));
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SampleTopBar);
    // The stretch gives the scaffold all the height the bar leaves: of 1040 pixels, 1040 - 58 =
    // 982.
    layout->addWidget(new LumenoPageScaffold(scroll), 1);
    return page;
}

// An editor page: form sections and a document preview share a workspace with an action bar, below
// a header with a title.
QWidget *sampleEditor()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QWidget *> form{
        new DesignSection(QStringLiteral("Klijent i datumi"),
                          new LumenoSurface({new DesignLabel(QStringLiteral("Studio Mirna d.o.o."))})),
        new DesignSection(QStringLiteral("Stavke"), invoiceTable())};
    // The lambda is called on the spot, which allows the sheet to be made and given its height
    // inside the list. The bare widget has no content to size it, so the minimum of 420 stands in
    // for a page of the document.
    auto *preview = new LumenoSurface({new DesignLabel(QStringLiteral("Pregled PDF dokumenta")), [] {
                                           auto *sheet = new QWidget;
                                           sheet->setMinimumHeight(420);
                                           return sheet;
                                       }()});
    auto *bar = new LumenoActionRow({button(QStringLiteral("Sačuvaj nacrt")), button(QStringLiteral("Izdaj fakturu"))});
    auto *header = new LumenoDetailHeader(QStringLiteral("Nova faktura"), [] {});
    auto *scaffold = new LumenoPageScaffold(new DocumentWorkspace(form, preview, bar), header);
    scaffold->setCanGoBack(true);
    layout->addWidget(scaffold);
    return page;
}

} // namespace

// The pictures are saved for people to look at and are not compared with stored ones. The checks
// cover the menu, the preview, the saving, and the size and background of the first page.
class KitScreenshotTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the pages are built, so their text is measured with the font set here.
    void initTestCase() { testing::useBundledFont(); }

    void samplePage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void samplePage()
    {
        QFETCH(bool, dark);
        // Comes before the page is built, so nothing in it is made under the theme of the
        // preceding row.
        testing::applySampleTheme(dark);
        // The leading colons are needed: inside the class the plain name means this test function,
        // which hides the helper.
        std::unique_ptr<QWidget> window(::samplePage());
        window->resize(1440, 1040);
        window->show();
        settle(window.get());
        // Open the hover menu of "Fakture" with its submenu, as a pointer would.
        auto *item = window->findChild<DesignNavItem *>(QStringLiteral("nav-item-Fakture"));
        QVERIFY(item);
        // The menu has to be open before its entry is looked up. The enter event is then sent to
        // the entry directly, so the test does not depend on where the real pointer is.
        item->openMenu();
        QWidget *domestic = item->menu()->entryWidget(QStringLiteral("Domaća"));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(domestic, &enter);
        // Gives the submenu time to open; both the check below and the picture rely on it.
        settle(window.get());
        QVERIFY(item->menu()->openSubmenu());

        const QImage image = window->grab().toImage();
        const QString path =
            testing::screenshotFolder() + (dark ? u"/design-kit-dark.png"_qs : u"/design-kit-light.png"_qs);
        // Saved before the size and colour are checked, so a run that fails on those still leaves
        // a picture to look at.
        QVERIFY(image.save(path));
        // Holds at a device pixel ratio of 1. At 2 the grabbed image would measure 2880 by 2080.
        QCOMPARE(image.size(), QSize(1440, 1040));
        // The page background is the theme's: the two screenshots really differ.
        const QColor background = DesignColors::of(window.get()).background;
        // The point lies 4 pixels from the left edge and 10 above the bottom, so the page must
        // leave that corner bare. Content reaching into it would fail this check although the
        // theme is right.
        QCOMPARE(image.pixelColor(4, 1030), background);
    }

    // Shares the rows of the other page, so a theme added there is pictured for both.
    void editorPage_data() { samplePage_data(); }
    void editorPage()
    {
        QFETCH(bool, dark);
        testing::applySampleTheme(dark);
        std::unique_ptr<QWidget> window(sampleEditor());
        window->resize(1280, 720);
        window->show();
        settle(window.get());
        // A widget counts as visible when its parents are shown too, so this demands that the
        // preview really appears at a width of 1280.
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("document-preview-scroll"))->isVisible());
        const QImage image = window->grab().toImage();
        // The names differ from those of the other page, as all the pictures go into the same
        // folder.
        const QString path = testing::screenshotFolder() +
                             (dark ? u"/design-kit-editor-dark.png"_qs : u"/design-kit-editor-light.png"_qs);
        QVERIFY(image.save(path));
    }
};

KORVIK_TEST_MAIN(KitScreenshotTest)
#include "kit_screenshot_test.moc"
