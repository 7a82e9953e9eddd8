// Workspace files as a failing disk or a careless copy leaves them, and one file opened by
// several programs at once. The rule both hold to: the program never turns a file into a
// worse one. A damaged file is refused with a Serbian text and left byte for byte as it
// was, or it opens intact; no upgrade stores the new version over damage.

#include "legacy_workspace.h"

#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/migrations/workspace_upgrade.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"

#include "test_main.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using namespace korvik;
using namespace korvik::database;
using namespace korvik::database::testing;

namespace {

constexpr qsizetype kPageSize = 4096;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray sha256(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
}

std::unique_ptr<Connection> openFile(const QString &path)
{
    return Connection::open(path, Connection::Mode::ReadWriteCreate);
}

QString pragmaText(Connection &connection, const char *pragma)
{
    const QList<SqlRow> rows = connection.query(QString::fromLatin1(pragma));
    QStringList lines;
    for (const SqlRow &row : rows)
        lines.append(sqlValueText(row.values().first()));
    return lines.join(QLatin1Char('\n'));
}

// The integrity check's report; SQLite's text when the check itself stops at the damage.
QString integrityCheckText(Connection &connection)
{
    try {
        return pragmaText(connection, "PRAGMA integrity_check");
    } catch (const SqliteError &e) {
        return QStringLiteral("%1 (%2)").arg(e.message()).arg(e.resultCode());
    }
}

// The bytes of a workspace at this version with the sample rows; 37 is an upgraded 36.
QByteArray workspaceBytes(int version)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.sqlite"));
    writeLegacyWorkspace(path, std::min(version, schema::kSchemaVersion - 1));
    if (version == schema::kSchemaVersion) {
        auto connection = openFile(path);
        WorkspaceMigrator(migrations::workspaceUpgradeSteps()).open(*connection);
    }
    return fileBytes(path);
}

const QByteArray &templateOf(int version)
{
    static QHash<int, QByteArray> cache;
    if (!cache.contains(version))
        cache.insert(version, workspaceBytes(version));
    return cache[version];
}

// Declared columns the file lacks, as "table.column".
QStringList missingColumns(Connection &connection)
{
    QStringList missing;
    for (const schema::TableDescriptor &table : schema::workspaceTables()) {
        QStringList present;
        for (const SqlRow &row :
             connection.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table.entityName()}))
            present.append(row.requireText(QStringLiteral("name")));
        for (const QString &column : table.columnNames()) {
            if (!present.contains(column))
                missing.append(table.entityName() + QLatin1Char('.') + column);
        }
    }
    return missing;
}

struct Damage
{
    int version;
    std::function<QByteArray(QByteArray)> apply;
};

// The b-tree pages of a file with their kind: 2 and 10 are index pages (interior, leaf),
// 5 and 13 table pages. The page header follows the file header on page 1.
QList<std::pair<qsizetype, int>> btreePages(const QByteArray &bytes)
{
    QList<std::pair<qsizetype, int>> pages;
    for (qsizetype page = 0; page < bytes.size() / kPageSize; ++page) {
        const int type = quint8(bytes.at(page * kPageSize + (page == 0 ? 100 : 0)));
        if (type == 2 || type == 5 || type == 10 || type == 13)
            pages.append({page, type});
    }
    return pages;
}

// A few bytes of the page's cells overwritten, its header and cell pointers left alone: the
// page still reads as a b-tree page, but the keys and values of its cells are other ones.
QByteArray withCellsOverwritten(QByteArray bytes, qsizetype page, quint32 seed)
{
    const qsizetype at = page * kPageSize;
    const qsizetype header = at + (page == 0 ? 100 : 0);
    const int contentStart = (quint8(bytes.at(header + 5)) << 8) | quint8(bytes.at(header + 6));
    const qsizetype from = contentStart == 0 ? kPageSize : contentStart;
    QRandomGenerator random(seed);
    for (int i = 0; i < 4 && from < kPageSize; ++i)
        bytes[at + from + qsizetype(random.bounded(quint32(kPageSize - from)))] = char(random.bounded(256));
    return bytes;
}

QStringList snapshotOf(const QString &path, bool data)
{
    auto connection = Connection::open(path, Connection::Mode::ReadOnly);
    Session session(*connection);
    return data ? comparableDataSnapshot(session) : schemaSnapshot(session);
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class WorkspaceDamageTest : public QObject
{
    Q_OBJECT

private slots:
    void damagedFileIsRefusedUnchangedOrOpensIntact_data()
    {
        QTest::addColumn<Damage>("damage");
        for (const int version : {10, 24, 36, schema::kSchemaVersion}) {
            const qsizetype pages = templateOf(version).size() / kPageSize;
            for (qsizetype page = 0; page < pages; ++page) {
                QTest::newRow(qPrintable(QStringLiteral("v%1 random page %2").arg(version).arg(page + 1)))
                    << Damage{version, [page, version](QByteArray bytes) {
                                  QRandomGenerator random(quint32(version * 1000 + page));
                                  for (qsizetype i = 0; i < kPageSize; ++i)
                                      bytes[page * kPageSize + i] = char(random.bounded(256));
                                  return bytes;
                              }};
            }
            // The stored version is the big-endian integer at offset 60 of the header.
            for (const int offset : {60, 62, 63}) {
                for (int bit = 0; bit < 8; ++bit) {
                    QTest::newRow(
                        qPrintable(QStringLiteral("v%1 version byte %2 bit %3").arg(version).arg(offset).arg(bit)))
                        << Damage{version, [offset, bit](QByteArray bytes) {
                                      bytes[offset] = char(bytes.at(offset) ^ (1 << bit));
                                      return bytes;
                                  }};
                }
            }
            for (const qsizetype size :
                 {qsizetype(1), qsizetype(50), qsizetype(99), qsizetype(100), kPageSize - 1, kPageSize, kPageSize + 1,
                  pages / 2 * kPageSize, (pages - 1) * kPageSize, pages * kPageSize - 1}) {
                QTest::newRow(qPrintable(QStringLiteral("v%1 cut to %2 bytes").arg(version).arg(size)))
                    << Damage{version, [size](QByteArray bytes) { return bytes.left(size); }};
            }
        }
        // Cells of every index and table page overwritten, in files of several versions: an
        // index entry that no longer matches its row, or a row that no longer matches its
        // index entries, which the quick check does not find.
        for (const int version : {10, 15, 24, 31, 36, schema::kSchemaVersion}) {
            for (const auto &[page, type] : btreePages(templateOf(version))) {
                const QString kind = type == 2 || type == 10 ? QStringLiteral("index") : QStringLiteral("table");
                QTest::newRow(qPrintable(QStringLiteral("v%1 %2 page %3 cells").arg(version).arg(kind).arg(page + 1)))
                    << Damage{version, [page, version](QByteArray bytes) {
                                  return withCellsOverwritten(std::move(bytes), page, quint32(version * 1000 + page));
                              }};
            }
        }
    }

    void damagedFileIsRefusedUnchangedOrOpensIntact()
    {
        QFETCH(Damage, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("korvik_app.sqlite"));
        writeBytes(path, damage.apply(templateOf(damage.version)));
        const QByteArray before = sha256(path);

        try {
            auto connection = openFile(path);
            WorkspaceMigrator(migrations::workspaceUpgradeSteps()).open(*connection);
        } catch (const Error &e) {
            QVERIFY2(e.kind() != QStringLiteral("SqliteError"), qPrintable(e.message()));
            QVERIFY2(e.isUserText(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("Datoteka nije menjana.")) ||
                         e.message().contains(QStringLiteral("podaci nisu menjani")),
                     qPrintable(e.message()));
            QCOMPARE(sha256(path), before);
            QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
            return;
        }
        // Opened: then it is a sound workspace at the current version.
        auto connection = Connection::open(path, Connection::Mode::ReadOnly);
        QCOMPARE(integrityCheckText(*connection), QStringLiteral("ok"));
        QCOMPARE(connection->userVersion(), schema::kSchemaVersion);
        QCOMPARE(missingColumns(*connection), QStringList());
    }

    // The damage that quick_check finds in every case: the file is refused, not upgraded.
    void damageInsideATableIsAlwaysRefused_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("old version") << 10;
        QTest::newRow("current version") << int(schema::kSchemaVersion);
    }

    void damageInsideATableIsAlwaysRefused()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("korvik_app.sqlite"));
        writeBytes(path, templateOf(version));
        {
            // A page of the invoices table's b-tree, overwritten with a cell count it cannot hold.
            auto connection = Connection::open(path, Connection::Mode::ReadOnly);
            const qint64 root = connection
                                    ->query(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                                           "'invoices'"))
                                    .first()
                                    .requireInteger(QStringLiteral("rootpage"));
            connection.reset();
            QByteArray bytes = fileBytes(path);
            bytes[(root - 1) * kPageSize + 3] = char(0x7f);
            bytes[(root - 1) * kPageSize + 4] = char(0xff);
            writeBytes(path, bytes);
        }
        const QByteArray before = sha256(path);
        auto connection = openFile(path);
        try {
            WorkspaceMigrator(migrations::workspaceUpgradeSteps()).open(*connection);
            QFAIL("a damaged table was opened");
        } catch (const FileSystemError &e) {
            QCOMPARE(e.message(), corruptWorkspaceMessage());
        }
        connection.reset();
        QCOMPARE(sha256(path), before);
    }

    // An upgrade whose steps leave a file that fails the integrity check is rolled back and
    // refused, never reported as done. The last step here redefines an index over another
    // column than the one its entries hold, as a damaged page of an index would leave it.
    void upgradeThatEndsDamagedIsRolledBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("korvik_app.sqlite"));
        writeBytes(path, templateOf(schema::kSchemaVersion - 1));
        const QByteArray before = sha256(path);
        QList<WorkspaceMigrator::UpgradeStep> steps = migrations::workspaceUpgradeSteps();
        steps.append(
            {schema::kSchemaVersion, [](Session &s) {
                 s.execute(QStringLiteral("CREATE TABLE probe (a INTEGER, b INTEGER)"));
                 s.execute(QStringLiteral("CREATE INDEX probe_a ON probe (a)"));
                 s.execute(QStringLiteral("INSERT INTO probe VALUES (1, 2)"));
                 const qint64 schemaVersion = s.rawSelect(QStringLiteral("PRAGMA schema_version"))
                                                  .first()
                                                  .requireInteger(QStringLiteral("schema_version"));
                 s.execute(QStringLiteral("PRAGMA writable_schema = ON"));
                 s.execute(QStringLiteral(
                     "UPDATE sqlite_master SET sql = 'CREATE INDEX probe_a ON probe (b)' WHERE name = 'probe_a'"));
                 s.execute(QStringLiteral("PRAGMA writable_schema = OFF"));
                 // A new schema cookie makes the connection read the changed schema.
                 s.execute(QStringLiteral("PRAGMA schema_version = %1").arg(schemaVersion + 1));
             }});

        auto connection = openFile(path);
        try {
            WorkspaceMigrator(steps).open(*connection);
            QFAIL("an upgrade that ended in a damaged file was reported as done");
        } catch (const FileSystemError &e) {
            QCOMPARE(e.message(), corruptWorkspaceMessage());
        }
        connection.reset();
        QCOMPARE(sha256(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    }

    // Three programs open one version-10 file at the same moment. Each waits for the write
    // lock of the one upgrading and then finds the work done: all open, and the file equals
    // one that a single program upgraded.
    void threeProcessesUpgradeOneFileAtOnce_data()
    {
        QTest::addColumn<int>("round");
        for (int round = 1; round <= 3; ++round)
            QTest::newRow(qPrintable(QStringLiteral("round %1").arg(round))) << round;
    }

    void threeProcessesUpgradeOneFileAtOnce()
    {
        QTemporaryDir dir;
        const QString reference = dir.filePath(QStringLiteral("reference.sqlite"));
        const QString shared = dir.filePath(QStringLiteral("shared.sqlite"));
        writeLegacyWorkspace(reference, 10);
        writeLegacyWorkspace(shared, 10);
        {
            auto connection = openFile(reference);
            WorkspaceMigrator(migrations::workspaceUpgradeSteps()).open(*connection);
        }

        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/workspace_open_helper");
        const QString startAt = QString::number(QDateTime::currentMSecsSinceEpoch() + 1500);
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < 3; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(helper, {shared, startAt});
            QVERIFY2(process->waitForStarted(10'000), qPrintable(helper));
            processes.push_back(std::move(process));
        }
        int upgraded = 0;
        for (const auto &process : processes) {
            QVERIFY(process->waitForFinished(120'000));
            const QString output = QString::fromUtf8(process->readAll()).trimmed();
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0, qPrintable(output));
            upgraded += output.contains(QStringLiteral("upgraded=1")) ? 1 : 0;
        }
        QCOMPARE(upgraded, 1);

        auto connection = Connection::open(shared, Connection::Mode::ReadOnly);
        QCOMPARE(connection->userVersion(), schema::kSchemaVersion);
        QCOMPARE(pragmaText(*connection, "PRAGMA integrity_check"), QStringLiteral("ok"));
        connection.reset();
        QCOMPARE(snapshotOf(shared, false), snapshotOf(reference, false));
        QCOMPARE(snapshotOf(shared, true), snapshotOf(reference, true));
    }
};

KORVIK_TEST_GUILESS_MAIN(WorkspaceDamageTest)
#include "workspace_damage_test.moc"
