/*
 * Pins the exact wording of the texts on an invoice card and of the SEF state line. Each data row
 * changes a few fields of a default case, the test function turns that case into an invoice
 * through the shared fixtures, and the result of invoiceCardTexts() or invoiceSefStateLine() is
 * compared with the expected string. Several data functions reuse one case variable from row to
 * row, so the order of their assignments matters. No widget is created, which is why the GUI-less
 * test main is enough.
 */
#include "test_main.h"

#include "domain/invoice_fixtures.h"
#include "features/invoices/presentation/invoice_card_texts.h"

#include <QTest>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::DateTime;

namespace {

// A document of the list as the card reads it: issued invoice 7/2025 unless the case says so.
struct CardCase
{
    QString kind = QStringLiteral("invoice");
    QString market = QStringLiteral("domestic");
    QString status = QStringLiteral("sent");
    // Empty means a document without a number, as for a draft; cardItem() then leaves the display
    // number empty too.
    std::optional<qint64> invoiceNumber = 7;
    bool historical = false;
    // Any entry number marks the document as entered in the turnover book; with 3 the line ends in
    // "· KPO", without showing the 3.
    std::optional<qint64> kpoEntry{};
    // Not part of the list item: numberLine() hands it to invoiceCardTexts() separately. Empty
    // stands for settings that are not loaded yet, and the word is then "Faktura".
    std::optional<QString> documentName{};
};

// Turns a case into the list item the card texts are made from. Currency follows the market, and
// the display number exists only together with an invoice number. The historical flag and the book
// entry are set on the finished item rather than through the spec.
InvoiceListItem cardItem(const CardCase &c)
{
    InvoiceSpec spec;
    spec.id = 7;
    spec.kind = c.kind;
    spec.market = c.market;
    spec.currency = c.market == QLatin1String("foreign") ? QStringLiteral("EUR") : QStringLiteral("RSD");
    spec.status = c.status;
    spec.invoiceNumber = c.invoiceNumber;
    spec.invoiceYear = 2025;
    spec.displayNumber = c.invoiceNumber ? std::optional<QString>(QStringLiteral("7/2025")) : std::nullopt;
    InvoiceListItem item = listItem(spec);
    item.invoice.isHistorical = c.historical;
    item.kpoEntryNumber = c.kpoEntry;
    return item;
}

// The SEF side of a document. `status` is the document's own state here, `sefStatus` the outcome
// of sending it, and `remoteStatus` what SEF reports. With the defaults the document was never
// sent.
struct SefCase
{
    QString kind = QStringLiteral("invoice");
    QString status = QStringLiteral("sent");
    std::optional<QString> sefStatus{};
    std::optional<QString> remoteStatus{};
    std::optional<QString> stornoState{};
    std::optional<qint64> sefInvoiceId{};
    std::optional<qint64> salesInvoiceId{};
};

} // namespace

// Registers the structs with Qt's meta-type system, so that data columns can carry them. The macro
// has to stand at global scope, hence after the unnamed namespace closes.
Q_DECLARE_METATYPE(CardCase)
Q_DECLARE_METATYPE(SefCase)

class InvoiceCardTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberLine_data();
    void numberLine();
    void sefStateLine_data();
    void sefStateLine();
    void sefLineInTheCardOnlyForSentOrPaidDocumentsOtherThanProformas();
    void checkTimeLineHasTheTimeOnlyForTheCard();
    void paidAndRemainingOnlyWhilePartlyPaid_data();
    void paidAndRemainingOnlyWhilePartlyPaid();
};

void InvoiceCardTextsTest::numberLine_data()
{
    QTest::addColumn<CardCase>("document");
    QTest::addColumn<QString>("expected");

    CardCase foreignProforma;
    foreignProforma.kind = QStringLiteral("proforma");
    foreignProforma.market = QStringLiteral("foreign");
    foreignProforma.status = QStringLiteral("draft");
    // The expected text is the item's own number label, so this row checks that no word is put in
    // front of it, not how the label itself is written.
    QTest::newRow("a foreign pro-forma shows its number label alone")
        << foreignProforma << cardItem(foreignProforma).numberLabel();

    CardCase foreignInvoice;
    foreignInvoice.market = QStringLiteral("foreign");
    QTest::newRow("a foreign invoice is INVOICE") << foreignInvoice << QStringLiteral("INVOICE 7/2025");

    CardCase draft;
    draft.status = QStringLiteral("draft");
    draft.invoiceNumber = std::nullopt;
    QTest::newRow("a draft while the settings load is a Faktura") << draft << QStringLiteral("Faktura NACRT");
    // The row above already holds its own copy of the case, so changing the variable affects only
    // the rows that follow.
    draft.documentName = QStringLiteral("Račun");
    QTest::newRow("a draft takes the company's document name") << draft << QStringLiteral("Račun NACRT");

    CardCase historical;
    historical.invoiceNumber = std::nullopt;
    historical.historical = true;
    // Built only to ask for the label of a document without a number; the test then requires
    // "Faktura " in front of whatever that label is.
    InvoiceListItem probe = cardItem(historical);
    QTest::newRow("a historical document without number keeps the word")
        << historical << QStringLiteral("Faktura ") + probe.numberLabel();

    CardCase booked;
    booked.kpoEntry = 3;
    QTest::newRow("a document in the turnover book") << booked << QStringLiteral("Faktura 7/2025 · KPO");

    // The market is foreign on purpose: the kind wins over the market, so the line does not start
    // with INVOICE.
    CardCase advance;
    advance.kind = QStringLiteral("advance");
    advance.market = QStringLiteral("foreign");
    QTest::newRow("an advance is named as one in any market") << advance << QStringLiteral("Avansni račun 7/2025");
}

void InvoiceCardTextsTest::numberLine()
{
    QFETCH(CardCase, document);
    QFETCH(QString, expected);
    QCOMPARE(invoiceCardTexts(cardItem(document), document.documentName).numberLine, expected);
}

void InvoiceCardTextsTest::sefStateLine_data()
{
    QTest::addColumn<SefCase>("row");
    QTest::addColumn<QString>("expected");

    // One case is changed step by step through this function, and each row copies its state at
    // that point. Fields set earlier stay set, so moving a row changes what it tests.
    SefCase c;
    QTest::newRow("never sent") << c << QStringLiteral("SEF: Nije poslato");
    c.sefStatus = QStringLiteral("sent");
    QTest::newRow("sent without ids") << c << QStringLiteral("SEF: Poslato");
    // For these three results it is not certain whether SEF has the document, so the line warns
    // against sending it again.
    for (const char *status : {"pending", "unknown", "sefRejected"}) {
        c.sefStatus = QString::fromLatin1(status);
        QTest::addRow("uncertain send %s", status)
            << c << QStringLiteral("SEF: Potrebna provera — nemojte ponovo slati");
    }
    // These two count as plain failures, and the line carries no warning against another attempt.
    for (const char *status : {"authenticationFailed", "failed"}) {
        c.sefStatus = QString::fromLatin1(status);
        QTest::addRow("failed send %s", status) << c << QStringLiteral("SEF: Slanje neuspešno");
    }
    // Back to a successful send after the failed ones. Both ids stay set for all rows below.
    c.sefStatus = QStringLiteral("sent");
    c.sefInvoiceId = 11;
    c.salesInvoiceId = 12;
    QTest::newRow("sent with ids and no remote status") << c << QStringLiteral("SEF: Poslato");
    // The first four have their own Serbian wording. "Paid" has none and is shown as received.
    const QList<std::pair<const char *, QString>> remote{{"Sent", QStringLiteral("SEF: Poslato")},
                                                         {"Approved", QStringLiteral("SEF: Prihvaćeno")},
                                                         {"Rejected", QStringLiteral("SEF: Odbijeno")},
                                                         {"Seen", QStringLiteral("SEF: Pregledano")},
                                                         {"Paid", QStringLiteral("SEF: Paid")}};
    for (const auto &[status, text] : remote) {
        c.remoteStatus = QString::fromLatin1(status);
        QTest::addRow("remote %s", status) << c << text;
    }
    // The remote status is Approved, yet an unsettled or rejected storno replaces the whole line,
    // so the approval is not shown.
    c.remoteStatus = QStringLiteral("Approved");
    for (const char *state : {"pending", "unknown", "rejected"}) {
        c.stornoState = QString::fromLatin1(state);
        QTest::addRow("storno %s needs checking", state) << c << QStringLiteral("Potrebna provera SEF storna");
    }
    c.remoteStatus = QStringLiteral("Storno");
    // SEF has confirmed the storno while the document is still "sent" here, so the line also asks
    // for it to be brought in line locally. Once the local status is "cancelled", in the last row,
    // that part disappears.
    c.stornoState = QStringLiteral("confirmed");
    QTest::newRow("confirmed storno of a document still sent here")
        << c << QStringLiteral("SEF: Stornirano · Potrebno lokalno usklađivanje");
    c.status = QStringLiteral("cancelled");
    QTest::newRow("confirmed storno, cancelled here too") << c << QStringLiteral("SEF: Stornirano");
}

void InvoiceCardTextsTest::sefStateLine()
{
    QFETCH(SefCase, row);
    QFETCH(QString, expected);
    InvoiceSpec spec;
    spec.status = row.status;
    korvik::database::Invoice invoice = makeInvoice(spec);
    invoice.invoiceNumber = 7;
    invoice.sefStatus = row.sefStatus;
    invoice.sefRemoteStatus = row.remoteStatus;
    invoice.sefStornoState = row.stornoState;
    invoice.sefInvoiceId = row.sefInvoiceId;
    invoice.sefSalesInvoiceId = row.salesInvoiceId;
    // A check time goes with a remote status, so rows without one look like documents whose status
    // was never fetched.
    if (row.remoteStatus)
        invoice.sefStatusCheckedAt = DateTime::local(2025, 4, 1, 10);
    QCOMPARE(invoiceSefStateLine(invoice), expected);
}

void InvoiceCardTextsTest::sefLineInTheCardOnlyForSentOrPaidDocumentsOtherThanProformas()
{
    // Kind, status, and whether the card shows the line. No SEF data is set in any case, so the
    // answer has to come from kind and status alone.
    const QList<std::tuple<QString, QString, bool>> cases{
        {QStringLiteral("invoice"), QStringLiteral("sent"), true},
        {QStringLiteral("invoice"), QStringLiteral("paid"), true},
        {QStringLiteral("advance"), QStringLiteral("paid"), true},
        {QStringLiteral("invoice"), QStringLiteral("draft"), false},
        {QStringLiteral("invoice"), QStringLiteral("cancelled"), false},
        {QStringLiteral("proforma"), QStringLiteral("sent"), false}};
    for (const auto &[kind, status, shown] : cases) {
        CardCase c;
        c.kind = kind;
        c.status = status;
        // The message joins kind and status, for example "invoicedraft", to tell which case of the
        // loop failed.
        QVERIFY2(invoiceCardTexts(cardItem(c), std::nullopt).cardShowsSefLine == shown, qPrintable(kind + status));
    }
}

void InvoiceCardTextsTest::checkTimeLineHasTheTimeOnlyForTheCard()
{
    // A default item has no check time, and then there must be no line at all rather than one with
    // an empty date.
    InvoiceListItem item = cardItem({});
    QVERIFY(!invoiceCardTexts(item, std::nullopt).checkTimeLine);
    // One moment must give both forms, with and without the time. The single-digit hour and minute
    // show that they are padded: 09:05.
    item.invoice.sefStatusCheckedAt = DateTime::local(2025, 4, 1, 9, 5);
    const InvoiceCardTexts texts = invoiceCardTexts(item, std::nullopt);
    QCOMPARE(*texts.checkTimeLine, QStringLiteral("SEF status proveren: 01.04.2025. 09:05"));
    QCOMPARE(*texts.checkDateLine, QStringLiteral("SEF status proveren: 01.04.2025."));
}

void InvoiceCardTextsTest::paidAndRemainingOnlyWhilePartlyPaid_data()
{
    QTest::addColumn<std::optional<qint64>>("paid");
    QTest::addColumn<QString>("paidLine");
    QTest::addColumn<QString>("remainingLine");
    // An empty expected string stands for a missing line, because the test maps an absent optional
    // to an empty string before comparing.
    QTest::newRow("nothing paid") << std::optional<qint64>() << QString() << QString();
    QTest::newRow("fully paid") << std::optional<qint64>(10000) << QString() << QString();
    // The total is 10000 minor units, that is 100,00 RSD. With 2500 paid, 7500 remain, hence 25,00
    // and 75,00. A non-breaking space keeps the amount and currency together.
    QTest::newRow("partly paid") << std::optional<qint64>(2500) << QStringLiteral("Plaćeno 25,00\u00A0RSD")
                                 << QStringLiteral("Preostalo 75,00\u00A0RSD");
}

void InvoiceCardTextsTest::paidAndRemainingOnlyWhilePartlyPaid()
{
    QFETCH(std::optional<qint64>, paid);
    QFETCH(QString, paidLine);
    QFETCH(QString, remainingLine);
    InvoiceSpec spec;
    spec.invoiceNumber = 7;
    const InvoiceCardTexts texts = invoiceCardTexts(listItem(spec, paid), std::nullopt);
    // Checked in every row, since the amount on the card stays the full total whatever has been
    // paid.
    QCOMPARE(texts.amount, QStringLiteral("100,00\u00A0RSD"));
    QCOMPARE(texts.paidLine.value_or(QString()), paidLine);
    QCOMPARE(texts.remainingLine.value_or(QString()), remainingLine);
}

KORVIK_TEST_GUILESS_MAIN(InvoiceCardTextsTest)
#include "invoice_card_texts_test.moc"
