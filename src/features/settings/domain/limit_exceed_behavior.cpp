/*
 * Maps the three limit behaviours to stored codes and labels, with the reader searching values()
 * by code(), so that the codes are spelled in one place.
 */
#include "features/settings/domain/limit_exceed_behavior.h"

namespace korvik::settings {

const QList<LimitExceedBehavior> &LimitExceedBehavior::values()
{
    static const QList<LimitExceedBehavior> list{warnAllow, requireConfirmation, block};
    return list;
}

LimitExceedBehavior LimitExceedBehavior::fromDatabase(QStringView code)
{
    for (const LimitExceedBehavior behavior : values()) {
        // The match is exact, case included: "Warn_allow" finds nothing and ends as block.
        if (behavior.code() == code)
            return behavior;
    }
    return block;
}

QString LimitExceedBehavior::code() const
{
    switch (m_value) {
    case warnAllow:
        return QStringLiteral("warn_allow");
    case requireConfirmation:
        return QStringLiteral("require_confirmation");
    case block:
        return QStringLiteral("block");
    }
    // Reached only with a value outside the enumerators, so a new one needs a case in both
    // switches and a place in values().
    Q_UNREACHABLE();
    return {};
}

QString LimitExceedBehavior::label() const
{
    switch (m_value) {
    case warnAllow:
        return QStringLiteral("Upozori / dozvoli");
    case requireConfirmation:
        return QStringLiteral("Traži potvrdu");
    case block:
        return QStringLiteral("Blokiraj");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace korvik::settings
