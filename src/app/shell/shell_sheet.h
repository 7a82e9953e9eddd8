#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace korvik::app::shell {

struct ShellSheetRow
{
    QIcon icon;
    QString label;
    bool selected = false;
};

// A modal sheet over the window with one row per choice (it scrolls when taller than the
// window). Gives the chosen row's index, or nothing when dismissed. Shown on the stack of
// the nearest navigator above `context`.
QCoro::Task<std::optional<int>> showShellSheet(QWidget *context, QString objectName, QList<ShellSheetRow> rows);

} // namespace korvik::app::shell
