#pragma once

#include "core/errors/errors.h"

namespace korvik::database {

// The three errors below are technical by type: their messages are SQLite's and the
// integrity check's English texts, kept for logs and tests; a screen shows its own text
// (userFacingText) in their place, however they were raised.

// A statement or a connection that SQLite refused. The message is SQLite's own text (for a
// trigger it is the trigger's message, such as "SEF imported document is immutable").
class SqliteError : public Error
{
public:
    SqliteError(QString message, int resultCode, int extendedCode,
                std::source_location where = std::source_location::current());
    int resultCode() const noexcept { return m_resultCode; }
    int extendedCode() const noexcept { return m_extendedCode; }
    bool isConstraintViolation() const noexcept;
    QString kind() const override;

protected:
    // For DatabaseFileError: a Serbian text to show in place of SQLite's.
    struct ShownAs
    {
        QString text;
    };
    SqliteError(ShownAs text, int resultCode, int extendedCode, std::source_location where);

private:
    int m_resultCode;
    int m_extendedCode;
};

// SQLite failed because of the file or what holds it, not because of the statement: a full
// disk, a file that cannot be written or opened, a read or write of the disk that failed,
// another program holding the lock, a damaged file. Still a SqliteError (same codes, same
// kind for diagnostics), but its message is the Serbian text a screen shows, so it passes
// the user-text boundary; SQLite's own text stays in sqliteMessage() for logs.
class DatabaseFileError : public SqliteError
{
public:
    DatabaseFileError(QString sqliteMessage, int resultCode, int extendedCode,
                      std::source_location where = std::source_location::current());
    const QString &sqliteMessage() const noexcept { return m_sqliteMessage; }

private:
    QString m_sqliteMessage;
};

// The Serbian text of a failure of the file (result codes FULL, READONLY, PERM, CANTOPEN,
// IOERR, BUSY, LOCKED, CORRUPT, NOTADB); empty for a failure of the statement itself.
QString fileFailureText(int resultCode);
// Throws DatabaseFileError for a failure of the file, SqliteError for any other.
[[noreturn]] void throwSqliteFailure(QString message, int resultCode, int extendedCode,
                                     std::source_location where = std::source_location::current());

// A write refused by the integrity check before any SQL ran: a null in a NOT NULL column
// or a required column missing on insert.
class InvalidDataError : public Error
{
public:
    explicit InvalidDataError(QString message, std::source_location where = std::source_location::current());
    QString kind() const override;
};

// A NULL (or missing value) read from a NOT NULL column; no row object is built.
class NullValueError : public Error
{
public:
    explicit NullValueError(QString message, std::source_location where = std::source_location::current());
    QString kind() const override;
};

} // namespace korvik::database
