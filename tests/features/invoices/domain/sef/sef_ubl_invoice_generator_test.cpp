/*
 * Builds invoices in memory, passes them to SefUblInvoiceGenerator and checks either the UBL XML
 * that comes back or the validation issues that come back in its place. A test starts from a
 * fixture invoice, changes the few fields it is about, and has ublNodes flatten the XML into path
 * strings, so that values, attributes and order can be compared without looking at raw markup. Raw
 * text is inspected where the encoding itself matters: the golden files, escaping, carriage
 * returns and elements that must be absent. The static helpers for tax numbers and fixed-point
 * text are also called directly. Tests share only constant path prefixes and small free functions,
 * so they do not depend on running order.
 */
#include "features/invoices/domain/sef/sef_ubl_invoice_generator.h"

#include "core/errors/errors.h"
#include "features/invoices/domain/sef/sef_attachment_encoding.h"
#include "features/invoices/domain/sef_money_math.h"
#include "sef_invoice_fixtures.h"
#include "test_main.h"
#include "ubl_nodes.h"

#include <QDir>
#include <QFile>

#include <limits>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

const QString invoicePath = QStringLiteral("Invoice/");
// The prefixes end in a slash so that a child path can be appended directly; chopped(1) removes
// the slash again where the element itself is meant. The node strings they are compared with have
// three forms: a bare path for an element with children, path=text for a text element, and
// path@attribute=value for an attribute. A text element has no bare path entry of its own.
const QString supplier = QStringLiteral("Invoice/cac:AccountingSupplierParty/cac:Party/");
const QString customer = QStringLiteral("Invoice/cac:AccountingCustomerParty/cac:Party/");
const QString totals = QStringLiteral("Invoice/cac:LegalMonetaryTotal/");
const QString line = QStringLiteral("Invoice/cac:InvoiceLine/");
const QString extension =
    QStringLiteral("Invoice/cec:UBLExtensions/cec:UBLExtension/cec:ExtensionContent/sbt:SrbDtExt/");

// The ordinary invoice with nothing optional: no street addresses, e-mails, note, order
// reference, payment account or attachments.
InvoiceDetails plainInvoice()
{
    // Only the two addresses have to be reset here. Tests that need an optional field set it on
    // the returned copy, so a change to the ordinary fixture reaches nearly every test below,
    // including the golden document for the ordinary invoice.
    InvoiceDetails details = ordinarySefInvoice();
    details.invoice.issuerAddress.reset();
    details.invoice.clientAddress.reset();
    return details;
}

// Returns an empty string when the generator refuses the invoice and logs the first validation
// message, so that the failed comparison that follows can be explained. An empty result contains
// no element at all, so a check that something is absent proves nothing unless another check shows
// that a document was written.
QString generated(const InvoiceDetails &details)
{
    const SefUblGenerationResult result = SefUblInvoiceGenerator().generate(details);
    if (!result.xml)
        qWarning() << "no document:"
                   << (result.validation.errors.isEmpty() ? QString() : result.validation.errors.first().message);
    return result.xml.value_or(QString());
}

QStringList nodesOf(const InvoiceDetails &details)
{
    return ublNodes(generated(details));
}

// Joins the field key and message of the last issue, for example "attachments: Prilog 'b.pdf' ne
// odgovara izabranom fajlu." Issues before the last one are not compared. If a document was
// written, or there is no issue to report, it returns a fixed sentence that matches no expected
// failure, so the calling test fails with a readable difference.
QString attachmentFailure(const InvoiceDetails &details)
{
    const SefUblGenerationResult result = SefUblInvoiceGenerator().generate(details);
    if (result.xml || result.validation.errors.isEmpty())
        return QStringLiteral("a document was written");
    const SefValidationIssue &last = result.validation.errors.last();
    return last.fieldKey + QStringLiteral(": ") + last.message;
}

// The header line takes 9 bytes, so the result is size + 9 bytes long: a size of 10 gives 19
// bytes. The fill character makes two payloads of equal length differ in content.
QByteArray pdfBytes(char fill, int size)
{
    return QByteArray("%PDF-1.4\n") + QByteArray(size, fill);
}

} // namespace

class SefUblInvoiceGeneratorTest : public QObject
{
    Q_OBJECT

private slots:
    // Covers the smallest document in full: the root element, the order of its children, and
    // complete node lists for the totals, the line and the supplier. The amounts fit together,
    // since 2.500 units at 480.0000 give 1200.00, and with no tax the exclusive, inclusive and
    // payable totals are that same amount.
    void writesTheOrdinaryInvoiceWithoutOptions()
    {
        const QString xml = generated(plainInvoice());
        // The prefix is compared as raw text because the parsed nodes show neither the XML
        // declaration nor the default namespace. It also fixes that no line break stands between
        // the declaration and the root element.
        QVERIFY(
            xml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Invoice xmlns=\"urn:oasis:names:"
                                         "specification:ubl:schema:xsd:Invoice-2\"")));
        const QStringList children{"cbc:UBLVersionID",
                                   "cbc:CustomizationID",
                                   "cbc:ID",
                                   "cbc:IssueDate",
                                   "cbc:DueDate",
                                   "cbc:InvoiceTypeCode",
                                   "cbc:DocumentCurrencyCode",
                                   "cac:InvoicePeriod",
                                   "cac:AccountingSupplierParty",
                                   "cac:AccountingCustomerParty",
                                   "cac:Delivery",
                                   "cac:TaxTotal",
                                   "cac:LegalMonetaryTotal",
                                   "cac:InvoiceLine"};
        // UBL defines its children as a sequence, so the order is part of the format. Comparing
        // the whole list catches a moved, missing or additional element, which the contains checks
        // below would not.
        QCOMPARE(rootChildren(xml), children);
        const QStringList nodes = ublNodes(xml);
        // Each entry must equal a whole node string, so 0.00 would not be satisfied by 0 or 0.000.
        // The entry is passed on as the failure message, which shows which one was missing from
        // the loop.
        for (const char *expected : {
                 "Invoice/cbc:UBLVersionID=2.1",
                 "Invoice/cbc:CustomizationID=urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.rs:srbdt:2022",
                 "Invoice/cbc:ID=7/2025",
                 "Invoice/cbc:IssueDate=2025-03-07",
                 "Invoice/cbc:DueDate=2025-03-22",
                 "Invoice/cbc:InvoiceTypeCode=380",
                 "Invoice/cbc:DocumentCurrencyCode=RSD",
                 "Invoice/cac:InvoicePeriod/cbc:DescriptionCode=35",
                 "Invoice/cac:Delivery/cbc:ActualDeliveryDate=2025-03-07",
                 "Invoice/cac:TaxTotal/cbc:TaxAmount=0.00",
                 "Invoice/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount=1200.00",
                 "Invoice/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReasonCode=PDV-RS-33",
             })
            QVERIFY2(nodes.contains(QString::fromUtf8(expected)), expected);
        const QStringList expectedTotals{"Invoice/cac:LegalMonetaryTotal",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:LineExtensionAmount@currencyID=RSD",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:LineExtensionAmount=1200.00",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount@currencyID=RSD",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount=1200.00",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount@currencyID=RSD",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount=1200.00",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:PayableAmount@currencyID=RSD",
                                         "Invoice/cac:LegalMonetaryTotal/cbc:PayableAmount=1200.00"};
        // Comparing the exact list also proves that no PrepaidAmount is written for an ordinary
        // invoice, whereas the advance invoice writes one even when it is zero.
        QCOMPARE(nodesUnder(nodes, QStringLiteral("Invoice/cac:LegalMonetaryTotal")), expectedTotals);
        // Three scales meet in one line: quantity with three decimals, line amount with two and
        // unit price with four. The tax percentage is the plain digit 0, without decimals.
        const QStringList expectedLine{
            "Invoice/cac:InvoiceLine",
            "Invoice/cac:InvoiceLine/cbc:ID=1",
            "Invoice/cac:InvoiceLine/cbc:InvoicedQuantity@unitCode=H87",
            "Invoice/cac:InvoiceLine/cbc:InvoicedQuantity=2.500",
            "Invoice/cac:InvoiceLine/cbc:LineExtensionAmount@currencyID=RSD",
            "Invoice/cac:InvoiceLine/cbc:LineExtensionAmount=1200.00",
            "Invoice/cac:InvoiceLine/cac:Item",
            "Invoice/cac:InvoiceLine/cac:Item/cbc:Name=Usluga programiranja",
            "Invoice/cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory",
            "Invoice/cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:ID=SS",
            "Invoice/cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent=0",
            "Invoice/cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cac:TaxScheme",
            "Invoice/cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cac:TaxScheme/cbc:ID=VAT",
            "Invoice/cac:InvoiceLine/cac:Price",
            "Invoice/cac:InvoiceLine/cac:Price/cbc:PriceAmount@currencyID=RSD",
            "Invoice/cac:InvoiceLine/cac:Price/cbc:PriceAmount=480.0000"};
        QCOMPARE(nodesUnder(nodes, QStringLiteral("Invoice/cac:InvoiceLine")), expectedLine);
        // The same tax number appears in two forms: bare digits in EndpointID and with the RS
        // prefix in the tax scheme's CompanyID. The CompanyID of the legal entity is a different
        // number, so mixing up the two fields would show here.
        const QStringList expectedSupplier{supplier.chopped(1),
                                           supplier + "cbc:EndpointID@schemeID=9948",
                                           supplier + "cbc:EndpointID=101134702",
                                           supplier + "cac:PartyName",
                                           supplier + "cac:PartyName/cbc:Name=Probni preduzetnik",
                                           supplier + "cac:PostalAddress",
                                           supplier + "cac:PostalAddress/cbc:CityName=Beograd",
                                           supplier + "cac:PostalAddress/cbc:PostalZone=11000",
                                           supplier + "cac:PostalAddress/cac:Country",
                                           supplier + "cac:PostalAddress/cac:Country/cbc:IdentificationCode=RS",
                                           supplier + "cac:PartyTaxScheme",
                                           supplier + "cac:PartyTaxScheme/cbc:CompanyID=RS101134702",
                                           supplier + "cac:PartyTaxScheme/cac:TaxScheme",
                                           supplier + "cac:PartyTaxScheme/cac:TaxScheme/cbc:ID=VAT",
                                           supplier + "cac:PartyLegalEntity",
                                           supplier + "cac:PartyLegalEntity/cbc:RegistrationName=Probni preduzetnik",
                                           supplier + "cac:PartyLegalEntity/cbc:CompanyID=12345678"};
        QCOMPARE(nodesUnder(nodes, supplier.chopped(1)), expectedSupplier);
        // These names are searched in the whole raw text, so an element must not appear at any
        // depth, not even empty. The successful comparisons above have already shown that the text
        // is not empty.
        for (const char *absent : {"cec:UBLExtensions", "cbc:Note", "cac:OrderReference", "cac:BillingReference",
                                   "cac:AdditionalDocumentReference", "cac:PaymentMeans", "cbc:StreetName",
                                   "cac:Contact", "cbc:PrepaidAmount"})
            QVERIFY2(!xml.contains(QString::fromUtf8(absent)), absent);
    }

    // An advance invoice differs from the ordinary one in more than its type code 386: the
    // quantity is written as 1 and not 1.000, PrepaidAmount is present although it is 0.00, and
    // there is no delivery element. The due date of 2025-02-28 lies before the issue date of
    // 2025-03-01 and must be written as given.
    void writesTheAdvanceInvoice()
    {
        const QString xml = generated(advanceSefInvoice());
        const QStringList nodes = ublNodes(xml);
        for (const char *expected : {
                 "Invoice/cbc:ID=1/2025",
                 "Invoice/cbc:IssueDate=2025-03-01",
                 "Invoice/cbc:DueDate=2025-02-28",
                 "Invoice/cbc:InvoiceTypeCode=386",
                 "Invoice/cac:InvoicePeriod/cbc:DescriptionCode=432",
                 "Invoice/cac:InvoiceLine/cbc:InvoicedQuantity@unitCode=H87",
                 "Invoice/cac:InvoiceLine/cbc:InvoicedQuantity=1",
                 "Invoice/cac:InvoiceLine/cac:Price/cbc:PriceAmount=300.0000",
                 "Invoice/cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount=300.00",
                 "Invoice/cac:LegalMonetaryTotal/cbc:PrepaidAmount=0.00",
                 "Invoice/cac:LegalMonetaryTotal/cbc:PayableAmount=300.00",
             })
            QVERIFY2(nodes.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!xml.contains(QLatin1String("cac:Delivery")));
        QVERIFY(!xml.contains(QLatin1String("cec:UBLExtensions")));
    }

    // Two advances of 300.00 and 200.00 make up the prepaid 500.00, which leaves 700.00 payable
    // out of 1200.00. The ordinary totals keep the full 1200.00 as the tax-inclusive amount, while
    // the reduced totals in the extension state 700.00 throughout.
    void writesTheFinalInvoiceAfterAdvances()
    {
        const QString xml = generated(finalSefInvoice());
        const QStringList nodes = ublNodes(xml);
        // The element name is expected with a double m, and the last check of this test requires
        // that the spelling with a single m appears nowhere. Correcting the spelling on either
        // side would break the match.
        const QString prepayment = extension + QStringLiteral("sbt:InvoicedPrepaymentAmmount/");
        const QString subtotal = QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount=");
        // Both advances produce the same paths, so only the order ties an amount to its advance:
        // the texts after AR-1/2025 belong to it until AR-2/2025 begins. This is why the list is
        // compared as a whole and not entry by entry.
        const QStringList extensionTexts{
            prepayment + "cbc:ID=AR-1/2025",
            prepayment + "cac:TaxTotal/cbc:TaxAmount=0.00",
            prepayment + subtotal + "300.00",
            prepayment + "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount=0.00",
            prepayment + "cbc:ID=AR-2/2025",
            prepayment + "cac:TaxTotal/cbc:TaxAmount=0.00",
            prepayment + subtotal + "200.00",
            prepayment + "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount=0.00",
            extension + "sbt:ReducedTotals/cac:TaxTotal/cbc:TaxAmount=0.00",
            extension + "sbt:ReducedTotals/" + subtotal + "700.00",
            extension + "sbt:ReducedTotals/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount=0.00",
            extension + "sbt:ReducedTotals/cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount=700.00",
            extension + "sbt:ReducedTotals/cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount=700.00",
            extension + "sbt:ReducedTotals/cac:LegalMonetaryTotal/cbc:PayableAmount=700.00"};
        QStringList writtenTexts;
        // Keeps only the text nodes that hold an advance number or an amount. Entries without an
        // equals sign are containers, those with an at sign are attributes such as currencyID, and
        // other texts, such as tax category codes, are left out of the comparison.
        for (const QString &node : nodesUnder(nodes, extension))
            if (node.contains(QLatin1Char('=')) && !node.contains(QLatin1Char('@')) &&
                (node.contains(QLatin1String("cbc:ID=AR")) || node.contains(QLatin1String("Amount="))))
                writtenTexts << node;
        QCOMPARE(writtenTexts, extensionTexts);
        // The extension block must come before every other child of the root, even UBLVersionID,
        // which is the first child in an ordinary invoice.
        QCOMPARE(rootChildren(xml).first(), QStringLiteral("cec:UBLExtensions"));
        QCOMPARE(rootChildren(xml).count(QStringLiteral("cac:BillingReference")), 2);
        // The first two literals have no comma between them and form one string: the customization
        // ID of an ordinary invoice followed by the conformance suffix that goes with the
        // extension block.
        for (const char *expected : {
                 "Invoice/cbc:CustomizationID=urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.rs:srbdt:2022"
                 "#conformant#urn:mfin.gov.rs:srbdtext:2022",
                 "Invoice/cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID=AR-1/2025",
                 "Invoice/cac:BillingReference/cac:InvoiceDocumentReference/cbc:IssueDate=2025-02-01",
                 "Invoice/cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID=AR-2/2025",
                 "Invoice/cac:BillingReference/cac:InvoiceDocumentReference/cbc:IssueDate=2025-02-15",
                 "Invoice/cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount=1200.00",
                 "Invoice/cac:LegalMonetaryTotal/cbc:PrepaidAmount=500.00",
                 "Invoice/cac:LegalMonetaryTotal/cbc:PayableAmount=700.00",
             })
            QVERIFY2(nodes.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!xml.contains(QLatin1String("InvoicedPrepaymentAmount")));
    }

    void matchesTheGoldenDocuments_data()
    {
        QTest::addColumn<InvoiceDetails>("details");
        QTest::addColumn<QString>("golden");
        QTest::newRow("ordinary invoice") << plainInvoice() << QStringLiteral("ordinary-invoice.xml");
        QTest::newRow("advance invoice") << advanceSefInvoice() << QStringLiteral("advance-invoice.xml");
        QTest::newRow("final invoice after advances")
            << finalSefInvoice() << QStringLiteral("final-invoice-after-advances.xml");
    }

    // Compares whole documents byte for byte, so whitespace, attribute order and escaping count
    // too, which the node lists cannot show. An intended change in the output therefore needs new
    // golden files as well.
    void matchesTheGoldenDocuments()
    {
        QFETCH(InvoiceDetails, details);
        QFETCH(QString, golden);
        QFile file(testsupport::fixturePath(QStringLiteral("sef/golden/") + golden));
        // A missing file fails the comparison below and leaves the document written for review.
        const QByteArray expected = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QByteArray actual = generated(details).toUtf8();
        // On a difference the actual document goes to the temporary directory under the golden
        // file's name, ready to be compared with it. Opening for writing truncates the file, so a
        // later failing run replaces the earlier document.
        if (actual != expected) {
            QFile written(QDir::temp().filePath(golden));
            if (written.open(QIODevice::WriteOnly))
                written.write(actual);
            qWarning() << "the document written is in" << written.fileName();
        }
        QCOMPARE(actual, expected);
    }

    // The tax number is trimmed and loses its RS prefix in either letter case, then the prefix is
    // put back in upper case where the format wants it: "  rs123456789 " becomes 123456789 as the
    // endpoint and RS123456789 as the company ID. The RSX case shows that the prefix is removed
    // even when no digits follow.
    void writesPartyTaxIdsInTheirDomesticForm()
    {
        InvoiceDetails details = plainInvoice();
        details.invoice.clientTaxId = QStringLiteral("  rs123456789 ");
        const QStringList nodes = nodesOf(details);
        QVERIFY(nodes.contains(customer + QStringLiteral("cbc:EndpointID=123456789")));
        QVERIFY(nodes.contains(customer + QStringLiteral("cac:PartyTaxScheme/cbc:CompanyID=RS123456789")));
        QCOMPARE(SefUblInvoiceGenerator::domesticPib(QStringLiteral("RSX")), QStringLiteral("X"));
        QCOMPARE(SefUblInvoiceGenerator::domesticPib(QStringLiteral(" 101134702 ")), QStringLiteral("101134702"));
    }

    // A price can come in two precisions. Without ten-thousandths, the para price is padded, so
    // 12345 becomes 123.4500. With them, the finer value wins: 1234567 becomes 123.4567, although
    // the para field holds the rounded 12346.
    void writesPricesWithFourDecimals_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<std::optional<qint64>>("tenThousandths");
        QTest::addColumn<qint64>("quantityMilli");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("para only") << qint64(12345) << std::optional<qint64>() << qint64(1000)
                                   << QStringLiteral("123.4500") << QStringLiteral("1.000");
        QTest::newRow("ten-thousandths") << qint64(12346) << std::optional<qint64>(1234567) << qint64(1000)
                                         << QStringLiteral("123.4567") << QStringLiteral("1.000");
        // Scaling para to ten-thousandths multiplies by 100. Dividing the largest 64-bit value by
        // 1000 leaves room for that step, and the quantity of one thousandth keeps the product
        // with the price within range.
        QTest::newRow("a large para price")
            << qint64(std::numeric_limits<qint64>::max() / 1000) << std::optional<qint64>() << qint64(1)
            << QStringLiteral("92233720368547.7500") << QStringLiteral("0.001");
    }

    void writesPricesWithFourDecimals()
    {
        QFETCH(qint64, minor);
        QFETCH(std::optional<qint64>, tenThousandths);
        QFETCH(qint64, quantityMilli);
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        InvoiceDetails details = plainInvoice();
        // A reference, so the assignments below change the line inside details and not a copy.
        database::InvoiceItem &item = details.items[0];
        item.unitPriceMinor = minor;
        item.unitPriceTenThousandths = tenThousandths;
        item.quantityMilli = quantityMilli;
        // The line and invoice totals are recalculated to agree with the new price and quantity;
        // left at the fixture's 1200.00 they would contradict the line. The price goes in as
        // ten-thousandths, so a para price is multiplied by 100 first: 12345 becomes 1234500.
        item.totalAmountMinor = SefMoneyMath::lineAmountMinor(quantityMilli, tenThousandths.value_or(minor * 100));
        details.invoice.totalAmountMinor = item.totalAmountMinor;
        const QStringList nodes = nodesOf(details);
        QVERIFY(nodes.contains(line + QStringLiteral("cac:Price/cbc:PriceAmount=") + price));
        QVERIFY(nodes.contains(line + QStringLiteral("cbc:InvoicedQuantity=") + quantity));
    }

    // The value is an integer count of the smallest unit, and decimals says how many of its digits
    // follow the point. For -5 the whole part is 0 and carries no sign, so the minus must be
    // written separately. The smallest 64-bit value has no positive counterpart in the same type,
    // so plain negation cannot produce its digits.
    void formatsFixedPointNumbers_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("minus five para") << qint64(-5) << 2 << QStringLiteral("-0.05");
        QTest::newRow("zero") << qint64(0) << 2 << QStringLiteral("0.00");
        QTest::newRow("money") << qint64(123450) << 2 << QStringLiteral("1234.50");
        QTest::newRow("quantity") << qint64(2500) << 3 << QStringLiteral("2.500");
        QTest::newRow("price") << qint64(15000000) << 4 << QStringLiteral("1500.0000");
        QTest::newRow("the smallest value")
            << std::numeric_limits<qint64>::min() << 2 << QStringLiteral("-92233720368547758.08");
    }

    void formatsFixedPointNumbers()
    {
        QFETCH(qint64, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(SefUblInvoiceGenerator::fixed(value, decimals), text);
    }

    // The formatter accepts the 2, 3 and 4 decimals used for money, quantities and prices; 5 must
    // raise ArgumentError. The message has to contain the rejected value, 17 here, so that the
    // error can be traced to its number.
    void refusesOtherDecimals()
    {
        try {
            SefUblInvoiceGenerator::fixed(17, 5);
            QFAIL("five decimals were written");
        } catch (const ArgumentError &error) {
            QVERIFY(error.message().contains(QLatin1String("17")));
        }
    }

    // Whitespace alone counts as not given, so no empty element is written. Text with real content
    // is written unchanged, including its outer spaces: trimming decides whether a field is
    // present but does not alter it, unlike the tax number, which is stored in the document
    // trimmed.
    void leavesBlankOptionsOut()
    {
        InvoiceDetails details = plainInvoice();
        details.invoice.note = QStringLiteral(" \t ");
        details.invoice.paymentAccount = QStringLiteral("   ");
        details.invoice.clientEmail = QStringLiteral(" ");
        details.invoice.sefOrderReference.reset();
        const QString blank = generated(details);
        // Needed before the absence checks, which would all pass on the empty string returned for
        // a refused invoice.
        QVERIFY(!blank.isEmpty());
        for (const char *absent : {"cbc:Note", "cac:PaymentMeans", "cac:Contact"})
            QVERIFY2(!blank.contains(QString::fromUtf8(absent)), absent);

        details.invoice.note = QStringLiteral("  Hvala na saradnji  ");
        details.invoice.paymentAccount = QStringLiteral(" 160-0000000000001-11");
        details.invoice.sefOrderReference = QStringLiteral(" PO-17 ");
        details.invoice.clientEmail = QStringLiteral(" kupac@example.rs");
        details.invoice.issuerAddress = QStringLiteral("Glavna 1");
        const QString xml = generated(details);
        const QStringList nodes = ublNodes(xml);
        for (const QString &expected : QStringList{
                 QStringLiteral("Invoice/cbc:Note=  Hvala na saradnji  "),
                 QStringLiteral("Invoice/cac:OrderReference/cbc:ID= PO-17 "),
                 QStringLiteral("Invoice/cac:PaymentMeans/cbc:PaymentMeansCode=30"),
                 QStringLiteral("Invoice/cac:PaymentMeans/cac:PayeeFinancialAccount/cbc:ID= 160-0000000000001-11"),
                 customer + QStringLiteral("cac:Contact/cbc:ElectronicMail= kupac@example.rs"),
                 supplier + QStringLiteral("cac:PostalAddress/cbc:StreetName=Glavna 1"),
             })
            QVERIFY2(nodes.contains(expected), qPrintable(expected));
        // Checks the position as well as the presence of the optional elements: the note directly
        // follows the type code, and the order reference directly follows the invoice period.
        const QStringList children = rootChildren(xml);
        QCOMPARE(children.indexOf(QStringLiteral("cbc:Note")),
                 children.indexOf(QStringLiteral("cbc:InvoiceTypeCode")) + 1);
        QCOMPARE(children.indexOf(QStringLiteral("cac:OrderReference")),
                 children.indexOf(QStringLiteral("cac:InvoicePeriod")) + 1);
    }

    // Checks escaping from both sides. The raw text must contain an escaped ampersand and no
    // literal <C>, which a parser would take for an element, and the parsed nodes must give back
    // the original texts, including quotes and Serbian letters.
    void escapesTexts()
    {
        InvoiceDetails details = plainInvoice();
        const QString name = QStringLiteral("\"Šljivić & <Đorđević>\" d.o.o. 'ž'");
        details.invoice.clientName = name;
        details.items[0].description = QStringLiteral("A&B <C> \"D\"");
        const QString xml = generated(details);
        QVERIFY(xml.contains(QLatin1String("&amp;")));
        QVERIFY(!xml.contains(QLatin1String("<C>")));
        const QStringList nodes = ublNodes(xml);
        QVERIFY(nodes.contains(customer + QStringLiteral("cac:PartyName/cbc:Name=") + name));
        QVERIFY(nodes.contains(line + QStringLiteral("cac:Item/cbc:Name=A&B <C> \"D\"")));
    }

    // An XML parser turns a literal CR LF pair or a lone CR into LF, so a carriage return survives
    // only as the character reference &#13;. The line feed may stay literal. Reading the nodes
    // back confirms that the CR LF, the lone CR and the trailing CR all return unchanged.
    void keepsCarriageReturnsOfTexts()
    {
        InvoiceDetails details = plainInvoice();
        details.invoice.note = QStringLiteral("Prvi red\r\nDrugi red\rTreći");
        details.items[0].description = QStringLiteral("Usluga\r");
        const QString xml = generated(details);
        QVERIFY(xml.contains(QStringLiteral("Prvi red&#13;\nDrugi red&#13;Treći")));
        const QStringList nodes = ublNodes(xml);
        QVERIFY(nodes.contains(QStringLiteral("Invoice/cbc:Note=Prvi red\r\nDrugi red\rTreći")));
        QVERIFY(nodes.contains(line + QStringLiteral("cac:Item/cbc:Name=Usluga\r")));
    }

    // The payloads are 49 and 50 bytes long, which leave remainders of 1 and 2 when divided by 3,
    // so both kinds of Base64 padding occur. The exact list also fixes the order of the
    // attachments and shows that file names keep their ampersand and upper-case extension.
    void embedsTheAttachments()
    {
        const QByteArray first = pdfBytes('a', 40);
        const QByteArray second = pdfBytes('b', 41);
        const InvoiceDetails details = withAttachments(
            plainInvoice(), {pdfPayload(QStringLiteral("PDF-1"), QStringLiteral("Ugovor.pdf"), first),
                             pdfPayload(QStringLiteral("PDF-2"), QStringLiteral("Račun & ponuda.PDF"), second)});
        const QStringList nodes = nodesOf(details);
        const QString reference = QStringLiteral("Invoice/cac:AdditionalDocumentReference/");
        const QString object = reference + QStringLiteral("cac:Attachment/cbc:EmbeddedDocumentBinaryObject");
        const QStringList expected{reference.chopped(1),
                                   reference + "cbc:ID=PDF-1",
                                   reference + "cac:Attachment",
                                   object + "@mimeCode=application/pdf",
                                   object + "@filename=Ugovor.pdf",
                                   object + "=" + QString::fromLatin1(first.toBase64()),
                                   reference.chopped(1),
                                   reference + "cbc:ID=PDF-2",
                                   reference + "cac:Attachment",
                                   object + "@mimeCode=application/pdf",
                                   object + "@filename=Račun & ponuda.PDF",
                                   object + "=" + QString::fromLatin1(second.toBase64())};
        QCOMPARE(nodesUnder(nodes, reference.chopped(1)), expected);
    }

    // Each row breaks the agreement between the attachment list stored with the invoice and the
    // payloads handed to the generator. The pair starts out matching in stored, and
    // withSefAttachments then swaps the payloads. A difference in order, count or path is reported
    // as attachments not loaded; a difference in the bytes names the file concerned.
    void refusesPayloadsThatAreNotTheStoredList_data()
    {
        const SefAttachmentPayload a = pdfPayload(QStringLiteral("PDF-1"), QStringLiteral("a.pdf"), pdfBytes('a', 10));
        const SefAttachmentPayload b = pdfPayload(QStringLiteral("PDF-2"), QStringLiteral("b.pdf"), pdfBytes('b', 10));
        const InvoiceDetails stored = withAttachments(plainInvoice(), {a, b});
        const QString notLoaded = QStringLiteral("attachments: Prilozi nisu učitani za ovaj snapshot fakture.");

        QTest::addColumn<InvoiceDetails>("details");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the payloads in another order") << stored.withSefAttachments({b, a}) << notLoaded;
        QTest::newRow("one payload missing") << stored.withSefAttachments({a}) << notLoaded;
        SefAttachmentPayload renamed = b;
        renamed.attachment.path = QStringLiteral("/tmp/b.pdf");
        QTest::newRow("a payload from another path") << stored.withSefAttachments({a, renamed}) << notLoaded;
        QTest::newRow("payloads without a stored list") << plainInvoice().withSefAttachments({a}) << notLoaded;
        // The replacement is as long as the original, 19 bytes, and the attachment record is
        // untouched, so a comparison of sizes or paths would not notice the change; only the
        // content differs.
        SefAttachmentPayload edited = b;
        edited.bytes = pdfBytes('c', 10);
        QTest::newRow("bytes changed after selection")
            << stored.withSefAttachments({a, edited})
            << QStringLiteral("attachments: Prilog 'b.pdf' ne odgovara izabranom fajlu.");
        SefAttachmentPayload shorter = a;
        shorter.bytes.chop(1);
        QTest::newRow("bytes shorter than recorded")
            << stored.withSefAttachments({shorter, b})
            << QStringLiteral("attachments: Prilog 'a.pdf' ne odgovara izabranom fajlu.");
        // The payloads stay valid and only the stored JSON is cut off inside an object, so the
        // failure comes from reading the list and not from comparing it.
        InvoiceDetails damaged = stored;
        damaged.invoice.sefAttachmentsJson = QStringLiteral("[{]");
        QTest::newRow("a damaged stored list")
            << damaged << QStringLiteral("attachments: Podaci o prilozima nisu ispravni. Proverite priloge fakture.");
        // The stored list holds three entries and four payloads are supplied, so the two disagree
        // as well; the issue expected last is still the limit of three and not the one about
        // attachments not being loaded.
        SefAttachmentPayload c = pdfPayload(QStringLiteral("PDF-3"), QStringLiteral("c.pdf"), pdfBytes('c', 10));
        SefAttachmentPayload d = pdfPayload(QStringLiteral("PDF-4"), QStringLiteral("d.pdf"), pdfBytes('d', 10));
        QTest::newRow("four payloads") << withAttachments(plainInvoice(), {a, b, c}).withSefAttachments({a, b, c, d})
                                       << QStringLiteral("attachments: Dozvoljena su najviše 3 PDF priloga.");
    }

    void refusesPayloadsThatAreNotTheStoredList()
    {
        QFETCH(InvoiceDetails, details);
        QFETCH(QString, failure);
        QCOMPARE(attachmentFailure(details), failure);
    }

    // A missing list and an empty JSON array both mean that there are no attachments, and neither
    // may block the document.
    void passesWithoutAnyAttachments()
    {
        InvoiceDetails details = plainInvoice();
        details.invoice.sefAttachmentsJson.reset();
        QVERIFY(SefUblInvoiceGenerator().generate(details).xml.has_value());
        details.invoice.sefAttachmentsJson = QStringLiteral("[]");
        QVERIFY(SefUblInvoiceGenerator().generate(details).xml.has_value());
    }

    // Two unrelated problems are combined: a draft status and the control character U+0001, which
    // XML 1.0 cannot represent even as a reference. The generator must return no XML and exactly
    // the result the validator gives on its own, with both errors in it, so it neither stops at
    // the first problem nor adds issues of its own.
    void writesNothingTheValidatorRefuses()
    {
        InvoiceDetails details = plainInvoice();
        details.invoice.status = QStringLiteral("draft");
        details.items[0].description = QStringLiteral("Usluga") + QChar(0x0001);
        const SefUblGenerationResult result = SefUblInvoiceGenerator().generate(details);
        QVERIFY(!result.xml);
        QCOMPARE(result.validation, SefInvoiceValidator().validate(details));
        QCOMPARE(result.validation.errors.size(), 2);
    }
};

// The data tables carry whole invoices and optional prices in their columns, so both types are
// declared to Qt's meta-type system, through which Qt Test stores and fetches column values.
Q_DECLARE_METATYPE(korvik::invoices::InvoiceDetails)
Q_DECLARE_METATYPE(std::optional<qint64>)

KORVIK_TEST_GUILESS_MAIN(SefUblInvoiceGeneratorTest)
#include "sef_ubl_invoice_generator_test.moc"
