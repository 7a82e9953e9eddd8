/*
 * Drives BackupService end to end against real workspace databases: export, parse, analyze,
 * restore, and the pre-restore copies written on the way. Tests fill a workspace with raw inserts,
 * export it through createDocument, pass the encoded text through parseAndValidateBytes, and hand
 * the result to analyzeRestore and then restoreAnalyzed. That order matters, because an analysis
 * is tied to the rows it saw and a later change makes the restore refuse. Harness bundles the
 * database, a fake clock, a temporary folder root and the service, so refusals can be judged by
 * their message and by which files appeared below that root.
 */
#include "account_workspace_fixture.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/session.h"
#include "core/platform/clock.h"
#include "core/platform/known_folders.h"
#include "features/backup/application/backup_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace korvik;
using namespace korvik::backup;
using namespace korvik::database;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;
using korvik::testsupport::waitForTask;

namespace {

// Local time, midnight, always in 2025, so the dates agree with the year 2025 used in invoice
// numbers, tax decisions and periods.
DateTime day(int month, int d)
{
    return DateTime::local(2025, month, d);
}

// Builds an invoice of company 1 and client 1, so those two rows must be in the same dataset. The
// id doubles as the invoice number, which keeps two invoices of the same year from sharing one.
Invoice invoiceRow(qint64 id, const QString &kind, const QString &status, qint64 total)
{
    Invoice i;
    i.id = id;
    i.companyId = 1;
    i.clientId = 1;
    i.invoiceNumber = id;
    i.invoiceYear = 2025;
    i.status = status;
    i.source = QStringLiteral("local_created");
    i.turnoverKind = QStringLiteral("service");
    i.invoiceType = QStringLiteral("standard");
    i.currency = QStringLiteral("RSD");
    i.documentKind = kind;
    i.market = QStringLiteral("domestic");
    i.language = QStringLiteral("sr");
    i.exchangeRateScaled = 1000000;
    i.exchangeRateSource = QStringLiteral("domestic");
    i.totalAmountMinor = total;
    // The invoice is in RSD, so the accounting amount equals the total.
    i.accountingAmountRsdMinor = total;
    i.includeInAnnualLimit = true;
    i.includeInRollingLimit = true;
    i.issueDate = day(3, 1);
    i.supplyDate = day(3, 1);
    i.dueDate = day(3, 16);
    i.paymentTerms = QStringLiteral("15 dana");
    i.createdAt = day(3, 1);
    i.updatedAt = day(3, 1);
    // Only an advance carries the date the money was received; for other kinds the field keeps its
    // default.
    if (kind == QLatin1String("advance"))
        i.advanceReceivedAt = day(3, 1);
    return i;
}

// A sound dataset with a row in every one of the 16 tables; ids start at `base` where the
// tables allow it, so two such datasets share no row.
BackupDataset fullDataset(const QString &companyName, const QString &clientName)
{
    // Ids are fixed numbers starting at 1 in each table, so two datasets built here overlap in
    // their keys and differ only in the two names. A restore of one over the other therefore has
    // to replace rows and cannot just add them.
    BackupDataset d;
    Company c;
    c.id = 1;
    c.name = companyName;
    c.taxId = QStringLiteral("123456789");
    c.defaultTurnoverKind = QStringLiteral("service");
    c.annualTurnoverLimitMinor = 600000000;
    c.rollingTurnoverLimitMinor = 800000000;
    c.annualLimitBehavior = QStringLiteral("block");
    c.rollingLimitBehavior = QStringLiteral("block");
    c.invoiceNumberPrefix = QStringLiteral("");
    c.invoiceNumberOrder = QStringLiteral("number_year");
    c.kpoSortOrder = QStringLiteral("asc");
    c.defaultCurrency = QStringLiteral("RSD");
    c.defaultInvoiceType = QStringLiteral("standard");
    // A value with the branding prefix, as opposed to a file path. logoFileIsNeverCarried
    // overwrites it with a path to check the other case.
    c.logoPath = QString::fromLatin1(kBrandingLogoPrefix) + QStringLiteral("{}");
    c.createdAt = day(1, 2);
    c.updatedAt = day(1, 2);
    d.companies = {c};

    Client customer;
    customer.id = 1;
    customer.name = clientName;
    // Client 1 is the buyer on the invoices and also the supplier of the incoming invoice below,
    // hence the role that covers both sides.
    customer.partnerRole = QStringLiteral("both");
    customer.market = QStringLiteral("domestic");
    customer.createdAt = day(1, 3);
    customer.updatedAt = day(1, 3);
    d.clients = {customer};

    BankAccount account;
    account.id = 1;
    account.companyId = 1;
    account.label = QStringLiteral("Glavni");
    account.accountNumber = QStringLiteral("160-0000000000001-11");
    account.isDefault = true;
    d.bankAccounts = {account};

    // The amounts have to agree across tables: invoice 1 totals 20000, its single item and its KPO
    // entry say 20000 too, and invoice 2 is an advance of 5000 that is fully paid and fully
    // applied to invoice 1.
    Invoice finalInvoice = invoiceRow(1, QStringLiteral("invoice"), QStringLiteral("sent"), 20000);
    Invoice advance = invoiceRow(2, QStringLiteral("advance"), QStringLiteral("paid"), 5000);
    d.invoices = {finalInvoice, advance};

    InvoiceItem item;
    item.id = 1;
    item.invoiceId = 1;
    item.description = QStringLiteral("Programiranje");
    // Quantity is in thousandths, so 2000 is 2 units; 2 times 10000 gives the item total of 20000,
    // which is also the invoice total.
    item.quantityMilli = 2000;
    item.unitPriceMinor = 10000;
    item.totalAmountMinor = 20000;
    item.turnoverKind = QStringLiteral("service");
    d.invoiceItems = {item};

    KpoEntry entry;
    entry.id = 1;
    entry.invoiceId = 1;
    entry.entryNumber = 1;
    entry.entryDate = day(3, 1);
    entry.documentNumber = QStringLiteral("1/2025");
    entry.description = QStringLiteral("Programiranje");
    entry.amountMinor = 20000;
    d.kpoEntries = {entry};

    Payment advancePaid;
    advancePaid.id = 1;
    advancePaid.invoiceId = 2;
    advancePaid.amountMinor = 5000;
    advancePaid.method = QStringLiteral("bank");
    // Copies the first payment to keep its method, then changes id, invoice and amount. With the
    // 5000 advance applied, invoice 1 has 6000 of its 20000 covered, so it stays "sent" and is not
    // overpaid.
    Payment finalPaid = advancePaid;
    finalPaid.id = 2;
    finalPaid.invoiceId = 1;
    finalPaid.amountMinor = 1000;
    d.payments = {advancePaid, finalPaid};

    InvoiceAuditEntry audit;
    audit.id = 1;
    audit.invoiceId = 1;
    audit.action = QStringLiteral("issued");
    audit.oldValues = QStringLiteral("{}");
    audit.newValues = QStringLiteral("{}");
    audit.changedAt = day(3, 1);
    d.invoiceAuditEntries = {audit};

    TaxObligation obligation;
    obligation.id = 1;
    obligation.name = QStringLiteral("Porez");
    obligation.recurrenceType = QStringLiteral("monthly");
    obligation.active = true;
    obligation.validFrom = day(1, 1);
    d.taxObligations = {obligation};

    TaxDecision decision;
    decision.id = 1;
    decision.obligationId = 1;
    decision.decisionYear = 2025;
    decision.amountMinor = 300000;
    decision.recipient = QStringLiteral("Budžet");
    decision.recipientAccount = QStringLiteral("840-0000000000000-00");
    decision.paymentCode = QStringLiteral("253");
    decision.model = QStringLiteral("97");
    decision.purposeTemplate = QStringLiteral("Porez");
    decision.effectiveFrom = day(1, 1);
    decision.enteredAt = day(1, 5);
    d.taxDecisions = {decision};

    TaxReference reference;
    reference.id = 1;
    reference.decisionId = 1;
    reference.referenceYear = 2025;
    reference.referenceNumber = QStringLiteral("12-345");
    d.taxReferences = {reference};

    TaxPeriod period;
    period.id = 1;
    period.obligationId = 1;
    period.obligationYear = 2025;
    period.obligationMonth = 3;
    period.periodLabel = QStringLiteral("mart 2025");
    period.dueDate = day(4, 15);
    period.originalAssessedAmountMinor = 300000;
    period.assessedAmountMinor = 300000;
    // The period repeats the payment details of its decision. Copying them from the object keeps
    // the two rows in step when the decision above is edited.
    period.recipient = decision.recipient;
    period.recipientAccount = decision.recipientAccount;
    period.paymentCode = decision.paymentCode;
    period.model = decision.model;
    period.purpose = QStringLiteral("Porez");
    period.status = QStringLiteral("unpaid");
    d.taxPeriods = {period};

    CatalogItem catalog;
    catalog.id = 1;
    catalog.kind = QStringLiteral("service");
    catalog.name = QStringLiteral("Sat rada");
    catalog.priceMinor = 10000;
    catalog.currency = QStringLiteral("RSD");
    d.catalogItems = {catalog};

    InvoiceAdvanceAllocation allocation;
    allocation.id = 1;
    allocation.finalInvoiceId = 1;
    allocation.advanceInvoiceId = 2;
    // Uses up the whole advance: 5000 applied, equal to the total and to the payment of invoice 2.
    // A larger figure would apply more than was received.
    allocation.appliedAmountMinor = 5000;
    allocation.createdAt = day(3, 1);
    d.advanceAllocations = {allocation};

    IncomingInvoice incoming;
    incoming.id = 1;
    incoming.companyId = 1;
    // Refers to the client inserted above, and the supplier name repeats that client's name.
    incoming.supplierId = 1;
    incoming.supplierName = clientName;
    incoming.supplierNumber = QStringLiteral("UF-1");
    incoming.issueDate = day(2, 1);
    incoming.dueDate = day(2, 15);
    incoming.currency = QStringLiteral("RSD");
    incoming.totalAmountMinor = 7000;
    incoming.paymentStatus = QStringLiteral("unpaid");
    d.incomingInvoices = {incoming};

    SefSyncLedger ledger;
    ledger.companyId = 1;
    // A demo ledger, which the SEF comparison ignores. sefRefusals adds a production twin to get
    // one that is compared.
    ledger.environment = QStringLiteral("demo");
    ledger.supplierTaxId = QStringLiteral("123456789");
    ledger.documentsJson = QStringLiteral("{}");
    ledger.historyFrom = day(1, 1);
    ledger.completedThrough = day(2, 1);
    ledger.checkedAt = day(2, 1);
    d.sefSyncLedgers = {ledger};
    return d;
}

// Works for any row type that has a static tableName and a toCompanion() whose result gives
// columns. Rows go in one by one in list order, and an empty list inserts nothing.
template <class Row> void insertRows(Session &session, const QList<Row> &rows)
{
    for (const Row &row : rows)
        session.insert(QString::fromLatin1(Row::tableName), row.toCompanion().toColumns());
}

// Writes the dataset's rows straight into an empty workspace, bypassing the restore.
void fill(AppDatabase &db, const BackupDataset &d)
{
    // Parents go before the rows that refer to them: companies and clients before invoices,
    // invoices before items, allocations, KPO entries, payments and audit entries, obligations
    // before decisions, decisions before references. A new table belongs after the ones it points
    // to. The dataset is captured by value so the work owns its rows.
    auto work = [d](Session &session) {
        insertRows(session, d.catalogItems);
        insertRows(session, d.companies);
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
    };
    // One transaction for all tables, so a failing insert leaves no half-filled workspace. Waiting
    // here means the rows are committed before the test goes on.
    waitForFuture(db.transaction(std::move(work)));
}

// Runs one statement on the workspace database and waits for it, so the next step of the test sees
// its effect. Tests use it to change data behind the service's back.
void execute(AppDatabase &db, const QString &sql)
{
    auto work = [sql](Session &session) { session.execute(sql); };
    waitForFuture(db.run(std::move(work)));
}

// Hashes the whole file in memory; a file that cannot be opened gives an empty array.
QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Walks the folder recursively and returns files only, so empty folders do not count. Hidden
// entries are included so that a leftover temporary file would show up as well. A folder that does
// not exist gives an empty list, which is what the refusal tests expect.
QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir())
            out += filesBelow(info.filePath());
        else
            out += info.filePath();
    }
    return out;
}

// Holds what one BackupService needs and must outlive it. The callbacks given to the service
// capture the harness's address, so a harness has to stay where it was built.
struct Harness
{
    std::shared_ptr<AppDatabase> db;
    QTemporaryDir folders;
    // A known instant lets tests compare createdAt exactly.
    std::shared_ptr<platform::FakeClock> clock =
        std::make_shared<platform::FakeClock>(DateTime::local(2025, 3, 1, 0, 30));
    std::shared_ptr<PreRestoreBackupStore> store;
    // Looked up at each save, so a test can set it after construction; when empty, nothing extra
    // happens.
    std::function<void()> afterSave; // a test's own write right after the safety copy
    std::unique_ptr<BackupService> service;

    explicit Harness(std::shared_ptr<AppDatabase> database) : db(std::move(database))
    {
        // Safety copies go below the temporary folder, which is removed together with the harness,
        // so tests never touch the user's real folders.
        store = std::make_shared<PreRestoreBackupStore>(std::make_shared<platform::RootedKnownFolders>(folders.path()),
                                                        clock);
        // Runs afterSave once the copy is on disk but before the path goes back to the service.
        // That is the one point where a test can slip a write in between the safety copy and the
        // restore transaction.
        auto saver = [this](const BackupDocument &document) {
            const QString path = store->save(document);
            if (afterSave)
                afterSave();
            return path;
        };
        auto now = [this] { return clock->now(); };
        service = std::make_unique<BackupService>(db, QStringLiteral("1.0.0+1"), now, saver);
    }

    // The place where RootedKnownFolders puts support files below its root. Tests look here to
    // tell whether a safety copy was written.
    QString supportFolder() const { return folders.path() + QStringLiteral("/support"); }
};

// Turns a step's outcome into text: the message of a thrown Error, or an empty string when it
// finishes. Data-driven tests rely on this and use an empty expected text to mean "accepted".
// Exceptions that are not an Error pass through.
QString failureOf(const std::function<void()> &step)
{
    try {
        step();
        return QString();
    } catch (const Error &error) {
        return error.message();
    }
}

} // namespace

// Each test slot builds its own workspace and folders, so the slots share no state and can run in
// any order or alone. Slots ending in _data only supply rows to the slot of the same name.
class BackupServiceTest : public QObject
{
    Q_OBJECT

private slots:
    // Every table filled, exported, read back and restored into another workspace of the
    // same owner: the 16 tables equal row for row, the preferences and binding untouched.
    void roundTripIntoAnotherWorkspace()
    {
        AccountWorkspaceFixture fixture;
        // Lies below the same account folder, so both workspaces have one owner and the ownership
        // check lets the backup through.
        auto second = fixture.openWorkspace(fixture.accountFolder() + QStringLiteral("/druga/korvik_app.sqlite"));
        Harness source(fixture.database());
        Harness target(second->read(app::appDatabaseProvider));
        fill(*source.db, fullDataset(QStringLiteral("Izvor"), QStringLiteral("Kupac A")));
        BackupDataset other = fullDataset(QStringLiteral("Cilj"), QStringLiteral("Kupac B"));
        // Leaves one table empty in the target, so the restore has to fill it and the later
        // restore of the safety copy has to empty it again.
        other.invoiceItems.clear();
        fill(*target.db, other);
        // This table is not part of the backup. Giving it a recognizable value before the restore
        // lets the test see afterwards that it was left alone.
        execute(*target.db,
                QStringLiteral("INSERT OR REPLACE INTO backup_preferences(id, storage_mode) VALUES(1, 'cloud')"));

        const BackupDocument exported = waitForTask(source.service->createDocument());
        QCOMPARE(exported.data.size(), std::size_t(16));
        // Without this check a section that was exported empty could match an equally empty table
        // after the restore and prove nothing.
        for (const QString &key : backupSectionKeys())
            QVERIFY2(exported.section(key) && !exported.section(key)->empty(), qPrintable(key));
        QVERIFY(exported.hasOwner());
        QCOMPARE(exported.createdAt, DateTime::local(2025, 3, 1, 0, 30));

        // Goes through the encoded bytes and not the document in memory, so encoding and parsing
        // are part of the round trip.
        const ValidatedBackup backup = target.service->parseAndValidateBytes(exported.encodeUtf8());
        // Must be taken before the restore: it is the reference for the safety copy and for the
        // second restore at the end.
        const BackupDocument before = waitForTask(target.service->createDocument());
        const RestoreAnalysis analysis = waitForTask(target.service->analyzeRestore(backup, false));
        const RestoreResult result = waitForTask(target.service->restoreAnalyzed(analysis));

        const BackupDocument after = waitForTask(target.service->createDocument());
        // The data is compared on its own and the owner separately, since the owner comes from the
        // target's binding and not from the backup.
        QCOMPARE(after.compactDataJson(), exported.compactDataJson());
        QCOMPARE(after.workspaceOwnerUserId, before.workspaceOwnerUserId);
        auto preferences = [](Session &session) {
            return session.rawSelect(QStringLiteral("SELECT storage_mode FROM backup_preferences"))
                .front()
                .text(QStringLiteral("storage_mode"));
        };
        QCOMPARE(waitForFuture(target.db->run(preferences)), std::optional<QString>(QStringLiteral("cloud")));

        // The safety copy holds the state before the restore, under the owner's folder, and
        // restores like any backup.
        QVERIFY2(result.preRestorePath.startsWith(target.supportFolder() + QStringLiteral("/Trevalo/") +
                                                  fixture.user() +
                                                  QStringLiteral("/pre-restore-backups/Trevalo_PRE-RESTORE_")),
                 qPrintable(result.preRestorePath));
        // The suffix counts copies made at the same instant, and this is the first one.
        QVERIFY(result.preRestorePath.endsWith(QStringLiteral("_0.json")));
        QFile copy(result.preRestorePath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const ValidatedBackup safety = target.service->parseAndValidateBytes(copy.readAll());
        QCOMPARE(safety.document.compactDataJson(), before.compactDataJson());
        const RestoreAnalysis back = waitForTask(target.service->analyzeRestore(safety, false));
        // Restoring the safety copy undoes the first restore, so the workspace must equal the
        // state in "before", including the empty invoice item table.
        waitForTask(target.service->restoreAnalyzed(back));
        QCOMPARE(waitForTask(target.service->createDocument()).compactDataJson(), before.compactDataJson());
    }

    void logoFileIsNeverCarried()
    {
        AccountWorkspaceFixture fixture;
        Harness h(fixture.database());
        BackupDataset d = fullDataset(QStringLiteral("A"), QStringLiteral("B"));
        // A path on the local disk replaces the branding value, so the export has something it
        // must drop.
        d.companies[0].logoPath = QStringLiteral("/home/korisnik/logo.png");
        fill(*h.db, d);
        const BackupDocument document = waitForTask(h.service->createDocument());
        QVERIFY((*document.section(QStringLiteral("companies")))[0]["logoPath"].is_null());

        // A hand-made file naming a file of this computer restores the logo as NULL.
        Json hand = document.toJson();
        // The edit is made in the JSON because an exported document already has null here and
        // could not bring a path in.
        hand["data"]["companies"][0]["logoPath"] = "/etc/passwd";
        // With the logo path dropped, the file would otherwise hold the same data as the
        // workspace. The changed name gives the restore a real difference to write.
        hand["data"]["clients"][0]["name"] = "Izmenjen";
        const ValidatedBackup backup = h.service->parseAndValidateBytes(json::toIndented(hand));
        waitForTask(h.service->restoreAnalyzed(waitForTask(h.service->analyzeRestore(backup, false))));
        auto logo = [](Session &session) {
            return session.rawSelect(QStringLiteral("SELECT logo_path FROM companies"))
                .front()
                .text(QStringLiteral("logo_path"));
        };
        // The row held a path before the restore, so NULL here shows that the row was rewritten
        // and that neither the old path nor the one in the file got in.
        QCOMPARE(waitForFuture(h.db->run(logo)), std::nullopt);
    }

    // Refused restores write nothing: the database file is byte for byte the same and no
    // safety copy exists.
    void ownershipRefusals_data()
    {
        // Selects the edit made to the exported document: 0 changes the owner, 1 changes the
        // authority, 2 removes both as in a backup without ownership data.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("another account") << 0
                                         << QStringLiteral(
                                                "Backup pripada drugom Trevalo nalogu. Podaci nisu menjani.");
        QTest::newRow("another authority")
            << 1 << QStringLiteral("Backup pripada drugom Trevalo nalogu. Podaci nisu menjani.");
        QTest::newRow("ownerless without confirmation")
            << 2 << QStringLiteral("Stari backup nema podatak o vlasniku. Potrebna je izričita potvrda vlasništva.");
    }

    void ownershipRefusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        AccountWorkspaceFixture fixture;
        Harness h(fixture.database());
        fill(*h.db, fullDataset(QStringLiteral("A"), QStringLiteral("B")));
        Json document = waitForTask(h.service->createDocument()).toJson();
        if (kind == 0)
            document["workspaceOwnerUserId"] = "drugi";
        if (kind == 1)
            document["workspaceAuthority"] = "ff";
        if (kind == 2) {
            document.erase("workspaceOwnerUserId");
            document.erase("workspaceAuthority");
        }
        // Parsing has to accept all three variants; the refusal is expected from analyzeRestore,
        // which knows the workspace's owner.
        const ValidatedBackup backup = h.service->parseAndValidateBytes(json::toIndented(document));
        // Moves pending pages from the write-ahead log into the main file, so the hash covers the
        // whole state. The same checkpoint after the refusal brings any write made in between into
        // the second hash; without it such a write could stay in the log unnoticed.
        execute(*h.db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QByteArray hash = sha256(fixture.mainPath());
        QCOMPARE(failureOf([&] { waitForTask(h.service->analyzeRestore(backup, false)); }), text);
        execute(*h.db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QCOMPARE(sha256(fixture.mainPath()), hash);
        QVERIFY(filesBelow(h.supportFolder()).isEmpty());
        // The second argument of analyzeRestore is the user's confirmation of ownership. The same
        // ownerless backup passes once it is true.
        if (kind == 2)
            QCOMPARE(failureOf([&] { waitForTask(h.service->analyzeRestore(backup, true)); }), QString());
    }

    void ownedBackupIntoUnboundWorkspace()
    {
        AccountWorkspaceFixture fixture;
        Harness h(fixture.database());
        fill(*h.db, fullDataset(QStringLiteral("A"), QStringLiteral("B")));
        // Exported while the binding still exists, so that the document carries an owner. Only
        // then is the binding removed.
        const BackupDocument owned = waitForTask(h.service->createDocument());
        execute(*h.db, QStringLiteral("DELETE FROM account_workspace_binding"));
        const ValidatedBackup backup = h.service->parseAndValidateBytes(owned.encodeUtf8());
        // Confirmation is given and the restore is still refused: it helps with a backup that has
        // no owner, but does not replace a sign-in when the backup names one.
        QCOMPARE(failureOf([&] { waitForTask(h.service->analyzeRestore(backup, true)); }),
                 QStringLiteral("Backup pripada nalogu. Prijavite se kao vlasnik pre vraćanja."));
        QVERIFY(filesBelow(h.supportFolder()).isEmpty());
    }

    // The backup must still hold every production SEF identity and ledger the workspace has
    // now; demo ones are not compared.
    void sefRefusals_data()
    {
        // The SQL runs after the backup was taken, so it describes how the workspace moved on. An
        // empty text means the analysis must succeed.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");
        const QString identity = QStringLiteral("Backup ne sadrži postojeći identitet dokumenta na SEF-u. Vraćanje je "
                                                "zaustavljeno da bi se sprečilo ponovno slanje dokumenta.");
        const QString ledger = QStringLiteral("Backup ne sadrži aktuelnu SEF evidenciju i checkpoint. Vraćanje je "
                                              "zaustavljeno; postojeći podaci nisu promenjeni.");
        // The backup knows one production identity, sales id 70 on invoice 2. Giving invoice 1 the
        // id 77 creates one that the backup does not hold.
        QTest::newRow("production invoice the backup lacks")
            << QStringLiteral("UPDATE invoices SET sef_import_environment = 'production', sef_sales_invoice_id = 77 "
                              "WHERE id = 1")
            << identity;
        // Invoice 2 goes from sales id 70 to 78. The invoice exists in the backup, but its current
        // identity does not, so comparing invoice ids alone would miss this case.
        QTest::newRow("production invoice with another sales id")
            << QStringLiteral("UPDATE invoices SET sef_sales_invoice_id = 78 WHERE id = 2") << identity;
        QTest::newRow("demo invoice the backup lacks")
            << QStringLiteral(
                   "UPDATE invoices SET sef_import_environment = 'demo', sef_sales_invoice_id = 1 WHERE id = 1")
            << QString();
        // Moves completed_through past the value saved in the backup, so restoring would put the
        // ledger back to an earlier point.
        QTest::newRow("production ledger that moved on")
            << QStringLiteral("UPDATE sef_sync_ledgers SET completed_through = completed_through + 86400 WHERE "
                              "environment = 'production'")
            << ledger;
        QTest::newRow("demo ledger that moved on")
            << QStringLiteral("UPDATE sef_sync_ledgers SET completed_through = completed_through + 86400 WHERE "
                              "environment = 'demo'")
            << QString();
    }

    void sefRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, text);
        AccountWorkspaceFixture fixture;
        Harness h(fixture.database());
        BackupDataset d = fullDataset(QStringLiteral("A"), QStringLiteral("B"));
        // Same company and tax id as the demo ledger, only the environment differs. Both ledgers
        // are present in each case, so the demo cases also show that an unchanged production
        // ledger passes.
        SefSyncLedger production = d.sefSyncLedgers[0];
        production.environment = QStringLiteral("production");
        d.sefSyncLedgers.append(production);
        // Index 1 is the advance with id 2, the row that the case with another sales id updates.
        d.invoices[1].sefImportEnvironment = QStringLiteral("production");
        d.invoices[1].sefSalesInvoiceId = 70;
        fill(*h.db, d);
        const ValidatedBackup backup =
            h.service->parseAndValidateBytes(waitForTask(h.service->createDocument()).encodeUtf8());
        // Must come after the export above; run earlier, the change would be in the backup too and
        // nothing would be refused.
        execute(*h.db, change);
        QCOMPARE(failureOf([&] { waitForTask(h.service->analyzeRestore(backup, false)); }), text);
        // Holds for the accepted cases as well, because analysis alone never writes a safety copy.
        QVERIFY(filesBelow(h.supportFolder()).isEmpty());
    }

    void dataChangedAfterAnalysis()
    {
        AccountWorkspaceFixture fixture;
        Harness h(fixture.database());
        fill(*h.db, fullDataset(QStringLiteral("A"), QStringLiteral("B")));
        const ValidatedBackup backup =
            h.service->parseAndValidateBytes(waitForTask(h.service->createDocument()).encodeUtf8());
        const RestoreAnalysis analysis = waitForTask(h.service->analyzeRestore(backup, false));
        // Makes the analysis stale. The restore has to notice before it saves a copy, so the
        // support folder stays empty.
        execute(*h.db, QStringLiteral("UPDATE clients SET name = 'Novo ime'"));
        QCOMPARE(failureOf([&] { waitForTask(h.service->restoreAnalyzed(analysis)); }),
                 QStringLiteral("Podaci su se promenili tokom analize. Ponovite proveru backup-a."));
        QVERIFY(filesBelow(h.supportFolder()).isEmpty());
    }

    // A write between the safety copy and the transaction: refused, the copy kept.
    void dataChangedAfterTheSafetyCopy()
    {
        AccountWorkspaceFixture fixture;
        Harness h(fixture.database());
        fill(*h.db, fullDataset(QStringLiteral("A"), QStringLiteral("B")));
        const ValidatedBackup backup =
            h.service->parseAndValidateBytes(waitForTask(h.service->createDocument()).encodeUtf8());
        const RestoreAnalysis analysis = waitForTask(h.service->analyzeRestore(backup, false));
        const QString path = fixture.mainPath();
        // Uses a second connection, as another process would, so the change does not pass through
        // the service's own database object. The path is captured by value.
        h.afterSave = [path] {
            const auto second = Connection::open(path, Connection::Mode::ReadWrite);
            second->execute(QStringLiteral("UPDATE clients SET name = 'Drugi proces'"));
        };
        // A different message from the one for a change during analysis: here the safety copy
        // already exists and the user is told so.
        QCOMPARE(failureOf([&] { waitForTask(h.service->restoreAnalyzed(analysis)); }),
                 QStringLiteral("Podaci su se promenili pre vraćanja. Zaštitni backup je sačuvan; ponovite analizu."));
        const QStringList copies = filesBelow(h.supportFolder());
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies[0].endsWith(QStringLiteral("_0.json")));
    }

    // An insert that fails rolls everything back; the old rows stay and the copy is kept.
    void failedInsertRollsBack()
    {
        AccountWorkspaceFixture fixture;
        Harness h(fixture.database());
        fill(*h.db, fullDataset(QStringLiteral("Staro"), QStringLiteral("Stari kupac")));
        const BackupDocument before = waitForTask(h.service->createDocument());
        Json changed = before.toJson();
        // Makes the backup differ from the workspace. With equal data, a restore that was only
        // partly rolled back could not be told from a clean rollback.
        changed["data"]["companies"][0]["name"] = "Novo";
        const ValidatedBackup backup = h.service->parseAndValidateBytes(json::toIndented(changed));
        const RestoreAnalysis analysis = waitForTask(h.service->analyzeRestore(backup, false));
        // Added after the analysis so that only the restore meets it. It aborts the first insert
        // into tax_periods, by which time the restore's transaction is under way.
        execute(*h.db, QStringLiteral("CREATE TRIGGER forced BEFORE INSERT ON tax_periods BEGIN SELECT RAISE(ABORT, "
                                      "'forced'); END"));
        // Checks only that some error is reported and leaves its wording open.
        QVERIFY(!failureOf([&] { waitForTask(h.service->restoreAnalyzed(analysis)); }).isEmpty());
        execute(*h.db, QStringLiteral("DROP TRIGGER forced"));
        QCOMPARE(waitForTask(h.service->createDocument()).compactDataJson(), before.compactDataJson());
        QCOMPARE(filesBelow(h.supportFolder()).size(), 1);
        auto integrity = [](Session &session) {
            return session.rawSelect(QStringLiteral("PRAGMA integrity_check"))
                .front()
                .text(QStringLiteral("integrity_check"));
        };
        QCOMPARE(waitForFuture(h.db->run(integrity)), std::optional<QString>(QStringLiteral("ok")));
    }

    // The workspace's service is built over its own database and writes the build's version.
    void providerBuildsTheWorkspaceService()
    {
        AccountWorkspaceFixture fixture;
        fill(*fixture.database(), fullDataset(QStringLiteral("A"), QStringLiteral("B")));
        // No harness here: the service comes from the workspace's container, which shows that the
        // provider wires the database and version by itself.
        const auto service = fixture.container().read(app::backupServiceProvider);
        const BackupDocument document = waitForTask(service->createDocument());
        QCOMPARE(document.appVersion, QStringLiteral("1.0.0+1"));
        QCOMPARE(document.workspaceOwnerUserId, std::optional<QString>(fixture.user()));
        QCOMPARE(document.section(QStringLiteral("invoices"))->size(), std::size_t(2));
    }

    void safetyCopiesInOneMicrosecondGetTheNextNumber()
    {
        QTemporaryDir root;
        // The last argument is 5 microseconds. The file name carries the full instant in UTC:
        // 20250301, 093000, then 000 milliseconds and 005 microseconds.
        auto clock = std::make_shared<platform::FakeClock>(DateTime::utc(2025, 3, 1, 9, 30, 0, 0, 5));
        PreRestoreBackupStore store(std::make_shared<platform::RootedKnownFolders>(root.path()), clock);
        // The store needs no data sections, so header fields are enough. Without an owner the copy
        // goes directly into pre-restore-backups, with no owner folder above it.
        BackupDocument document;
        document.format = QString::fromLatin1(kBackupFormatName);
        document.backupVersion = 2;
        document.appVersion = QStringLiteral("1.0.0+1");
        document.databaseSchemaVersion = 37;
        const QString first = store.save(document);
        // The clock has not moved, so the name ending in _0 is taken and the second copy gets _1.
        // Neither overwrites the other.
        const QString second = store.save(document);
        const QString folder = root.path() + QStringLiteral("/support/Trevalo/pre-restore-backups/");
        QCOMPARE(first, folder + QStringLiteral("Trevalo_PRE-RESTORE_20250301093000000005_0.json"));
        QCOMPARE(second, folder + QStringLiteral("Trevalo_PRE-RESTORE_20250301093000000005_1.json"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left

        // The owner id becomes a folder name. Joined to support and the folder below it, "../../x"
        // would lead to "x" directly under the root, so save has to refuse it, and the last check
        // confirms no such folder appeared.
        document.workspaceOwnerUserId = QStringLiteral("../../x");
        document.workspaceAuthority = QStringLiteral("ab");
        QCOMPARE(failureOf([&] { store.save(document); }), QStringLiteral("Vlasništvo backup-a nije ispravno."));
        QVERIFY(!QDir(root.path() + QStringLiteral("/x")).exists());
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included at
// the end, where the full class definition is already visible.
KORVIK_TEST_GUILESS_MAIN(BackupServiceTest)
#include "backup_service_test.moc"
