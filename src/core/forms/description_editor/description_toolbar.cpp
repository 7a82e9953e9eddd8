/*
 * Builds a row of four buttons through one local helper. A click first runs the matching
 * controller operation and then emits the toolbar's own changed(), so a listener finds the
 * controller already updated. The controller is held weakly and looked up at click time.
 */
#include "core/forms/description_editor/description_toolbar.h"

#include "core/forms/description_editor/description_controller.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPointer>
#include <QToolButton>

#include <functional>

namespace korvik::forms {

DescriptionToolbar::DescriptionToolbar(DescriptionController *controller, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("descriptionToolbar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    QPointer<DescriptionController> target(controller);
    // The key becomes the object name, by which the button can be found, and is not shown. The
    // tooltip doubles as the accessible name, since an icon alone tells a screen reader nothing.
    const auto add = [this, layout](const char *key, const QString &tooltip, const char *iconName,
                                    const QString &fallback, std::function<void()> action) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(key));
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(iconName));
        // fromTheme gives a null icon where the icon theme lacks the name; the short text then
        // keeps the button from being blank.
        if (icon.isNull())
            button->setText(fallback);
        else
            button->setIcon(icon);
        // Clicking must leave the text field's selection alone.
        button->setFocusPolicy(Qt::NoFocus);
        // The signal follows even when the controller is gone and the action did nothing.
        connect(button, &QToolButton::clicked, this, [this, action = std::move(action)] {
            action();
            emit changed();
        });
        layout->addWidget(button);
    };
    add("descriptionBold", QStringLiteral("Podebljano"), "format-text-bold", QStringLiteral("B"), [target] {
        if (target)
            target->toggle(DescriptionController::Bold);
    });
    add("descriptionItalic", QStringLiteral("Kurziv"), "format-text-italic", QStringLiteral("I"), [target] {
        if (target)
            target->toggle(DescriptionController::Italic);
    });
    add("descriptionUnderline", QStringLiteral("Podvučeno"), "format-text-underline", QStringLiteral("U"), [target] {
        if (target)
            target->toggle(DescriptionController::Underline);
    });
    add("descriptionBullet", QStringLiteral("Lista"), "format-list-unordered", QStringLiteral("\u2022"), [target] {
        if (target)
            target->bullet();
    });
    // The stretch takes the spare width, so the buttons stay together at the leading edge.
    layout->addStretch(1);
}

} // namespace korvik::forms
