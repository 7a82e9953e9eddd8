/*
 * A filter on the application object sees a key press before the widget it is sent to, so no
 * button has to opt in. Presses it does not handle return false and travel on unchanged; the ones
 * it handles end here.
 */
#include "app/design/enter_presses_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace korvik::design {

namespace {

constexpr const char *kInstalled = "korvikEnterPressesButtons";

class EnterPressesButtons final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Shift, Ctrl or Alt with Enter keep whatever meaning a page gives them.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
            return false;
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // A held key clicks once; its repeats are still swallowed below, so they reach neither the
        // button nor its parents.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void pressFocusedButtonsOnEnter(QApplication &application)
{
    if (application.property(kInstalled).toBool())
        return;
    // The mark sits on the application object and the filter is its child, so both last as long as
    // it does.
    application.setProperty(kInstalled, true);
    application.installEventFilter(new EnterPressesButtons(&application));
}

} // namespace korvik::design
