#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace korvik::settings {

// What happens when a document would exceed a turnover limit, stored per limit in
// `annual_limit_behavior` and `rolling_limit_behavior`.
class LimitExceedBehavior
{
public:
    enum Value { warnAllow, requireConfirmation, block };

    constexpr LimitExceedBehavior(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }           // NOLINT(google-explicit-constructor)

    static const QList<LimitExceedBehavior> &values();
    // Any text but the three codes reads as block: an unreadable setting must never let a
    // document through unchecked.
    static LimitExceedBehavior fromDatabase(QStringView code);
    // "warn_allow", "require_confirmation" or "block".
    QString code() const;
    // "Upozori / dozvoli", "Traži potvrdu" or "Blokiraj".
    QString label() const;

private:
    Value m_value;
};

} // namespace korvik::settings
