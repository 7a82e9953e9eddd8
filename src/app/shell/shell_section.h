#pragma once

#include <QIcon>
#include <QList>
#include <QString>

namespace korvik::app::shell {

// The eight sections of the shell; the declaration order is the order of the navigation
// items, the section sheet and the stacked bodies. The names are what diagnostics record.
enum class ShellSection { dashboard, invoices, clients, taxes, reports, sef, catalog, more };

inline constexpr int shellSectionCount = 8;

const QList<ShellSection> &allShellSections();
QString shellSectionName(ShellSection section);
QString shellSectionLabel(ShellSection section);
QIcon shellSectionIcon(ShellSection section);
// The title of the section's root page.
QString shellSectionRootTitle(ShellSection section);

} // namespace korvik::app::shell
