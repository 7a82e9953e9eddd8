/*
 * Checks a decoded backup against the rules a workspace must satisfy, and throws
 * BackupFormatException with a finished message at the first rule that fails. validateDataset is
 * the entry point and runs the numbered checks in order; the helpers above it cover ids,
 * uniqueness, references, SEF ledgers, imported invoices and advances. The order matters twice
 * over: it decides which message a backup with several faults produces, and later checks rely on
 * earlier ones, such as unique invoice ids before invoices are indexed by id. The dataset is only
 * read, and the indexes hold pointers into its lists.
 */
#include "features/backup/domain/backup_dataset.h"

#include "core/database/schema/kpo_year.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/money_math.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

namespace korvik::backup {

using namespace database;

namespace {

// Marked noreturn so that addAmounts can end its catch branch here without returning a value.
[[noreturn]] void fail(const QString &text)
{
    throw BackupFormatException(text);
}

void require(bool holds, const QString &text)
{
    if (!holds)
        fail(text);
}

// Two passes: all ids are tested for being positive before duplicates are looked for, so a list
// with both faults reports the invalid id.
template <class Row, class IdOf> void uniqueIds(const QList<Row> &rows, IdOf idOf, const QString &label)
{
    for (const Row &row : rows)
        require(idOf(row) > 0, QStringLiteral("Backup sekcija ") + label + QStringLiteral(" ima neispravan ID."));
    QSet<qint64> seen;
    seen.reserve(rows.size());
    for (const Row &row : rows) {
        const qint64 id = idOf(row);
        require(!seen.contains(id), QStringLiteral("Backup sadrži dupliran ID ") + label + QStringLiteral("."));
        seen.insert(id);
    }
}

template <class Row> void uniqueIds(const QList<Row> &rows, const QString &label)
{
    uniqueIds(
        rows, [](const Row &row) { return row.id; }, label);
}

// The key type is named by the caller and kept in an ordered set, so pairs and tuples work without
// a hash function. insert reports false in its second member when the key was already there.
template <class Item, class Key, class KeyOf> void uniqueBy(const QList<Item> &items, KeyOf keyOf, const QString &text)
{
    std::set<Key> seen;
    for (const Item &item : items)
        require(seen.insert(keyOf(item)).second, text);
}

template <class Row> QSet<qint64> idsOf(const QList<Row> &rows)
{
    QSet<qint64> out;
    out.reserve(rows.size());
    for (const Row &row : rows)
        out.insert(row.id);
    return out;
}

// The first row whose key is missing from the known ids ends the validation; the ids passed in
// must therefore be complete.
template <class Row, class KeyOf>
void requireReferences(const QList<Row> &rows, KeyOf keyOf, const QSet<qint64> &known, const QString &text)
{
    for (const Row &row : rows)
        require(known.contains(keyOf(row)), text);
}

bool oneOf(const QString &value, std::initializer_list<const char *> codes)
{
    return std::any_of(codes.begin(), codes.end(), [&value](const char *code) { return value == QLatin1String(code); });
}

// A missing value matches no code, so an absent optional fails the check instead of passing it.
bool oneOf(const std::optional<QString> &value, std::initializer_list<const char *> codes)
{
    return value && oneOf(*value, codes);
}

// Sums of amounts never wrap: an overflow is a value no workspace holds.
qint64 addAmounts(qint64 a, qint64 b)
{
    try {
        return invoices::money::add(a, b, invalidValuesText());
    } catch (const RangeError &) {
        fail(invalidValuesText());
    }
}

// Throws on malformed input instead of skipping bad characters. In validateLedgers the exception
// leaves the function; in agreesWithSefOriginal it counts as a disagreement.
QByteArray fromBase64Strict(const QString &text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Characters outside Latin-1 do not survive toLatin1 as Base64 characters and so fail the
    // decoding; a NUL character is refused by a test of its own.
    if (!decoded || text.contains(QChar(0)))
        throw FormatError(TechnicalText(QStringLiteral("Invalid Base64.")));
    return std::move(*decoded);
}

void validateCatalog(const BackupDataset &d)
{
    uniqueIds(d.catalogItems, QStringLiteral("kataloških stavki"));
    for (const CatalogItem &item : d.catalogItems) {
        // The name must hold more than white space. A missing price is accepted and so is zero;
        // only a negative price is refused.
        const bool sound = !item.name.trimmed().isEmpty() && oneOf(item.kind, {"service", "product"}) &&
                           (!item.priceMinor || *item.priceMinor >= 0) &&
                           oneOf(item.currency, {"RSD", "EUR", "USD", "CHF", "GBP"});
        require(sound, QStringLiteral("Neispravna kataloška stavka."));
    }
}

// Each ledger is checked first as a row and then entry by entry against the SEF document stored
// inside it. The company is passed in because a ledger must belong to it and carry its tax number.
void validateLedgers(const BackupDataset &d, const Company &company, const SefHistoricalReader &sefReader)
{
    const QString invalidLedger = QStringLiteral("Neispravna SEF sync evidencija.");
    const QString invalidIdentity = QStringLiteral("Neispravan SEF identitet.");
    // Only the company's number is normalized. The ledger must already hold the bare form, so
    // "RS123456789" in a ledger does not match a company with that same text.
    const QString companyTaxId = normalizedTaxNumber(company.taxId);
    std::set<std::pair<qint64, QString>> pairs;
    for (const SefSyncLedger &ledger : d.sefSyncLedgers) {
        const auto pair = std::make_pair(ledger.companyId, ledger.environment);
        // One ledger is allowed per company and environment. completedThrough may equal
        // historyFrom but not precede it. The size limit, 64 * 1024 * 1024, is tested here so that
        // a larger text is refused before it is parsed.
        const bool sound = pairs.count(pair) == 0 && ledger.companyId == company.id &&
                           oneOf(ledger.environment, {"demo", "production"}) && ledger.supplierTaxId == companyTaxId &&
                           !ledger.completedThrough.isBefore(ledger.historyFrom) &&
                           ledger.documentsJson.size() <= 67108864;
        require(sound, invalidLedger);
        pairs.insert(pair);

        // Not JSON passes through: the reader of the file reports it as a damaged value.
        const Json documents = json::parse(ledger.documentsJson);
        require(documents.is_object(), QStringLiteral("Neispravan SEF registar."));
        for (auto it = documents.begin(); it != documents.end(); ++it) {
            const Json &entry = *it;
            require(entry.is_object(), invalidIdentity);
            // A missing member becomes a JSON null, so the conversions and type tests below treat
            // it as a wrong value and need no separate test for presence.
            const auto member = [&entry](const char *key) -> Json {
                const auto found = entry.find(key);
                return found == entry.end() ? Json() : *found;
            };
            const std::optional<qint64> salesId = json::toInt64(member("salesId"));
            const std::optional<qint64> invoiceId = json::toInt64(member("invoiceId"));
            // The object key must be the plain decimal form of salesId: an entry with salesId 7
            // must stand under "7", not "007". The environment and tax number are repeated in each
            // entry and must equal those of its ledger.
            const bool identitySound = salesId && *salesId > 0 &&
                                       QString::number(*salesId) == json::fromUtf8(it.key()) && invoiceId &&
                                       *invoiceId > 0 && json::toQString(member("environment")) == ledger.environment &&
                                       json::toQString(member("supplierTaxId")) == ledger.supplierTaxId &&
                                       member("status").is_string() && member("xmlBase64").is_string();
            require(identitySound, invalidIdentity);
            // The optional can be dereferenced because identitySound has already required
            // xmlBase64 to be a string.
            const SefHistoricalDocument document =
                sefReader.parse(fromBase64Strict(*json::toQString(member("xmlBase64"))));
            // The supplier and number recorded in the entry are compared with what the reader
            // finds in the decoded original, so an entry cannot describe a different document.
            require(document.supplierTaxId == ledger.supplierTaxId &&
                        json::toQString(member("number")) == std::optional<QString>(document.number),
                    QStringLiteral("SEF registar ne odgovara originalu."));
        }
    }
}

// A proforma can be the source of at most one invoice, and both must belong to the same company.
// An unknown id gives a null pointer, which fails the check. Since the two kinds must differ, an
// invoice cannot name itself.
void validateProformaLinks(const BackupDataset &d, const QHash<qint64, const Invoice *> &invoicesById)
{
    const QString text = QStringLiteral("Neispravna veza predračuna i fakture.");
    QSet<qint64> named;
    for (const Invoice &invoice : d.invoices) {
        if (!invoice.sourceProformaId)
            continue;
        const Invoice *proforma = invoicesById.value(*invoice.sourceProformaId);
        require(proforma && proforma->documentKind == QLatin1String("proforma") &&
                    invoice.documentKind == QLatin1String("invoice") && proforma->companyId == invoice.companyId &&
                    !named.contains(*invoice.sourceProformaId),
                text);
        named.insert(*invoice.sourceProformaId);
    }
}

// Whether an imported invoice still agrees with the SEF document stored in it. Any fault
// while checking is a disagreement.
bool agreesWithSefOriginal(const Invoice &invoice, const BackupDataset &d, const Company &company,
                           const QHash<qint64, const Invoice *> &invoicesById, const SefHistoricalReader &sefReader)
{
    try {
        // Comes before the decoding because the optional is dereferenced just below; an import
        // without its original cannot be confirmed.
        if (!invoice.sefOriginalXmlBase64)
            return false;
        const SefHistoricalDocument document = sefReader.parse(fromBase64Strict(*invoice.sefOriginalXmlBase64));
        if (!oneOf(invoice.sefImportEnvironment, {"demo", "production"}))
            return false;
        // value_or(0) makes a missing SEF id fail together with zero and negative ones.
        if (invoice.sefSalesInvoiceId.value_or(0) <= 0 || invoice.sefInvoiceId.value_or(0) <= 0 ||
            invoice.sefRequestId || invoice.sefStatus != QStringLiteral("sent"))
            return false;
        // An imported invoice must be historical, locked and past the draft state, and must keep
        // its import metadata.
        if (invoice.status == QLatin1String("draft") || !invoice.isHistorical || !invoice.isLocked ||
            !invoice.sefImportMetadataJson)
            return false;
        if (invoice.displayNumber != document.number || invoice.documentKind != document.kind)
            return false;
        // The year comes from the issue date in the original, and the sequence number is parsed
        // from the document number with that year. Both must equal the stored fields, so a local
        // renumbering shows as a disagreement.
        const int year = document.issueDate.date().year();
        if (invoice.invoiceNumber != invoices::parseInvoiceSequence(document.number, year) ||
            invoice.invoiceYear != std::optional<qint64>(year))
            return false;
        // 1000000 is also the rate migrateInvoice fills in when the key is absent, as it does true
        // for both limit flags.
        if (invoice.exchangeRateScaled != 1000000 || !invoice.includeInAnnualLimit || !invoice.includeInRollingLimit)
            return false;
        // Delivery and due dates are optional in the parsed document but needed here: if either is
        // missing, the invoice is refused before the value is dereferenced.
        if (!(invoice.issueDate == document.issueDate) || !document.deliveryDate ||
            !(invoice.supplyDate == *document.deliveryDate) || !document.dueDate ||
            !(invoice.dueDate == *document.dueDate))
            return false;
        if (invoice.currency != QLatin1String("RSD"))
            return false;
        // The currency is RSD by now, so the accounting amount must equal the total and both must
        // equal the tax-inclusive total of the original.
        if (invoice.totalAmountMinor != document.taxInclusiveTotalMinor ||
            invoice.accountingAmountRsdMinor != document.taxInclusiveTotalMinor)
            return false;
        if (invoice.clientTaxId != document.customerTaxId || invoice.issuerTaxId != document.supplierTaxId ||
            normalizedTaxNumber(company.taxId) != document.supplierTaxId)
            return false;

        QList<const InvoiceItem *> items;
        for (const InvoiceItem &item : d.invoiceItems) {
            if (item.invoiceId == invoice.id)
                items.append(&item);
        }
        // Items are matched to the document lines by position, so they must first be put in
        // sortOrder. The stable sort keeps the order of the backup for items with equal sortOrder.
        std::stable_sort(items.begin(), items.end(),
                         [](const InvoiceItem *a, const InvoiceItem *b) { return a->sortOrder < b->sortOrder; });
        // Also keeps document.lines[i] in range in the loop below.
        if (items.size() != document.lines.size())
            return false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const InvoiceItem &item = *items[i];
            const SefHistoricalLine &line = document.lines[i];
            if (item.description != line.name || item.quantityMilli != line.quantityMilli ||
                item.unitPriceTenThousandths != std::optional<qint64>(line.unitPriceTenThousandths) ||
                item.totalAmountMinor != line.amountMinor || item.discountBasisPoints != line.discountBasisPoints)
                return false;
        }

        QList<const InvoiceAdvanceAllocation *> allocations;
        for (const InvoiceAdvanceAllocation &allocation : d.advanceAllocations) {
            if (allocation.finalInvoiceId == invoice.id)
                allocations.append(&allocation);
        }
        // Together with the loop below this proves a one-to-one match: the counts are equal, each
        // reference finds exactly one allocation, and no allocation serves two references.
        if (allocations.size() != document.advanceReferences.size())
            return false;
        QSet<const InvoiceAdvanceAllocation *> used;
        for (const SefAdvanceReference &reference : document.advanceReferences) {
            int matches = 0;
            const InvoiceAdvanceAllocation *match = nullptr;
            for (const InvoiceAdvanceAllocation *allocation : allocations) {
                const Invoice *advance = invoicesById.value(allocation->advanceInvoiceId);
                if (!advance)
                    return false;
                // An advance is recognized by number, issue date and applied amount together. Two
                // allocations that agree in all three give two matches for one reference, which is
                // refused as ambiguous.
                if (advance->displayNumber == reference.number && advance->issueDate == reference.issueDate &&
                    allocation->appliedAmountMinor == reference.amountMinor) {
                    ++matches;
                    match = allocation;
                }
            }
            if (matches != 1 || used.contains(match))
                return false;
            used.insert(match);
        }
        return true;
    } catch (...) {
        // Catches everything, so a decoding or reader failure ends in the caller's message about
        // imported data instead of the general one about invalid values.
        return false;
    }
}

void validateInvoice(const Invoice &invoice, const BackupDataset &d, const Company &company,
                     const QSet<qint64> &clientIds, const QHash<qint64, const Invoice *> &invoicesById,
                     const SefHistoricalReader &sefReader)
{
    const QString unknownSource = QStringLiteral("Nepoznato ili uklonjeno poreklo SEF dokumenta.");
    require(oneOf(invoice.source, {"local_created", "sef_import"}), unknownSource);
    // The source decides which rule applies: a local invoice must not carry an original SEF
    // document, and an imported one must agree with its own. The source itself is checked first,
    // so the else branch can only mean "sef_import".
    if (invoice.source == QLatin1String("local_created"))
        require(!invoice.sefOriginalXmlBase64, unknownSource);
    else
        require(agreesWithSefOriginal(invoice, d, company, invoicesById, sefReader),
                QStringLiteral("Originalni SEF dokument i lokalni podaci/veze nisu usaglašeni."));
    // The client is optional, but when one is given it must exist. Client ids start at 1, so an id
    // of zero or less is never found.
    require(!invoice.clientId || clientIds.contains(*invoice.clientId),
            QStringLiteral("Faktura upućuje na nepostojećeg klijenta."));
    require(oneOf(invoice.status, {"draft", "sent", "paid", "invoiced", "cancelled"}),
            QStringLiteral("Faktura ima nepoznat status."));
    require(invoice.totalAmountMinor >= 0, QStringLiteral("Iznos fakture nije ispravan."));
}

// Checks the allocations first while adding up what they draw, then tests each invoice against
// those totals. Relies on check 23, which ties payments to existing invoices, and on check 37,
// which rules out negative payments that would lower a paid total.
void validateAdvances(const BackupDataset &d, const QHash<qint64, const Invoice *> &invoicesById)
{
    uniqueIds(d.advanceAllocations, QStringLiteral("veza avansa"));
    // Released allocations count as well, so the same pair cannot appear once released and once
    // active.
    uniqueBy<InvoiceAdvanceAllocation, std::pair<qint64, qint64>>(
        d.advanceAllocations, [](const auto &a) { return std::make_pair(a.finalInvoiceId, a.advanceInvoiceId); },
        QStringLiteral("Duplirana veza avansa."));

    QHash<qint64, qint64> appliedTotal; // final invoice -> amount of its active allocations
    QHash<qint64, qint64> usedTotal;    // advance -> amount used by issued final invoices
    for (const InvoiceAdvanceAllocation &allocation : d.advanceAllocations) {
        const Invoice *advance = invoicesById.value(allocation.advanceInvoiceId);
        const Invoice *finalInvoice = invoicesById.value(allocation.finalInvoiceId);
        // An unknown id gives a null pointer, and the short-circuit stops before it is
        // dereferenced. The advance must have a client, otherwise two missing clients would
        // compare as equal.
        const bool sound = advance && finalInvoice && advance->documentKind == QLatin1String("advance") &&
                           finalInvoice->documentKind == QLatin1String("invoice") && advance->clientId &&
                           advance->clientId == finalInvoice->clientId &&
                           advance->companyId == finalInvoice->companyId &&
                           advance->currency == finalInvoice->currency && allocation.appliedAmountMinor >= 1;
        require(sound, QStringLiteral("Neispravna veza avansa i konačne fakture."));
        // A released allocation must still link two matching documents, but it adds nothing to the
        // totals and may belong to a cancelled invoice.
        if (allocation.releasedAt)
            continue;
        require(finalInvoice->status != QLatin1String("cancelled"),
                QStringLiteral("Stornirana faktura nije oslobodila avans."));
        appliedTotal[finalInvoice->id] =
            addAmounts(appliedTotal.value(finalInvoice->id), allocation.appliedAmountMinor);
        // A draft reserves the amount on its own side only: it counts in appliedTotal but not in
        // usedTotal, and its advance need not be paid yet.
        if (finalInvoice->status != QLatin1String("draft")) {
            require(advance->status == QLatin1String("paid"),
                    QStringLiteral("Aktivna faktura koristi nevažeći avans."));
            usedTotal[advance->id] = addAmounts(usedTotal.value(advance->id), allocation.appliedAmountMinor);
        }
    }

    QHash<qint64, qint64> paidTotal;
    // Payments are summed per document, whatever its kind. An invoice without payments later reads
    // as 0, the default of QHash::value.
    for (const Payment &payment : d.payments)
        paidTotal[payment.invoiceId] = addAmounts(paidTotal.value(payment.invoiceId), payment.amountMinor);
    QSet<qint64> booked;
    for (const KpoEntry &entry : d.kpoEntries)
        booked.insert(entry.invoiceId);

    for (const Invoice &invoice : d.invoices) {
        require(oneOf(invoice.documentKind, {"invoice", "proforma", "advance"}),
                QStringLiteral("Nepoznata vrsta dokumenta."));
        const qint64 paid = paidTotal.value(invoice.id);
        if (invoice.documentKind == QLatin1String("advance")) {
            // An advance must not have a KPO entry, and issued invoices may not use more than its
            // total. With a total of 10000 and two sent invoices taking 6000 and 5000, the use is
            // 11000 and the backup is refused; if the second is a draft, the use is 6000 and it
            // passes.
            bool sound = !booked.contains(invoice.id) && usedTotal.value(invoice.id) <= invoice.totalAmountMinor;
            // Once an advance is no longer a draft, cancelled ones included, it needs a receipt
            // date, a number, a positive total and payments equal to that total, neither less nor
            // more.
            if (invoice.status != QLatin1String("draft"))
                sound = sound && invoice.advanceReceivedAt && invoice.invoiceNumber && invoice.totalAmountMinor >= 1 &&
                        paid == invoice.totalAmountMinor;
            require(sound, QStringLiteral("Neispravan avansni račun ili dupliran promet."));
        }
        // Only invoices with an active allocation are tested. A total of 10000 with 6000 from
        // advances and 5000 paid is refused, because 11000 exceeds it; 4000 paid would fit
        // exactly.
        if (appliedTotal.contains(invoice.id))
            require(invoice.totalAmountMinor >= addAmounts(paid, appliedTotal.value(invoice.id)),
                    QStringLiteral("Avansi i uplate premašuju vrednost konačne fakture."));
    }
}

} // namespace

// Trims and uppercases before matching, so " rs123456789 " becomes "123456789". A missing number
// gives an empty text.
QString normalizedTaxNumber(const std::optional<QString> &taxId)
{
    if (!taxId)
        return QString();
    QString text = taxId->trimmed().toUpper();
    // The lookahead demands exactly nine digits after the prefix without consuming them, so only
    // the letters are removed. "RS12345678" has eight digits and is kept whole.
    static const QRegularExpression prefixed(QStringLiteral("^RS(?=\\d{9}$)"));
    text.remove(prefixed);
    return text;
}

void validateDataset(const BackupDataset &d, const SefHistoricalReader &sefReader)
{
    validateCatalog(d);                                                                                   // 1, 2
    // Must hold before front() is called below, and lets the later checks work with a single
    // company.
    require(d.companies.size() == 1, QStringLiteral("Backup mora sadržati tačno jedan zapis agencije.")); // 3
    const Company &company = d.companies.front();
    validateLedgers(d, company, sefReader); // 4
    require(company.annualTurnoverLimitMinor >= 1 && company.rollingTurnoverLimitMinor >= 1,
            QStringLiteral("Konfigurisani limiti prometa nisu ispravni.")); // 5
    for (const QString &behavior : {company.annualLimitBehavior, company.rollingLimitBehavior})
        require(oneOf(behavior, {"warn_allow", "require_confirmation", "block"}),
                QStringLiteral("Backup sadrži nepoznato ponašanje limita.")); // 6

    // 7
    uniqueIds(d.companies, QStringLiteral("agencije"));
    uniqueIds(d.clients, QStringLiteral("klijenata"));
    uniqueIds(d.bankAccounts, QStringLiteral("bankovnih računa"));
    uniqueIds(d.invoices, QStringLiteral("faktura"));
    uniqueIds(d.invoiceItems, QStringLiteral("stavki fakture"));
    uniqueIds(d.kpoEntries, QStringLiteral("KPO stavki"));
    uniqueIds(d.payments, QStringLiteral("plaćanja"));
    uniqueIds(d.invoiceAuditEntries, QStringLiteral("istorije izmena faktura"));
    uniqueIds(d.taxObligations, QStringLiteral("poreskih obaveza"));
    uniqueIds(d.taxDecisions, QStringLiteral("poreskih rešenja"));
    uniqueIds(d.taxReferences, QStringLiteral("poziva na broj"));
    uniqueIds(d.taxPeriods, QStringLiteral("poreskih perioda"));

    for (const Client &client : d.clients) // 8
        require(oneOf(client.partnerRole, {"customer", "supplier", "both"}),
                QStringLiteral("Neispravna uloga poslovnog partnera."));

    // The pointers refer to elements of d.invoices and stay valid because the dataset is const
    // throughout this function. The checks of proformas, imports and advances share this index.
    QHash<qint64, const Invoice *> invoicesById;
    invoicesById.reserve(d.invoices.size());
    for (const Invoice &invoice : d.invoices)
        invoicesById.insert(invoice.id, &invoice);
    validateProformaLinks(d, invoicesById); // 9

    const QSet<qint64> companyIds = idsOf(d.companies);
    QSet<qint64> supplierIds;
    for (const Client &client : d.clients) {
        // Check 8 has limited the roles to three, so what is not "customer" is "supplier" or
        // "both".
        if (client.partnerRole != QLatin1String("customer"))
            supplierIds.insert(client.id);
    }
    uniqueIds(d.incomingInvoices, QStringLiteral("dokumenata")); // 10
    // Currencies of incoming documents are tested by their shape, three capital letters, not
    // against the fixed list used for catalog items.
    static const QRegularExpression currencyCode(QStringLiteral("^[A-Z]{3}$"));
    for (const IncomingInvoice &document : d.incomingInvoices) { // 11
        const bool sound = companyIds.contains(document.companyId) && supplierIds.contains(document.supplierId) &&
                           !document.supplierNumber.trimmed().isEmpty() && !document.supplierName.trimmed().isEmpty() &&
                           document.totalAmountMinor >= 1 && currencyCode.match(document.currency).hasMatch() &&
                           oneOf(document.paymentStatus, {"unpaid", "partial", "paid"});
        require(sound, QStringLiteral("Neispravan dokument."));
    }

    const QString turnoverSplit = QStringLiteral("Neispravna podela prometa po stavkama.");
    // Missing and empty are both accepted, since migrateInvoiceItem can leave the kind of an item
    // null.
    for (const InvoiceItem &item : d.invoiceItems) // 12
        require(!item.turnoverKind || oneOf(*item.turnoverKind, {"", "service", "goods"}), turnoverSplit);
    // The product part cannot exceed the whole entry: with an amount of 5000 a part of 5000 passes
    // and 5001 is refused. An entry without a split is accepted.
    for (const KpoEntry &entry : d.kpoEntries) // 13
        require(!entry.productAmountMinor ||
                    (*entry.productAmountMinor >= 0 && *entry.productAmountMinor <= entry.amountMinor),
                turnoverSplit);

    const QString kindOrDiscount = QStringLiteral("Backup sadrži neispravnu vrstu prometa ili rabat.");
    require(oneOf(company.defaultTurnoverKind, {"service", "goods"}), kindOrDiscount); // 14
    for (const Invoice &invoice : d.invoices)                                          // 15
        require(oneOf(invoice.turnoverKind, {"service", "goods"}), kindOrDiscount);
    // 10000 basis points are 100 percent. A fixed discount is an RSD amount, so an invoice in EUR
    // may hold 0 but not 1.
    for (const Invoice &invoice : d.invoices) // 16
        require(invoice.simpleDiscountBasisPoints >= 0 && invoice.simpleDiscountBasisPoints <= 10000 &&
                    invoice.fixedDiscountRsdMinor >= 0 &&
                    (invoice.fixedDiscountRsdMinor < 1 || invoice.currency == QLatin1String("RSD")),
                kindOrDiscount);
    for (const InvoiceItem &item : d.invoiceItems) // 17
        require(item.discountBasisPoints >= 0 && item.discountBasisPoints <= 10000, kindOrDiscount);

    requireReferences(
        d.bankAccounts, [](const BankAccount &a) { return a.companyId; }, companyIds,
        QStringLiteral("Bankovni račun upućuje na nepostojeću agenciju.")); // 18
    requireReferences(
        d.invoices, [](const Invoice &i) { return i.companyId; }, companyIds,
        QStringLiteral("Faktura upućuje na nepostojeću agenciju.")); // 19
    // Built only now because check 20 is the first to need it; check 1 to 19 do not look up an
    // invoice's client.
    const QSet<qint64> clientIds = idsOf(d.clients);
    for (const Invoice &invoice : d.invoices) // 20
        validateInvoice(invoice, d, company, clientIds, invoicesById, sefReader);

    const QSet<qint64> invoiceIds = idsOf(d.invoices);
    requireReferences(
        d.invoiceItems, [](const InvoiceItem &r) { return r.invoiceId; }, invoiceIds,
        QStringLiteral("Stavka upućuje na nepostojeću fakturu.")); // 21
    requireReferences(
        d.kpoEntries, [](const KpoEntry &r) { return r.invoiceId; }, invoiceIds,
        QStringLiteral("KPO stavka upućuje na nepostojeću fakturu.")); // 22
    requireReferences(
        d.payments, [](const Payment &r) { return r.invoiceId; }, invoiceIds,
        QStringLiteral("Plaćanje upućuje na nepostojeću fakturu.")); // 23
    requireReferences(
        d.invoiceAuditEntries, [](const InvoiceAuditEntry &r) { return r.invoiceId; }, invoiceIds,
        QStringLiteral("Istorija izmena upućuje na nepostojeću fakturu.")); // 24
    // Decisions and periods both hang on obligations, so the set is kept for the two checks;
    // references hang on decisions instead.
    const QSet<qint64> obligationIds = idsOf(d.taxObligations);
    requireReferences(
        d.taxDecisions, [](const TaxDecision &r) { return r.obligationId; }, obligationIds,
        QStringLiteral("Poresko rešenje upućuje na nepostojeću obavezu.")); // 25
    requireReferences(
        d.taxReferences, [](const TaxReference &r) { return r.decisionId; }, idsOf(d.taxDecisions),
        QStringLiteral("Poziv na broj upućuje na nepostojeće rešenje.")); // 26
    requireReferences(
        d.taxPeriods, [](const TaxPeriod &r) { return r.obligationId; }, obligationIds,
        QStringLiteral("Poreski period upućuje na nepostojeću obavezu.")); // 27

    // Clients without a tax number, or with a blank one, are skipped, so there may be several of
    // them.
    QSet<QString> clientTaxIds; // 28
    for (const Client &client : d.clients) {
        const QString taxId = client.taxId.value_or(QString()).trimmed();
        if (taxId.isEmpty())
            continue;
        require(!clientTaxIds.contains(taxId), QStringLiteral("Backup sadrži dupliran PIB klijenta."));
        clientTaxIds.insert(taxId);
    }
    uniqueBy<BankAccount, std::pair<qint64, QString>>(
        d.bankAccounts, [](const BankAccount &a) { return std::make_pair(a.companyId, a.accountNumber); },
        QStringLiteral("Backup sadrži dupliran bankovni račun.")); // 29
    // Advances are numbered apart from the other documents: an advance and an invoice may both be
    // number 5 of 2024, but a proforma and an invoice may not. The last member keeps a missing
    // year distinct from a stored year 0. The company is not in the key because there is only one.
    std::set<std::tuple<bool, qint64, qint64, bool>> numbers;      // 30
    for (const Invoice &invoice : d.invoices) {
        if (!invoice.invoiceNumber)
            continue;
        const auto key = std::make_tuple(invoice.documentKind == QLatin1String("advance"), *invoice.invoiceNumber,
                                         invoice.invoiceYear.value_or(0), invoice.invoiceYear.has_value());
        require(numbers.insert(key).second, QStringLiteral("Backup sadrži dupliran broj fakture u istoj godini."));
    }
    uniqueBy<KpoEntry, qint64>(
        d.kpoEntries, [](const KpoEntry &e) { return e.invoiceId; },
        QStringLiteral("Jedna faktura ne može imati više KPO stavki.")); // 31
    // The year is derived from the entry date by the schema's own function, so entry number 1 may
    // occur once in each year.
    uniqueBy<KpoEntry, std::pair<int, qint64>>(
        d.kpoEntries,
        [](const KpoEntry &e) {
            return std::make_pair(schema::kpoYearOfSeconds(e.entryDate.secondsSinceEpoch()), e.entryNumber);
        },
        QStringLiteral("Backup sadrži dupliran KPO broj u istoj godini.")); // 32
    uniqueBy<TaxReference, std::pair<qint64, qint64>>(
        d.taxReferences, [](const TaxReference &r) { return std::make_pair(r.decisionId, r.referenceYear); },
        QStringLiteral("Backup sadrži dupliran poreski poziv na broj.")); // 33
    uniqueBy<TaxPeriod, std::tuple<qint64, qint64, qint64>>(
        d.taxPeriods,
        [](const TaxPeriod &p) { return std::make_tuple(p.obligationId, p.obligationYear, p.obligationMonth); },
        QStringLiteral("Backup sadrži dupliran poreski period.")); // 34
    // A company may have no default account at all; only a second one is refused.
    QSet<qint64> companiesWithDefault;                             // 35
    for (const BankAccount &account : d.bankAccounts) {
        if (!account.isDefault)
            continue;
        require(!companiesWithDefault.contains(account.companyId),
                QStringLiteral("Agencija ima više podrazumevanih bankovnih računa."));
        companiesWithDefault.insert(account.companyId);
    }
    // The quantity must be positive, while prices and totals may be zero. The finer unit price is
    // optional and is tested only when present.
    for (const InvoiceItem &item : d.invoiceItems) // 36
        require(item.quantityMilli >= 1 && item.unitPriceMinor >= 0 &&
                    (!item.unitPriceTenThousandths || *item.unitPriceTenThousandths >= 0) && item.totalAmountMinor >= 0,
                QStringLiteral("Stavka fakture ima neispravan iznos."));
    for (const Payment &payment : d.payments) // 37
        require(payment.amountMinor >= 0, QStringLiteral("Plaćanje ima neispravan iznos."));
    // Placed after the reference and payment checks because its sums assume that payments are not
    // negative.
    validateAdvances(d, invoicesById);                 // 38
    for (const TaxDecision &decision : d.taxDecisions) // 39
        require(decision.amountMinor >= 0, QStringLiteral("Poresko rešenje ima neispravan iznos."));
    // Month 0 is allowed beside 1 to 12, so code that reads periods must not assume a calendar
    // month.
    for (const TaxPeriod &period : d.taxPeriods) // 40
        require(period.obligationMonth >= 0 && period.obligationMonth <= 12 && period.assessedAmountMinor >= 0 &&
                    period.originalAssessedAmountMinor >= 0 && oneOf(period.status, {"paid", "unpaid"}),
                QStringLiteral("Poreski period nije ispravan."));
}

} // namespace korvik::backup
