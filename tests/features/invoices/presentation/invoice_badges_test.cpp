/*
 * Builds the invoice status and SEF badges from small field specs and reads back what they show:
 * chip texts, object names, tooltips, extra labels and colours. The sample theme is applied before
 * the badges are made, and the status badges get a fixed current time, so their texts do not
 * depend on the day of the run. The last test lays the sample documents out on one sheet, saves a
 * picture of it per theme and checks that no SEF badge is missing. A new sample row therefore
 * needs no change in that test, because it counts the rows itself.
 */
#include "features/invoices/presentation/badge_colors.h"
#include "features/invoices/presentation/invoice_sef_badge.h"
#include "features/invoices/presentation/invoice_status_badge.h"
#include "features/invoices/presentation/invoice_status_badges.h"

#include "app/design/design_colors.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"
#include "app/theme/app_theme.h"
#include "app/theme/material/tonal_scheme.h"
#include "app/theme/ui/app_theme_applier.h"

#include "badge_fixture.h"
#include "design_test_support.h"
#include "test_main.h"

#include <QGridLayout>

#include <memory>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;
namespace kit = korvik::design::testing;

namespace {

// The ages and validity dates in the expectations and samples are read against this moment. A
// pro-forma valid until 10.04.2025 ends on this very day, while one valid until 01.04.2025 is nine
// days past.
const DateTime now = DateTime::local(2025, 4, 10, 15, 45);

// Collects the text of every DesignLabel below the widget at any depth, since findChildren
// searches recursively. It serves to find a text whose label is not looked up by object name.
QStringList labelTexts(const QWidget *widget)
{
    QStringList texts;
    for (const auto *label : widget->findChildren<design::DesignLabel *>())
        texts << label->text();
    return texts;
}

// One line of the picture: a caption and the two specs from which badgeItem builds the document.
// The caption holds UTF-8 letters such as "ć", so sampleSheet() converts it with fromUtf8.
struct SampleRow
{
    const char *caption;
    DocumentSpec document;
    SefSpec sef;
};

// Fields left out of a spec keep the defaults of its struct, so a row names only what makes it
// differ. Designated initialisers have to follow the order in which the fields are declared.
// Amounts are in minor units: the partly paid row has 600000, half of the 1200000 in the paid
// rows.
QList<SampleRow> sampleRows()
{
    // Only the send status is changed, so the row keeps the other SEF data of the storno-ready
    // spec while its send counts as pending.
    SefSpec confirmedPending = stornoReadySpec();
    confirmedPending.sefStatus = QStringLiteral("pending");
    return {
        {"Nacrt", {.status = "draft"}, {}},
        {"Izdata, neplaćena", {}, {.environment = "production", .requestId = "r-1", .sefStatus = "failed"}},
        {"Delimično plaćena", {.paymentsMinor = 600000}, {.requestId = "r-2", .sefStatus = "unknown"}},
        {"Plaćena, potvrđena na SEF-u", {.paymentsMinor = 1200000, .paidOn = QDate(2025, 3, 20)}, stornoReadySpec()},
        {"Potvrđena, potrebna provera", {}, confirmedPending},
        {"Stornirana posle uplate",
         {.status = "cancelled", .paymentsMinor = 1200000, .paidOn = QDate(2025, 3, 18)},
         {.environment = "demo",
          .salesId = 31,
          .sefStatus = "sent",
          .remoteStatus = "Storno",
          .stornoState = "confirmed",
          .checked = true}},
        {"Uvezena sa SEF-a",
         {.status = "paid", .historical = true, .source = "sef_import"},
         {.environment = "production", .invoiceId = 77, .salesId = 78, .sefStatus = "sent", .synced = true}},
        {"Stara faktura", {.status = "paid", .historical = true, .issued = QDate(2023, 11, 2)}, {}},
        {"Predračun", {.kind = "proforma", .status = "draft", .validUntil = QDate(2025, 4, 10)}, {}},
        {"Istekao predračun", {.kind = "proforma", .status = "draft", .validUntil = QDate(2025, 4, 1)}, {}},
        {"Fakturisan predračun", {.kind = "proforma", .status = "invoiced"}, {}},
        {"Otkazan predračun", {.kind = "proforma", .status = "cancelled"}, {}},
    };
}

QWidget *sampleSheet()
{
    // The sheet has no parent, so the caller takes ownership; all labels and badges are its
    // children and go with it.
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("badgeSheet"));
    sheet->setAutoFillBackground(true);
    auto *grid = new QGridLayout(sheet);
    // These margins keep the corner of the sheet empty, where screenshot() later reads the
    // background colour.
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(14);
    auto heading = [sheet](const QString &text) {
        auto *label = new design::DesignLabel(text, 1, sheet);
        label->setFont(design::designFont(design::TextStyle::TitleSmall, label->font()));
        return label;
    };
    grid->addWidget(heading(QStringLiteral("Dokument")), 0, 0);
    grid->addWidget(heading(QStringLiteral("Status")), 0, 1);
    grid->addWidget(heading(QStringLiteral("SEF")), 0, 2);
    // Row 0 holds the headings, so the samples start at 1.
    int row = 1;
    // Each sample gets its own id, counting up from 101; the twelve rows end at 112.
    qint64 id = 101;
    for (const SampleRow &sample : sampleRows()) {
        const InvoiceListItem item = badgeItem(sample.document, sample.sef, id++);
        grid->addWidget(new design::DesignLabel(QString::fromUtf8(sample.caption), 2, sheet), row, 0, Qt::AlignTop);
        grid->addWidget(new InvoiceStatusBadges(item, now, sheet), row, 1, Qt::AlignTop);
        grid->addWidget(new InvoiceSefBadge(item.invoice, sheet), row, 2, Qt::AlignTop);
        ++row;
    }
    grid->setColumnStretch(0, 0);
    // Column 3 holds no widget. It takes the spare width, so the three real columns stay together
    // on the left.
    grid->setColumnStretch(3, 1);
    // After the loop this is the index just past the last sample, so an empty row takes the spare
    // height and the rows do not spread apart.
    grid->setRowStretch(row, 1);
    return sheet;
}

} // namespace

class InvoiceBadgesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the bundled font is in place before any
    // badge is measured or drawn.
    void initTestCase() { kit::useBundledFont(); }

    void statusGroupShowsItsParts()
    {
        kit::applySampleTheme(false);
        const InvoiceStatusBadges paidThenCancelled(
            badgeItem({.status = "cancelled", .paymentsMinor = 1200000, .paidOn = QDate(2025, 3, 18)}), now);
        // findChild returns null when nothing has this name and type. QVERIFY then leaves the
        // test, so the text is not read through a null pointer.
        auto *paid = paidThenCancelled.findChild<InvoiceStatusBadge *>(QStringLiteral("invoicePaidBeforeStorno"));
        QVERIFY(paid);
        QCOMPARE(paid->text(), QStringLiteral("PLAĆENA"));
        QCOMPARE(paidThenCancelled.statusBadge()->text(), QStringLiteral("STORNIRANA"));
        QVERIFY(!paidThenCancelled.findChild<QWidget *>(QStringLiteral("invoiceHistoricalMark")));

        // No status is given here, only the payment, its date and the historical flag, and the
        // chip must still read PLAĆENA.
        const InvoiceStatusBadges paid2(
            badgeItem({.paymentsMinor = 1200000, .paidOn = QDate(2025, 3, 20), .historical = true}), now);
        QCOMPARE(paid2.statusBadge()->text(), QStringLiteral("PLAĆENA"));
        auto *mark = paid2.findChild<BadgeChip *>(QStringLiteral("invoiceHistoricalMark"));
        QVERIFY(mark);
        QCOMPARE(mark->text(), QStringLiteral("STARA"));
        QVERIFY(labelTexts(&paid2).contains(QStringLiteral("· 20.03.2025.")));

        // With no payment given, the group shows the age of the debt counted to `now` and creates
        // no paid date label.
        const InvoiceStatusBadges unpaid(badgeItem({}), now);
        auto *age = unpaid.findChild<design::DesignLabel *>(QStringLiteral("invoiceUnpaidAge"));
        QVERIFY(age);
        QCOMPARE(age->text(), QStringLiteral("1m 5 dana"));
        QVERIFY(!unpaid.findChild<QWidget *>(QStringLiteral("invoicePaidDate")));
    }

    void sefBadgeKeysItsChip()
    {
        kit::applySampleTheme(false);
        // A confirmed identity with a pending send: the chip must still say SEF, and the note that
        // asks for a check stands beside it.
        SefSpec spec = stornoReadySpec();
        spec.sefStatus = QStringLiteral("pending");
        const InvoiceSefBadge badge(sefRow(spec, 55));
        // The object name ends in the invoice id, here 55, which lets a single row's chip be found
        // in a list.
        auto *chip = badge.findChild<BadgeChip *>(QStringLiteral("sefIdentity-55"));
        QVERIFY(chip);
        QCOMPARE(chip->text(), QStringLiteral("SEF"));
        QCOMPARE(chip->toolTip(), QStringLiteral("Potvrđen identitet dokumenta na SEF-u."));
        QVERIFY(badge.findChild<design::DesignLabel *>(QStringLiteral("sefEnvironment")));
        QVERIFY(badge.findChild<design::DesignLabel *>(QStringLiteral("sefCheckNote")));

        // An empty spec stands for a document never sent. The chip stays, but the other two labels
        // must not exist at all, as findChild would also find hidden ones.
        const InvoiceSefBadge never(sefRow({}, 56));
        QCOMPARE(never.chip()->objectName(), QStringLiteral("sefIdentity-56"));
        QCOMPARE(never.chip()->text(), QStringLiteral("NIJE NA SEF-u"));
        QVERIFY(!never.findChild<design::DesignLabel *>(QStringLiteral("sefEnvironment")));
        QVERIFY(!never.findChild<design::DesignLabel *>(QStringLiteral("sefCheckNote")));
    }

    void coloursFollowTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void coloursFollowTheTheme()
    {
        QFETCH(bool, dark);
        kit::applySampleTheme(dark);
        const theme::AppTheme *applied = theme::currentAppTheme();
        QVERIFY(applied);

        const InvoiceSefBadge confirmed(sefRow(stornoReadySpec()));
        // The confirmed chip is compared with a scheme built here from a fixed green seed, whereas
        // the uncertain and failed chips below are compared with the scheme of the applied theme.
        const theme::MaterialColorScheme seeded = theme::tonalSpotScheme(0xFF009B58, dark);
        QCOMPARE(confirmed.chip()->currentColors().background, QColor::fromRgba(seeded.primaryContainer));
        QCOMPARE(confirmed.chip()->currentColors().foreground, QColor::fromRgba(seeded.onPrimaryContainer));

        const InvoiceSefBadge uncertain(sefRow({.requestId = "r-1", .sefStatus = "unknown"}));
        QCOMPARE(uncertain.chip()->currentColors().background, QColor::fromRgba(applied->scheme.tertiaryContainer));
        const InvoiceSefBadge failed(sefRow({.requestId = "r-1", .sefStatus = "failed"}));
        QCOMPARE(failed.chip()->currentColors().background, QColor::fromRgba(applied->scheme.errorContainer));
        QCOMPARE(failed.chip()->currentColors().foreground, QColor::fromRgba(applied->scheme.onErrorContainer));

        const InvoiceStatusBadge unpaid(badgeItem({}), false, now);
        const QColor danger = applied->visual.danger.toQColor();
        QCOMPARE(unpaid.currentColors().foreground, danger);
        // The background is the text colour at 10 percent opacity, so both follow the theme's
        // danger colour together.
        QCOMPARE(unpaid.currentColors().background, design::withOpacity(danger, 0.10));
        const InvoiceStatusBadge paid(badgeItem({.status = "paid"}), false, now);
        QCOMPARE(paid.currentColors().foreground, applied->visual.success.toQColor());
    }

    // Reuses the light and dark rows, so both tests run over the same themes.
    void screenshot_data() { coloursFollowTheTheme_data(); }

    void screenshot()
    {
        QFETCH(bool, dark);
        kit::applySampleTheme(dark);
        std::unique_ptr<QWidget> window(kit::showInWindow(sampleSheet(), 720, 900, true));
        // The width stays at 720 and the height follows the size hint, so the picture ends with
        // the content instead of at the first guess of 900.
        const QSize fitted(720, window->sizeHint().height());
        window->resize(fitted);
        kit::settle(window.get());
        const QImage image = window->grab().toImage();
        const QString path =
            kit::screenshotFolder() + (dark ? u"/invoice-badges-dark.png"_qs : u"/invoice-badges-light.png"_qs);
        QVERIFY(image.save(path));
        // Every row drew its chips: one SEF chip per document.
        QCOMPARE(window->findChildren<InvoiceSefBadge *>().size(), sampleRows().size());
        // Pixel (4, 4) lies in the empty margin, so it shows the plain background of the theme in
        // use.
        QCOMPARE(image.pixelColor(4, 4), design::DesignColors::of(window.get()).background);
    }
};

KORVIK_TEST_MAIN(InvoiceBadgesTest)
#include "invoice_badges_test.moc"
