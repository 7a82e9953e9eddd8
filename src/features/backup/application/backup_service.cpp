/*
 * Reads the workspace's tables into a backup document and replaces their rows with those of a
 * validated backup. A restore runs in two calls: analyzeRestore compares the backup with the
 * current rows and records the workspace's compact data JSON, and restoreAnalyzed goes on only
 * while the workspace still gives that same JSON. It compares once before the safety copy is
 * written and once more inside the transaction that deletes and inserts, so a change made in
 * between stops the restore. Refusals are thrown as BackupFormatException before the first row is
 * deleted.
 */
#include "features/backup/application/backup_service.h"

#include "core/database/app_database.h"
#include "core/database/session.h"

#include <QCoro/QCoroFuture>

namespace korvik::backup {

using namespace database;

namespace {

// Rows are decoded into their typed form and encoded again, so the section holds what Row::toJson
// writes rather than raw columns. An empty table gives an empty array, not null;
// BackupDocument::fromJson refuses a section that is not an array.
template <class Row> Json readSection(Session &session, const char *table)
{
    Json rows = Json::array();
    const auto visit = [&rows](const SqlRow &row) {
        rows.push_back(Row::fromSqlRow(row).toJson(ValueSerializer::isoText()));
    };
    session.rawSelectEach(QStringLiteral("SELECT * FROM ") + QLatin1String(table), {}, visit);
    return rows;
}

// An unset path does not count as branding either; applyDataset then resets a value that was
// already empty.
bool isBrandingLogo(const std::optional<QString> &logoPath)
{
    return logoPath && logoPath->startsWith(QLatin1String(kBrandingLogoPrefix));
}

// A logo that is not the embedded branding names a file of one computer: it is never carried
// in a backup nor taken from one.
Json withoutLogoFile(Json companies)
{
    for (Json &row : companies) {
        // rfind with position 0 can match only at the start, so it is a prefix test that does not
        // scan the rest of the path. The key stays in the row with null as its value.
        const auto it = row.find("logoPath");
        if (it != row.end() &&
            !(it->is_string() && it->get_ref<const std::string &>().rfind(kBrandingLogoPrefix, 0) == 0))
            *it = nullptr;
    }
    return companies;
}

template <class Row> void insertRows(Session &session, const QList<Row> &rows)
{
    // An empty section makes no insertAll call; otherwise its rows go to the session together in
    // one.
    if (rows.isEmpty())
        return;
    QList<QList<ColumnValue>> columns;
    columns.reserve(rows.size());
    for (const Row &row : rows)
        columns.append(row.toCompanion().toColumns());
    session.insertAll(QString::fromLatin1(Row::tableName), columns);
}

void applyDataset(Session &session, const BackupDataset &d)
{
    // These are the sixteen tables that readWorkspaceDocument reads, with invoice items and
    // payments ahead of invoices, and companies last. The inserts below put companies in before
    // invoices, and invoices before their items. A table added to the backup has to be added to
    // the reading, the deletes and the inserts, or its old rows would outlive the restore.
    // account_workspace_binding is not in the list, so a restore does not replace the workspace's
    // owner.
    static const char *const deletes[] = {"sef_sync_ledgers", "incoming_invoices", "invoice_advance_allocations",
                                          "catalog_items",    "tax_references",    "tax_periods",
                                          "tax_decisions",    "tax_obligations",   "invoice_audit_entries",
                                          "payments",         "kpo_entries",       "invoice_items",
                                          "invoices",         "bank_accounts",     "clients",
                                          "companies"};
    for (const char *table : deletes)
        session.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // The dataset is const and goes back to the caller inside RestoreResult, so the logo paths are
    // cleared on a copy.
    QList<Company> companies = d.companies;
    for (Company &company : companies) {
        if (!isBrandingLogo(company.logoPath))
            company.logoPath = std::nullopt;
    }
    insertRows(session, d.catalogItems);
    insertRows(session, companies);
    insertRows(session, d.sefSyncLedgers);
    insertRows(session, d.clients);
    insertRows(session, d.bankAccounts);
    insertRows(session, d.incomingInvoices);
    insertRows(session, d.invoices);
    insertRows(session, d.invoiceItems);
    insertRows(session, d.advanceAllocations);
    insertRows(session, d.kpoEntries);
    insertRows(session, d.payments);
    insertRows(session, d.invoiceAuditEntries);
    insertRows(session, d.taxObligations);
    insertRows(session, d.taxDecisions);
    insertRows(session, d.taxReferences);
    insertRows(session, d.taxPeriods);
}

// Only the backup's environment is tested here, because checkSefIdentities passes a current
// invoice already known to be a production one, paired with the backup's invoice of the same id.
bool sameSefIdentity(const Invoice &current, const Invoice &backup)
{
    return backup.companyId == current.companyId && backup.sefImportEnvironment == QStringLiteral("production") &&
           backup.sefRequestId == current.sefRequestId && backup.sefInvoiceId == current.sefInvoiceId &&
           backup.sefSalesInvoiceId == current.sefSalesInvoiceId;
}

void checkSefIdentities(const QList<Invoice> &current, const BackupDataset &backup)
{
    // The hash holds pointers into backup.invoices, which must stay unchanged while they are used.
    // If an id occurs twice, the later invoice takes the place of the earlier one.
    QHash<qint64, const Invoice *> byId;
    for (const Invoice &invoice : backup.invoices)
        byId.insert(invoice.id, &invoice);
    // The check runs one way: a production invoice of the workspace must be in the backup, while
    // one that only the backup has passes. For example, current invoice 7 stops the restore when
    // the backup has no invoice 7, or has it with another sefInvoiceId.
    for (const Invoice &invoice : current) {
        if (invoice.sefImportEnvironment != QStringLiteral("production"))
            continue;
        const Invoice *kept = byId.value(invoice.id);
        if (!kept || !sameSefIdentity(invoice, *kept))
            throw BackupFormatException(
                QStringLiteral("Backup ne sadrži postojeći identitet dokumenta na SEF-u. Vraćanje je zaustavljeno da "
                               "bi se sprečilo ponovno slanje dokumenta."));
    }
}

// A production ledger of the workspace needs exactly one production ledger of the same company in
// the backup, equal in supplier tax id, documents and checkpoint. The flag keeps the result of the
// last match only, which is enough because a second match already fails the count.
void checkSefLedgers(const QList<SefSyncLedger> &current, const BackupDataset &backup)
{
    for (const SefSyncLedger &ledger : current) {
        if (ledger.environment != QLatin1String("production"))
            continue;
        int matches = 0;
        bool same = false;
        for (const SefSyncLedger &kept : backup.sefSyncLedgers) {
            if (kept.companyId != ledger.companyId || kept.environment != QLatin1String("production"))
                continue;
            ++matches;
            same = kept.supplierTaxId == ledger.supplierTaxId && kept.documentsJson == ledger.documentsJson &&
                   kept.completedThrough.isAtSameMomentAs(ledger.completedThrough);
        }
        if (matches != 1 || !same)
            throw BackupFormatException(QStringLiteral("Backup ne sadrži aktuelnu SEF evidenciju i checkpoint. "
                                                       "Vraćanje je zaustavljeno; postojeći podaci nisu promenjeni."));
    }
}

template <class Row> QList<Row> readAll(Session &session)
{
    QList<Row> rows;
    const auto visit = [&rows](const SqlRow &row) { rows.append(Row::fromSqlRow(row)); };
    session.rawSelectEach(QStringLiteral("SELECT * FROM ") + QLatin1String(Row::tableName), {}, visit);
    return rows;
}

// Filled inside one transaction, so the document and the typed rows used by the SEF checks
// describe the same state.
struct CurrentState
{
    BackupDocument document;
    QList<Invoice> invoices;
    QList<SefSyncLedger> ledgers;
};

} // namespace

// Call it inside a transaction: the tables are read one after another, and only the shared
// transaction makes them one consistent state. The caller supplies createdAt, and deviceId stays
// unset.
BackupDocument readWorkspaceDocument(Session &session, const QString &appVersion, const DateTime &createdAt)
{
    BackupDocument document;
    document.format = QString::fromLatin1(kBackupFormatName);
    document.backupVersion = kCurrentBackupVersion;
    document.createdAt = createdAt;
    document.appVersion = appVersion;
    document.databaseSchemaVersion = kCurrentSchemaVersion;
    Json &data = document.data;
    data["sefSyncLedgers"] = readSection<SefSyncLedger>(session, "sef_sync_ledgers");
    data["incomingInvoices"] = readSection<IncomingInvoice>(session, "incoming_invoices");
    data["advanceAllocations"] = readSection<InvoiceAdvanceAllocation>(session, "invoice_advance_allocations");
    data["catalogItems"] = readSection<CatalogItem>(session, "catalog_items");
    data["companies"] = withoutLogoFile(readSection<Company>(session, "companies"));
    data["clients"] = readSection<Client>(session, "clients");
    data["bankAccounts"] = readSection<BankAccount>(session, "bank_accounts");
    data["invoices"] = readSection<Invoice>(session, "invoices");
    data["invoiceItems"] = readSection<InvoiceItem>(session, "invoice_items");
    data["kpoEntries"] = readSection<KpoEntry>(session, "kpo_entries");
    data["payments"] = readSection<Payment>(session, "payments");
    data["invoiceAuditEntries"] = readSection<InvoiceAuditEntry>(session, "invoice_audit_entries");
    data["taxObligations"] = readSection<TaxObligation>(session, "tax_obligations");
    data["taxDecisions"] = readSection<TaxDecision>(session, "tax_decisions");
    data["taxReferences"] = readSection<TaxReference>(session, "tax_references");
    data["taxPeriods"] = readSection<TaxPeriod>(session, "tax_periods");

    // SQLite fails a SELECT on a table that does not exist, so sqlite_master is asked first. A
    // database without the binding table, or with an empty one, gives a document with no owner.
    const QList<SqlRow> bindingTable = session.rawSelect(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='account_workspace_binding'"));
    if (!bindingTable.isEmpty()) {
        const QList<SqlRow> binding =
            session.rawSelect(QStringLiteral("SELECT user_id,authority FROM account_workspace_binding"));
        if (!binding.isEmpty()) {
            document.workspaceOwnerUserId = binding.front().text(QStringLiteral("user_id"));
            document.workspaceAuthority = binding.front().text(QStringLiteral("authority"));
            // A binding row that lacks one half is no owner a backup can carry.
            if (!document.workspaceOwnerUserId || !document.workspaceAuthority) {
                document.workspaceOwnerUserId.reset();
                document.workspaceAuthority.reset();
            }
        }
    }
    return document;
}

// Two owners must agree in both user id and authority, and the confirmation flag does not help
// when they differ. An owned workspace takes an ownerless backup only with
// legacyOwnershipConfirmed, and an ownerless workspace refuses an owned backup. With no owner on
// either side the check passes.
void checkOwnership(const BackupDocument &current, const BackupDocument &backup, bool legacyOwnershipConfirmed)
{
    if (current.hasOwner() && backup.hasOwner()) {
        if (current.workspaceOwnerUserId != backup.workspaceOwnerUserId ||
            current.workspaceAuthority != backup.workspaceAuthority)
            throw BackupFormatException(QStringLiteral("Backup pripada drugom Trevalo nalogu. Podaci nisu menjani."));
    } else if (current.hasOwner()) {
        if (!legacyOwnershipConfirmed)
            throw BackupFormatException(
                QStringLiteral("Stari backup nema podatak o vlasniku. Potrebna je izričita potvrda vlasništva."));
    } else if (backup.hasOwner()) {
        throw BackupFormatException(QStringLiteral("Backup pripada nalogu. Prijavite se kao vlasnik pre vraćanja."));
    }
}

BackupService::BackupService(std::shared_ptr<AppDatabase> database, QString appVersion,
                             std::function<DateTime()> currentTime, PreRestoreSaver preRestoreSaver,
                             std::shared_ptr<const SefHistoricalReader> sefReader)
    : m_database(std::move(database)), m_appVersion(std::move(appVersion)), m_currentTime(std::move(currentTime)),
      m_preRestoreSaver(std::move(preRestoreSaver)), m_sefReader(std::move(sefReader))
{
    // The parse and analysis methods dereference m_sefReader without a test, so a null argument
    // has to be replaced here.
    if (!m_sefReader)
        m_sefReader = std::make_shared<RefusingSefHistoricalReader>();
}

QCoro::Task<BackupDocument> BackupService::createDocument() const
{
    // The lambda captures copies instead of this, so it reads no member of the service when the
    // database runs it.
    const QString appVersion = m_appVersion;
    const DateTime createdAt = m_currentTime();
    auto work = [appVersion, createdAt](Session &session) {
        return readWorkspaceDocument(session, appVersion, createdAt);
    };
    co_return co_await m_database->transaction(std::move(work));
}

ValidatedBackup BackupService::parseAndValidateBytes(const QByteArray &bytes) const
{
    return backup::parseAndValidateBytes(bytes, *m_sefReader);
}

ValidatedBackup BackupService::parseAndValidate(const QString &text) const
{
    return backup::parseAndValidate(text, *m_sefReader);
}

QCoro::Task<RestoreAnalysis> BackupService::analyzeRestore(ValidatedBackup backup, bool legacyOwnershipConfirmed) const
{
    // ValidatedBackup is an open struct that callers can fill themselves, so its dataset goes
    // through the rules again before the database is read.
    validateDataset(backup.dataset, *m_sefReader);
    const QString appVersion = m_appVersion;
    const DateTime createdAt = m_currentTime();
    auto work = [appVersion, createdAt](Session &session) {
        return CurrentState{readWorkspaceDocument(session, appVersion, createdAt), readAll<Invoice>(session),
                            readAll<SefSyncLedger>(session)};
    };
    const CurrentState current = co_await m_database->transaction(std::move(work));
    // These checks work on the copies read above and write nothing. The SEF checks run only in
    // this step; restoreAnalyzed relies on their result and refuses to go on once the data JSON
    // differs from the one stored here.
    checkOwnership(current.document, backup.document, legacyOwnershipConfirmed);
    checkSefIdentities(current.invoices, backup.dataset);
    checkSefLedgers(current.ledgers, backup.dataset);
    co_return RestoreAnalysis{std::move(backup), current.document.compactDataJson(), legacyOwnershipConfirmed};
}

QCoro::Task<RestoreResult> BackupService::restoreAnalyzed(RestoreAnalysis analysis) const
{
    const QString appVersion = m_appVersion;
    const DateTime createdAt = m_currentTime();
    // The coroutine and the replacing lambda both need the analysis, which holds the whole backup,
    // so they share one const object.
    const auto sharedAnalysis = std::make_shared<const RestoreAnalysis>(std::move(analysis));
    auto snapshot = [appVersion, createdAt](Session &session) {
        return readWorkspaceDocument(session, appVersion, createdAt);
    };
    const BackupDocument current = co_await m_database->transaction(std::move(snapshot));
    checkOwnership(current, sharedAnalysis->backup.document, sharedAnalysis->legacyOwnershipConfirmed);
    // An outdated analysis is refused here, before a safety copy is written for it.
    if (current.compactDataJson() != sharedAnalysis->currentDataJson)
        throw BackupFormatException(QStringLiteral("Podaci su se promenili tokom analize. Ponovite proveru backup-a."));

    // The saver runs between the two transactions, when nothing has been deleted yet, so an
    // exception from it ends the restore before any row is replaced.
    const QString path = m_preRestoreSaver(current);

    auto replace = [appVersion, createdAt, sharedAnalysis](Session &session) {
        // The rows may have changed while the safety copy was written, so ownership and data are
        // compared again in the same transaction that replaces them. If an invoice was added
        // meanwhile, the JSON differs and the throw comes before the first DELETE.
        const BackupDocument again = readWorkspaceDocument(session, appVersion, createdAt);
        checkOwnership(again, sharedAnalysis->backup.document, sharedAnalysis->legacyOwnershipConfirmed);
        if (again.compactDataJson() != sharedAnalysis->currentDataJson)
            throw BackupFormatException(
                QStringLiteral("Podaci su se promenili pre vraćanja. Zaštitni backup je sačuvan; ponovite analizu."));
        applyDataset(session, sharedAnalysis->dataset());
    };
    co_await m_database->transaction(std::move(replace));
    co_return RestoreResult{*sharedAnalysis, path};
}

} // namespace korvik::backup
