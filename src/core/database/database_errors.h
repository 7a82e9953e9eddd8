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

private:
    int m_resultCode;
    int m_extendedCode;
};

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
