/*
 * Runs the SEF validator over a table of altered invoices and compares the whole ordered list of
 * errors, so an extra, missing or displaced error fails the case. Each row names a base document
 * and a change; the change is applied to a fresh copy, the copy is validated, and both error lists
 * are compared as text. Separate tests cover what the table leaves out: the computed amounts, the
 * warnings, and the attachment error added to a finished result. Messages are compared letter for
 * letter, so rewording one in the validator means rewording it here.
 */
#include "features/invoices/domain/sef/sef_invoice_validator.h"

#include "sef_invoice_fixtures.h"
#include "test_main.h"

#include <limits>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

using Issues = QList<SefValidationIssue>;

enum class Base { ordinary, advance, final };

// Rows are written as brace lists, so the order of the members is the order of the values in the
// table.
struct ValidationCase
{
    const char *name;
    Base base;
    // Empty when the base document is validated as it stands.
    DetailsChange change;
    // In the order the validator reports them. Warnings are not compared here.
    Issues errors;
};

// Builds the document anew on each call, so a change made for one row cannot reach the next.
InvoiceDetails baseDetails(Base base)
{
    switch (base) {
    case Base::ordinary:
        return ordinarySefInvoice();
    case Base::advance:
        return advanceSefInvoice();
    case Base::final:
        return finalSefInvoice();
    }
    // The switch has no default, so a compiler can warn when a new Base value is left out; this
    // return covers the path behind it.
    return {};
}

SefValidationIssue issue(const char *key, const char *message)
{
    // The messages hold letters such as č and the sign ×, which would be garbled if the bytes were
    // read as Latin-1.
    return {QString::fromUtf8(key), QString::fromUtf8(message)};
}

// These constants are shared by the cases that expect the same error, and they are built from
// literals alone, so they depend on no other global being ready.
const SefValidationIssue documentKindError = issue("documentKind", "Potrebna je izdata faktura ili avansni račun.");
const SefValidationIssue marketError =
    issue("market", "FAZA 2A proverava domaće fakture u RSD; ovaj promet zahteva zasebna SEF pravila.");
const SefValidationIssue totalMismatch = issue("totalAmountMinor", "Ukupan iznos fakture nije jednak zbiru stavki.");
// Keys count items from 0, while a message that names an item counts from 1: the key
// items[0].description goes with "stavke 1".
const SefValidationIssue lineMismatch =
    issue("items[0].totalAmountMinor", "Sačuvan iznos stavke ne odgovara količini × ceni zaokruženoj na dve decimale.");
const SefValidationIssue excessError = issue("advances", "Iskorišćeni avansi prelaze iznos konačne fakture.");

// One item whose stored amounts agree with the document total.
DetailsChange oneItem(qint64 quantityMilli, qint64 priceTenThousandths, qint64 totalMinor)
{
    // Captures by value, because the lambda is stored in a row and runs after this function has
    // returned. It replaces the whole item list and sets the document total to match, so only
    // quantity x price can disagree. With 1.000 and 12.3456 the product rounds to 12.35: a stored
    // 1235 passes, and 1234 gives the line error without a total error.
    return [=](InvoiceDetails &d) {
        d.items = {sefItem(QStringLiteral("Usluga"), quantityMilli, priceTenThousandths, totalMinor)};
        d.invoice.totalAmountMinor = totalMinor;
    };
}

// Works for any optional text field of the invoice row; std::nullopt clears the field, which is a
// different case from a text of blanks.
DetailsChange setText(std::optional<QString> database::Invoice::*field, std::optional<QString> value)
{
    return [=](InvoiceDetails &d) { d.invoice.*field = value; };
}

// Most rows change one thing, so that an unexpected error points at its cause. Where a row expects
// several errors, their order is part of what is tested.
QList<ValidationCase> validationCases()
{
    using database::Invoice;
    // The control character is added as a code so that it stays visible in the source. The lambda
    // below copies the text, since the rows outlive this function.
    const QString bell = QStringLiteral("Usluga ") + QChar(0x0007);
    return {
        {"an ordinary invoice passes", Base::ordinary, {}, {}},
        {"an advance without unit codes passes", Base::advance, {}, {}},
        {"a final invoice after two advances passes", Base::final, {}, {}},
        {"a draft is refused and still meets every other rule",
         Base::ordinary,
         [](InvoiceDetails &d) {
             // Two faults on purpose: the second error shows that the validator goes on checking
             // after it has refused the document itself.
             d.invoice.status = QStringLiteral("draft");
             d.items[0].sefUnitCode = QStringLiteral("h87");
         },
         {documentKindError,
          issue("items[0].sefUnitCode", "Šifra jedinice mere nije potvrđena u dozvoljenom šifarniku.")}},
        {"a pro-forma is not a SEF document",
         Base::ordinary,
         [](InvoiceDetails &d) { d.invoice.documentKind = QStringLiteral("proforma"); },
         {documentKindError}},
        {"Srbija with blanks around it passes",
         Base::ordinary,
         setText(&Invoice::clientCountry, QStringLiteral(" Srbija ")),
         {}},
        {"no client country passes", Base::ordinary, setText(&Invoice::clientCountry, std::nullopt), {}},
        {"Republika Srbija is another market",
         Base::ordinary,
         setText(&Invoice::clientCountry, QStringLiteral("Republika Srbija")),
         {marketError}},
        {"a foreign currency is another market",
         Base::ordinary,
         [](InvoiceDetails &d) { d.invoice.currency = QStringLiteral("EUR"); },
         {marketError}},
        {"an advance received after its issue date",
         Base::advance,
         [](InvoiceDetails &d) { d.invoice.advanceReceivedAt = DateTime::startOfDay(QDate(2025, 3, 2)); },
         {issue("advanceReceivedAt", "Datum prijema avansa ne može biti posle datuma izdavanja.")}},
        {"an advance without its receipt date",
         Base::advance,
         [](InvoiceDetails &d) { d.invoice.advanceReceivedAt.reset(); },
         {issue("advanceReceivedAt", "Nedostaje datum prijema avansa.")}},
        {"12.3456 x 1.000 stored as 1235 passes", Base::ordinary, oneItem(1000, 123456, 1235), {}},
        {"12.3456 x 1.000 stored as 1234", Base::ordinary, oneItem(1000, 123456, 1234), {lineMismatch}},
        {"a price kept in para only",
         Base::ordinary,
         [](InvoiceDetails &d) { d.items[0].unitPriceTenThousandths.reset(); },
         {}},
        {"a unit code in lower case is outside the list",
         Base::ordinary,
         [](InvoiceDetails &d) { d.items[0].sefUnitCode = QStringLiteral("h87"); },
         {issue("items[0].sefUnitCode", "Šifra jedinice mere nije potvrđena u dozvoljenom šifarniku.")}},
        {"an ordinary item without a unit code",
         Base::ordinary,
         [](InvoiceDetails &d) { d.items[0].sefUnitCode = QStringLiteral("  "); },
         {issue("items[0].sefUnitCode", "Nedostaje potvrđena SEF šifra jedinice mere.")}},
        {"category S errs the document and each item with a category",
         Base::ordinary,
         [](InvoiceDetails &d) {
             d.invoice.sefTaxCategory = QStringLiteral("S");
             // The item carries the same pair that the document had before the change, and still
             // errs in both fields because the document is now in category S.
             d.items[0].sefTaxCategory = QStringLiteral("SS");
             d.items[0].sefTaxExemptionReasonCode = QStringLiteral("PDV-RS-33");
             // The second item has no category of its own and so adds no error. Its amounts fit:
             // 1.000 x 0.0100 = 0.01, stored as 1.
             d.items.append(sefItem(QStringLiteral("Konsultacije"), 1000, 100, 1, 2));
             // Keeps the total equal to the sum of the items, 120000 + 1 = 120001; otherwise a
             // total error would join the list.
             d.invoice.totalAmountMinor += 1;
         },
         {issue("sefTaxCategory", "Ova SEF poreska kategorija zahteva posebna pravila obračuna."),
          issue("items[0].sefTaxCategory", "Poreska kategorija stavke nije usklađena sa tretmanom fakture."),
          issue("items[0].sefTaxExemptionReasonCode", "Poreski razlog stavke nije usklađen sa tretmanom fakture.")}},
        {"no tax category",
         Base::ordinary,
         setText(&Invoice::sefTaxCategory, QStringLiteral(" ")),
         {issue("sefTaxCategory", "SEF poreski tretman nije određen; potreban je izbor/provera.")}},
        {"SS with another reason",
         Base::ordinary,
         setText(&Invoice::sefTaxExemptionReasonCode, QStringLiteral("PDV-RS-35")),
         {issue("sefTaxExemptionReasonCode", "Ovaj SS razlog još nema potvrđena pravila obračuna u aplikaciji.")}},
        {"SS without a reason",
         Base::ordinary,
         setText(&Invoice::sefTaxExemptionReasonCode, std::nullopt),
         {issue("sefTaxExemptionReasonCode", "Za kategoriju SS nedostaje šifra poreskog osnova.")}},
        {"a discount",
         Base::ordinary,
         [](InvoiceDetails &d) { d.items[0].discountBasisPoints = 500; },
         {issue("discount",
                "Slanje fakture sa rabatom na SEF nije omogućeno dok UBL mapiranje rabata nije provereno.")}},
        {"no items",
         Base::ordinary,
         [](InvoiceDetails &d) { d.items.clear(); },
         {issue("items", "Faktura nema stavke."), totalMismatch}},
        {"a negative document",
         Base::ordinary,
         [](InvoiceDetails &d) {
             // Item and document hold the same amount, so the sum agrees. The line still errs,
             // because 2.500 x 480.0000 is not -0.05.
             d.items[0].totalAmountMinor = -5;
             d.invoice.totalAmountMinor = -5;
         },
         // No advances, yet their sum of 0 exceeds a negative total.
         {excessError, lineMismatch, issue("totalAmountMinor", "Iznosi obične fakture ne mogu biti negativni.")}},
        {"the same advance listed twice, together above the total",
         Base::final,
         [](InvoiceDetails &d) {
             // Each use of 300.00 alone fits the advance of 300.00, but the two together take
             // 600.00 from it. One error is expected for that, not one per reference.
             d.advanceReferences[1] = d.advanceReferences[0];
             // Gives the copy an allocation id of its own, so it stands as a second allocation of
             // the same advance.
             d.advanceReferences[1].allocation.id = 2;
             // Lowers the document to 1.000 x 500.0000 = 500.00, with item and total in step. The
             // 600.00 of advances now exceeds it; against the original 1200.00 the second error
             // would not arise.
             oneItem(1000, 5000000, 50000)(d);
         },
         {issue("advances", "Iznos iskorišćenog avansa AR-1/2025 nije ispravan."), excessError}},
        {"an advance applied above its own total",
         Base::final,
         [](InvoiceDetails &d) { d.advanceReferences[1].allocation.appliedAmountMinor = 20001; },
         {issue("advances", "Iznos iskorišćenog avansa AR-2/2025 nije ispravan.")}},
        {"an advance of another client",
         Base::final,
         [](InvoiceDetails &d) { d.advanceReferences[0].advance.clientId = 4; },
         {issue("advances", "Avansni račun AR-1/2025 nije pouzdano povezan sa ovom fakturom.")}},
        {"an advance issued after the final invoice",
         Base::final,
         [](InvoiceDetails &d) { d.advanceReferences[0].advance.issueDate = DateTime::startOfDay(QDate(2025, 3, 11)); },
         {issue("advances", "Avansni račun AR-1/2025 nije pouzdano povezan sa ovom fakturom.")}},
        {"an advance SEF never confirmed",
         Base::final,
         [](InvoiceDetails &d) {
             // The request id and the statuses stay filled, so the case shows that they do not
             // count as an identity once both invoice ids are gone.
             d.advanceReferences[0].advance.sefInvoiceId.reset();
             d.advanceReferences[0].advance.sefSalesInvoiceId.reset();
         },
         {issue("advances", "Avans AR-1/2025 nema SEF identitet.")}},
        {"an advance that uses an advance",
         Base::advance,
         [](InvoiceDetails &d) {
             // The advance itself is confirmed and its amount is in range. The single expected
             // error comes from the kind of the document that uses it.
             d.advanceReferences = {advanceReference(confirmedAdvanceRow(20, 9, QDate(2025, 2, 1), 10000), 10000, 1)};
         },
         {issue("advances", "Avansni račun ne može koristiti drugi avans.")}},
        {"a draft number",
         Base::ordinary,
         [](InvoiceDetails &d) {
             // One error is expected for number and year together.
             d.invoice.invoiceNumber.reset();
             d.invoice.invoiceYear.reset();
         },
         {issue("number", "Nedostaje konačan broj fakture.")}},
        {"every required snapshot field blank",
         Base::ordinary,
         [](InvoiceDetails &d) {
             // A text of blanks has to count as missing. Every field in the list must have the
             // same type, or the braces no longer form one list for the loop.
             for (auto field : {&Invoice::issuerName, &Invoice::issuerTaxId, &Invoice::issuerRegistrationNumber,
                                &Invoice::issuerCity, &Invoice::issuerPostalCode, &Invoice::clientName,
                                &Invoice::clientTaxId, &Invoice::clientRegistrationNumber, &Invoice::clientCity})
                 d.invoice.*field = QStringLiteral(" ");
             // Cleared rather than blanked, so that both ways of missing are covered. A missing
             // tax or registration number gives only the "missing" error, without a second one
             // about its digits.
             d.invoice.clientPostalCode.reset();
         },
         {issue("issuerName", "Nedostaje naziv prodavca u snapshot-u."),
          issue("issuerTaxId", "Nedostaje PIB prodavca u snapshot-u."),
          issue("issuerRegistrationNumber", "Nedostaje matični broj domaćeg prodavca."),
          issue("issuerCity", "Nedostaje mesto prodavca."),
          issue("issuerPostalCode", "Nedostaje poštanski broj prodavca."),
          issue("clientName", "Nedostaje naziv kupca u snapshot-u."),
          issue("clientTaxId", "Nedostaje PIB kupca u snapshot-u."),
          issue("clientRegistrationNumber", "Nedostaje matični broj domaćeg kupca."),
          issue("clientCity", "Nedostaje mesto kupca."), issue("clientPostalCode", "Nedostaje poštanski broj kupca.")}},
        {"PIB 123456789", Base::ordinary, setText(&Invoice::issuerTaxId, QStringLiteral("123456789")), {}},
        {"PIB RS123456789", Base::ordinary, setText(&Invoice::issuerTaxId, QStringLiteral("RS123456789")), {}},
        {"PIB rs123456789 with blanks",
         Base::ordinary,
         setText(&Invoice::clientTaxId, QStringLiteral(" rs123456789 ")),
         {}},
        {"PIB 1234567890123", Base::ordinary, setText(&Invoice::clientTaxId, QStringLiteral("1234567890123")), {}},
        {"seller PIB 12345678",
         Base::ordinary,
         setText(&Invoice::issuerTaxId, QStringLiteral("12345678")),
         {issue("issuerTaxId", "PIB prodavca mora imati 9 ili 13 cifara.")}},
        {"buyer PIB 123 456 789",
         Base::ordinary,
         setText(&Invoice::clientTaxId, QStringLiteral("123 456 789")),
         {issue("clientTaxId", "PIB kupca mora imati 9 ili 13 cifara.")}},
        {"buyer registration number 1234567890123",
         Base::ordinary,
         setText(&Invoice::clientRegistrationNumber, QStringLiteral("1234567890123")),
         {}},
        {"buyer registration number 1234567",
         Base::ordinary,
         setText(&Invoice::clientRegistrationNumber, QStringLiteral("1234567")),
         {issue("clientRegistrationNumber", "Matični broj kupca mora imati 8 ili 13 cifara.")}},
        {"buyer registration number RS12345678",
         Base::ordinary,
         setText(&Invoice::clientRegistrationNumber, QStringLiteral("RS12345678")),
         {issue("clientRegistrationNumber", "Matični broj kupca mora imati 8 ili 13 cifara.")}},
        {"a description holding U+0007",
         Base::ordinary,
         [=](InvoiceDetails &d) { d.items[0].description = bell; },
         {issue("items[0].description", "Naziv stavke 1 sadrži znakove koji nisu dozvoljeni u SEF dokumentu.")}},
        {"a note holding U+FFFF",
         Base::ordinary,
         setText(&Invoice::note, QStringLiteral("Hvala") + QChar(0xFFFF)),
         {issue("note", "Napomena sadrži znakove koji nisu dozvoljeni u SEF dokumentu.")}},
        {"a buyer name with an unpaired surrogate",
         Base::ordinary,
         setText(&Invoice::clientName, QStringLiteral("Kupac ") + QChar(0xD800)),
         {issue("clientName", "Naziv kupca sadrži znakove koji nisu dozvoljeni u SEF dokumentu.")}},
        {"Serbian letters and a paired surrogate pass",
         Base::ordinary,
         setText(&Invoice::clientName, QStringLiteral("Čačak & Šid \U0001F600")),
         {}},
        {"an order reference of blanks",
         Base::ordinary,
         setText(&Invoice::sefOrderReference, QStringLiteral("  ")),
         {issue("sefOrderReference", "Referenca narudžbenice je prazna ili sadrži kontrolne znakove.")}},
        {"an order reference holding DEL",
         Base::ordinary,
         setText(&Invoice::sefOrderReference, QStringLiteral("PO-1") + QChar(0x7F)),
         {issue("sefOrderReference", "Referenca narudžbenice je prazna ili sadrži kontrolne znakove.")}},
        {"quantity x price beyond 64 bits",
         Base::ordinary,
         [](InvoiceDetails &d) {
             // About 4.6e18 x 1e12 does not fit in 64 bits. The expected result is an ordinary
             // line error, not a wrapped product that might happen to match.
             d.items[0].quantityMilli = std::numeric_limits<qint64>::max() / 2;
             d.items[0].unitPriceTenThousandths = 1'000'000'000'000;
         },
         {lineMismatch}},
        {"a para price beyond 64 bits once in ten-thousandths",
         Base::ordinary,
         [](InvoiceDetails &d) {
             // Without this reset the stored ten-thousandths price would be there to use, and the
             // para price would not need converting.
             d.items[0].unitPriceTenThousandths.reset();
             // About 9.2e17, which still fits, but times 100 it is about 9.2e19 and passes the
             // limit of about 9.2e18.
             d.items[0].unitPriceMinor = std::numeric_limits<qint64>::max() / 10;
         },
         {lineMismatch}},
        {"items whose sum leaves 64 bits",
         Base::ordinary,
         [](InvoiceDetails &d) {
             // Both items err on their own, since 1.000 x 0.0100 is 1 and not the maximum. Their
             // sum would wrap to -2 in 64 bits; the total error has to appear instead.
             d.items = {sefItem(QStringLiteral("A"), 1000, 100, std::numeric_limits<qint64>::max(), 1),
                        sefItem(QStringLiteral("B"), 1000, 100, std::numeric_limits<qint64>::max(), 2)};
         },
         {lineMismatch,
          issue("items[1].totalAmountMinor",
                "Sačuvan iznos stavke ne odgovara količini × ceni zaokruženoj na dve decimale."),
          totalMismatch}},
    };
}

// Issues as "key: message" lines, so that a failed comparison names the differing issue.
QStringList lines(const Issues &issues)
{
    // Keeps the order and any duplicates, so comparing two results is as strict as comparing the
    // issues themselves.
    QStringList out;
    for (const SefValidationIssue &i : issues)
        out << i.fieldKey + QStringLiteral(": ") + i.message;
    return out;
}

} // namespace

// Lets the rows travel through QVariant, which Qt Test uses for its data columns. It has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(ValidationCase)

class SefInvoiceValidatorTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds this function by its name, that of the test plus "_data"; renaming one means
    // renaming the other.
    void findsEveryIssueInOrder_data()
    {
        // The column name has to be the variable name given to QFETCH in the test.
        QTest::addColumn<ValidationCase>("row");
        for (const ValidationCase &row : validationCases())
            QTest::newRow(row.name) << row;
    }

    void findsEveryIssueInOrder()
    {
        QFETCH(ValidationCase, row);
        const SefValidationResult result = SefInvoiceValidator().validate(changed(baseDetails(row.base), row.change));
        // QCOMPARE shows only where the lists first differ, so the full list found is printed
        // beforehand.
        if (lines(result.errors) != lines(row.errors))
            qWarning().noquote() << lines(result.errors).join(QLatin1Char('\n'));
        QCOMPARE(lines(result.errors), lines(row.errors));
        // Ties valid() to the error list: it has to be true exactly when no error is expected.
        QCOMPARE(result.valid(), row.errors.isEmpty());
    }

    void computesTheAmountsTheDocumentCarries()
    {
        // No tax is charged under this treatment, so the line total, the total before tax and the
        // payable amount are all 1200.00.
        const SefValidationResult ordinary = SefInvoiceValidator().validate(ordinarySefInvoice());
        QCOMPARE(ordinary.lineTotalMinor, 120000);
        QCOMPARE(ordinary.taxExclusiveTotalMinor, 120000);
        QCOMPARE(ordinary.taxAmountMinor, 0);
        QCOMPARE(ordinary.payableAmountMinor, 120000);
        QCOMPARE(ordinary.taxTreatment, SefTaxTreatment::smallTaxpayer());

        // One advance of 300.00 is left and only 200.00 of it is used, which is allowed. It lowers
        // the payable amount, 1200.00 - 200.00 = 1000.00, and leaves the other totals alone.
        InvoiceDetails oneAdvance = finalSefInvoice();
        oneAdvance.advanceReferences.removeLast();
        oneAdvance.advanceReferences[0].allocation.appliedAmountMinor = 20000;
        const SefValidationResult final = SefInvoiceValidator().validate(oneAdvance);
        QVERIFY(final.valid());
        QCOMPARE(final.lineTotalMinor, 120000);
        QCOMPARE(final.taxExclusiveTotalMinor, 120000);
        QCOMPARE(final.payableAmountMinor, 100000);

        // A category the validator refuses gives no treatment at all, rather than a default that a
        // caller could take for real.
        InvoiceDetails refused = ordinarySefInvoice();
        refused.invoice.sefTaxCategory = QStringLiteral("S");
        QCOMPARE(SefInvoiceValidator().validate(refused).taxTreatment, std::nullopt);
    }

    void warnsOfMissingStreetAddresses()
    {
        // One address is cleared and the other is blank, and both count as missing. Unlike the
        // city and postal code, a missing street only warns, so the document stays valid; the
        // seller's warning comes first.
        InvoiceDetails details = ordinarySefInvoice();
        details.invoice.issuerAddress.reset();
        details.invoice.clientAddress = QStringLiteral("  ");
        const SefValidationResult result = SefInvoiceValidator().validate(details);
        QVERIFY(result.valid());
        const Issues expected{
            issue("issuerAddress", "Ulična adresa prodavca nije upisana; proverite kompletan prikaz adrese."),
            issue("clientAddress", "Ulična adresa kupca nije upisana; proverite kompletan prikaz adrese.")};
        QCOMPARE(result.warnings, expected);
    }

    void attachmentErrorComesLast()
    {
        // The draft status gives an error and the missing address a warning, so there is something
        // of each kind that the extended result could lose.
        InvoiceDetails details = ordinarySefInvoice();
        details.invoice.status = QStringLiteral("draft");
        details.invoice.issuerAddress.reset();
        const SefValidationResult result = SefInvoiceValidator().validate(details);
        const SefValidationResult extended = result.attachmentError(QStringLiteral("Prilog 'a.pdf' je promenjen."));
        // Also shows that attachmentError() leaves the result it is called on unchanged; if it
        // added to it in place, both sizes would be equal.
        QCOMPARE(extended.errors.size(), result.errors.size() + 1);
        QCOMPARE(extended.errors.first(), documentKindError);
        QCOMPARE(extended.errors.last(), issue("attachments", "Prilog 'a.pdf' je promenjen."));
        QCOMPARE(extended.warnings, result.warnings);
        // Amounts and tax treatment have to be carried over along with the issues.
        QCOMPARE(extended.payableAmountMinor, result.payableAmountMinor);
        QCOMPARE(extended.taxTreatment, result.taxTreatment);
    }
};

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
KORVIK_TEST_GUILESS_MAIN(SefInvoiceValidatorTest)
#include "sef_invoice_validator_test.moc"
