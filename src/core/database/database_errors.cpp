/*
 * Turns SQLite result codes into the module's exceptions. throwSqliteFailure() asks
 * fileFailureText() for a text to show: if there is one, the failure lies with the file and
 * becomes a DatabaseFileError, otherwise a plain SqliteError. The base class gets either a
 * TechnicalText or a plain string, and that choice separates messages for logs from those for
 * screens.
 */
#include "core/database/database_errors.h"

#include <sqlite3.h>

namespace korvik::database {

SqliteError::SqliteError(QString message, int resultCode, int extendedCode, std::source_location where)
    : Error(TechnicalText(std::move(message)), where), m_resultCode(resultCode), m_extendedCode(extendedCode)
{
}

SqliteError::SqliteError(ShownAs text, int resultCode, int extendedCode, std::source_location where)
    : Error(std::move(text.text), where), m_resultCode(resultCode), m_extendedCode(extendedCode)
{
}

// Goes through the ShownAs constructor because the public one would wrap the text as technical. An
// unlisted code would give an empty message.
DatabaseFileError::DatabaseFileError(QString sqliteMessage, int resultCode, int extendedCode,
                                     std::source_location where)
    : SqliteError(ShownAs{fileFailureText(resultCode)}, resultCode, extendedCode, where),
      m_sqliteMessage(std::move(sqliteMessage))
{
}

QString fileFailureText(int resultCode)
{
    // Accepts extended codes as well: 266, a failed read, gives 266 & 0xff = 10, SQLITE_IOERR.
    switch (resultCode & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("Na disku nema dovoljno mesta za radni prostor.");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("U datoteku radnog prostora nije moguće upisivati. Proverite prava pristupa.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("Datoteku radnog prostora nije moguće otvoriti.");
    case SQLITE_IOERR:
        return QStringLiteral("Datoteku radnog prostora nije moguće pročitati ili upisati. Proverite disk.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Radni prostor trenutno koristi drugi program. Pokušajte ponovo.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        // Damage that appears after the opening's check (a failing disk, another program
        // writing the file) is met by a later statement; the opening itself refuses a damaged
        // file in its own words.
        return QStringLiteral("Datoteka radnog prostora je oštećena. Vratite radni prostor iz rezervne kopije.");
    default:
        // Empty is the signal throwSqliteFailure() tests, so adding a case above also changes the
        // type thrown for that code.
        return {};
    }
}

void throwSqliteFailure(QString message, int resultCode, int extendedCode, std::source_location where)
{
    if (!fileFailureText(resultCode).isEmpty())
        throw DatabaseFileError(std::move(message), resultCode, extendedCode, where);
    throw SqliteError(std::move(message), resultCode, extendedCode, where);
}

InvalidDataError::InvalidDataError(QString message, std::source_location where)
    : Error(TechnicalText(std::move(message)), where)
{
}

NullValueError::NullValueError(QString message, std::source_location where)
    : Error(TechnicalText(std::move(message)), where)
{
}

bool SqliteError::isConstraintViolation() const noexcept
{
    // Compares without a mask, so the constructor must be given the primary code: 19 matches, the
    // extended code 2067 for a unique violation does not.
    return m_resultCode == SQLITE_CONSTRAINT;
}

QString SqliteError::kind() const
{
    return QStringLiteral("SqliteError");
}
QString InvalidDataError::kind() const
{
    return QStringLiteral("InvalidDataError");
}
QString NullValueError::kind() const
{
    return QStringLiteral("NullValueError");
}

} // namespace korvik::database
