/*
 * Checks how an invoice document becomes the text of an IPS payment QR code, or a message telling
 * why payment by QR is not offered. Most cases start from a domestic fixture, change one detail
 * through domesticWith, and pass it to InvoicePaymentQr::fromDocument. Payloads are run through a
 * separate rule checker and then one tagged field is compared. A document can also yield neither
 * payload nor message, when nothing is billed yet or the code is switched off. The helpers that
 * extract the reference and shorten texts are tested on their own at the end.
 */
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_payment_qr.h"
#include "invoice_document_fixtures.h"
#include "ips_qr_rules.h"
#include "test_main.h"

using namespace korvik::invoices;
using namespace korvik::testsupport;

Q_DECLARE_METATYPE(InvoiceDocumentData)

namespace {

// Each call builds a fresh fixture, so a change made for one row cannot leak into another.
template <typename Change> InvoiceDocumentData domesticWith(Change change)
{
    InvoiceDocumentData data = fixtureDomesticInvoice(false);
    change(data);
    return data;
}

// Returns an empty string when the tag is missing, so a row that expects "" says that the field is
// absent or empty.
QString fieldOf(const QString &payload, const QString &tag)
{
    for (const QString &field : payload.split(QLatin1Char('|'))) {
        // The colon belongs to the match: without it "R" would also accept "RO:" and "S" would
        // accept "SF:".
        if (field.startsWith(tag + QLatin1Char(':')))
            return field.mid(tag.size() + 1);
    }
    return {};
}

} // namespace

class InvoicePaymentQrTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsThePayloadOfTheFixture();
    void followsTheNbsRules_data();
    void followsTheNbsRules();
    void tellsWhyPaymentIsUnavailable_data();
    void tellsWhyPaymentIsUnavailable();
    void isSilentBeforeAnythingIsBilled();
    void isSilentWhenSwitchedOff();
    void readsTheReference_data();
    void readsTheReference();
    void cutsTextsWhole_data();
    void cutsTextsWhole();
};

void InvoicePaymentQrTest::buildsThePayloadOfTheFixture()
{
    // Pins the whole payload, including field order. The amount has a decimal comma and no
    // thousands separator, and RO puts 00 before the reference, so 12-2025 becomes 0012-2025.
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(fixtureDomesticInvoice());
    QCOMPARE(qr.payload, std::optional<QString>(QStringLiteral(
                             "K:PR|V:01|C:1|R:160000000001234595|N:Studio Korvik Marija Petrović PR, Beograd|"
                             "I:RSD62625,00|SF:221|S:Plaćanje po fakturi 12/2025|RO:0012-2025")));
    QCOMPARE(qr.reference, std::optional<QString>(QStringLiteral("12-2025")));
    QCOMPARE(qr.paymentCode, std::optional<QString>(QStringLiteral("221")));
    QCOMPARE(qr.message, std::nullopt);
}

void InvoicePaymentQrTest::followsTheNbsRules_data()
{
    QTest::addColumn<InvoiceDocumentData>("data");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    // 62.625,00 less the advance of 26.250,00 and payments of 10.000,00 leaves 26.375,00.
    QTest::newRow("advances and payments leave the rest") << domesticWith([](InvoiceDocumentData &d) {
        d.advances << InvoiceDocumentAdvance{5, QStringLiteral("AR-1/2025"), 2625000};
        d.paymentsSumMinor = 1000000;
    }) << "I"
                                                          << "RSD26375,00";
    // The smallest payable rest; it must keep two decimals and a leading zero.
    QTest::newRow("one para") << domesticWith([](InvoiceDocumentData &d) {
        d.paymentsSumMinor = d.totalAmountMinor - 1;
    }) << "I"
                              << "RSD0,01";
    // The name alone fills the 70 characters, so nothing of the city that normally follows it
    // remains.
    QTest::newRow("long name cut to 70 with its city")
        << domesticWith([](InvoiceDocumentData &d) { d.issuerName = QString(80, QLatin1Char('n')); }) << "N"
        << QString(70, QLatin1Char('n'));
    // A "|" left in the name would start a new field in the payload, so it is dropped and the
    // white space around it collapses to one blank.
    QTest::newRow("separator and new lines out of the name")
        << domesticWith([](InvoiceDocumentData &d) { d.issuerName = QStringLiteral("Ana | Ban\r\nPR"); }) << "N"
        << "Ana Ban PR, Beograd";
    // The words give way, never the number: the payer's bank matches by it.
    QTest::newRow("purpose within 35 drops a word, not the number")
        << domesticWith([](InvoiceDocumentData &d) { d.numberLabel = QStringLiteral("PREDRAČUN-1234/2025"); }) << "S"
        << "Plaćanje po PREDRAČUN-1234/2025";
    // 20 characters of words plus 15 of the number make exactly 35, so the limit itself is still
    // allowed.
    QTest::newRow("purpose of exactly 35 keeps every word")
        << domesticWith([](InvoiceDocumentData &d) { d.numberLabel = QStringLiteral("INV-000012/2025"); }) << "S"
        << "Plaćanje po fakturi INV-000012/2025";
    // The number has 25 characters: "Plaćanje po " would give 37, while "Plaćanje " gives 34 and
    // fits.
    QTest::newRow("purpose of a long number keeps the number alone")
        << domesticWith([](InvoiceDocumentData &d) { d.numberLabel = QStringLiteral("FAKTURA-2025-000000012-BG"); })
        << "S"
        << "Plaćanje FAKTURA-2025-000000012-BG";
    QTest::newRow("a number longer than the field is cut, without words")
        << domesticWith([](InvoiceDocumentData &d) { d.numberLabel = QString(40, QLatin1Char('7')); }) << "S"
        << QString(35, QLatin1Char('7'));
    QTest::newRow("no digits, no reference")
        << domesticWith([](InvoiceDocumentData &d) { d.numberLabel = QStringLiteral("Nacrt"); }) << "RO"
        << "";
    // Outer blanks and dashes go, and the middle part is padded with zeros to 13 digits, which
    // makes 18 digits in all.
    QTest::newRow("dashed account") << domesticWith([](InvoiceDocumentData &d) {
        d.paymentAccount = QStringLiteral(" 160-12345-95 ");
    }) << "R"
                                    << "160000000001234595";
    QTest::newRow("pro-forma") << fixtureProforma() << "RO"
                               << "0015-2025";
}

void InvoicePaymentQrTest::followsTheNbsRules()
{
    QFETCH(InvoiceDocumentData, data);
    QFETCH(QString, tag);
    QFETCH(QString, value);
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(data);
    // Has to precede the dereferences below; on failure it prints the message that explains the
    // missing payload.
    QVERIFY2(qr.payload, qPrintable(qr.message.value_or(QString())));
    // Applies the general rules to the whole payload, so a row aimed at one field also fails if
    // its change breaks another.
    QCOMPARE(ipsQrRuleViolations(*qr.payload), QStringList());
    QCOMPARE(fieldOf(*qr.payload, tag), value);
}

// The three shared texts group the rows by cause: currency or foreign document, nothing left to
// pay, and an unusable account.
void InvoicePaymentQrTest::tellsWhyPaymentIsUnavailable_data()
{
    QTest::addColumn<InvoiceDocumentData>("data");
    QTest::addColumn<QString>("message");
    const QString foreign = QStringLiteral("QR plaćanje je dostupno za domaće dokumente u RSD.");
    const QString paid = QStringLiteral("Dokument je plaćen; QR za plaćanje nije potreban.");
    const QString account = QStringLiteral("Račun za uplatu nije ispravan za IPS QR.");
    QTest::newRow("foreign") << fixtureForeignInvoice() << foreign;
    // Being domestic is not enough; the currency has to be RSD as well.
    QTest::newRow("domestic in euros") << domesticWith([](InvoiceDocumentData &d) {
        d.currency = QStringLiteral("EUR");
    }) << foreign;
    QTest::newRow("paid status") << domesticWith([](InvoiceDocumentData &d) { d.paid = true; }) << paid;
    // The paid flag is not touched here: a rest of zero counts as paid by itself, and the next row
    // reaches it through advances.
    QTest::newRow("paid by payments") << domesticWith([](InvoiceDocumentData &d) {
        d.paymentsSumMinor = d.totalAmountMinor;
    }) << paid;
    QTest::newRow("paid by advances") << domesticWith([](InvoiceDocumentData &d) {
        d.advances << InvoiceDocumentAdvance{5, QStringLiteral("AR-1/2025"), d.totalAmountMinor};
    }) << paid;
    QTest::newRow("advance invoice") << fixtureAdvance() << paid;
    // Differs from the accepted account 160-12345-95 only in the last digit, so the control number
    // is verified and not just the length.
    QTest::newRow("wrong control number")
        << domesticWith([](InvoiceDocumentData &d) { d.paymentAccount = QStringLiteral("160-0000000012345-96"); })
        << account;
    QTest::newRow("no account") << domesticWith([](InvoiceDocumentData &d) { d.paymentAccount.reset(); }) << account;
    // Blanks alone count as no name; the city is not accepted as a substitute.
    QTest::newRow("no issuer name") << domesticWith([](InvoiceDocumentData &d) { d.issuerName = QStringLiteral("  "); })
                                    << QStringLiteral("Naziv izdavaoca je obavezan za IPS QR.");
    // Equals 1.000.000.000.000,00, which is refused with a message instead of being cut to fit.
    QTest::newRow("beyond the amount field")
        << domesticWith([](InvoiceDocumentData &d) { d.totalAmountMinor = 100000000000000; })
        << QStringLiteral("Iznos prelazi podržani IPS format.");
}

void InvoicePaymentQrTest::tellsWhyPaymentIsUnavailable()
{
    QFETCH(InvoiceDocumentData, data);
    QFETCH(QString, message);
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(data);
    QCOMPARE(qr.message, std::optional<QString>(message));
    QCOMPARE(qr.payload, std::nullopt);
}

// A new document with nothing billed yet is not "paid": it says nothing about payment.
void InvoicePaymentQrTest::isSilentBeforeAnythingIsBilled()
{
    // The rest is zero here too, but because the total is zero, which must not be read as paid.
    InvoiceDocumentData empty = domesticWith([](InvoiceDocumentData &d) {
        d.lines.clear();
        d.totalAmountMinor = 0;
        d.accountingAmountRsdMinor = 0;
        d.numberLabel = QStringLiteral("Sledeći broj");
    });
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(empty);
    QCOMPARE(qr.message, std::nullopt);
    QCOMPARE(qr.payload, std::nullopt);
    // An explicit paid flag wins over the empty total, so the message appears even with nothing
    // billed.
    empty.paid = true;
    QCOMPARE(InvoicePaymentQr::fromDocument(empty).message,
             std::optional<QString>(QStringLiteral("Dokument je plaćen; QR za plaćanje nije potreban.")));
}

void InvoicePaymentQrTest::isSilentWhenSwitchedOff()
{
    // The three documents would otherwise give a payload, the foreign message and the paid
    // message, so the switch is shown to come before all of these outcomes. The loop copies each
    // one because its branding is changed.
    for (InvoiceDocumentData data : {fixtureDomesticInvoice(), fixtureForeignInvoice(), fixtureAdvance()}) {
        data.brandingJson = fixtureBranding(false, false);
        const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(data);
        QCOMPARE(qr.payload, std::nullopt);
        QCOMPARE(qr.message, std::nullopt);
        QCOMPARE(qr.reference, std::nullopt);
        QCOMPARE(qr.paymentCode, std::nullopt);
    }
}

// Plain literals may be streamed into QString columns, since Qt Test converts them from UTF-8.
void InvoicePaymentQrTest::readsTheReference_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("reference");
    QTest::newRow("number and year") << "12/2025"
                                     << "12-2025";
    // Runs of digits are kept and joined with a dash; leading zeros survive and letters and
    // separators go.
    QTest::newRow("prefix and separators") << "INV-007/25"
                                           << "007-25";
    QTest::newRow("pro-forma") << "PREDRAČUN-15/2025"
                               << "15-2025";
    QTest::newRow("no digits") << "Nacrt"
                               << "";
    // Two runs and a dash take 21 characters. The third run would make 27, so it is left out whole
    // instead of being cut.
    QTest::newRow("whole runs up to 23") << "1234567890/1234567890/12345"
                                         << "1234567890-1234567890";
    // A first run that is too long has nothing to fall back on, so its first 23 digits are kept.
    QTest::newRow("one run longer than 23 is cut") << "123456789012345678901234567"
                                                   << "12345678901234567890123";
    // Only 0 to 9 count, so a general Unicode digit test would fail this row.
    QTest::newRow("other scripts' digits are not digits") << QString::fromUtf8("١٢/2025") << "2025";
}

void InvoicePaymentQrTest::readsTheReference()
{
    QFETCH(QString, label);
    QFETCH(QString, reference);
    QCOMPARE(invoicePaymentReference(label), reference);
}

void InvoicePaymentQrTest::cutsTextsWhole_data()
{
    QTest::addColumn<QString>("text");
    // The column type must match the streamed values exactly, so the limits in the rows are plain
    // int literals.
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("cut");
    QTest::newRow("short stays") << "Ana Ban" << 35 << "Ana Ban";
    QTest::newRow("white space collapsed") << "  Ana \t\n Ban  " << 35 << "Ana Ban";
    QTest::newRow("cut at the limit") << "abcdefgh" << 5 << "abcde";
    // The emoji takes two UTF-16 units, the fifth and sixth. A cut at 5 would leave half of it, so
    // the result stops at four.
    QTest::newRow("surrogate pair kept whole") << QString::fromUtf8("abcd😀") << 5 << "abcd";
    // The letter would fit as the fifth unit, but its mark is the sixth; dropping both avoids
    // turning one letter into another.
    QTest::newRow("combining mark kept with its letter") << QString::fromUtf8("abcds\u030C") << 5 << "abcd";
    // The first five units end in a blank, which is trimmed after the cut, so a result can be
    // shorter than the limit.
    QTest::newRow("no trailing blank after the cut") << "abcd efgh" << 5 << "abcd";
}

void InvoicePaymentQrTest::cutsTextsWhole()
{
    QFETCH(QString, text);
    QFETCH(int, maximum);
    QFETCH(QString, cut);
    QCOMPARE(ipsFieldText(text, maximum), cut);
}

KORVIK_TEST_GUILESS_MAIN(InvoicePaymentQrTest)
#include "invoice_payment_qr_test.moc"
