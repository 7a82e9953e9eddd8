/*
 * Ties a segmented control to the tab controller found for this widget. attach() looks the
 * controller up again when the parent changes or the widget is shown, and builds a new control
 * when the controller is a different one. A pick goes to the controller, and its indexChanged
 * signal brings the selection back.
 */
#include "app/design/trevalo_tab_selector.h"

#include "app/design/design_tab_controller.h"
#include "app/design/trevalo_segmented_control.h"

#include <QEvent>
#include <QVBoxLayout>

namespace korvik::design {

TrevaloTabSelector::TrevaloTabSelector(const QStringList &labels, QWidget *parent) : QWidget(parent), m_labels(labels)
{
    setObjectName(QStringLiteral("trevalo-tab-selector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    attach();
}

// The controller belongs to the page above, which may be set only after construction.
bool TrevaloTabSelector::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attach();
    return QWidget::event(event);
}

void TrevaloTabSelector::attach()
{
    DesignTabController *controller = DesignTabController::of(this);
    // Repeated show events end here; without a control yet, one is built even if no controller was
    // found.
    if (controller == m_controller && m_control)
        return;
    // Otherwise the former controller would go on moving the selection of the new control.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    delete m_control;
    m_control = nullptr;

    QList<TrevaloSegmentedControl::Segment> segments;
    // The value of a segment is its tab index, which the callback turns back with toInt().
    for (int i = 0; i < m_labels.size(); ++i)
        segments.append({QVariant(i), m_labels.at(i)});
    std::function<void(const QVariant &)> onChanged;
    if (controller) {
        // Becomes null if the controller is destroyed first, and a pick then does nothing.
        QPointer<DesignTabController> target(controller);
        onChanged = [target](const QVariant &value) {
            if (target)
                target->animateTo(value.toInt());
        };
    }
    // Without a controller the callback is empty, so the control is disabled and shows the first
    // tab.
    m_control = new TrevaloSegmentedControl(segments, QVariant(controller ? controller->index() : 0), onChanged, this);
    layout()->addWidget(m_control);
    if (controller)
        connect(controller, &DesignTabController::indexChanged, this,
                [this](int index) { m_control->setSelected(QVariant(index)); });
}

} // namespace korvik::design
