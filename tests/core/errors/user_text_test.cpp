/*
 * Checks which failures are shown to the user in their own words and which give way to a fallback
 * sentence. The data rows run small failing actions and keep each exception as an exception_ptr,
 * and one test body passes it to userFacingText. The damaged and refused database rows come from
 * SQLite itself, using files in a temporary folder that initTestCase checks first. A separate test
 * covers errors that wrap another error.
 */
#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/sql_value.h"
#include "core/errors/errors.h"
#include "core/errors/user_text.h"
#include "core/json/json.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace korvik;

// Qt Test stores column values as metatypes, so addColumn and QFETCH need this type declared.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

const QString kFallback = QStringLiteral("Operacija nije uspela. Pokušajte ponovo.");

// Catches any thrown type, even an int. A null result means the action returned normally, which
// textForAFailure treats as a broken row.
template <typename F> std::exception_ptr failureOf(F &&action)
{
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// An error that passes on another one's message, as the account start-up failure does.
class WrappingError : public StateError
{
public:
    // The location is taken here, so where() names this constructor and not the code that built
    // the wrapper.
    explicit WrappingError(const Error &cause) : StateError(cause, std::source_location::current()) {}
};

} // namespace

class UserTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textForAFailure_data();
    void textForAFailure();
    void wrappingKeepsATechnicalMessageTechnical();

private:
    // A file that is no database: SQLite answers "file is not a database" at the first read.
    std::exception_ptr damagedDatabaseFailure() const;
    // A statement SQLite refuses: "no such table".
    std::exception_ptr refusedStatementFailure() const;

    QTemporaryDir m_folder;
};

void UserTextTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

std::exception_ptr UserTextTest::damagedDatabaseFailure() const
{
    const QString path = m_folder.filePath(QStringLiteral("damaged.sqlite"));
    QFile file(path);
    // A setup problem gives null, the same as an action that threw nothing, so the row guard
    // reports it.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'x')) != 4096)
        return nullptr;
    // Closing flushes the buffered bytes to disk before SQLite opens the same path.
    file.close();
    // Opening and querying both run inside the action, so a failure at either step is captured.
    return failureOf([&] {
        auto connection = database::Connection::open(path, database::Connection::Mode::ReadOnly);
        connection->query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    });
}

std::exception_ptr UserTextTest::refusedStatementFailure() const
{
    // Both the data rows and the wrapping test call this. The second call finds the file left by
    // the first, which still has no such table.
    const QString path = m_folder.filePath(QStringLiteral("empty.sqlite"));
    return failureOf([&] {
        auto connection = database::Connection::open(path, database::Connection::Mode::ReadWriteCreate);
        connection->query(QStringLiteral("SELECT count(*) FROM missing_table"));
    });
}

void UserTextTest::textForAFailure_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("expected");

    const QString own = QStringLiteral("Radni prostor pripada drugom nalogu.");
    // The lambda runs at once inside failureOf, so capturing the local text by reference is fine.
    QTest::newRow("own state error") << failureOf([&] { throw StateError(own); }) << own;
    // The path travels in the error but must not appear in the shown text.
    QTest::newRow("own file-system error")
        << failureOf([] { throw FileSystemError(QStringLiteral("Fajl nije moguće sačuvati."), QStringLiteral("/x")); })
        << QStringLiteral("Fajl nije moguće sačuvati.");
    QTest::newRow("own argument error") << failureOf([] {
        throw ArgumentError(QStringLiteral("scale"), QStringLiteral("Broj decimala mora biti 2."));
    }) << QStringLiteral("Broj decimala mora biti 2.");

    // Damage is the one SQLite failure in this table with a sentence of its own; the rows after it
    // expect the fallback.
    QTest::newRow("sqlite error of a damaged file")
        << damagedDatabaseFailure()
        << QStringLiteral("Datoteka radnog prostora je oštećena. Vratite radni prostor iz rezervne kopije.");
    QTest::newRow("sqlite error of a refused statement") << refusedStatementFailure() << kFallback;
    QTest::newRow("sqlite error raised by hand")
        << failureOf([] { throw database::SqliteError(QStringLiteral("database is locked"), 5, 5); }) << kFallback;
    QTest::newRow("integrity check") << failureOf([] {
        throw database::InvalidDataError(QStringLiteral("Invalid data for clients"));
    }) << kFallback;
    QTest::newRow("null in a non-null column") << failureOf([] {
        const database::SqlRow row(QStringList{QStringLiteral("id")}, {database::SqlValue{}});
        row.requireInteger(QStringLiteral("id"));
    }) << kFallback;
    // This is the same class as in the first row. The TechnicalText mark on the message, not the
    // type of the error, sends it to the fallback.
    QTest::newRow("technical state error")
        << failureOf([] { throw StateError(TechnicalText(QStringLiteral("Expected one row of clients"))); })
        << kFallback;
    QTest::newRow("technical argument error") << failureOf([] {
        throw ArgumentError(QStringLiteral("sql"), TechnicalText(QStringLiteral("The SQL text holds no statement")));
    }) << kFallback;
    // One column name with no values: the SqlRow constructor itself has to throw.
    QTest::newRow("misuse inside the database layer")
        << failureOf([] { const database::SqlRow row(QStringList{QStringLiteral("id")}, {}); }) << kFallback;
    QTest::newRow("library text inside our own error")
        << failureOf([] { json::parse(QByteArrayLiteral("{not json")); }) << kFallback;
    // A message with nothing in it must not leave the user with a blank text.
    QTest::newRow("empty own message") << failureOf([] { throw StateError(QString()); }) << kFallback;
    QTest::newRow("standard exception") << failureOf([] { throw std::runtime_error("bad optional access"); })
                                        << kFallback;
    QTest::newRow("thrown value that is no exception") << failureOf([] { throw 42; }) << kFallback;
    QTest::newRow("no failure") << std::exception_ptr() << kFallback;
}

void UserTextTest::textForAFailure()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, expected);

    // Null is allowed in one row only. Without this check, a row expecting the fallback could pass
    // although its action threw nothing, because null gives the fallback too.
    QVERIFY2(failure || QTest::currentDataTag() == QByteArrayView("no failure"), "the row raised nothing");
    QCOMPARE(userFacingText(failure, kFallback), expected);
    // Rethrowing a null exception_ptr is undefined behaviour, so the null row ends here.
    if (!failure)
        return;
    // The overload taking a std::exception must agree with the exception_ptr one. The thrown 42
    // lands in the catch-all, since it has no such form.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &caught) {
        QCOMPARE(userFacingText(caught, kFallback), expected);
    } catch (...) {
    }
}

void UserTextTest::wrappingKeepsATechnicalMessageTechnical()
{
    const std::exception_ptr refused = refusedStatementFailure();
    QVERIFY(refused);
    try {
        std::rethrow_exception(refused);
    } catch (const database::SqliteError &error) {
        // With an empty message the fallback below would prove nothing, since empty text gives the
        // fallback anyway.
        QVERIFY(!error.message().isEmpty());
        const WrappingError wrapped(error);
        QCOMPARE(wrapped.message(), error.message());
        // The wrapper repeats SQLite's text word for word, yet that text must still count as
        // technical.
        QCOMPARE(userFacingText(wrapped, kFallback), kFallback);
    } catch (...) {
        QFAIL("a refused statement should fail with SQLite's own error");
    }
    // The opposite case: a message fit for the user stays visible after wrapping. The inner error
    // is a temporary that is gone after this statement, so the wrapper must hold the text itself.
    const WrappingError ownWrapped(StateError(QStringLiteral("Nepoznato okruženje.")));
    QCOMPARE(userFacingText(ownWrapped, kFallback), QStringLiteral("Nepoznato okruženje."));
}

KORVIK_TEST_GUILESS_MAIN(UserTextTest)
#include "user_text_test.moc"
