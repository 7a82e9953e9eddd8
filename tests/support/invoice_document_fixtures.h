/*
 * Builds complete invoice models with fixed contents, so that tests get the same document on each
 * run. fixtureDomesticInvoice() fills a whole model; the foreign, pro-forma, advance and long
 * variants start from it and replace what differs, so a change there reaches them too unless they
 * overwrite the field. Amounts are integers: money in minor units, quantities in thousandths,
 * discounts in hundredths of a percent. Code that changes the lines must call settleTotals()
 * afterwards, as the totals are stored values.
 */
#pragma once

// Render models of the four kinds of documents the invoice PDF tests, screenshots and the
// benchmark share: a domestic invoice, a foreign invoice in English, a pro-forma and an
// advance invoice, and a long invoice of many items.

#include "core/time/date_time.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/settings/domain/invoice_branding.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace korvik::testsupport {

// 160-0000000012345-95: a bank account whose control number is right.
inline const QString kFixtureAccount = QStringLiteral("160-0000000012345-95");

// A small logo: a navy square with a light band, as a PNG.
inline QByteArray fixtureLogoPng()
{
    QImage image(240, 120, QImage::Format_ARGB32);
    image.fill(QColor(0x1b, 0x3a, 0x6b));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 80, 240, 16), QColor(0xf2, 0xb1, 0x34));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QString fixtureBranding(bool withLogo, bool paymentQr = true)
{
    settings::InvoiceBranding branding;
    branding.paymentQr = paymentQr;
    if (withLogo)
        branding.logo = settings::InvoiceLogo{fixtureLogoPng(), 45.0};
    return branding.encode();
}

// A quantity of 1000 is one unit and 12500 is 12.5 units; a discount of 1000 is 10 percent.
inline invoices::InvoiceDocumentLine fixtureLine(const QString &description, qint64 quantityMilli,
                                                 qint64 unitPriceMinor, qint64 discountBasisPoints = 0)
{
    invoices::InvoiceDocumentLine line;
    line.description = description;
    line.quantityMilli = quantityMilli;
    line.unit = QStringLiteral("sat");
    line.unitPriceMinor = unitPriceMinor;
    line.discountBasisPoints = discountBasisPoints;
    // This is the total before the discount; settleTotals() replaces it with the discounted one.
    line.totalAmountMinor = line.grossAmountMinor();
    return line;
}

// Sums the lines after their own discounts into the total, as the content would.
inline void settleTotals(invoices::InvoiceDocumentData &data)
{
    qint64 total = 0;
    for (invoices::InvoiceDocumentLine &line : data.lines) {
        const qint64 gross = line.grossAmountMinor();
        // Adding 5000 before dividing by 10000 rounds the discount to the nearest minor unit,
        // halves up for amounts that are not negative. A gross of 1010 at 500 basis points gives
        // (505000 + 5000) / 10000 = 51, so the line total is 959.
        line.totalAmountMinor = gross - (gross * line.discountBasisPoints + 5000) / 10000;
        total += line.totalAmountMinor;
    }
    data.totalAmountMinor = total;
    // The rate is in millionths, so 117234500 means 117.2345, and adding 500000 rounds in the same
    // way: a total of 100 gives 11723950000 / 1000000 = 11723. The product is formed before the
    // division and must fit in qint64, which at that rate allows totals up to about 78 billion
    // minor units.
    data.accountingAmountRsdMinor = (total * data.exchangeRateScaled + 500000) / 1000000;
}

inline invoices::InvoiceDocumentData fixtureDomesticInvoice(bool withLogo = true)
{
    using namespace invoices;
    InvoiceDocumentData data;
    data.documentName = QStringLiteral("Faktura");
    data.brandingJson = fixtureBranding(withLogo);
    data.numberLabel = QStringLiteral("12/2025");
    data.issuerName = QStringLiteral("Studio Korvik Marija Petrović PR");
    data.issuerAddress = QStringLiteral("Kneza Miloša 12");
    data.issuerPostalCode = QStringLiteral("11000");
    data.issuerCity = QStringLiteral("Beograd");
    data.issuerTaxId = QStringLiteral("112233445");
    data.issuerRegistrationNumber = QStringLiteral("66778899");
    data.issuerPhone = QStringLiteral("+381 11 123 4567");
    data.issuerEmail = QStringLiteral("marija@korvik.rs");
    data.clientName = QStringLiteral("Đurđevak d.o.o.");
    data.clientAddress = QStringLiteral("Bulevar oslobođenja 45");
    data.clientPostalCode = QStringLiteral("21000");
    data.clientCity = QStringLiteral("Novi Sad");
    data.clientTaxId = QStringLiteral("101234567");
    data.clientRegistrationNumber = QStringLiteral("20123456");
    data.issueDate = DateTime::local(2025, 3, 5);
    data.supplyDate = DateTime::local(2025, 3, 4);
    data.dueDate = DateTime::local(2025, 3, 20);
    data.issuePlace = QStringLiteral("Beograd");
    data.paymentTerms = QStringLiteral("15 dana");
    data.paymentAccount = kFixtureAccount;
    data.note = QStringLiteral("Obveznik nije u sistemu PDV-a.\n\nHvala na saradnji.");
    data.responsiblePerson = QStringLiteral("Marija Petrović");
    data.invoiceType = InvoiceType::detailed;
    data.lines << fixtureLine(QStringLiteral("Izrada veb sajta"), 12500, 450000, 1000)
               << fixtureLine(QStringLiteral("Održavanje i hosting za mart"), 1000, 1200000);
    // The raw strings need the "json" delimiter because the text holds a closing bracket followed
    // by a quote, which would end a plain raw string early. The two pieces join into one array
    // with a bold and an italic run.
    data.lines[0].descriptionJson = QString::fromUtf8(
        R"json([{"text":"Izrada veb sajta ","bold":true,"italic":false,"underline":false},)json"
        R"json({"text":"(dizajn i programiranje)","bold":false,"italic":true,"underline":false}])json");
    settleTotals(data);
    return data;
}

inline invoices::InvoiceDocumentData fixtureForeignInvoice()
{
    using namespace invoices;
    InvoiceDocumentData data = fixtureDomesticInvoice(false);
    data.numberLabel = QStringLiteral("13/2025");
    data.market = InvoiceMarket::foreign;
    data.language = InvoiceLanguage::english;
    data.currency = QStringLiteral("EUR");
    data.clientName = QStringLiteral("Northwind Traders GmbH");
    data.clientAddress = QStringLiteral("Hauptstraße 5");
    data.clientPostalCode = QStringLiteral("10115");
    data.clientCity = QStringLiteral("Berlin");
    data.clientCountry = QStringLiteral("Germany");
    data.clientTaxId = QStringLiteral("DE123456789");
    // Inherited values that the foreign invoice does not use must be cleared, or the domestic
    // client's number and the domestic account would stay in the document.
    data.clientRegistrationNumber.reset();
    data.paymentAccount.reset();
    // The digits after RS35 are those of kFixtureAccount without its hyphens, so both forms name
    // the same account; change them together.
    data.paymentIban = QStringLiteral("RS35160000000001234595");
    data.paymentSwiftBic = QStringLiteral("DBDBRSBG");
    data.paymentBankName = QStringLiteral("Banka Intesa a.d. Beograd");
    data.paymentTerms = QStringLiteral("30 days");
    data.exchangeRateScaled = 117234500;
    data.exchangeRateDate = DateTime::local(2025, 3, 5);
    data.note = QStringLiteral("VAT not charged: the supplier is not registered for VAT.");
    data.invoiceType = InvoiceType::simple;
    data.lines.clear();
    data.lines << fixtureLine(QStringLiteral("Software development, March 2025"), 1000, 250000)
               << fixtureLine(QStringLiteral("Consulting"), 1000, 80000);
    settleTotals(data);
    return data;
}

// The lines are inherited unchanged, so the totals settled for the domestic invoice still hold and
// need no second pass.
inline invoices::InvoiceDocumentData fixtureProforma()
{
    using namespace invoices;
    InvoiceDocumentData data = fixtureDomesticInvoice();
    data.kind = InvoiceDocumentKind::proforma;
    data.numberLabel = QStringLiteral("PREDRAČUN-15/2025");
    data.proformaValidUntil = DateTime::local(2025, 3, 31);
    data.note = QStringLiteral("Predračun važi do navedenog datuma.");
    return data;
}

// The money has already been received, two days before the inherited issue date of 5 March, so the
// model is marked paid and the inherited due date is cleared.
inline invoices::InvoiceDocumentData fixtureAdvance()
{
    using namespace invoices;
    InvoiceDocumentData data = fixtureDomesticInvoice();
    data.kind = InvoiceDocumentKind::advance;
    data.numberLabel = QStringLiteral("AR-3/2025");
    data.advanceReceivedAt = DateTime::local(2025, 3, 3);
    data.dueDate.reset();
    data.paymentTerms = QStringLiteral("0 dana");
    data.paid = true;
    data.invoiceType = InvoiceType::simple;
    data.lines.clear();
    data.lines << fixtureLine(QStringLiteral("Avans za izradu veb sajta"), 1000, 3000000);
    data.note = QStringLiteral("Avans je primljen na tekući račun.");
    settleTotals(data);
    return data;
}

inline invoices::InvoiceDocumentData fixtureLongInvoice(int items)
{
    using namespace invoices;
    InvoiceDocumentData data = fixtureDomesticInvoice();
    data.numberLabel = QStringLiteral("14/2025");
    data.lines.clear();
    for (int i = 1; i <= items; ++i) {
        // The figures vary from row to row: quantities cycle through 1.25, 1.5, 1.75 and 1, the
        // price rises by 1000 per item, and each fifth line has a 5 percent discount. Item 5 gets
        // quantity 1250, price 155000 and discount 500.
        data.lines << fixtureLine(QStringLiteral("Stavka %1: programiranje modula za obračun i izveštaje").arg(i),
                                  1000 + 250 * (i % 4), 150000 + 1000 * i, i % 5 == 0 ? 500 : 0);
    }
    settleTotals(data);
    return data;
}

} // namespace korvik::testsupport
