#pragma once

#include "core/time/date_time.h"

#include <QDate>
#include <QList>
#include <QString>

namespace korvik::dashboard {

// A range of whole local calendar days, the end exclusive.
struct TurnoverBounds
{
    QDate start;
    QDate endExclusive;

    friend bool operator==(const TurnoverBounds &, const TurnoverBounds &) = default;
};

// The period choice of the client-turnover view.
class ClientTurnoverPeriod
{
public:
    enum Value { thisYear, previousYear, last12Months };

    constexpr ClientTurnoverPeriod(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }            // NOLINT(google-explicit-constructor)

    static const QList<ClientTurnoverPeriod> &values();
    QString name() const;
    // "Ova godina", "Prethodna godina", "Poslednjih 12 meseci".
    QString label() const;

    // The days the period covers as seen on `day`: a calendar year, or the rolling window
    // ending on `day`.
    TurnoverBounds bounds(QDate day) const;
    // As seen on the value's local calendar day.
    TurnoverBounds bounds(const DateTime &moment) const;

private:
    Value m_value;
};

} // namespace korvik::dashboard
