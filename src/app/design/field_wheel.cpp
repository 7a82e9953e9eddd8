#include "app/design/field_wheel.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace korvik::design {

namespace {

class FocusedWheelFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        // Ignored and taken: the application hands an ignored wheel event on to the parent,
        // and the field never sees it.
        event->ignore();
        return true;
    }
};

} // namespace

void takeWheelOnlyWhenFocused(QWidget *field)
{
    static const char *const marker = "korvikWheelOnlyWhenFocused";
    if (!field || field->property(marker).toBool())
        return;
    field->setProperty(marker, true);
    // The wheel would give the focus first and then turn the value.
    if (field->focusPolicy() == Qt::WheelFocus)
        field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(new FocusedWheelFilter(field));
}

} // namespace korvik::design
