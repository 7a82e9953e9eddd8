#pragma once

#include <QString>

#include <exception>
#include <source_location>

namespace korvik {

// The one exception hierarchy of the program. The message is the text a screen shows
// (Serbian user text where the failure reaches the user). Every error records where it
// was raised, since this compiler has no std::stacktrace.
class Error : public std::exception
{
public:
    explicit Error(QString message, std::source_location where = std::source_location::current());

    const QString &message() const noexcept { return m_message; }
    const std::source_location &where() const noexcept { return m_where; }
    // A stable name of the failure's kind, used by diagnostics ("StateError", ...).
    virtual QString kind() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    QByteArray m_utf8;
    std::source_location m_where;
};

// An operation called in a state that does not allow it. Never retried.
class StateError : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// A caller passed a value the operation does not accept.
class ArgumentError : public Error
{
public:
    ArgumentError(QString argument, QString message, std::source_location where = std::source_location::current());
    const QString &argument() const noexcept { return m_argument; }
    QString kind() const override;

private:
    QString m_argument;
};

// Stored or received text that does not have the expected form.
class FormatError : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// A value of the wrong type (for example in a JSON document).
class TypeError : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// A number outside the range an operation accepts.
class RangeError : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// Reading or writing a file failed.
class FileSystemError : public Error
{
public:
    FileSystemError(QString message, QString path, std::source_location where = std::source_location::current());
    const QString &path() const noexcept { return m_path; }
    QString kind() const override;

private:
    QString m_path;
};

// An operation that did not finish in time.
class TimeoutError : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

} // namespace korvik
