#pragma once

#include "core/errors/errors.h"

namespace korvik::database {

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
    using Error::Error;
    QString kind() const override;
};

// A NULL (or missing value) read from a NOT NULL column; no row object is built.
class NullValueError : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

} // namespace korvik::database
