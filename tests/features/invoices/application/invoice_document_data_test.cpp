/*
 * Checks how a stored invoice is turned into the data its document shows. Most cases start from
 * storedInvoice(), whose snapshot, company and client row disagree, change a field or two, pass it
 * to InvoiceDocumentData::fromDetails and compare the result. The remaining cases call
 * invoiceIssuerContact directly or fill an InvoiceDocumentData by hand to test the sums alone.
 * Amounts are integers in minor units, so 50000 stands for 500,00 RSD. Functions ending in _data
 * supply the rows that Qt Test feeds to the slot of the same name without that suffix.
 */
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/settings/domain/invoice_note_library.h"
#include "test_main.h"

using korvik::DateTime;
using namespace korvik::invoices;

Q_DECLARE_METATYPE(InvoiceDocumentData)

namespace {

using Text = std::optional<QString>;

// A stored invoice of 500,00 RSD with a snapshot of its issuer and client, a company with
// its own data, and a client row that has moved.
InvoiceDetails storedInvoice()
{
    InvoiceDetails details;
    details.company.id = 1;
    details.company.name = QStringLiteral("Agencija Sever");
    details.company.address = QStringLiteral("Glavna 1");
    details.company.city = QStringLiteral("Subotica");
    details.company.postalCode = QStringLiteral("24000");
    details.company.taxId = QStringLiteral("100000001");
    // The padding matters: the issuer phone below is blank, so this value is the one used, and it
    // must come out trimmed as "024 111".
    details.company.phone = QStringLiteral(" 024 111 ");
    details.company.email = QStringLiteral("sever@example.rs");
    details.company.logoPath = QStringLiteral("data:application/vnd.lumeno.invoice-branding+json,%7B%7D");
    details.company.defaultInvoiceNotes = korvik::settings::InvoiceNoteLibrary{{}, QStringLiteral("Račun")}.encode();

    auto &invoice = details.invoice;
    // The id differs from the invoice number 12, which shows which of the two a label uses: an
    // invoice reads 12/2025, while a pro-forma has 7 in its file name.
    invoice.id = 7;
    invoice.documentKind = QStringLiteral("invoice");
    invoice.status = QStringLiteral("sent");
    invoice.market = QStringLiteral("domestic");
    invoice.language = QStringLiteral("sr");
    invoice.invoiceType = QStringLiteral("detailed");
    invoice.currency = QStringLiteral("RSD");
    invoice.invoiceNumber = 12;
    invoice.invoiceYear = 2025;
    invoice.issueDate = DateTime::local(2025, 3, 5);
    invoice.supplyDate = DateTime::local(2025, 3, 4);
    invoice.dueDate = DateTime::local(2025, 3, 20);
    invoice.paymentTerms = QStringLiteral("15 dana");
    invoice.totalAmountMinor = 50000;
    invoice.accountingAmountRsdMinor = 50000;
    invoice.exchangeRateScaled = 1000000;
    invoice.issuerName = QStringLiteral("Sever PR");
    invoice.issuerPhone = QStringLiteral("   ");
    // Trimmed on reading; since it has a value, it wins over the company's email.
    invoice.issuerEmail = QStringLiteral(" pr@sever.rs ");
    invoice.clientName = QStringLiteral("Stari naziv");
    invoice.clientAddress = QStringLiteral("Stara adresa 1");
    invoice.clientTaxId = QStringLiteral("200000002");
    invoice.paymentAccount = QStringLiteral("160-0000000012345-95");

    // The row has a name and address that differ from the snapshot, but no tax id, so one fixture
    // covers both the current value and the fallback. The blank country has no snapshot behind it
    // and must end up missing.
    korvik::database::Client client;
    client.id = 3;
    client.name = QStringLiteral("Novi naziv");
    client.address = QStringLiteral("Nova adresa 9");
    client.country = QStringLiteral("   ");
    details.client = client;

    korvik::database::InvoiceItem item;
    item.description = QStringLiteral("Usluga");
    item.descriptionJson = QStringLiteral("[]");
    // Quantity is in thousandths: 2000 is 2 units at 25000 each, which gives the line total of
    // 50000.
    item.quantityMilli = 2000;
    item.unit = QStringLiteral("sat");
    item.unitPriceMinor = 25000;
    item.discountBasisPoints = 0;
    item.totalAmountMinor = 50000;
    details.items << item;

    korvik::database::Payment payment;
    payment.amountMinor = 10000;
    // The same payment twice gives a sum of 20000; reading just one of them would show 10000.
    details.payments << payment << payment;
    return details;
}

// Id and number are the same for each advance made here, as the sums depend on the applied amount
// alone.
InvoiceDocumentAdvance advance(qint64 applied)
{
    return InvoiceDocumentAdvance{99, QStringLiteral("AR-1/2025"), applied};
}

} // namespace

class InvoiceDocumentDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void picksTheIssuerContact_data();
    void picksTheIssuerContact();
    void readsAStoredDocument();
    void readsAdvancesAndTheirReleasedAllocations();
    void blocksPaymentByStatus_data();
    void blocksPaymentByStatus();
    void namesTheDocument_data();
    void namesTheDocument();
    void subtractsAdvancesAndPayments();
};

// Text() is a missing value, while Text("") and Text(" ") hold a string without content. The rows
// treat them all as no contact: the choice moves on to the company, and the result is missing when
// the company has nothing either.
void InvoiceDocumentDataTest::picksTheIssuerContact_data()
{
    QTest::addColumn<Text>("snapshot");
    QTest::addColumn<Text>("company");
    QTest::addColumn<Text>("contact");
    QTest::newRow("snapshot trimmed") << Text(" 011 222 ") << Text("021 333") << Text("011 222");
    QTest::newRow("blank snapshot falls back") << Text("   ") << Text(" 021 333 ") << Text("021 333");
    QTest::newRow("no snapshot falls back") << Text() << Text("021 333") << Text("021 333");
    QTest::newRow("both blank") << Text(" ") << Text("") << Text();
    QTest::newRow("neither") << Text() << Text() << Text();
}

void InvoiceDocumentDataTest::picksTheIssuerContact()
{
    QFETCH(Text, snapshot);
    QFETCH(Text, company);
    QFETCH(Text, contact);
    QCOMPARE(invoiceIssuerContact(snapshot, company), contact);
}

void InvoiceDocumentDataTest::readsAStoredDocument()
{
    const InvoiceDocumentData data = InvoiceDocumentData::fromDetails(storedInvoice());
    QCOMPARE(data.documentName, QStringLiteral("Račun"));
    QCOMPARE(data.title(), QStringLiteral("Račun"));
    QCOMPARE(data.numberLabel, QStringLiteral("12/2025"));
    // The title is folded to ASCII for the file name, Račun to Racun, and the slash of 12/2025
    // becomes a hyphen, since a slash would separate directories.
    QCOMPARE(data.pdfFileName(), QStringLiteral("Racun_12-2025.pdf"));
    // The company's logo path holds a data URI here instead of a file path, and that text is
    // expected back as the branding.
    QVERIFY(data.brandingJson->startsWith(QStringLiteral("data:application/vnd.lumeno.invoice-branding+json,")));
    // The snapshot first, the company where the snapshot has nothing.
    QCOMPARE(data.issuerName, QStringLiteral("Sever PR"));
    QCOMPARE(data.issuerAddress, Text("Glavna 1"));
    QCOMPARE(data.issuerPostalCode, Text("24000"));
    QCOMPARE(data.issuerCity, Text("Subotica"));
    QCOMPARE(data.issuerTaxId, Text("100000001"));
    QCOMPARE(data.issuerPhone, Text("024 111"));
    QCOMPARE(data.issuerEmail, Text("pr@sever.rs"));
    // The client row where it has a value, the snapshot otherwise.
    QCOMPARE(data.clientName, QStringLiteral("Novi naziv"));
    QCOMPARE(data.clientAddress, Text("Nova adresa 9"));
    QCOMPARE(data.clientTaxId, Text("200000002"));
    QCOMPARE(data.clientCountry, Text());
    QCOMPARE(data.dueDate, std::optional<DateTime>(DateTime::local(2025, 3, 20)));
    QCOMPARE(data.invoiceType, InvoiceType::detailed);
    QCOMPARE(data.lines.size(), 1);
    QCOMPARE(data.lines.first().quantityMilli, 2000);
    QCOMPARE(data.lines.first().unit, Text("sat"));
    QCOMPARE(data.lines.first().totalAmountMinor, 50000);
    QCOMPARE(data.paymentsSumMinor, 20000);
    // Payments do not lower the amount due, which is the total less advances, 50000 here. They
    // count only in the outstanding amount: 50000 - 20000 = 30000.
    QCOMPARE(data.amountDueMinor(), 50000);
    QCOMPARE(data.outstandingMinor(), 30000);
    QVERIFY(!data.paid);

    // Without a client row the snapshot is all there is; a damaged type reads as detailed.
    InvoiceDetails withoutClient = storedInvoice();
    withoutClient.client.reset();
    withoutClient.invoice.invoiceType = QStringLiteral("fancy");
    // With the terms "Nema" no due date is given, although the stored invoice still carries 20
    // March.
    withoutClient.invoice.paymentTerms = QStringLiteral("Nema");
    const InvoiceDocumentData snapshot = InvoiceDocumentData::fromDetails(withoutClient);
    QCOMPARE(snapshot.clientName, QStringLiteral("Stari naziv"));
    QCOMPARE(snapshot.clientAddress, Text("Stara adresa 1"));
    QCOMPARE(snapshot.invoiceType, InvoiceType::detailed);
    QCOMPARE(snapshot.dueDate, std::nullopt);
}

void InvoiceDocumentDataTest::readsAdvancesAndTheirReleasedAllocations()
{
    InvoiceDetails details = storedInvoice();
    InvoiceAdvanceReference first;
    first.advance.id = 40;
    first.advance.displayNumber = QStringLiteral("AR-4/2025");
    first.allocation.appliedAmountMinor = 15000;
    // Starts as a copy of the first reference, so whatever must differ has to be set or reset
    // below.
    InvoiceAdvanceReference released = first;
    released.advance.id = 41;
    // Without a display number the label is built from number and year: 5 and 2025 give AR-5/2025.
    released.advance.displayNumber.reset();
    released.advance.invoiceNumber = 5;
    released.advance.invoiceYear = 2025;
    released.allocation.appliedAmountMinor = 5000;
    released.allocation.releasedAt = DateTime::local(2025, 4, 1);
    details.advanceReferences << first << released;
    details.invoice.status = QStringLiteral("cancelled");

    const InvoiceDocumentData data = InvoiceDocumentData::fromDetails(details);
    // A cancelled document still shows what it was issued with.
    QCOMPARE(data.advances, (QList<InvoiceDocumentAdvance>{{40, QStringLiteral("AR-4/2025"), 15000},
                                                           {41, QStringLiteral("AR-5/2025"), 5000}}));
    // Both advances count, the released one too: 50000 - 15000 - 5000 = 30000.
    QCOMPARE(data.amountDueMinor(), 30000);
    QVERIFY(data.paid);
}

// The flag tells that the document takes no further payment, not that the money came in: cancelled
// and invoiced documents carry it too. The fixture's payments cover 20000 of 50000 in each row, so
// the differences can come only from the status.
void InvoiceDocumentDataTest::blocksPaymentByStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("paid");
    QTest::newRow("draft") << "draft" << false;
    QTest::newRow("sent") << "sent" << false;
    QTest::newRow("paid") << "paid" << true;
    QTest::newRow("cancelled") << "cancelled" << true;
    QTest::newRow("invoiced") << "invoiced" << true;
}

void InvoiceDocumentDataTest::blocksPaymentByStatus()
{
    QFETCH(QString, status);
    QFETCH(bool, paid);
    InvoiceDetails details = storedInvoice();
    details.invoice.status = status;
    QCOMPARE(InvoiceDocumentData::fromDetails(details).paid, paid);
}

// In the file name spaces turn into underscores and the title loses its diacritics, but the number
// part keeps them, as in Predracun_PREDRAČUN-7-2025.pdf. The number part does not follow the
// language either: PREDRAČUN stays in the English pro-forma name.
void InvoiceDocumentDataTest::namesTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("invoice") << "invoice"
                             << "sr"
                             << "Račun"
                             << "Racun_12-2025.pdf";
    QTest::newRow("pro-forma") << "proforma"
                               << "sr"
                               << "Predračun"
                               << "Predracun_PREDRAČUN-7-2025.pdf";
    QTest::newRow("advance") << "advance"
                             << "sr"
                             << "Avansni račun"
                             << "Avansni_racun_12-2025.pdf";
    QTest::newRow("invoice in English") << "invoice"
                                        << "en"
                                        << "Invoice"
                                        << "Invoice_12-2025.pdf";
    QTest::newRow("pro-forma in English") << "proforma"
                                          << "en"
                                          << "Pro forma invoice"
                                          << "Pro_forma_invoice_PREDRAČUN-7-2025.pdf";
    QTest::newRow("advance in English") << "advance"
                                        << "en"
                                        << "Advance invoice"
                                        << "Advance_invoice_12-2025.pdf";
}

void InvoiceDocumentDataTest::namesTheDocument()
{
    QFETCH(QString, kind);
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, fileName);
    InvoiceDetails details = storedInvoice();
    details.invoice.documentKind = kind;
    details.invoice.language = language;
    const InvoiceDocumentData data = InvoiceDocumentData::fromDetails(details);
    QCOMPARE(data.title(), title);
    QCOMPARE(data.pdfFileName(), fileName);
}

void InvoiceDocumentDataTest::subtractsAdvancesAndPayments()
{
    InvoiceDocumentData data;
    data.totalAmountMinor = 50000;
    data.advances << advance(10000) << advance(5000);
    data.paymentsSumMinor = 20000;
    // Advances of 10000 + 5000 leave 35000 due, and payments of 20000 leave 15000 of that
    // outstanding.
    QCOMPARE(data.amountDueMinor(), 35000);
    QCOMPARE(data.outstandingMinor(), 15000);
    // 40000 paid against 35000 due would give -5000; the outstanding amount stops at 0.
    data.paymentsSumMinor = 40000;
    QCOMPARE(data.outstandingMinor(), 0);
}

// Q_OBJECT stands in a .cpp file, so the moc output has to be included here, after the class it
// describes; without it the test would not link.
KORVIK_TEST_GUILESS_MAIN(InvoiceDocumentDataTest)
#include "invoice_document_data_test.moc"
