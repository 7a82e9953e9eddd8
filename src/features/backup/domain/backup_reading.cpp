/*
 * Turns the bytes or the text of a backup into a typed dataset that has passed validation. The
 * byte entry point first checks size and strict UTF-8, then joins the text entry point on one
 * path: parse the document, check its header, check the sections its schema demands, decode the
 * rows and run validateDataset over them. Rows from older schemas are patched as JSON before the
 * typed fromJson reads them, so the defaults for missing keys live here. While rows are decoded
 * and validated, a BackupFormatException passes with its own message and other standard exceptions
 * are replaced by one general text.
 */
#include "features/backup/domain/backup_dataset.h"

#include <unordered_map>
#include <unordered_set>

#include <string>

namespace korvik::backup {

namespace {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool isStrictUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII, and 80 to
        // BF because a continuation byte cannot start a character.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // The second byte carries the special limits. E0 80 80 falls below A0 and is refused
            // as overlong; ED A0 80 goes above 9F and is refused because it would be the surrogate
            // U+D800.
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // After F0 a second byte below 90 would be overlong. After F4 the limit is 8F, so F4
            // 90 80 80, which would be U+110000, is refused.
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // Must come before the reads below, which would run past the last byte when the input ends
        // in the middle of a character.
        if (n - i < length)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

const QString kUtf8Text = QStringLiteral("Backup fajl nije ispravan UTF-8 JSON.");

Json emptyArray()
{
    return Json::array();
}

// The result points into the document or at one shared empty array, so the document must outlive
// it. An optional section that is missing thus decodes as an empty list.
const Json &sectionOrEmpty(const BackupDocument &document, const char *key)
{
    static const Json empty = emptyArray();
    const Json *rows = document.section(QString::fromLatin1(key));
    return rows ? *rows : empty;
}

// A key stored with null counts as present here, unlike in absentOrNull. The choice between the
// two decides whether a stored null survives migration.
bool absent(const Json &row, const char *key)
{
    return row.find(key) == row.end();
}

bool absentOrNull(const Json &row, const char *key)
{
    const auto it = row.find(key);
    return it == row.end() || it->is_null();
}

void fillAbsent(Json &row, const char *key, const Json &value)
{
    if (absent(row, key))
        row[key] = value;
}

void fillAbsentOrNull(Json &row, const char *key, const Json &value)
{
    if (absentOrNull(row, key))
        row[key] = value;
}

void nullWhenAbsent(Json &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        fillAbsent(row, key, nullptr);
}

// Works on its own copy of the row, so the document returned beside the dataset keeps the JSON it
// was read with.
Json migrateInvoice(Json row)
{
    fillAbsentOrNull(row, "source", "local_created");
    fillAbsentOrNull(row, "turnoverKind", "service");
    fillAbsent(row, "sourceProformaId", nullptr);
    fillAbsentOrNull(row, "fixedDiscountRsdMinor", 0);
    fillAbsentOrNull(row, "simpleDiscountBasisPoints", 0);
    fillAbsent(row, "market", "domestic");
    fillAbsent(row, "documentKind", "invoice");
    fillAbsent(row, "language", "sr");
    fillAbsent(row, "exchangeRateScaled", 1000000);
    fillAbsent(row, "exchangeRateDate", nullptr);
    fillAbsent(row, "exchangeRateSource", "domestic");
    // A row with totalAmountMinor 125000 and no accounting amount gets 125000; if the total is
    // missing or null as well, it gets 0. An accounting amount stored as null is left as it is.
    if (absent(row, "accountingAmountRsdMinor"))
        row["accountingAmountRsdMinor"] = absentOrNull(row, "totalAmountMinor") ? Json(0) : row["totalAmountMinor"];
    fillAbsent(row, "includeInAnnualLimit", true);
    fillAbsent(row, "includeInRollingLimit", true);
    nullWhenAbsent(row, {"paymentIban",
                         "paymentSwiftBic",
                         "paymentBankName",
                         "clientCountry",
                         "emailedAt",
                         "emailedTo",
                         "clientEmail",
                         "sefTaxCategory",
                         "sefTaxExemptionReasonCode",
                         "sefOrderReference",
                         "sefInvoiceId",
                         "sefSalesInvoiceId",
                         "sefStatus",
                         "sefRemoteStatus",
                         "sefStornoState",
                         "sefAttachmentsJson",
                         "sefAttachmentSnapshotJson",
                         "sefStornoAttemptAt",
                         "sefStornoConfirmedAt",
                         "sefStatusCheckedAt",
                         "sefLastSyncedAt",
                         "issuerPostalCode"});
    return row;
}

// Old backups' items take the turnover kind of their invoice, recorded from the raw rows.
Json migrateInvoiceItem(Json row, const std::unordered_map<std::string, Json> &turnoverKinds)
{
    fillAbsentOrNull(row, "discountBasisPoints", 0);
    // The invoice is looked up by the JSON text of invoiceId. The map is filled only for schemas
    // below 34, so in a newer backup, or when the invoice is not found, the kind becomes null,
    // which validateDataset accepts.
    if (absentOrNull(row, "turnoverKind")) {
        const auto invoiceId = row.find("invoiceId");
        const auto kind = invoiceId == row.end() ? turnoverKinds.end() : turnoverKinds.find(invoiceId->dump());
        row["turnoverKind"] = kind == turnoverKinds.end() ? Json(nullptr) : kind->second;
    }
    nullWhenAbsent(row, {"sefUnitCode", "sefTaxCategory", "sefTaxExemptionReasonCode", "unitPriceTenThousandths"});
    return row;
}

Json migrateBankAccount(Json row)
{
    nullWhenAbsent(row, {"iban", "swiftBic", "bankName"});
    return row;
}

Json migrateClient(Json row, const std::unordered_set<std::string> &supplierIds)
{
    fillAbsent(row, "market", "domestic");
    fillAbsent(row, "country", nullptr);
    // A client that some incoming invoice names as its supplier becomes "both", because
    // validateDataset refuses an incoming invoice whose supplier is a plain customer. A role
    // already in the row is not touched.
    if (absent(row, "partnerRole")) {
        const auto id = row.find("id");
        const bool supplier = id != row.end() && supplierIds.count(id->dump()) > 0;
        row["partnerRole"] = supplier ? "both" : "customer";
    }
    return row;
}

Json migrateCompany(Json row)
{
    fillAbsentOrNull(row, "defaultTurnoverKind", "service");
    fillAbsent(row, "annualTurnoverLimitMinor", 600000000);
    fillAbsent(row, "rollingTurnoverLimitMinor", 800000000);
    const auto block = row.find("blockInvoiceLimitExceeding");
    // Only a stored boolean false gives "require_confirmation"; a missing key or a value of
    // another type gives "block". The one switch feeds both limits, but a behavior already present
    // in the row wins.
    const bool blocks = block == row.end() || !block->is_boolean() || block->get<bool>();
    const char *behavior = blocks ? "block" : "require_confirmation";
    fillAbsent(row, "annualLimitBehavior", behavior);
    fillAbsent(row, "rollingLimitBehavior", behavior);
    nullWhenAbsent(row, {"postalCode", "sefDefaultTaxCategory", "sefDefaultTaxExemptionReasonCode"});
    return row;
}

template <class Row> QList<Row> decodeRows(const Json &rows)
{
    QList<Row> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const Json &row : rows)
        out.append(Row::fromJson(row));
    return out;
}

template <class Row, class Migrate> QList<Row> decodeRows(const Json &rows, Migrate migrate)
{
    QList<Row> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const Json &row : rows)
        out.append(Row::fromJson(migrate(row)));
    return out;
}

// Looks only at whether a section exists; an empty array is enough. catalogItems and
// invoiceAuditEntries are not demanded at any schema version.
void requireSections(const BackupDocument &document)
{
    static const char *const required[] = {"companies",    "clients",       "bankAccounts", "invoices",
                                           "invoiceItems", "kpoEntries",    "payments",     "taxObligations",
                                           "taxDecisions", "taxReferences", "taxPeriods"};
    for (const char *key : required) {
        if (!document.section(QString::fromLatin1(key)))
            throw BackupFormatException(QStringLiteral("Backup ne sadrži obaveznu sekciju „") +
                                        QString::fromLatin1(key) + QStringLiteral("“."));
    }
    // Later sections are demanded only from the schema given here. A backup of schema 32 must hold
    // advanceAllocations but may lack incomingInvoices, while one of schema 37 needs all three.
    const qint64 schema = document.databaseSchemaVersion;
    if (schema >= 31 && !document.section(QStringLiteral("advanceAllocations")))
        throw BackupFormatException(QStringLiteral("Backup ne sadrži evidenciju avansa."));
    if (schema >= 33 && !document.section(QStringLiteral("incomingInvoices")))
        throw BackupFormatException(QStringLiteral("Backup ne sadrži dokumenta."));
    if (schema >= 37 && !document.section(QStringLiteral("sefSyncLedgers")))
        throw BackupFormatException(QStringLiteral("Backup ne sadrži SEF sync evidenciju."));
}

BackupDataset decodeDataset(const BackupDocument &document)
{
    using namespace database;
    const Json &incoming = sectionOrEmpty(document, "incomingInvoices");
    // Ids are compared in their JSON text, so 7 and 7 match whatever their integer type.
    std::unordered_set<std::string> supplierIds;
    // Collected before any client is decoded, since migrateClient needs the complete set to choose
    // a role.
    for (const Json &row : incoming) {
        const auto it = row.find("supplierId");
        if (it != row.end())
            supplierIds.insert(it->dump());
    }
    std::unordered_map<std::string, Json> turnoverKinds;
    // Taken from the raw rows before the invoices are migrated, hence the same "service" default
    // that migrateInvoice applies. From schema 34 on the map stays empty, so items without a kind
    // are not given one.
    if (document.databaseSchemaVersion < 34) {
        for (const Json &row : sectionOrEmpty(document, "invoices")) {
            const auto id = row.find("id");
            if (id == row.end())
                continue;
            const auto kind = row.find("turnoverKind");
            turnoverKinds[id->dump()] = (kind == row.end() || kind->is_null()) ? Json("service") : *kind;
        }
    }

    BackupDataset out;
    out.sefSyncLedgers = decodeRows<SefSyncLedger>(sectionOrEmpty(document, "sefSyncLedgers"));
    out.incomingInvoices = decodeRows<IncomingInvoice>(incoming);
    out.advanceAllocations = decodeRows<InvoiceAdvanceAllocation>(sectionOrEmpty(document, "advanceAllocations"));
    out.catalogItems = decodeRows<CatalogItem>(sectionOrEmpty(document, "catalogItems"));
    out.companies = decodeRows<Company>(sectionOrEmpty(document, "companies"), migrateCompany);
    out.clients = decodeRows<Client>(sectionOrEmpty(document, "clients"),
                                     [&supplierIds](const Json &row) { return migrateClient(row, supplierIds); });
    out.bankAccounts = decodeRows<BankAccount>(sectionOrEmpty(document, "bankAccounts"), migrateBankAccount);
    out.invoices = decodeRows<Invoice>(sectionOrEmpty(document, "invoices"), migrateInvoice);
    out.invoiceItems =
        decodeRows<InvoiceItem>(sectionOrEmpty(document, "invoiceItems"),
                                [&turnoverKinds](const Json &row) { return migrateInvoiceItem(row, turnoverKinds); });
    out.kpoEntries = decodeRows<KpoEntry>(sectionOrEmpty(document, "kpoEntries"));
    out.payments = decodeRows<Payment>(sectionOrEmpty(document, "payments"));
    out.invoiceAuditEntries = decodeRows<InvoiceAuditEntry>(sectionOrEmpty(document, "invoiceAuditEntries"));
    out.taxObligations = decodeRows<TaxObligation>(sectionOrEmpty(document, "taxObligations"));
    out.taxDecisions = decodeRows<TaxDecision>(sectionOrEmpty(document, "taxDecisions"));
    out.taxReferences = decodeRows<TaxReference>(sectionOrEmpty(document, "taxReferences"));
    out.taxPeriods = decodeRows<TaxPeriod>(sectionOrEmpty(document, "taxPeriods"));
    return out;
}

// The header is checked before the sections because requireSections relies on the schema version
// to know what to demand. The document is taken by value so that it can be moved into the result.
ValidatedBackup validateDocument(BackupDocument document, const SefHistoricalReader &sefReader)
{
    if (document.backupVersion != 1 && document.backupVersion != 2)
        throw BackupFormatException(QStringLiteral("Backup verzija %1 nije podržana.").arg(document.backupVersion));
    if (document.format != QLatin1String(kBackupFormatName))
        throw BackupFormatException(QStringLiteral("Izabrani fajl nije Trevalo - Korvik backup."));
    if (document.databaseSchemaVersion < 1 || document.databaseSchemaVersion > kCurrentSchemaVersion)
        throw BackupFormatException(QStringLiteral("Verzija baze u backup-u nije ispravna."));
    requireSections(document);

    BackupDataset dataset;
    // The more specific handler must stand first; otherwise the message naming the exact fault
    // would be replaced by the general one.
    try {
        dataset = decodeDataset(document);
        validateDataset(dataset, sefReader);
    } catch (const BackupFormatException &) {
        throw;
    } catch (const std::exception &) {
        throw BackupFormatException(invalidValuesText());
    }
    // The counts must be read before the return below moves the dataset away.
    BackupSummary summary{document.createdAt, dataset.invoices.size(), dataset.clients.size(),
                          dataset.taxObligations.size()};
    return ValidatedBackup{std::move(document), std::move(dataset), summary};
}

} // namespace

QString invalidValuesText()
{
    return QStringLiteral("Backup sadrži neispravne datume, brojeve ili tipove podataka.");
}

SefHistoricalDocument RefusingSefHistoricalReader::parse(const QByteArray &) const
{
    throw FormatError(TechnicalText(QStringLiteral("The SEF history reader is not built yet.")));
}

ValidatedBackup parseAndValidateBytes(const QByteArray &bytes, const SefHistoricalReader &sefReader)
{
    // Exactly 256 MiB still passes. The size comes first so that an oversized input is not scanned
    // byte by byte.
    if (bytes.size() > kMaxBackupFileBytes)
        throw BackupFormatException(QStringLiteral("Backup fajl je prevelik (najviše 256 MiB)."));
    if (!isStrictUtf8(bytes))
        throw BackupFormatException(kUtf8Text);
    return parseAndValidateUtf8(bytes, sefReader);
}

// Starts from text that is already decoded, so the size limit and the strict UTF-8 check of
// parseAndValidateBytes do not apply on this path.
ValidatedBackup parseAndValidate(const QString &text, const SefHistoricalReader &sefReader)
{
    return parseAndValidateUtf8(text.toUtf8(), sefReader);
}

ValidatedBackup parseAndValidateUtf8(const QByteArray &utf8, const SefHistoricalReader &sefReader)
{
    return validateDocument(BackupDocument::decodeUtf8(utf8), sefReader);
}

} // namespace korvik::backup
