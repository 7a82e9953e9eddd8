#pragma once

#include <QList>
#include <QString>

namespace korvik::settings {

// What happens when a document would exceed a turnover limit (stored per limit in
// `annual_limit_behavior` and `rolling_limit_behavior`).
enum class LimitExceedBehavior { warnAllow, requireConfirmation, block };

// "warn_allow", "require_confirmation" or "block".
QString limitExceedBehaviorCode(LimitExceedBehavior behavior);
// "Upozori / dozvoli", "Traži potvrdu" or "Blokiraj".
QString limitExceedBehaviorLabel(LimitExceedBehavior behavior);
// Any code outside the three reads as block: an unreadable setting must never let a
// document through unchecked.
LimitExceedBehavior limitExceedBehaviorFromCode(const QString &code);
// The three behaviours in their declared order.
QList<LimitExceedBehavior> allLimitExceedBehaviors();

} // namespace korvik::settings
