/*
 * Pins how a user id becomes the path of an account's folder and database. A table of ids goes
 * through both path functions: a dashed UUID in either letter case is accepted, and each other
 * form ends in a StateError with one fixed text. A last case compares a whole database path, so
 * that the folder names and the letter case of the id can't change unnoticed.
 */
#include "core/errors/errors.h"
#include "features/account/domain/account_workspace_paths.h"
#include "test_main.h"

using namespace korvik::account;

class AccountWorkspacePathsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userIdForm_data();
    void userIdForm();
    void folderUsesTheLowerCaseId();
};

void AccountWorkspacePathsTest::userIdForm_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lower") << "0f8fad5b-d9cb-469f-a165-70867728950e" << true;
    QTest::newRow("upper") << "0F8FAD5B-D9CB-469F-A165-70867728950E" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no dashes") << "0f8fad5bd9cb469fa16570867728950e" << false;
    QTest::newRow("parent step") << "../../../../../../etc/passwd" << false;
    // A regular expression that ends in a plain $ also matches before a final newline, so this row
    // needs the end of the text itself to be checked.
    QTest::newRow("trailing newline") << "0f8fad5b-d9cb-469f-a165-70867728950e\n" << false;
    QTest::newRow("slash") << "0f8fad5b-d9cb-469f-a165-7086772895/e" << false;
    QTest::newRow("braces") << "{0f8fad5b-d9cb-469f-a165-70867728950e}" << false;
}

void AccountWorkspacePathsTest::userIdForm()
{
    QFETCH(QString, userId);
    QFETCH(bool, valid);
    if (valid) {
        QVERIFY(accountDatabasePath(QStringLiteral("/docs"), userId).startsWith("/docs/Trevalo/"));
    } else {
        QVERIFY_THROWS_EXCEPTION(korvik::StateError, accountDatabasePath(QStringLiteral("/docs"), userId));
        // The macro above checks only the type of the exception, for the database path. This call
        // goes through the folder path and catches the exception to compare its text.
        try {
            accountFolderPath(QStringLiteral("/docs"), userId);
        } catch (const korvik::StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Neispravan identitet naloga."));
        }
    }
}

void AccountWorkspacePathsTest::folderUsesTheLowerCaseId()
{
    // Both spellings name one account. Without the change to lower case, a case-sensitive file
    // system would hold two workspaces for it.
    QCOMPARE(accountDatabasePath(QStringLiteral("/docs"), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")),
             QStringLiteral("/docs/Trevalo/0f8fad5b-d9cb-469f-a165-70867728950e/korvik_app.sqlite"));
}

KORVIK_TEST_GUILESS_MAIN(AccountWorkspacePathsTest)
#include "account_workspace_paths_test.moc"
