/*
 * Checks the store that keeps unsaved invoice states on disk so they can be recovered after a
 * crash. A store opens a slot for a document, kind and scope; the slot writes numbered revisions
 * alternately into two files and reads back the newest one that is valid. The tests damage these
 * files, clear them, exceed the size cap and kill a writing process, and then read again. Many of
 * them read through a newly opened slot, so the answer comes from the disk and not from the slot
 * that wrote it.
 */
#include "core/errors/errors.h"
#include "core/platform/known_folders.h"
#include "features/invoices/data/invoice_recovery_store.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using korvik::Json;
using namespace korvik::invoices;

namespace {

// These three values together identify the slot; a different document, for example, leads to
// another folder.
const QString kDocument = QStringLiteral("42");
const QString kKind = QStringLiteral("invoice:foreign");
const QString kScope = QStringLiteral("korvik:user-1:7:2025-03-01T08:00:00Z");

// The mark tells revisions apart: tests write mark 1 first and mark 2 next, so the mark read back
// shows which file was used.
Json stateWith(int mark)
{
    Json state = Json::object();
    state["client"] = 3;
    state["mark"] = mark;
    state["currency"] = "EUR";
    return state;
}

// Sorted by name so it can be compared with a fixed list. Pending files are listed too, so an
// exact match also proves that none was left behind.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Replaces the whole content. The file is closed when the function returns, so a slot read
// afterwards sees the new bytes.
void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A slot file of `payload` (without its hash) whose string "@" is replaced by `raw` text,
// with the hash over exactly those bytes: a file that passes every check but its contents'.
QByteArray signedWith(Json payload, const QByteArray &raw)
{
    // The hash covers the payload without its own field, so that field has to go before the text
    // is built.
    payload.erase("sha256");
    // Working on the text allows contents that would be awkward to build as a `Json`, such as
    // thousands of nested arrays. The quotes are replaced along with the "@", so `raw` lands as a
    // JSON value and not inside a string.
    QByteArray body = korvik::json::toCompact(payload).replace("\"@\"", raw);
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    // Drops the closing brace so the hash can be added as the last field: {"a":1} becomes
    // {"a":1,"sha256":"..."}. The hash is taken before this, over the complete object.
    body.chop(1);
    return body + ",\"sha256\":\"" + hash + "\"}";
}

// Returns an empty array if the file cannot be opened.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class InvoiceRecoveryStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Points all known folders into `m_root`, so the tests never touch the user's real application
    // data.
    std::shared_ptr<korvik::platform::RootedKnownFolders> m_folders;

    // Builds a new store and slot on each call, as a restarted program would.
    RecoverySlot openSlot() const { return InvoiceRecoveryStore(m_folders).open(kDocument, kKind, kScope); }

private slots:
    // Qt Test calls this before each test function and each data row. Replacing the old temporary
    // directory also deletes it, so no files carry over.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_folders = std::make_shared<korvik::platform::RootedKnownFolders>(m_root->path());
    }

    void opensAFolderNamedByTheIdentityHash()
    {
        const RecoverySlot slot = openSlot();
        // The hashed identity is a compact JSON array in the order scope, kind, document, the
        // reverse of the arguments of `open`. A change in order or spacing would give another
        // folder, and states saved earlier would no longer be found.
        const QByteArray identity = R"(["korvik:user-1:7:2025-03-01T08:00:00Z","invoice:foreign","42"])";
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex());
        QCOMPARE(slot.folder(), m_folders->applicationSupport() + QStringLiteral("/invoice-recovery/") + hash);
        QVERIFY(QFileInfo(slot.folder()).isDir());
        QVERIFY(openSlot().folder() == slot.folder());
        QVERIFY(InvoiceRecoveryStore(m_folders).open(QStringLiteral("new"), kKind, kScope).folder() != slot.folder());
    }

    // Odd revisions go to 1.json and even ones to 0.json, so a write never replaces the revision
    // just before it: 1 goes to 1.json, 2 to 0.json, and 3 over 1.json again.
    void writesRevisionsIntoTheSlotOfTheirParity()
    {
        RecoverySlot slot = openSlot();
        QVERIFY(!slot.read());
        slot.write(stateWith(1), QStringLiteral("2025-05-01T10:00:00"));
        QCOMPARE(filesIn(slot.folder()), QStringList{QStringLiteral("1.json")});
        slot.write(stateWith(2), std::nullopt);
        QCOMPARE(filesIn(slot.folder()), (QStringList{QStringLiteral("0.json"), QStringLiteral("1.json")}));

        const std::optional<Json> payload = slot.read();
        QVERIFY(payload);
        QStringList keys;
        for (const auto &item : payload->items())
            keys << QString::fromStdString(item.key());
        // The hash is not among the keys, so the slot removes it before handing the payload out.
        QCOMPARE(keys, (QStringList{"version", "id", "kind", "document", "revision", "savedAt", "baseline", "state",
                                    "cleared"}));
        QCOMPARE(payload->at("revision").get<qint64>(), 2);
        // The second write had no baseline, which is stored as null; the key itself remains.
        QVERIFY(payload->at("baseline").is_null());
        QCOMPARE(korvik::json::toCompact(payload->at("state")), korvik::json::toCompact(stateWith(2)));
        QCOMPARE(QString::fromStdString(payload->at("kind").get<std::string>()), kKind);
        QCOMPARE(QString::fromStdString(payload->at("document").get<std::string>()), kDocument);
        QCOMPARE(payload->at("cleared").get<bool>(), false);

        // A slot opened later goes on from the newest revision on disk.
        RecoverySlot again = openSlot();
        again.write(stateWith(3), QStringLiteral("b"));
        QCOMPARE(again.read()->at("revision").get<qint64>(), 3);
        QCOMPARE(QString::fromStdString(again.read()->at("baseline").get<std::string>()), QStringLiteral("b"));
    }

    // The expected mark tells which file wins: 2 is the newest, 1 the one before it, and 0 means
    // that nothing can be read.
    void theNewestValidPayloadWins_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("expectedMark");
        QTest::newRow("newest cut short") << QStringLiteral("truncate") << 1;
        QTest::newRow("newest with a changed byte") << QStringLiteral("flip") << 1;
        QTest::newRow("newest of another document") << QStringLiteral("document") << 1;
        QTest::newRow("newest of another format version") << QStringLiteral("version") << 1;
        QTest::newRow("both unreadable") << QStringLiteral("both") << 0;
        QTest::newRow("a pending file left behind") << QStringLiteral("pending") << 2;
        // The control for the two rows below: a file built by `signedWith` with its state
        // unchanged is accepted, so those are turned down for their contents and not for how they
        // were signed.
        QTest::newRow("newest re-signed unchanged") << QStringLiteral("resigned") << 2;
        QTest::newRow("newest nested 30,000 levels deep, hash valid") << QStringLiteral("deep") << 1;
        QTest::newRow("newest of 9 MiB, hash valid") << QStringLiteral("large") << 1;
    }

    void theNewestValidPayloadWins()
    {
        QFETCH(QString, damage);
        QFETCH(int, expectedMark);
        RecoverySlot slot = openSlot();
        slot.write(stateWith(1), std::nullopt);
        slot.write(stateWith(2), std::nullopt);
        // Revision 2 is even, so the newest state is in 0.json and mark 1 remains in 1.json.
        const QString newest = QDir(slot.folder()).filePath(QStringLiteral("0.json"));
        const QByteArray bytes = contents(newest);
        if (damage == QLatin1String("truncate")) {
            overwrite(newest, bytes.left(bytes.size() / 2));
        } else if (damage == QLatin1String("flip")) {
            // The result is still valid JSON with all its fields, so only the hash can reveal the
            // change.
            QByteArray changed = bytes;
            changed.replace("\"mark\":2", "\"mark\":9");
            overwrite(newest, changed);
        } else if (damage == QLatin1String("document") || damage == QLatin1String("version")) {
            // A whole payload with a valid hash, but not this slot's.
            Json payload = korvik::json::parse(bytes);
            payload.erase("sha256");
            if (damage == QLatin1String("document"))
                payload["document"] = "43";
            else
                payload["version"] = 2;
            // Computed after the change and before the field is added, so the hash is valid and
            // only the document or version can rule the file out.
            payload["sha256"] = QCryptographicHash::hash(korvik::json::toCompact(payload), QCryptographicHash::Sha256)
                                    .toHex()
                                    .toStdString();
            overwrite(newest, korvik::json::toCompact(payload));
        } else if (damage == QLatin1String("resigned") || damage == QLatin1String("deep") ||
                   damage == QLatin1String("large")) {
            // The state is taken out as text before "@" takes its place; for "resigned" exactly
            // that text is put back.
            Json payload = korvik::json::parse(bytes);
            QByteArray raw = korvik::json::toCompact(payload["state"]);
            if (damage == QLatin1String("deep"))
                raw = QByteArray(30000, '[') + QByteArray(30000, ']');
            else if (damage == QLatin1String("large"))
                raw = "{\"mark\":9,\"note\":\"" + QByteArray(9 * 1024 * 1024, 'a') + "\"}";
            payload["state"] = "@";
            overwrite(newest, signedWith(payload, raw));
        } else if (damage == QLatin1String("both")) {
            overwrite(newest, "{");
            overwrite(QDir(slot.folder()).filePath(QStringLiteral("1.json")), "\xff\xfe");
        } else {
            // A leftover of an interrupted write, lying beside an intact 0.json, must be ignored.
            overwrite(newest + QStringLiteral(".pending"), bytes.left(10));
        }
        const std::optional<Json> payload = openSlot().read();
        if (expectedMark == 0) {
            QVERIFY(!payload);
            return;
        }
        QVERIFY(payload);
        QCOMPARE(payload->at("state").at("mark").get<int>(), expectedMark);
    }

    // The 5 MiB note puts the payload over the cap. The write has to fail before it touches a
    // file: revision 1 is still readable, and neither 0.json nor a pending file appears.
    void aPayloadBeyondTheCapIsNotWritten()
    {
        RecoverySlot slot = openSlot();
        slot.write(stateWith(1), std::nullopt);
        Json huge = stateWith(2);
        huge["note"] = std::string(5 * 1024 * 1024, 'a');
        QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, slot.write(huge, std::nullopt));
        QCOMPARE(openSlot().read()->at("state").at("mark").get<int>(), 1);
        QCOMPARE(filesIn(slot.folder()), QStringList{QStringLiteral("1.json")});
    }

    // Clearing is itself a revision. After 1 and 2 it writes 3 into 1.json and removes 0.json, so
    // no older state can come back as the newest valid one.
    void clearingLeavesOnlyTheClearedRevision()
    {
        RecoverySlot slot = openSlot();
        slot.write(stateWith(1), std::nullopt);
        slot.write(stateWith(2), std::nullopt);
        // A pending file may hold a state as well, so clearing has to remove it too.
        overwrite(QDir(slot.folder()).filePath(QStringLiteral("1.json.pending")), "x");
        slot.clear();
        QVERIFY(!slot.read());
        QVERIFY(!openSlot().read());
        QCOMPARE(filesIn(slot.folder()), QStringList{QStringLiteral("1.json")});
        // The cleared revision was 3; the next write goes on from it.
        slot.write(stateWith(4), std::nullopt);
        QCOMPARE(openSlot().read()->at("revision").get<qint64>(), 4);
    }

    // Kills a separate writing process at random moments. The child prints a revision once it is
    // written, so the disk must hold the last printed one, or the next if the kill fell between
    // writing and printing.
    void aKilledWriterLeavesTheLastPrintedRevisionOrTheNext()
    {
        constexpr int kRevisions = 200;
        QRandomGenerator *random = QRandomGenerator::global();
        for (int round = 0; round < 12; ++round) {
            QTemporaryDir root;
            QProcess child;
            child.start(QStringLiteral(KORVIK_RECOVERY_SLOT_WRITER), {root.path(), QString::number(kRevisions)});
            QVERIFY(child.waitForStarted());
            // Kill after a random number of printed revisions, a random moment later, so that
            // kills land before, inside and after writes.
            const int killAfter = random->bounded(0, kRevisions);
            int printed = 0;
            QByteArray output;
            // Also ends when the child exits by itself, so a fast or failed child cannot keep the
            // loop waiting forever.
            while (printed < killAfter && child.state() == QProcess::Running) {
                child.waitForReadyRead(5000);
                output += child.readAllStandardOutput();
                printed = output.count('\n');
            }
            QThread::usleep(random->bounded(0, 3000));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            // Fetches lines printed before the kill but not yet read. Without them the last
            // printed revision would seem older than it was, and a correct result could look too
            // new.
            output += child.readAllStandardOutput();
            const QList<QByteArray> lines = output.split('\n');
            // What follows the last newline is empty or a line cut short, so the last whole line
            // is the one before it: "1\n2\n3" gives 2. With no newline at all nothing was
            // reported, which counts as 0.
            const int lastPrinted = output.count('\n') == 0 ? 0 : lines.at(lines.size() - 2).toInt();

            const std::optional<Json> payload =
                InvoiceRecoveryStore(std::make_shared<korvik::platform::RootedKnownFolders>(root.path()))
                    .open(QStringLiteral("new"), QStringLiteral("invoice:domestic"), QStringLiteral("scope:user:1"))
                    .read();
            const int found = payload ? payload->at("state").at("mark").get<int>() : 0;
            // An older revision would mean that a reported write was lost.
            QVERIFY2(
                found == lastPrinted || found == lastPrinted + 1,
                qPrintable(QStringLiteral("round %1: printed %2, found %3").arg(round).arg(lastPrinted).arg(found)));
            // Whatever survives must be whole: the revision matches the mark, and the notes have
            // their full 48 * 1024 = 49,152 characters.
            if (payload) {
                QCOMPARE(payload->at("revision").get<int>(), found);
                QCOMPARE(payload->at("state").at("notes").get<std::string>().size(), std::size_t(48 * 1024));
            }
        }
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoiceRecoveryStoreTest)
#include "invoice_recovery_store_test.moc"
