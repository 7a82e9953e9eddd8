/*
 * Drives the turnover-book page in a host window over a real workspace database, with file output
 * replaced by a fake gateway. A typical test fills the database, sets the clock or gateway, calls
 * open and waits for bookShown, because the book loads asynchronously; then it acts on widgets
 * found by object name. QTRY checks mark results that arrive through the event loop, while plain
 * checks right after an action require the page to react at once. Two tests go further and change
 * the book order under an open page, one by SQL and one through the settings page.
 */
#include "app/shell/design_destinations.h"
#include "core/documents/pdf_theme.h"
#include "core/errors/errors.h"
#include "core/files/pdf_output_gateway.h"
#include "core/formatters/currency_formatter.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/kpo/presentation/kpo_page.h"
#include "features/kpo/presentation/kpo_row_widget.h"
#include "features/kpo/presentation/kpo_rows_view.h"
#include "features/settings/presentation/invoice_limits_section.h"
#include "features/settings/presentation/invoice_settings_page.h"
#include "kpo_fixture.h"
#include "screen_host.h"
#include "test_main.h"

#include <QComboBox>
#include <QFuture>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <QCoro/QCoroFuture>

using korvik::DateTime;
using korvik::kpo::KpoPage;
using korvik::kpo::KpoRowsView;
using korvik::kpo::KpoRowWidget;
using korvik::kpo::testing::KpoDoc;
using korvik::kpo::testing::KpoWorkspace;
using korvik::testsupport::ScreenHost;

namespace {

// Answers the deliveries as told; a download may wait behind a gate the test opens.
class FakeGateway : public korvik::files::PdfOutputGateway
{
public:
    // Filled on entry, before any wait or failure, so it lists attempts and not successful
    // deliveries.
    QList<QString> calls;
    // An empty value plays a cancelled save dialog.
    std::optional<QString> saveAnswer = QStringLiteral("/tmp/KPO_2025.pdf");
    bool failPrint = false;
    // A test must call start() on the promise before the download reaches it and finish() to let
    // the download go on. Without a gate the download completes without suspending.
    std::shared_ptr<QPromise<void>> gate;

    QCoro::Task<std::optional<QString>> download(QByteArray, QString fileName) override
    {
        calls.append(QStringLiteral("download ") + fileName);
        // Gate and answer are copied into the coroutine before it suspends, so what the test does
        // to these fields during the wait cannot change a download already under way.
        const std::shared_ptr<QPromise<void>> waitFor = gate;
        const std::optional<QString> answer = saveAnswer;
        if (waitFor)
            co_await waitFor->future();
        co_return answer;
    }
    QCoro::Task<> print(QByteArray, QString fileName) override
    {
        calls.append(QStringLiteral("print ") + fileName);
        // Thrown inside a coroutine, the error is kept in the task and surfaces where the caller
        // awaits it, not at the call itself.
        if (failPrint)
            throw korvik::StateError(korvik::TechnicalText(QStringLiteral("printer gone")));
        // Without some co_ keyword the function would not be a coroutine and could not produce its
        // task.
        co_return;
    }
    QCoro::Task<> share(QByteArray, QString) override { co_return; }
};

// The host is declared last and so destroyed first, while the container it was given by raw
// pointer is still alive in w.
struct PageFixture
{
    KpoWorkspace w;
    std::shared_ptr<FakeGateway> gateway = std::make_shared<FakeGateway>();
    std::unique_ptr<ScreenHost> host;

    explicit PageFixture(bool withCompany = true) : w(withCompany)
    {
        std::vector<korvik::app::providers::Override> overrides;
        overrides.push_back(korvik::app::pdfOutputGatewayProvider.overrideWithValue(
            std::shared_ptr<korvik::files::PdfOutputGateway>(gateway)));
        // Replaces the container that the workspace constructor built, so that the page gets the
        // fake gateway. It has to happen before open passes the container on.
        w.rewire(std::move(overrides));
    }

    // Returns as soon as the page exists, which is before its book has loaded, so callers wait for
    // bookShown before they read rows. The width chooses between the card and table layouts.
    KpoPage *open(int width = 1280, KpoPage::Heading heading = {})
    {
        host = std::make_unique<ScreenHost>(
            w.container.get(), [heading] { return new KpoPage(heading); }, QSize(width, 900));
        return host->topAs<KpoPage>();
    }

    template <typename T = QWidget> T *find(const QString &name) const { return host->find<T>(name); }
    KpoRowsView *rows() const { return find<KpoRowsView>(QStringLiteral("kpoRows")); }
    bool bookShown() const
    {
        auto *scroll = find<QScrollArea>(QStringLiteral("kpoBookScroll"));
        // The null test lets this be polled while the scroll area does not exist yet.
        return scroll && scroll->isVisible();
    }
    // Covers the rows that currently have widgets in view. In a long book that is a part of the
    // data; rows()->rows() gives the whole list.
    QList<int> shownOrdinals() const
    {
        QList<int> ordinals;
        for (KpoRowWidget *row : rows()->shownRows())
            ordinals.append(row->row().ordinal);
        return ordinals;
    }
    // Changing the index from code does not emit activated, which Qt reserves for a user's choice,
    // so the signal is sent by hand. QVERIFY needs a function returning void, and on failure it
    // leaves this helper, not the calling test.
    void chooseKind(const QString &label) const
    {
        auto *field = find<QComboBox>(QStringLiteral("kpoTurnoverKindField"));
        const int index = field->findText(label);
        QVERIFY(index >= 0);
        field->setCurrentIndex(index);
        emit field->activated(index);
    }
};

// Texts come in the order of the widget tree. companyCard depends on that: it expects the value
// directly after its caption.
QStringList labelTexts(QWidget *widget)
{
    QStringList texts;
    for (QLabel *label : widget->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// The 2025 book has three rows: services 40000, goods 50000 and a voided 30000 with a goods part
// of 10000. Its total is thus 90000. The 2024 entry gives the year field a second choice and has a
// total of its own, 70000.
void addBook(KpoWorkspace &w)
{
    w.add({.issued = DateTime::local(2025, 3, 5), .number = 1, .amountMinor = 40000});
    w.add({.issued = DateTime::local(2025, 3, 6), .number = 2, .kind = QStringLiteral("goods"), .amountMinor = 50000});
    w.add({.issued = DateTime::local(2025, 3, 7),
           .number = 3,
           .amountMinor = 30000,
           .goodsMinor = 10000,
           .voided = true});
    w.add({.issued = DateTime::local(2024, 5, 5), .number = 9, .amountMinor = 70000});
}

// A preview that renders at once, so the settings page never waits on the PDF writer here.
QCoro::Task<QByteArray> instantPdf(korvik::invoices::InvoiceDocumentData)
{
    co_return QByteArrayLiteral("%PDF-1.4\n%%EOF");
}

} // namespace

class KpoPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void titleYearsAndChoosingAYear();
    void companyCard_data();
    void companyCard();
    void emptyTextAlsoWhenOnlyTheFilterHidesRows();
    void filterKeepsBookNumbersAndTotal();
    void cardsBelow700TableFrom700();
    void downloadWaitsWithButtonsDisabled();
    void failureNotices();
    void pageClosedDuringAnActionShowsNothing();
    void failingBookShowsTheUserText();
    void newBookUpdatesInPlaceAndOnlyWindowRowsHaveWidgets();
    void orderChangeShowsAfterSettingsSaveOrRestore();
    void orderSavedOnTheInvoiceSettingsPageShowsOnTheOpenBook();
    void headingGetsTheButtons();
    void shellActionOpensThePage();
};

void KpoPageTest::initTestCase()
{
    // Runs once before the first test, because the downloads below build a real PDF and need its
    // data directory by then. The variable comes from the test environment and reads as an empty
    // string when unset.
    korvik::documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
}

void KpoPageTest::titleYearsAndChoosingAYear()
{
    PageFixture f;
    addBook(f.w);
    f.open();
    QTRY_VERIFY(f.bookShown());
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoTitle"))->text(), QStringLiteral("KPO 2025"));
    auto *years = f.find<QComboBox>(QStringLiteral("kpoYearField"));
    // The year list is awaited separately, since a visible book does not imply that the list has
    // arrived.
    QTRY_COMPARE(years->count(), 2);
    QCOMPARE(years->itemText(0), QStringLiteral("2025"));
    QCOMPARE(years->itemText(1), QStringLiteral("2024"));
    QCOMPARE(years->currentText(), QStringLiteral("2025"));
    // The voided third entry keeps its place and number in the book.
    QCOMPARE(f.shownOrdinals(), (QList<int>{1, 2, 3}));

    years->setCurrentIndex(1);
    emit years->activated(1);
    // The title must change within the signal, without waiting, whereas the rows of the new year
    // come from the database and are polled.
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoTitle"))->text(), QStringLiteral("KPO 2024"));
    QTRY_COMPARE(f.rows()->rows().size(), qsizetype(1));
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoTotal"))->text(), korvik::formatters::formatRsd(70000));
}

void KpoPageTest::companyCard_data()
{
    QTest::addColumn<QString>("company"); // "full", "no tax id", "none"
    QTest::addColumn<QStringList>("lines");
    const QString dash = QStringLiteral("—");
    QTest::newRow("full") << QStringLiteral("full") << QStringList{QStringLiteral("Agencija Sever"),
                                                                   QStringLiteral("Agencija Sever"),
                                                                   QStringLiteral("Bulevar 1, Novi Sad"),
                                                                   QStringLiteral("101202303"),
                                                                   QStringLiteral("20304050"),
                                                                   QStringLiteral("6201")};
    // Clearing both the tax id and the address shows two rules: a missing number becomes a dash,
    // and an empty address leaves the city without a separator.
    QTest::newRow("no tax id") << QStringLiteral("no tax id")
                               << QStringList{QStringLiteral("Agencija Sever"), QStringLiteral("Agencija Sever"),
                                              QStringLiteral("Novi Sad"),       dash,
                                              QStringLiteral("20304050"),       QStringLiteral("6201")};
    QTest::newRow("no company") << QStringLiteral("none") << QStringList{dash, dash, QString(), dash, dash, dash};
}

void KpoPageTest::companyCard()
{
    QFETCH(QString, company);
    QFETCH(QStringList, lines);
    PageFixture f(company != QStringLiteral("none"));
    // The update precedes open, so the page reads the changed company the first time it loads.
    if (company == QStringLiteral("no tax id"))
        f.w.execute(QStringLiteral("UPDATE companies SET tax_id = NULL, address = ''"));
    f.open();
    QTRY_VERIFY(f.bookShown());
    const QStringList texts = labelTexts(f.find(QStringLiteral("kpoCompanyCard")));
    QCOMPARE(texts.first(), QStringLiteral("Knjiga o ostvarenom prometu korvikno oporezovanih obveznika"));
    const QStringList labels{QStringLiteral("Obveznik: "),     QStringLiteral("Agencija / poslovno ime: "),
                             QStringLiteral("Sedište: "),      QStringLiteral("PIB: "),
                             QStringLiteral("Matični broj: "), QStringLiteral("Šifra delatnosti: ")};
    for (int i = 0; i < labels.size(); ++i) {
        // The caption's position gives the value's: the label right after it must hold the
        // expected text. The message below names the caption that was not found.
        const qsizetype at = texts.indexOf(labels.at(i));
        QVERIFY2(at >= 0, qPrintable(labels.at(i)));
        QCOMPARE(texts.at(at + 1), lines.at(i));
    }
}

void KpoPageTest::emptyTextAlsoWhenOnlyTheFilterHidesRows()
{
    PageFixture f;
    f.w.add({.issued = DateTime::local(2025, 3, 5), .number = 1});
    // With the clock in 2026 and the sole document in 2025, the page opens on a year without
    // entries. That year must still be offered next to 2025, hence the count of 2 below.
    f.w.clock->set(DateTime::local(2026, 1, 1, 0, 5)); // a page opened on 1 January
    f.open();
    QTRY_VERIFY(f.bookShown());
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoTitle"))->text(), QStringLiteral("KPO 2026"));
    QVERIFY(f.find(QStringLiteral("kpoEmptyText"))->isVisible());
    auto *years = f.find<QComboBox>(QStringLiteral("kpoYearField"));
    QTRY_COMPARE(years->count(), 2);
    QCOMPARE(years->itemText(0), QStringLiteral("2026"));

    years->setCurrentIndex(1);
    emit years->activated(1);
    QTRY_VERIFY(f.rows()->isVisible() && f.rows()->rows().size() == 1);
    QVERIFY(!f.find(QStringLiteral("kpoEmptyText"))->isVisible());
    // The document has the default service kind and no goods part, so the goods filter hides the
    // year's one row. The same text then appears as for an empty year, and the total falls to
    // zero.
    f.chooseKind(QStringLiteral("Roba"));
    QVERIFY(f.find(QStringLiteral("kpoEmptyText"))->isVisible());
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoEmptyText"))->text(),
             QStringLiteral("Nema KPO stavki za izabranu godinu."));
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoTotal"))->text(), korvik::formatters::formatRsd(0));
}

void KpoPageTest::filterKeepsBookNumbersAndTotal()
{
    PageFixture f;
    addBook(f.w);
    f.open();
    QTRY_VERIFY(f.bookShown());
    // 40000 + 50000; the voided 30000 is not counted.
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoTotal"))->text(), korvik::formatters::formatRsd(90000));
    f.chooseKind(QStringLiteral("Roba"));
    // Row 3 is a service document, but its goods part of 10000 lets it through the goods filter
    // even though it is voided. It adds nothing, so the total is the 50000 of row 2.
    QCOMPARE(f.shownOrdinals(), (QList<int>{2, 3}));
    QCOMPARE(f.find<QLabel>(QStringLiteral("kpoTotal"))->text(), korvik::formatters::formatRsd(50000));
    auto *voided = f.find<KpoRowWidget>(QStringLiteral("kpoRow-3"));
    QVERIFY(voided);
    QVERIFY(voided->texts().contains(QStringLiteral("STORNO — Usluge")));
    // From index 3 on, the row's texts are its three amounts, and a voided row shows zero in all
    // of them. The comparison also fails if a text is added after them.
    QCOMPARE(voided->texts().mid(3), (QStringList(3, korvik::formatters::formatRsd(0))));
    f.chooseKind(QStringLiteral("Usluga"));
    QCOMPARE(f.shownOrdinals(), (QList<int>{1, 3}));
    f.chooseKind(QStringLiteral("Sve vrste prometa"));
    QCOMPARE(f.shownOrdinals(), (QList<int>{1, 2, 3}));
}

void KpoPageTest::cardsBelow700TableFrom700()
{
    PageFixture f;
    addBook(f.w);
    // One pixel below the limit: 699 still gives cards and 700 gives the table.
    KpoPage *page = f.open(699);
    QTRY_VERIFY(f.bookShown());
    QCOMPARE(page->width(), 699);
    QVERIFY(!f.rows()->tableRows());
    QVERIFY(!f.find(QStringLiteral("kpoTableHeading"))->isVisible());
    QVERIFY(!f.find<KpoRowWidget>(QStringLiteral("kpoRow-1"))->isTableRow());
    QCOMPARE(f.find<KpoRowWidget>(QStringLiteral("kpoRow-1"))->texts().first(), QStringLiteral("1.  05.03.2025."));

    f.host->window()->resize(700, 900);
    QTRY_COMPARE(page->width(), 700);
    QTRY_VERIFY(f.rows()->tableRows());
    QVERIFY(f.find(QStringLiteral("kpoTableHeading"))->isVisible());
    // The row is looked up anew on each try and tested for null, because the change of layout may
    // replace the row widgets; a pointer kept from before the resize could be stale.
    QTRY_VERIFY(f.find<KpoRowWidget>(QStringLiteral("kpoRow-1")) &&
                f.find<KpoRowWidget>(QStringLiteral("kpoRow-1"))->isTableRow());
}

void KpoPageTest::downloadWaitsWithButtonsDisabled()
{
    PageFixture f;
    addBook(f.w);
    // Holding the gate closed keeps the download unfinished for as long as the test wants to look
    // at the buttons.
    f.gateway->gate = std::make_shared<QPromise<void>>();
    f.gateway->gate->start();
    f.open();
    QTRY_VERIFY(f.bookShown());
    auto *download = f.find<QPushButton>(QStringLiteral("kpoDownloadButton"));
    auto *print = f.find<QPushButton>(QStringLiteral("kpoPrintButton"));
    QTRY_VERIFY(download->isEnabled());
    QVERIFY(print->isEnabled());
    // Chosen before the click so that the file name shows the filtered book is the one exported.
    f.chooseKind(QStringLiteral("Roba"));
    download->click();
    // Checked straight after the click, with no event loop in between: both buttons must be
    // disabled within the click itself, or a second click could start another action.
    QVERIFY(!download->isEnabled());
    QVERIFY(!print->isEnabled());
    QTRY_COMPARE(f.gateway->calls, QList<QString>{QStringLiteral("download KPO_2025_goods.pdf")});
    // The gateway has been called and is waiting by now; the pause shows that reaching it does not
    // enable the buttons again.
    QTest::qWait(50);
    QVERIFY(!download->isEnabled());
    QVERIFY(!print->isEnabled());
    f.gateway->gate->finish();
    QTRY_COMPARE(f.host->notice(), QStringLiteral("KPO 2025 PDF je sačuvan."));
    QVERIFY(download->isEnabled());
    QVERIFY(print->isEnabled());
}

void KpoPageTest::failureNotices()
{
    PageFixture f;
    addBook(f.w);
    // The page answers an empty result with the same notice as a failed download.
    f.gateway->saveAnswer.reset(); // the save dialog is cancelled
    f.gateway->failPrint = true;
    f.open();
    QTRY_VERIFY(f.bookShown());
    auto *download = f.find<QPushButton>(QStringLiteral("kpoDownloadButton"));
    QTRY_VERIFY(download->isEnabled());
    download->click();
    QTRY_COMPARE(f.host->notice(), QStringLiteral("Preuzimanje KPO PDF-a nije uspelo. Pokušajte ponovo."));
    QTRY_VERIFY(download->isEnabled());
    f.host->closeNotice(); // an error notice stays until it is closed
    // Waiting for the empty notice makes sure that the next text checked belongs to the print and
    // is not left over from the download.
    QTRY_VERIFY(f.host->notice().isEmpty());
    f.find<QPushButton>(QStringLiteral("kpoPrintButton"))->click();
    QTRY_COMPARE(f.host->notice(), QStringLiteral("Štampanje KPO dokumenta nije uspelo. Pokušajte ponovo."));
    QTRY_VERIFY(download->isEnabled());
    // Both attempts reached the gateway, so the notices come from its answers and not from an
    // earlier step.
    QCOMPARE(f.gateway->calls,
             (QList<QString>{QStringLiteral("download KPO_2025.pdf"), QStringLiteral("print KPO_2025.pdf")}));
}

void KpoPageTest::pageClosedDuringAnActionShowsNothing()
{
    PageFixture f;
    addBook(f.w);
    f.gateway->gate = std::make_shared<QPromise<void>>();
    f.gateway->gate->start();
    f.open();
    QTRY_VERIFY(f.bookShown());
    auto *download = f.find<QPushButton>(QStringLiteral("kpoDownloadButton"));
    QTRY_VERIFY(download->isEnabled());
    download->click();
    // Waits until the download is inside the gateway, so that the page is closed while its action
    // is suspended there.
    QTRY_COMPARE(f.gateway->calls.size(), qsizetype(1));
    f.host.reset();
    // Objects released with deleteLater are destroyed only when this event is delivered; a null
    // receiver means it is delivered for all objects. The page must really be gone before the gate
    // opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.gateway->gate->finish();
    // Gives the resumed download time to run to its end without the page. Touching the destroyed
    // widgets would show up here.
    QTest::qWait(100);
    QCOMPARE(f.gateway->calls.size(), qsizetype(1));
}

void KpoPageTest::failingBookShowsTheUserText()
{
    PageFixture f;
    addBook(f.w);
    // With the table renamed, the book query fails. This is done before open so that the first
    // load meets the error.
    f.w.execute(QStringLiteral("ALTER TABLE kpo_entries RENAME TO kpo_entries_gone"));
    f.open();
    auto *error = f.find<QLabel>(QStringLiteral("kpoBookError"));
    // The label is found right after open and used without a null test, so it has to exist,
    // hidden, before any error occurs.
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("KPO nije dostupan: Pokušajte ponovo."));
    QVERIFY(!f.find<QPushButton>(QStringLiteral("kpoDownloadButton"))->isEnabled());
    // The page stays usable: the filter still answers.
    f.chooseKind(QStringLiteral("Roba"));
    QVERIFY(error->isVisible());
}

void KpoPageTest::newBookUpdatesInPlaceAndOnlyWindowRowsHaveWidgets()
{
    PageFixture f;
    // All 200 documents go in through one transaction rather than 200 calls of add. Issue times
    // rise by one hour per document and the supply date is shared, so numbers and ordinals run in
    // step from 1 to 200. Goods parts of 0 or 500 out of 1000 leave services in every row, so the
    // service filter chosen later hides none.
    auto many = [](korvik::database::Session &s) {
        for (int i = 1; i <= 200; ++i) {
            const qint64 id = s.insert(
                QStringLiteral("invoices"),
                korvik::database::InvoicesCompanion::insert(1, DateTime::local(2025, 2, 1).addSeconds(i * 3600),
                                                            DateTime::local(2025, 2, 1), DateTime::local(2025, 3, 1),
                                                            {.invoiceNumber = i,
                                                             .invoiceYear = 2025,
                                                             .status = QStringLiteral("sent"),
                                                             .accountingAmountRsdMinor = 1000,
                                                             .paymentTerms = QStringLiteral("15 dana"),
                                                             .totalAmountMinor = 1000})
                    .toColumns());
            const auto entry = korvik::database::KpoEntriesCompanion::insert(
                id, i, DateTime::local(2025, 2, 1), QString::number(i), QStringLiteral("Usluge"), 1000,
                {.productAmountMinor = i % 2 ? 0 : 500});
            s.insert(QStringLiteral("kpo_entries"), entry.toColumns());
        }
    };
    korvik::testsupport::waitForFuture(f.w.db->transaction(many));
    f.open();
    QTRY_VERIFY(f.bookShown());
    QTRY_COMPARE(f.rows()->rows().size(), qsizetype(200));
    // The view holds all 200 rows as data but builds widgets just for those near the visible
    // window; 80 is a loose upper bound for a window 900 pixels high.
    QVERIFY2(f.rows()->widgetCount() < 80, qPrintable(QString::number(f.rows()->widgetCount())));
    f.chooseKind(QStringLiteral("Usluga"));
    QScrollBar *bar = f.find<QScrollArea>(QStringLiteral("kpoBookScroll"))->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // The emptiness test comes first because shownRows may be empty during a layout pass, and
    // first() needs an element.
    QTRY_VERIFY(f.rows()->shownRows().size() > 0 && f.rows()->shownRows().first()->row().ordinal > 20);
    // Lines measured as they came into view change the range, which lays the view out once
    // more (a slow build sees it late): the position counts once it rests.
    int resting = -1;
    QTRY_VERIFY([&] {
        QTest::qWait(100);
        // Packs position and range into one number, so that a change in either counts as movement:
        // 5000 and 10000 give 500010000. This needs a maximum below 100000 and a position of at
        // most about 21000 to fit an int. The starting value -1 matches no reading, so at least
        // two readings 100 ms apart are needed.
        const int now = bar->value() * 100000 + bar->maximum();
        const bool rests = now == resting;
        resting = now;
        return rests;
    }());
    const int value = bar->value();
    const int firstShown = f.rows()->shownRows().first()->row().ordinal;
    QVERIFY(f.rows()->widgetCount() < 80);

    // A note affects neither order nor filter, so the new book differs in content alone. Scroll
    // position, first visible row, filter and year must therefore all stay as they were.
    f.w.execute(QStringLiteral("UPDATE invoices SET note = 'promena' WHERE invoice_number = 150"));
    QTRY_VERIFY(std::any_of(f.rows()->rows().cbegin(), f.rows()->rows().cend(),
                            [](const auto &row) { return row.invoice.note == QStringLiteral("promena"); }));
    QCOMPARE(bar->value(), value);
    QCOMPARE(f.rows()->shownRows().first()->row().ordinal, firstShown);
    QCOMPARE(f.host->topAs<KpoPage>()->turnoverKind(),
             std::optional<korvik::invoices::InvoiceTurnoverKind>(korvik::invoices::InvoiceTurnoverKind::service));
    QCOMPARE(f.host->topAs<KpoPage>()->year(), 2025);
}

void KpoPageTest::orderChangeShowsAfterSettingsSaveOrRestore()
{
    PageFixture f;
    // Issued in the reverse order of their numbers.
    f.w.add({.issued = DateTime::local(2025, 3, 7), .number = 1});
    f.w.add({.issued = DateTime::local(2025, 3, 6), .number = 2});
    f.w.add({.issued = DateTime::local(2025, 3, 5), .number = 3});
    f.open();
    QTRY_VERIFY(f.bookShown());
    auto numbers = [&f] {
        QList<qint64> shown;
        for (KpoRowWidget *row : f.rows()->shownRows())
            shown.append(*row->row().invoice.invoiceNumber);
        return shown;
    };
    // Date order puts 5 March, number 3, first, so the two orders give exactly opposite lists.
    QCOMPARE(numbers(), (QList<qint64>{3, 2, 1}));

    f.w.execute(QStringLiteral("UPDATE companies SET kpo_sort_order = 'invoice_number'"));
    // The order was changed by SQL without telling the page. This edit makes the book deliver new
    // rows, and the check below shows that they still come in the old order: a changed setting
    // takes effect through invalidation, not through the next data update.
    f.w.execute(QStringLiteral("UPDATE invoices SET note = 'x' WHERE invoice_number = 1"));
    QTRY_VERIFY(f.rows()->rows().last().invoice.note == QStringLiteral("x"));
    QCOMPARE(numbers(), (QList<qint64>{3, 2, 1}));

    // What every settings page calls after its save.
    korvik::app::invalidateAfterSettingsSave(*f.w.container);
    QTRY_COMPARE(numbers(), (QList<qint64>{1, 2, 3}));

    f.w.execute(QStringLiteral("UPDATE companies SET kpo_sort_order = 'supply_date'"));
    // The route taken after a restore is separate from the one after a settings save, and it must
    // reread the order as well.
    korvik::app::invalidateRestoredBusinessState(*f.w.container);
    QTRY_COMPARE(numbers(), (QList<qint64>{3, 2, 1}));
}

void KpoPageTest::orderSavedOnTheInvoiceSettingsPageShowsOnTheOpenBook()
{
    PageFixture f;
    f.w.add({.issued = DateTime::local(2025, 3, 7), .number = 1});
    f.w.add({.issued = DateTime::local(2025, 3, 6), .number = 2});
    f.w.add({.issued = DateTime::local(2025, 3, 5), .number = 3});
    KpoPage *page = f.open();
    QTRY_VERIFY(f.bookShown());
    // Fetched once, before the settings page covers the book. The later check uses the same
    // pointer, so the restart has to update this view and not replace it.
    KpoRowsView *rows = f.rows();
    auto numbers = [rows] {
        QList<qint64> shown;
        // Reads the view's data instead of its row widgets, so the result does not depend on what
        // is visible under the settings page.
        for (const auto &row : rows->rows())
            shown.append(*row.invoice.invoiceNumber);
        return shown;
    };
    QCOMPARE(numbers(), (QList<qint64>{3, 2, 1}));
    f.chooseKind(QStringLiteral("Usluga"));

    // Filled in when the navigator runs the route's builder, which may be after pushRoute returns;
    // the wait below therefore tests the pointer before using it.
    korvik::settings::InvoiceSettingsPage *settingsPage = nullptr;
    korvik::settings::InvoiceSettingsPageOptions options;
    options.clock = f.w.clock;
    options.previewBuilder = instantPdf;
    f.host->navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [&settingsPage, options] { return settingsPage = new korvik::settings::InvoiceSettingsPage(options); }));
    QTRY_VERIFY(settingsPage && settingsPage->isLoaded());
    settingsPage->limits()->kpoOrder()->setCurrentText(QStringLiteral("Po broju fakture"));
    settingsPage->saveButton()->click();
    // The book below the settings page restarts with the saved order; its year and filter stay.
    QTRY_COMPARE(numbers(), (QList<qint64>{1, 2, 3}));
    QCOMPARE(page->year(), 2025);
    QCOMPARE(page->turnoverKind(),
             std::optional<korvik::invoices::InvoiceTurnoverKind>(korvik::invoices::InvoiceTurnoverKind::service));
}

void KpoPageTest::headingGetsTheButtons()
{
    PageFixture f;
    addBook(f.w);
    QList<QPushButton *> given;
    // The page hands its two buttons to this function and uses the widget it returns as the
    // heading. Adding them to the layout makes the header their parent.
    f.open(1280, [&given](QPushButton *download, QPushButton *print) {
        given = {download, print};
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("hostHeader"));
        auto *layout = new QHBoxLayout(header);
        layout->addWidget(download);
        layout->addWidget(print);
        return header;
    });
    QTRY_VERIFY(f.bookShown());
    QCOMPARE(given.size(), 2);
    QCOMPARE(given.at(0)->objectName(), QStringLiteral("kpoDownloadButton"));
    QCOMPARE(given.at(0)->parentWidget(), f.find(QStringLiteral("hostHeader")));
    QTRY_VERIFY(given.at(0)->isEnabled());
    // The buttons must lie outside the scrolled content, so they stay in reach wherever the book
    // is scrolled.
    QVERIFY(!f.find<QScrollArea>(QStringLiteral("kpoBookScroll"))->widget()->isAncestorOf(given.at(0)));
}

void KpoPageTest::shellActionOpensThePage()
{
    // The page is made without a parent, so the test owns it and deletes it. No host or container
    // is involved, which means that construction alone must not need them.
    std::unique_ptr<QWidget> page(korvik::app::shell::makeDesignActionPage(korvik::app::shell::DesignAction::kpo));
    QVERIFY(qobject_cast<KpoPage *>(page.get()));
}

KORVIK_TEST_MAIN(KpoPageTest)
#include "kpo_page_test.moc"
