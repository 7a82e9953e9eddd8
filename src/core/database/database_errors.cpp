#include "core/database/database_errors.h"

#include <sqlite3.h>

namespace korvik::database {

SqliteError::SqliteError(QString message, int resultCode, int extendedCode, std::source_location where)
    : Error(TechnicalText(std::move(message)), where), m_resultCode(resultCode), m_extendedCode(extendedCode)
{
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
