#pragma once

#include <QString>

#include <exception>
#include <source_location>
#include <utility>

namespace korvik {

// A message written for developers, not for a screen: an English internal (a caller's
// misuse, a broken invariant) or a library's own text. An error raised with one keeps the
// text for logs and tests, and userFacingText() (user_text.h) shows the screen's fallback
// in its place.
struct TechnicalText
{
    explicit TechnicalText(QString message) : text(std::move(message)) {}
    QString text;
};

// The one exception hierarchy of the program. The message is the Serbian text a screen
// shows, unless the error was raised with a TechnicalText or its type says it is technical
// (the database errors carry SQLite's and the integrity check's English texts). Every error
// records where it was raised, since this compiler has no std::stacktrace.
class Error : public std::exception
{
public:
    explicit Error(QString message, std::source_location where = std::source_location::current());
    explicit Error(TechnicalText message, std::source_location where = std::source_location::current());

    const QString &message() const noexcept { return m_message; }
    // False for a technical message: only userFacingText() decides what a screen shows.
    bool isUserText() const noexcept { return m_userText; }
    const std::source_location &where() const noexcept { return m_where; }
    // A stable name of the failure's kind, used by diagnostics ("StateError", ...).
    virtual QString kind() const;
    const char *what() const noexcept override;

protected:
    // For an error that passes on another one's message: the message stays technical when
    // the cause's was, so wrapping never turns SQLite's text into a user text.
    Error(const Error &cause, std::source_location where);

private:
    QString m_message;
    QByteArray m_utf8;
    std::source_location m_where;
    bool m_userText = true;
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
    ArgumentError(QString argument, TechnicalText message,
                  std::source_location where = std::source_location::current());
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
