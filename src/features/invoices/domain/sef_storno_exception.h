#pragma once

#include "features/invoices/domain/sef_environment.h"

#include "core/errors/errors.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvik::invoices {

// Why a SEF storno did not complete.
class SefStornoFailure
{
public:
    enum Value {
        notReady,
        reasonRequired,
        configuration,
        unauthorized,
        statusNotAllowed,
        confirmationPending,
        unknown,
        persistence
    };

    constexpr SefStornoFailure(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }        // NOLINT(google-explicit-constructor)

    static const QList<SefStornoFailure> &values();
    QString name() const;

private:
    Value m_value;
};

// A SEF storno that did not complete, raised by the storno client and service and by the
// local storno's preflight. The message is userMessage(): screens show that and nothing else
// of the exception (the HTTP status is for diagnostics).
class SefStornoException : public Error
{
public:
    SefStornoException(SefStornoFailure failure, std::optional<int> httpStatus, SefEnvironment environment,
                       std::source_location where = std::source_location::current());

    SefStornoFailure failure() const noexcept { return m_failure; }
    std::optional<int> httpStatus() const noexcept { return m_httpStatus; }
    SefEnvironment environment() const noexcept { return m_environment; }
    // The Serbian user text, naming the environment where the user has to look.
    QString userMessage() const { return message(); }
    QString kind() const override;

    static QString userMessageFor(SefStornoFailure failure, SefEnvironment environment);

private:
    SefStornoFailure m_failure;
    std::optional<int> m_httpStatus;
    SefEnvironment m_environment;
};

} // namespace korvik::invoices
