#include "features/settings/domain/limit_exceed_behavior.h"

#include <array>

namespace korvik::settings {

namespace {

struct BehaviorInfo
{
    LimitExceedBehavior behavior;
    const char *code;
    const char *label;
};

constexpr std::array<BehaviorInfo, 3> kBehaviors{{
    {LimitExceedBehavior::warnAllow, "warn_allow", "Upozori / dozvoli"},
    {LimitExceedBehavior::requireConfirmation, "require_confirmation", "Traži potvrdu"},
    {LimitExceedBehavior::block, "block", "Blokiraj"},
}};

const BehaviorInfo &infoOf(LimitExceedBehavior behavior)
{
    for (const BehaviorInfo &info : kBehaviors) {
        if (info.behavior == behavior)
            return info;
    }
    return kBehaviors.back();
}

} // namespace

QString limitExceedBehaviorCode(LimitExceedBehavior behavior)
{
    return QString::fromLatin1(infoOf(behavior).code);
}

QString limitExceedBehaviorLabel(LimitExceedBehavior behavior)
{
    return QString::fromUtf8(infoOf(behavior).label);
}

LimitExceedBehavior limitExceedBehaviorFromCode(const QString &code)
{
    for (const BehaviorInfo &info : kBehaviors) {
        if (code == QLatin1String(info.code))
            return info.behavior;
    }
    return LimitExceedBehavior::block;
}

QList<LimitExceedBehavior> allLimitExceedBehaviors()
{
    QList<LimitExceedBehavior> all;
    for (const BehaviorInfo &info : kBehaviors)
        all.append(info.behavior);
    return all;
}

} // namespace korvik::settings
