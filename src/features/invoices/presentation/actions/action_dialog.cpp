/*
 * Opens and closes dialogs through the navigator and builds the buttons for them. The caller of
 * pushActionDialog waits for the pushed route, and closeActionDialog pops the current route with a
 * result. The buttons are created without a parent, so the caller has to give them an owner, for
 * example through a layout.
 */
#include "features/invoices/presentation/actions/action_dialog.h"

#include "app/design/design_icons.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"

#include <QPointer>
#include <QPushButton>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::navigation::RouteSpec;

// Name and build are taken by value: a reference could dangle once the coroutine is suspended.
QCoro::Task<QVariant> pushActionDialog(QWidget *context, QString name, std::function<QWidget *()> build,
                                       bool dismissible)
{
    QPointer<Navigator> navigator = context ? Navigator::of(context) : nullptr;
    // Without a navigator no dialog opens and the caller gets an invalid QVariant.
    if (!navigator)
        co_return QVariant();
    RouteSpec spec = RouteSpec::dialog(std::move(build), dismissible, std::move(name));
    co_return co_await navigator->push(std::move(spec));
}

void closeActionDialog(QWidget *inside, QVariant result)
{
    auto *route = app::navigation::Route::of(inside);
    // A late or repeated call from a dialog that is no longer current must not pop another route.
    if (!route || !route->isCurrent())
        return;
    if (Navigator *navigator = route->navigator())
        navigator->pop(std::move(result));
}

QPushButton *makeTextButton(const QString &label, const QString &objectName)
{
    auto *button = new QPushButton(label);
    button->setObjectName(objectName);
    // The application style sheet draws buttons filled unless they opt out.
    button->setProperty("variant", QStringLiteral("text"));
    // Inside a QDialog push buttons are auto-default, so Enter could otherwise trigger this one.
    button->setAutoDefault(false);
    return button;
}

QPushButton *makeFilledButton(const QString &label, const QString &objectName)
{
    auto *button = new QPushButton(label);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QPushButton *makeDateRow(const QString &objectName)
{
    auto *row = new QPushButton;
    row->setObjectName(objectName);
    row->setProperty("variant", QStringLiteral("text"));
    row->setAutoDefault(false);
    row->setIcon(design::designIcon(design::DesignIcon::Calendar));
    // Puts the calendar icon to the right of the text.
    row->setLayoutDirection(Qt::RightToLeft);
    row->setMinimumHeight(48);
    return row;
}

void setDateRowText(QPushButton *row, const QString &title, const QString &value)
{
    row->setText(title + QLatin1Char('\n') + value);
    // The visible text spans two lines; assistive tools get it as one "title: value" phrase.
    row->setAccessibleName(title + QStringLiteral(": ") + value);
}

} // namespace korvik::invoices
