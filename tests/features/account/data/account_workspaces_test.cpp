/*
 * Checks how account workspaces, which are SQLite files below a per-account folder, are created,
 * reopened, listed and refused. Each test gets a new temporary root from init(), with an "outside"
 * folder beside the documents to stand for places an account must not reach. The helpers build
 * databases directly through the SQLite C API and read them back the same way, so the expected
 * rows do not come from the code under test. Refusal tests take the file bytes before the call and
 * compare them afterwards, because a refusal must leave the user's data as it was.
 */
#include "core/errors/errors.h"
#include "core/platform/known_folders.h"
#include "features/account/data/account_workspaces.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace korvik::account;

namespace {

// The id contains letters, so its upper-case form is a different string for the same UUID:
// "0f8fad5b…" against "0F8FAD5B…". The tests need both, because the folder name and the stored
// owner treat case differently.
const QString kUser = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kUpperUser = kUser.toUpper();
const QString kOtherUser = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
// The two authorities have the same length and differ in every character, so a mismatch can come
// from their content alone.
const QString kAuthority = QString(64, QLatin1Char('a'));
const QString kOtherAuthority = QString(64, QLatin1Char('b'));

// Creates the file, and the folders above it, by running the statements in order on a plain SQLite
// connection. Setup goes past AccountWorkspaces on purpose: that is how files with a wrong owner
// or no binding can exist at all.
void makeDatabase(const QString &path, const QStringList &statements)
{
    // SQLite creates a missing file but not its missing folders, so opening would fail without
    // this step.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString &sql : statements) {
        char *message = nullptr;
        const int code = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        // The message is copied before it is freed, as SQLite owns the buffer. On success it stays
        // null, and sqlite3_free accepts null.
        const QString text = message ? QString::fromUtf8(message) : QString();
        sqlite3_free(message);
        QVERIFY2(code == SQLITE_OK, qPrintable(sql + ": " + text));
    }
    sqlite3_close(db);
}

// Gives the table and its one row as separate statements, so that a test can take first() alone
// and get a binding table without an owner. '%1' stands twice in the insert: the user id fills
// both workspace_id and user_id. The CHECK on singleton, together with the primary key, allows a
// single row.
QStringList bindingStatements(const QString &user, const QString &authority)
{
    return {QStringLiteral("CREATE TABLE account_workspace_binding (singleton INTEGER PRIMARY KEY CHECK(singleton=1), "
                           "workspace_id TEXT NOT NULL, authority TEXT NOT NULL, user_id TEXT NOT NULL)"),
            QStringLiteral("INSERT INTO account_workspace_binding VALUES(1,'%1','%2','%1')").arg(user, authority)};
}

// Adds a companies table to a bound workspace. The table is made even when the list is empty,
// which gives the case of a workspace without a company row. Names are pasted into the SQL as they
// are, so they must not contain a single quote.
QStringList workspaceStatements(const QString &user, const QString &authority, const QStringList &companies)
{
    QStringList statements = bindingStatements(user, authority);
    statements << QStringLiteral("CREATE TABLE companies (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                 "setup_completed INTEGER NOT NULL DEFAULT 0)");
    for (const QString &company : companies)
        statements << QStringLiteral("INSERT INTO companies(name) VALUES('%1')").arg(company);
    return statements;
}

// Reads through a connection of its own, opened read-only so that looking at a workspace cannot
// change it or create a missing one. A query that cannot be prepared gives an empty list, which
// then fails the comparison in the test. All values come back as text, so the integer 1 is
// compared as "1".
QList<QStringList> queryRows(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    QList<QStringList> rows;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            // SQLite may reuse the column buffer at the next step, so each value is copied into a
            // QString here.
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
            rows << row;
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A file that is missing or cannot be opened gives an empty array. This lets prepareRefuses use
// the same before-and-after comparison for rows whose file does not exist.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Turns the outcome into text: the message of a StateError, or "<accepted>" when nothing was
// thrown, so a wrongly accepted call shows up clearly in the failed comparison. Any other
// exception type passes through and fails the test.
QString refusal(const std::function<void()> &action)
{
    try {
        action();
    } catch (const korvik::StateError &error) {
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

// One row of prepareRefuses: who asks for which path below the temporary root, the file
// made there first (when statements are given), a link below the root to the outside folder
// (when given), and the refusal that must follow.
struct RefusalCase
{
    // The default values let a row name just the fields it needs. Keep the order: designated
    // initializers must follow it, and prepareRefuses() unpacks the fields by position, so
    // swapping two QString fields would still compile there.
    QString userId = {};
    QString relativePath = {};
    QStringList statements = {};
    QString link = {};
    QString error = {};
};

} // namespace

// Needed for the type to travel through a test data column. It has to stand at global scope, after
// the complete type.
Q_DECLARE_METATYPE(RefusalCase)

class AccountWorkspacesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void newMainWorkspaceIsBoundToTheIdAsGiven();
    void workspaceInSubFoldersAtAnyDepth();
    void prepareRefuses_data();
    void prepareRefuses();
    void prepareRefusesAFileShorterThanAHeader_data();
    void prepareRefusesAFileShorterThanAHeader();
    void discoveryOfAMissingFolderCreatesNothing();
    void discoveryListsWorkspacesWithACompanyByCharacterCodes();
    void discoveryRefuses_data();
    void discoveryRefuses();

private:
    QString documents() const { return QDir(m_root->path()).filePath(QStringLiteral("documents")); }
    // The folder name is the lower-case id, also when the account is asked for with the upper-case
    // one.
    QString accountFolder() const { return documents() + "/Trevalo/" + kUser; }
    QString outside() const { return QDir(m_root->path()).filePath(QStringLiteral("outside")); }

    std::unique_ptr<QTemporaryDir> m_root;
    std::shared_ptr<AccountWorkspaces> m_workspaces;
};

// Qt Test runs this before each test function and again before each data row. Assigning the new
// root destroys the previous QTemporaryDir and removes its files, so no row sees what another
// left. The outside folder is made now because links need a target and prepareRefuses() lists its
// content.
void AccountWorkspacesTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QDir().mkpath(outside());
    m_workspaces =
        std::make_shared<AccountWorkspaces>(std::make_shared<korvik::platform::RootedKnownFolders>(m_root->path()));
}

// Without a path the main workspace is created. The folder uses the lower-case id while the
// binding row keeps the id exactly as given, so the two forms share a folder but are different
// owners.
void AccountWorkspacesTest::newMainWorkspaceIsBoundToTheIdAsGiven()
{
    const QString path =
        korvik::testsupport::waitForTask(prepareAccountDatabase(m_workspaces, kUpperUser, kAuthority, std::nullopt));
    // Computed after the call, since canonicalFilePath() is empty for a path that does not exist
    // and the documents folder is made by the call. The canonical form also covers a temporary
    // root that is reached through a link.
    const QString expected = QFileInfo(documents()).canonicalFilePath() + "/Trevalo/" + kUser + "/korvik_app.sqlite";
    QCOMPARE(path, expected);
    QCOMPARE(queryRows(path, "SELECT singleton,workspace_id,authority,user_id FROM account_workspace_binding"),
             (QList<QStringList>{{"1", kUpperUser, kAuthority, kUpperUser}}));

    // The same owner opens it again; the lower-case form of the same id is another owner.
    QCOMPARE(m_workspaces->prepare(kUpperUser, kAuthority, path), expected);
    // Taken after the successful reopening, so the comparison below covers the refused call alone.
    const QByteArray before = fileBytes(path);
    QCOMPARE(refusal([&] { m_workspaces->prepare(kUser, kAuthority, std::nullopt); }),
             QStringLiteral("Radni prostor pripada drugom nalogu."));
    QCOMPARE(fileBytes(path), before);
}

// Neither "a" nor "b" exists beforehand: prepare must create the chain of folders, bind the new
// file and return its canonical path. Discovery does not look this deep, as the listing test
// shows.
void AccountWorkspacesTest::workspaceInSubFoldersAtAnyDepth()
{
    const QString deep = accountFolder() + "/a/b/korvik_app.sqlite";
    const QString path = m_workspaces->prepare(kUser, kAuthority, deep);
    QCOMPARE(path, QFileInfo(deep).canonicalFilePath());
    QCOMPARE(queryRows(path, "SELECT user_id,authority FROM account_workspace_binding"),
             (QList<QStringList>{{kUser, kAuthority}}));
}

void AccountWorkspacesTest::prepareRefuses_data()
{
    QTest::addColumn<RefusalCase>("row");
    const auto row = [](const char *name, RefusalCase refusal) { QTest::newRow(name) << refusal; };

    const QString account = "documents/Trevalo/" + kUser;
    const QString main = account + "/korvik_app.sqlite";
    const QString outsideFolder = QStringLiteral("Radni prostor nije unutar foldera naloga.");
    const QString otherOwner = QStringLiteral("Radni prostor pripada drugom nalogu.");

    row("other user", {.userId = kUser,
                       .relativePath = main,
                       .statements = bindingStatements(kOtherUser, kAuthority),
                       .error = otherOwner});
    row("other authority", {.userId = kUser,
                            .relativePath = main,
                            .statements = bindingStatements(kUser, kOtherAuthority),
                            .error = otherOwner});
    // Both rows name the right owner, yet the file is refused: the binding must be exactly one
    // row. The table is declared without the CHECK, which would otherwise reject the second
    // insert.
    row("two binding rows",
        {.userId = kUser,
         .relativePath = main,
         .statements =
             {"CREATE TABLE account_workspace_binding (singleton INTEGER, workspace_id TEXT, "
              "authority TEXT, user_id TEXT)",
              QStringLiteral("INSERT INTO account_workspace_binding VALUES(1,'%1','%2','%1')").arg(kUser, kAuthority),
              QStringLiteral("INSERT INTO account_workspace_binding VALUES(2,'%1','%2','%1')").arg(kUser, kAuthority)},
         .error = otherOwner});
    // Just the CREATE statement runs, so the table exists but names no owner. That counts as
    // another owner, not as a new workspace to be bound.
    row("empty binding table", {.userId = kUser,
                                .relativePath = main,
                                .statements = {bindingStatements(kUser, kAuthority).first()},
                                .error = otherOwner});
    // A database that has tables but no binding table gets its own message, since nobody is known
    // to own it. Binding it silently would hand existing data to whoever asked first.
    row("tables without binding",
        {.userId = kUser,
         .relativePath = main,
         .statements = {"CREATE TABLE companies (id INTEGER PRIMARY KEY, name TEXT)"},
         .error = QStringLiteral("Vlasništvo postojeće baze nije potvrđeno. Podaci nisu menjani.")});
    // Begins with the account folder as text but resolves to documents/Trevalo/korvik_app.sqlite,
    // one level above it.
    row("parent step", {.userId = kUser, .relativePath = account + "/../korvik_app.sqlite", .error = outsideFolder});
    row("other file name", {.userId = kUser, .relativePath = account + "/other.sqlite", .error = outsideFolder});
    row("the account folder itself", {.userId = kUser, .relativePath = account, .error = outsideFolder});
    // The folder name "<id>-x" starts with the id, so a bare prefix comparison would accept it.
    // The check has to end at a folder boundary.
    row("sibling with the same prefix", {.userId = kUser,
                                         .relativePath = "documents/Trevalo/" + kUser + "-x/korvik_app.sqlite",
                                         .error = outsideFolder});
    row("upper-case folder", {.userId = kUser,
                              .relativePath = "documents/Trevalo/" + kUpperUser + "/korvik_app.sqlite",
                              .error = outsideFolder});
    // The path looks inside the account folder, but its link leads to the outside folder. The
    // decision must rest on the resolved location.
    row("link to a folder outside", {.userId = kUser,
                                     .relativePath = account + "/link/korvik_app.sqlite",
                                     .link = account + "/link",
                                     .error = outsideFolder});
    // Here "new" does not exist, so the full path has no canonical form to compare. The refusal
    // must come from the part that exists, and before any folder is made, or "new" would appear in
    // the outside folder.
    row("new folder below a link outside", {.userId = kUser,
                                            .relativePath = account + "/link/new/korvik_app.sqlite",
                                            .link = account + "/link",
                                            .error = outsideFolder});
    row("outside the documents",
        {.userId = kUser, .relativePath = QStringLiteral("outside/korvik_app.sqlite"), .error = outsideFolder});
    // The path itself is a proper one for kUser, so the refusal comes from the id. Used as a
    // folder name, "documents/Trevalo/../../outside" would resolve to the outside folder.
    row("malformed user id", {.userId = QStringLiteral("../../outside"),
                              .relativePath = main,
                              .error = QStringLiteral("Neispravan identitet naloga.")});
}

// Runs one row: builds the file and the link, asks for the path, then checks the message and that
// nothing changed in the file or the outside folder. The authority asked for is kAuthority in
// every row.
void AccountWorkspacesTest::prepareRefuses()
{
    QFETCH(RefusalCase, row);
    const auto &[userId, relativePath, statements, link, error] = row;

    const QString path = QDir(m_root->path()).filePath(relativePath);
    if (!statements.isEmpty())
        makeDatabase(path, statements);
    if (!link.isEmpty()) {
        const QString linkPath = QDir(m_root->path()).filePath(link);
        // Creating a link does not create the folder that should hold it.
        QDir().mkpath(QFileInfo(linkPath).path());
        QVERIFY(QFile::link(outside(), linkPath));
    }
    const QByteArray before = fileBytes(path);
    const QStringList outsideBefore = QDir(outside()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QCOMPARE(refusal([&] { m_workspaces->prepare(userId, kAuthority, path); }), error);

    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(outside()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
    // No row names this path, so a file here would mean that a workspace had been written above
    // the documents folder.
    QVERIFY(!QFileInfo::exists(QDir(m_root->path()).filePath(QStringLiteral("korvik_app.sqlite"))));
}

// SQLite reads a 1-byte file as an empty database: binding it would write a new workspace
// over whatever the file was.
void AccountWorkspacesTest::prepareRefusesAFileShorterThanAHeader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("1 byte") << QByteArray("S");
    // An SQLite header is 100 bytes long, so 99 is the longest content that is still too short.
    QTest::newRow("99 bytes") << QByteArray(99, '\x01');
}

void AccountWorkspacesTest::prepareRefusesAFileShorterThanAHeader()
{
    QFETCH(QByteArray, content);
    const QString path =
        QDir(m_root->path())
            .filePath(QStringLiteral("documents/Trevalo/") + kUser + QStringLiteral("/korvik_app.sqlite"));
    QDir().mkpath(QFileInfo(path).path());
    {
        // The inner block closes the file, and so flushes the content, before prepare reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // This refusal is a FileSystemError, which refusal() does not catch, so the test handles it
    // itself.
    try {
        m_workspaces->prepare(kUser, kAuthority, path);
        QFAIL("a damaged file was bound as a new workspace");
    } catch (const korvik::FileSystemError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Datoteka radnog prostora nije ispravna SQLite baza ili je oštećena. Datoteka nije "
                                "menjana."));
    }
    QCOMPARE(fileBytes(path), content);
}

// An account with no folder yet has an empty list, not an error. init() made just the outside
// folder, so a "Trevalo" folder found afterwards would have been created by the discovery.
void AccountWorkspacesTest::discoveryOfAMissingFolderCreatesNothing()
{
    const auto found = korvik::testsupport::waitForTask(discoverAccountWorkspaces(m_workspaces, kUser, kAuthority));
    QVERIFY(found.isEmpty());
    QVERIFY(!QFileInfo::exists(documents() + "/Trevalo"));
}

// Names are ordered by character code: "Beta" (B is 66), "Zeta" (Z is 90), "alfa" (a is 97). An
// order that ignored case would put "alfa" first.
void AccountWorkspacesTest::discoveryListsWorkspacesWithACompanyByCharacterCodes()
{
    const QString account = accountFolder();
    makeDatabase(account + "/korvik_app.sqlite", workspaceStatements(kUser, kAuthority, {"alfa"}));
    makeDatabase(account + "/one/korvik_app.sqlite", workspaceStatements(kUser, kAuthority, {"Zeta"}));
    makeDatabase(account + "/two/korvik_app.sqlite", workspaceStatements(kUser, kAuthority, {"Beta"}));
    // This workspace and the next have the right owner but no company, one lacking the row and the
    // other the table. They are left out of the list without an error.
    makeDatabase(account + "/no-company-row/korvik_app.sqlite", workspaceStatements(kUser, kAuthority, {}));
    makeDatabase(account + "/no-companies/korvik_app.sqlite", bindingStatements(kUser, kAuthority));
    // Two levels down and without a binding: if discovery read this file, it would refuse. The
    // good result shows that it stops at the direct sub-folders.
    makeDatabase(account + "/too/deep/korvik_app.sqlite", {"CREATE TABLE foreign_data (x)"});
    QDir().mkpath(account + "/empty-folder");
    const QByteArray before = fileBytes(account + "/korvik_app.sqlite");

    const auto found = m_workspaces->discover(kUser, kAuthority);
    const QString real = QFileInfo(account).canonicalFilePath();
    QCOMPARE(found, (AccountWorkspaceLocations{{real + "/two/korvik_app.sqlite", "Beta"},
                                               {real + "/one/korvik_app.sqlite", "Zeta"},
                                               {real + "/korvik_app.sqlite", "alfa"}}));
    QCOMPARE(fileBytes(account + "/korvik_app.sqlite"), before);
}

// Each row describes one bad workspace that sits next to a good one. In the linked row the
// database itself is in order, so the link alone causes the refusal.
void AccountWorkspacesTest::discoveryRefuses_data()
{
    QTest::addColumn<QString>("sub");            // sub-folder of the account holding the bad file
    QTest::addColumn<QStringList>("statements"); // the bad file (made outside when `linked`)
    QTest::addColumn<bool>("linked");            // the sub-folder is a link to the outside folder
    QTest::addColumn<QString>("error");

    const QString otherOwner = QStringLiteral("Radni prostor pripada drugom nalogu.");
    QTest::newRow("two companies") << "b" << workspaceStatements(kUser, kAuthority, {"A", "B"}) << false
                                   << QStringLiteral("Identitet agencije nije jednoznačan.");
    QTest::newRow("other user") << "b" << workspaceStatements(kOtherUser, kAuthority, {"A"}) << false << otherOwner;
    QTest::newRow("other authority") << "b" << workspaceStatements(kUser, kOtherAuthority, {"A"}) << false
                                     << otherOwner;
    QTest::newRow("no binding") << "b" << QStringList{"CREATE TABLE companies (name TEXT)"} << false
                                << QStringLiteral("Vlasništvo postojeće baze nije potvrđeno.");
    QTest::newRow("folder linked outside") << "b" << workspaceStatements(kUser, kAuthority, {"A"}) << true
                                           << QStringLiteral("Radni prostor nije unutar foldera naloga.");
}

void AccountWorkspacesTest::discoveryRefuses()
{
    QFETCH(QString, sub);
    QFETCH(QStringList, statements);
    QFETCH(bool, linked);
    QFETCH(QString, error);

    // A good workspace is present in every row, so one bad neighbour must fail the whole discovery
    // instead of giving a shortened list. It also creates the account folder that the link below
    // needs.
    makeDatabase(accountFolder() + "/a/korvik_app.sqlite", workspaceStatements(kUser, kAuthority, {"Good"}));
    if (linked) {
        makeDatabase(outside() + "/korvik_app.sqlite", statements);
        QVERIFY(QFile::link(outside(), accountFolder() + "/" + sub));
    } else {
        makeDatabase(accountFolder() + "/" + sub + "/korvik_app.sqlite", statements);
    }
    QCOMPARE(refusal([&] { m_workspaces->discover(kUser, kAuthority); }), error);
}

KORVIK_TEST_GUILESS_MAIN(AccountWorkspacesTest)
#include "account_workspaces_test.moc"
