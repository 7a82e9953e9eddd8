/*
 * Judges one stored document against the rules for sending it and works out its money totals in
 * the same pass. validate() fills two local lists, errors and warnings, and keeps going after a
 * finding; the helpers in the unnamed namespace either append to the list they are given or just
 * answer a question. Two sums that notice overflow run through the pass, one over the advances and
 * one over the items, and the invoice total is held against both at the end. The accepted tax
 * treatment is settled before the item loop because the items are compared with it.
 */
#include "features/invoices/domain/sef/sef_invoice_validator.h"

#include "core/errors/errors.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef_advance_link_state.h"
#include "features/invoices/domain/sef_money_math.h"

#include <QSet>

#include <array>

namespace korvik::invoices {

namespace {

using Issues = QList<SefValidationIssue>;

// An absent value and one made of white space count alike; the optional is tested first, so an
// empty one is not dereferenced.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Shared wording, so a text refused for its characters reads the same whether checkWritable found
// it or the advances loop, which calls this directly.
QString unwritableMessage(const QString &label)
{
    return label + QStringLiteral(" sadrži znakove koji nisu dozvoljeni u SEF dokumentu.");
}

// A text the document carries verbatim must survive as XML; a blank one is either left out or
// already refused by its blank rule.
void checkWritable(Issues &errors, const QString &key, const QString &label, const std::optional<QString> &text)
{
    // A plain QString argument converts to an optional at the call, so the number, the order
    // reference and the item descriptions can pass through here too.
    if (!isBlank(text) && !isXmlWritable(*text))
        errors.append({key, unwritableMessage(label)});
}

// Accepts ASCII digits alone, where QChar::isDigit would also let the digits of other scripts
// through. The length has to equal one of the listed values, not lie between them: with {9, 13} a
// text of 10 digits is refused.
bool isDigits(QStringView text, std::initializer_list<qsizetype> lengths)
{
    if (std::find(lengths.begin(), lengths.end(), text.size()) == lengths.end())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A domestic tax id as the national rules want it: 9 or 13 digits once a leading "RS" is gone.
bool isDomesticPib(const QString &taxId)
{
    // Trims first, then drops one "RS" in either case: " rs123456789 " leaves nine digits and
    // passes, while "RS 123456789" leaves a space in front, ten characters, and fails.
    // SefUblInvoiceGenerator::domesticPib strips the same way, so the digits approved here are the
    // ones written; change both together.
    QStringView text = QStringView(taxId).trimmed();
    if (text.startsWith(u"RS", Qt::CaseInsensitive))
        text = text.mid(2);
    return isDigits(text, {9, 13});
}

// One row of the table below. The member pointer lets a single loop read ten different columns of
// the invoice.
struct SnapshotField
{
    // Names the field in a finding. checkSnapshot also compares it to pick the format rule, so a
    // key renamed only in the table loses its rule.
    const char *key;
    std::optional<QString> database::Invoice::*field;
    // A whole sentence, used when the field is blank, while the label is only the beginning of the
    // message about unwritable characters. Both hold letters outside Latin-1 and are decoded with
    // fromUtf8.
    const char *missing;
    const char *label;
};

// The required parties' fields in the order their findings are listed.
const std::array<SnapshotField, 10> &requiredSnapshot()
{
    using database::Invoice;
    // The size stands in the return type and here. One row too many does not compile, but one too
    // few does and leaves a last row of null pointers, so change both sizes with the rows.
    static const std::array<SnapshotField, 10> fields{{
        {"issuerName", &Invoice::issuerName, "Nedostaje naziv prodavca u snapshot-u.", "Naziv prodavca"},
        {"issuerTaxId", &Invoice::issuerTaxId, "Nedostaje PIB prodavca u snapshot-u.", "PIB prodavca"},
        {"issuerRegistrationNumber", &Invoice::issuerRegistrationNumber, "Nedostaje matični broj domaćeg prodavca.",
         "Matični broj prodavca"},
        {"issuerCity", &Invoice::issuerCity, "Nedostaje mesto prodavca.", "Mesto prodavca"},
        {"issuerPostalCode", &Invoice::issuerPostalCode, "Nedostaje poštanski broj prodavca.",
         "Poštanski broj prodavca"},
        {"clientName", &Invoice::clientName, "Nedostaje naziv kupca u snapshot-u.", "Naziv kupca"},
        {"clientTaxId", &Invoice::clientTaxId, "Nedostaje PIB kupca u snapshot-u.", "PIB kupca"},
        {"clientRegistrationNumber", &Invoice::clientRegistrationNumber, "Nedostaje matični broj domaćeg kupca.",
         "Matični broj kupca"},
        {"clientCity", &Invoice::clientCity, "Nedostaje mesto kupca.", "Mesto kupca"},
        {"clientPostalCode", &Invoice::clientPostalCode, "Nedostaje poštanski broj kupca.", "Poštanski broj kupca"},
    }};
    return fields;
}

// Gives a field at most one finding: a blank value gets its missing text, a filled one gets either
// its format rule or the character check. A new field that needs a format must have its own branch
// before the last one, or only its characters are tested.
void checkSnapshot(Issues &errors, const database::Invoice &invoice)
{
    for (const SnapshotField &field : requiredSnapshot()) {
        const QString key = QLatin1String(field.key);
        const std::optional<QString> &value = invoice.*field.field;
        if (isBlank(value)) {
            errors.append({key, QString::fromUtf8(field.missing)});
        } else if (key == QLatin1String("issuerTaxId") || key == QLatin1String("clientTaxId")) {
            // The format rules refuse every character but digits, so no separate check of the
            // characters is needed for these.
            if (!isDomesticPib(*value))
                errors.append({key, key == QLatin1String("issuerTaxId")
                                        ? QStringLiteral("PIB prodavca mora imati 9 ili 13 cifara.")
                                        : QStringLiteral("PIB kupca mora imati 9 ili 13 cifara.")});
        } else if (key == QLatin1String("clientRegistrationNumber")) {
            // Trimmed before counting, so spaces at the ends do not change the length.
            if (!isDigits(QStringView(*value).trimmed(), {8, 13}))
                errors.append({key, QStringLiteral("Matični broj kupca mora imati 8 ili 13 cifara.")});
        } else {
            // Names, cities, postal codes and the seller's registration number end up here; no
            // format is enforced for them.
            checkWritable(errors, key, QString::fromUtf8(field.label), value);
        }
    }
}

// Stricter than isXmlWritable, which lets tab, line feed, carriage return and 0x7F through. The
// order reference is tested with it and therefore cannot span lines.
bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

// The lookup is exact, so "h87" is refused; the caller trims the code first.
const QSet<QString> &allowedUnitCodes()
{
    static const QSet<QString> codes{QStringLiteral("H87"), QStringLiteral("HUR"), QStringLiteral("DAY"),
                                     QStringLiteral("KGM"), QStringLiteral("MTR"), QStringLiteral("LTR"),
                                     QStringLiteral("MIN")};
    return codes;
}

// A sum that may not fit 64 bits: the flag stays set once any addition overflowed.
struct CheckedSum
{
    // After an overflow this holds the wrapped result, which later additions may bring back to a
    // plausible number. Read it only while overflowed is false.
    qint64 value = 0;
    bool overflowed = false;

    void add(qint64 amount)
    {
        if (__builtin_add_overflow(value, amount, &value))
            overflowed = true;
    }
};

QString advanceLabel(const InvoiceAdvanceReference &reference)
{
    return reference.number();
}

} // namespace

// Walks UTF-16 code units, not characters, and stops at the first bad one; an empty text passes.
// The generator also calls this for attachment ids and names, which validate() does not look at.
bool isXmlWritable(const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x20) {
            if (u != 0x09 && u != 0x0A && u != 0x0D)
                return false;
        } else if (u == 0xFFFE || u == 0xFFFF) {
            return false;
        } else if (QChar::isHighSurrogate(u)) {
            // A high surrogate needs its low half right behind it: 0xD83D 0xDE00 is one character
            // and passes, while 0xD83D at the end of the text or before a letter fails.
            if (i + 1 >= size || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            // Steps over the low half just accepted; otherwise the next turn would meet it alone
            // and refuse a valid pair.
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return false;
        }
    }
    return true;
}

// Findings are listed in the order of the checks, so moving a block changes the order the user
// sees. The totals are filled in even when there are errors, so a caller has to look at the errors
// before using the amounts.
SefValidationResult SefInvoiceValidator::validate(const InvoiceDetails &details) const
{
    const database::Invoice &invoice = details.invoice;
    const bool isAdvance = invoice.documentKind == QLatin1String("advance");
    Issues errors;
    Issues warnings;
    const QString advancesKey = QStringLiteral("advances");

    // The advances the document uses.
    CheckedSum advances;
    // Ids met so far. An advance listed twice would be counted twice against the total, so its
    // second entry is reported as a wrong amount.
    QSet<qint64> seenAdvances;
    // Dates are compared as calendar days, so an advance issued later on the same day as the
    // invoice is still accepted.
    const QDate issueDay = localDate(invoice.issueDate);
    for (const InvoiceAdvanceReference &reference : details.advanceReferences) {
        const database::Invoice &advance = reference.advance;
        const QString label = advanceLabel(reference);
        const qint64 applied = reference.allocation.appliedAmountMinor;
        const bool repeated = seenAdvances.contains(advance.id);
        seenAdvances.insert(advance.id);
        // The applied part must lie between 1 and the advance's own total: of an advance of 50000
        // para, 50000 may be used, but neither 0 nor 50001.
        if (repeated || applied < 1 || applied > advance.totalAmountMinor)
            errors.append({advancesKey,
                           QStringLiteral("Iznos iskorišćenog avansa ") + label + QStringLiteral(" nije ispravan.")});
        // These conditions share one finding, which is added once however many of them fail.
        if (advance.documentKind != QLatin1String("advance") || advance.companyId != invoice.companyId ||
            advance.clientId != invoice.clientId || advance.currency != invoice.currency ||
            localDate(advance.issueDate) > issueDay)
            errors.append({advancesKey, QStringLiteral("Avansni račun ") + label +
                                            QStringLiteral(" nije pouzdano povezan sa ovom fakturom.")});
        const SefAdvanceLinkState link = SefAdvanceLinkState::fromInvoice(advance);
        if (!link.linkable())
            errors.append({advancesKey, link.problem(label)});
        if (!isXmlWritable(label))
            errors.append({advancesKey, unwritableMessage(QStringLiteral("Broj avansa"))});
        // Added even when the entry was refused above, so the sum reflects the list as stored.
        advances.add(applied);
    }

    if (isAdvance && !details.advanceReferences.isEmpty())
        errors.append({advancesKey, QStringLiteral("Avansni račun ne može koristiti drugi avans.")});
    // The flag is tested first because the value means nothing once it is set. Equality is
    // allowed: advances may cover the whole total and leave 0 to pay.
    if (advances.overflowed || advances.value > invoice.totalAmountMinor)
        errors.append({advancesKey, QStringLiteral("Iskorišćeni avansi prelaze iznos konačne fakture.")});

    // The receipt date is also what the generator writes as the due date of an advance, so the
    // document cannot do without it.
    if (isAdvance) {
        const QString key = QStringLiteral("advanceReceivedAt");
        if (!invoice.advanceReceivedAt)
            errors.append({key, QStringLiteral("Nedostaje datum prijema avansa.")});
        else if (localDate(*invoice.advanceReceivedAt) > issueDay)
            errors.append({key, QStringLiteral("Datum prijema avansa ne može biti posle datuma izdavanja.")});
    }

    // One discounted item is enough to refuse the document, as the generator writes no element for
    // a discount.
    const bool itemDiscount =
        std::any_of(details.items.begin(), details.items.end(),
                    [](const database::InvoiceItem &item) { return item.discountBasisPoints != 0; });
    if (invoice.simpleDiscountBasisPoints != 0 || invoice.fixedDiscountRsdMinor != 0 || itemDiscount)
        errors.append({QStringLiteral("discount"), QStringLiteral("Slanje fakture sa rabatom na SEF nije omogućeno dok "
                                                                  "UBL mapiranje rabata nije provereno.")});

    // Two tests share this finding: the kind must be one of the two handled here, and the status
    // must be "sent" or "paid" for either kind.
    if ((invoice.documentKind != QLatin1String("invoice") && !isAdvance) ||
        (invoice.status != QLatin1String("sent") && invoice.status != QLatin1String("paid")))
        errors.append(
            {QStringLiteral("documentKind"), QStringLiteral("Potrebna je izdata faktura ili avansni račun.")});

    // An absent or blank country counts as domestic. The accepted spellings are matched with case,
    // and the generator writes "RS" whichever of them was stored.
    const QString country = invoice.clientCountry.value_or(QString()).trimmed();
    if (invoice.market != QLatin1String("domestic") || invoice.currency != QLatin1String("RSD") ||
        !(country.isEmpty() || country == QLatin1String("RS") || country == QLatin1String("Srbija") ||
          country == QLatin1String("Serbia")))
        errors.append({QStringLiteral("market"), QStringLiteral("FAZA 2A proverava domaće fakture u RSD; ovaj promet "
                                                                "zahteva zasebna SEF pravila.")});

    // The generator writes this same label as the document's cbc:ID, so the text tested is the
    // text sent. "Nacrt" counts as having no number.
    const QString number = numberLabel(invoice);
    if (isBlank(number) || number == QLatin1String("Nacrt"))
        errors.append({QStringLiteral("number"), QStringLiteral("Nedostaje konačan broj fakture.")});
    else
        checkWritable(errors, QStringLiteral("number"), QStringLiteral("Broj fakture"), number);

    checkSnapshot(errors, invoice);

    // A missing street is only a warning, because the generator can leave StreetName out; a
    // missing city or postal code is an error through checkSnapshot.
    if (isBlank(invoice.issuerAddress))
        warnings.append({QStringLiteral("issuerAddress"),
                         QStringLiteral("Ulična adresa prodavca nije upisana; proverite kompletan prikaz adrese.")});
    if (isBlank(invoice.clientAddress))
        warnings.append({QStringLiteral("clientAddress"),
                         QStringLiteral("Ulična adresa kupca nije upisana; proverite kompletan prikaz adrese.")});
    // These fields may be absent, so only their characters are tested. An invoice text newly added
    // to the XML needs a line here too, because the generator writes such texts without looking at
    // their characters again.
    checkWritable(errors, QStringLiteral("issuerAddress"), QStringLiteral("Ulična adresa prodavca"),
                  invoice.issuerAddress);
    checkWritable(errors, QStringLiteral("issuerEmail"), QStringLiteral("E-pošta prodavca"), invoice.issuerEmail);
    checkWritable(errors, QStringLiteral("clientAddress"), QStringLiteral("Ulična adresa kupca"),
                  invoice.clientAddress);
    checkWritable(errors, QStringLiteral("clientEmail"), QStringLiteral("E-pošta kupca"), invoice.clientEmail);
    checkWritable(errors, QStringLiteral("note"), QStringLiteral("Napomena"), invoice.note);
    checkWritable(errors, QStringLiteral("paymentAccount"), QStringLiteral("Tekući račun"), invoice.paymentAccount);

    // Absent is fine, but a reference that is present and blank is an error, unlike the optional
    // texts above.
    if (invoice.sefOrderReference) {
        const QString &reference = *invoice.sefOrderReference;
        if (isBlank(reference) || hasControlCharacter(reference))
            errors.append({QStringLiteral("sefOrderReference"),
                           QStringLiteral("Referenca narudžbenice je prazna ili sadrži kontrolne znakove.")});
        else
            checkWritable(errors, QStringLiteral("sefOrderReference"), QStringLiteral("Referenca narudžbenice"),
                          reference);
    }

    // Stays empty unless category and reason both match. The generator makes no document without
    // it, and the item rules below read it as well.
    std::optional<SefTaxTreatment> treatment;
    const QString category = invoice.sefTaxCategory.value_or(QString()).trimmed();
    const QString reason = invoice.sefTaxExemptionReasonCode.value_or(QString()).trimmed();
    const SefTaxTreatment accepted = SefTaxTreatment::smallTaxpayer();
    // Reports the first fault only: the reason can be judged only once the category is known to be
    // the accepted one.
    if (category.isEmpty())
        errors.append({QStringLiteral("sefTaxCategory"),
                       QStringLiteral("SEF poreski tretman nije određen; potreban je izbor/provera.")});
    else if (category != accepted.taxCategory)
        errors.append({QStringLiteral("sefTaxCategory"),
                       QStringLiteral("Ova SEF poreska kategorija zahteva posebna pravila obračuna.")});
    else if (reason.isEmpty())
        errors.append({QStringLiteral("sefTaxExemptionReasonCode"),
                       QStringLiteral("Za kategoriju SS nedostaje šifra poreskog osnova.")});
    else if (reason != accepted.exemptionReasonCode)
        errors.append({QStringLiteral("sefTaxExemptionReasonCode"),
                       QStringLiteral("Ovaj SS razlog još nema potvrđena pravila obračuna u aplikaciji.")});
    else
        treatment = accepted;

    // Without this rule a document with no items and a total of 0 would pass the sum check at the
    // end.
    if (details.items.isEmpty())
        errors.append({QStringLiteral("items"), QStringLiteral("Faktura nema stavke.")});

    CheckedSum lines;
    for (qsizetype i = 0; i < details.items.size(); ++i) {
        const database::InvoiceItem &item = details.items.at(i);
        // Keys count items from 0, as in "items[0].description", while the message about
        // unwritable characters counts from 1.
        const QString prefix = QStringLiteral("items[") + QString::number(i) + QLatin1Char(']');
        if (isBlank(item.description))
            errors.append({prefix + QStringLiteral(".description"), QStringLiteral("Nedostaje naziv stavke.")});
        else
            checkWritable(errors, prefix + QStringLiteral(".description"),
                          QStringLiteral("Naziv stavke ") + QString::number(i + 1), item.description);
        if (item.quantityMilli < 1)
            errors.append({prefix + QStringLiteral(".quantityMilli"),
                           QStringLiteral("Količina obične stavke mora biti veća od nule.")});
        // A price in para times 100 may leave 64 bits; it is then positive and too large for any line.
        qint64 price = 0;
        // Set when the product does not fit; price then holds a wrapped value that must not be
        // used. The sign is read from unitPriceMinor instead, and the amount check below fails
        // without multiplying.
        bool priceOverflow = false;
        // A price stored in ten-thousandths wins over the one in para. A price of 123.45 kept as
        // 12345 para becomes 1234500, so both kinds reach the checks in one scale.
        if (item.unitPriceTenThousandths)
            price = *item.unitPriceTenThousandths;
        else
            priceOverflow = __builtin_mul_overflow(item.unitPriceMinor, qint64(100), &price);
        const bool pricePositive = priceOverflow ? item.unitPriceMinor > 0 : price >= 1;
        if (!pricePositive)
            errors.append(
                {prefix + QStringLiteral(".unitPrice"), QStringLiteral("Jedinična cena mora biti veća od nule.")});
        // An advance skips the unit check because the generator writes its lines as quantity 1 of
        // "H87", whatever the item stores.
        if (!isAdvance) {
            const QString unit = item.sefUnitCode.value_or(QString()).trimmed();
            if (unit.isEmpty())
                errors.append({prefix + QStringLiteral(".sefUnitCode"),
                               QStringLiteral("Nedostaje potvrđena SEF šifra jedinice mere.")});
            else if (!allowedUnitCodes().contains(unit))
                errors.append({prefix + QStringLiteral(".sefUnitCode"),
                               QStringLiteral("Šifra jedinice mere nije potvrđena u dozvoljenom šifarniku.")});
        }
        const QString itemCategory = item.sefTaxCategory.value_or(QString()).trimmed();
        // A blank item category follows the invoice. A filled one fails whenever the invoice's own
        // treatment was not accepted, even if it is the right category, so one wrong reason on the
        // invoice can show up on its items too.
        if (!itemCategory.isEmpty() && (!treatment || itemCategory != accepted.taxCategory))
            errors.append({prefix + QStringLiteral(".sefTaxCategory"),
                           QStringLiteral("Poreska kategorija stavke nije usklađena sa tretmanom fakture.")});
        const QString itemReason = item.sefTaxExemptionReasonCode.value_or(QString()).trimmed();
        if (!itemReason.isEmpty() && (!treatment || itemReason != accepted.exemptionReasonCode))
            errors.append({prefix + QStringLiteral(".sefTaxExemptionReasonCode"),
                           QStringLiteral("Poreski razlog stavke nije usklađen sa tretmanom fakture.")});
        // Compared only when both factors are usable, so a zero quantity or price is not reported
        // a second time as a wrong amount. For 2000 thousandths at a price of 1234500 the line is
        // 2 × 123.45, so 24690 para must be stored.
        if (item.quantityMilli > 0 && pricePositive) {
            // A product beyond 64 bits cannot be the stored amount either.
            bool matches = false;
            if (!priceOverflow) {
                // An ArgumentError becomes an ordinary mismatch on this line, which lets the loop
                // go on to the remaining items.
                try {
                    matches = SefMoneyMath::lineAmountMinor(item.quantityMilli, price) == item.totalAmountMinor;
                } catch (const ArgumentError &) {
                    matches = false;
                }
            }
            if (!matches)
                errors.append({prefix + QStringLiteral(".totalAmountMinor"),
                               QStringLiteral("Sačuvan iznos stavke ne odgovara količini × ceni zaokruženoj na "
                                              "dve decimale.")});
        }
        // Sums the stored amounts, those of refused lines included, because the check below
        // compares stored lines with the stored total.
        lines.add(item.totalAmountMinor);
    }

    // What is left to pay: a total of 100000 with 30000 in advances gives 70000. If the advances
    // overflowed, the subtraction is skipped and payable keeps its 0.
    qint64 payable = 0;
    const bool payableOverflow =
        advances.overflowed || __builtin_sub_overflow(invoice.totalAmountMinor, advances.value, &payable);
    const QString totalKey = QStringLiteral("totalAmountMinor");
    // The flags come before the comparison because a wrapped sum could equal the total by chance.
    // An overflow of the advances is reported here as well as under "advances".
    if (lines.overflowed || payableOverflow || lines.value != invoice.totalAmountMinor)
        errors.append({totalKey, QStringLiteral("Ukupan iznos fakture nije jednak zbiru stavki.")});
    // An overflowed sum has no meaningful sign and is left out. The invoice total is tested by
    // itself because it may differ from the sum.
    if ((!lines.overflowed && lines.value < 0) || invoice.totalAmountMinor < 0)
        errors.append({totalKey, QStringLiteral("Iznosi obične fakture ne mogu biti negativni.")});

    SefValidationResult result;
    result.errors = errors;
    result.warnings = warnings;
    // An overflowed sum is handed on as 0 and not as its wrapped value.
    result.lineTotalMinor = lines.overflowed ? 0 : lines.value;
    // With neither tax nor discount in an accepted document, the line total is also the taxable
    // base.
    result.taxExclusiveTotalMinor = result.lineTotalMinor;
    result.taxAmountMinor = 0;
    result.payableAmountMinor = payableOverflow ? 0 : payable;
    result.taxTreatment = treatment;
    return result;
}

} // namespace korvik::invoices
