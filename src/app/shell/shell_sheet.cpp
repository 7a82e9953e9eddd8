/*
 * Shows a list of rows as a dialog on the navigator around the given widget and waits until it
 * closes. Choosing a row pops the dialog with that row's number, which becomes the result, so
 * callers can use it as an index into the list they built the rows from.
 */
#include "app/shell/shell_sheet.h"

#include "app/navigation/navigator.h"

#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace korvik::app::shell {

QCoro::Task<std::optional<int>> showShellSheet(QWidget *context, QString objectName, QList<ShellSheetRow> rows)
{
    QPointer<navigation::Navigator> navigator = navigation::Navigator::of(context);
    // With no navigator to show the sheet on, the caller gets the same answer as for a sheet
    // closed without a choice.
    if (!navigator)
        co_return std::nullopt;
    // Captures copies of the name and the rows, so the builder does not depend on when it is run.
    auto build = [objectName, rows]() -> QWidget * {
        auto *sheet = new QWidget;
        sheet->setObjectName(objectName);
        sheet->setAutoFillBackground(true);
        sheet->setMinimumWidth(320);
        auto *layout = new QVBoxLayout(sheet);
        auto *list = new QListWidget(sheet);
        list->setObjectName(objectName + QStringLiteral("-list"));
        for (const ShellSheetRow &row : rows) {
            auto *item = new QListWidgetItem(row.icon, row.label, list);
            item->setSelected(row.selected);
        }
        QObject::connect(list, &QListWidget::itemActivated, sheet, [list](QListWidgetItem *item) {
            if (auto *nav = navigation::Navigator::of(list))
                nav->pop(list->row(item));
        });
        QObject::connect(list, &QListWidget::itemClicked, sheet, [list](QListWidgetItem *item) {
            if (auto *nav = navigation::Navigator::of(list))
                nav->pop(list->row(item));
        });
        layout->addWidget(list);
        return sheet;
    };
    const QVariant result = co_await navigator->push(navigation::RouteSpec::dialog(build, true, objectName));
    // An invalid result means no row was chosen. It has to be told apart here, because toInt()
    // would turn it into 0, which is the first row.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toInt();
}

} // namespace korvik::app::shell
