/*
 * Builds the program's errors and names their kinds. The constructor chosen sets the user-text
 * mark: a QString message leaves it true, a TechnicalText makes it false, and wrapping a cause
 * copies the cause's mark along with its text.
 */
#include "core/errors/errors.h"

namespace korvik {

// m_utf8 is converted from the member, because the parameter has been moved from. This needs
// m_message to stay declared before m_utf8 in the class.
Error::Error(QString message, std::source_location where)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_where(where)
{
}

Error::Error(TechnicalText message, std::source_location where)
    : m_message(std::move(message.text)), m_utf8(m_message.toUtf8()), m_where(where), m_userText(false)
{
}

Error::Error(const Error &cause, std::source_location where)
    : m_message(cause.m_message), m_utf8(cause.m_utf8), m_where(where), m_userText(cause.m_userText)
{
}

QString Error::kind() const
{
    return QStringLiteral("Error");
}

const char *Error::what() const noexcept
{
    // The pointer is valid only while this error lives. The bytes were converted at construction,
    // so nothing is allocated in this noexcept function.
    return m_utf8.constData();
}

QString StateError::kind() const
{
    return QStringLiteral("StateError");
}

ArgumentError::ArgumentError(QString argument, QString message, std::source_location where)
    : Error(std::move(message), where), m_argument(std::move(argument))
{
}

ArgumentError::ArgumentError(QString argument, TechnicalText message, std::source_location where)
    : Error(std::move(message), where), m_argument(std::move(argument))
{
}

QString ArgumentError::kind() const
{
    return QStringLiteral("ArgumentError");
}

QString FormatError::kind() const
{
    return QStringLiteral("FormatError");
}

QString TypeError::kind() const
{
    return QStringLiteral("TypeError");
}

QString RangeError::kind() const
{
    return QStringLiteral("RangeError");
}

FileSystemError::FileSystemError(QString message, QString path, std::source_location where)
    : Error(std::move(message), where), m_path(std::move(path))
{
}

QString FileSystemError::kind() const
{
    return QStringLiteral("FileSystemError");
}

QString TimeoutError::kind() const
{
    return QStringLiteral("TimeoutError");
}

} // namespace korvik
