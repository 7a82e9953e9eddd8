#pragma once

#include "core/database/workspace_migrator.h"

#include <QList>
#include <QString>

namespace korvik::database::migrations {

// The oldest stored schema version that can be upgraded. Older files had table shapes the
// upgrade steps cannot copy from, so they are refused before anything is written.
inline constexpr int kOldestUpgradableVersion = 10;

// The Serbian refusal of a file below kOldestUpgradableVersion.
QString tooOldWorkspaceMessage(int storedVersion);

// The upgrade of a workspace file to the current schema, as the migrator's steps in their
// order of execution. The order is not ascending: the newest steps come first and add
// their columns only when missing, then the older steps, then a few that depend on both.
// Every step can run again on a file where it already ran (an opening that stopped
// half-way leaves the stored version unchanged, so the next opening repeats all steps).
QList<WorkspaceMigrator::UpgradeStep> workspaceUpgradeSteps();

} // namespace korvik::database::migrations
