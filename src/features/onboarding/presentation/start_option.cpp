/*
 * Lays out a card with an icon, two texts and a chevron, and runs a stored callback when it is
 * tapped. setOptionEnabled installs or removes the tap handler, and a tap reaches the callback
 * through choose, the same entry that code can call directly.
 */
#include "features/onboarding/presentation/start_option.h"

#include "app/design/design_icon_view.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "core/forms/ui/section_heading.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvik::onboarding {

StartOption::StartOption(const QIcon &icon, const QString &title, const QString &subtitle, std::function<void()> action,
                         QWidget *parent)
    : DesignCard(parent), m_action(std::move(action))
{
    // Derived from the title, so "Nova agencija" gives "startOption-Nova agencija". Changing the
    // visible title changes the name by which the widget is found.
    setObjectName(QStringLiteral("startOption-") + title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(16);
    row->addWidget(new design::DesignIconView(icon, 36, [](const design::DesignColors &c) { return c.primary; }), 0,
                   Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new forms::SectionHeading(title, true));
    auto *sub = new design::DesignLabel(subtitle);
    sub->setInk([](const design::DesignColors &c) { return c.onSurfaceVariant; });
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(new design::DesignIconView(design::designIcon(design::DesignIcon::ChevronRight), 24,
                                              [](const design::DesignColors &c) { return c.onSurfaceVariant; }),
                   0, Qt::AlignVCenter);
    // The initial value of m_enabled alone would leave the card without a tap handler; this call
    // installs it.
    setOptionEnabled(true);
}

// Keeps three things in step: the flag that choose reads, the enabled state of the widget and the
// tap handler.
void StartOption::setOptionEnabled(bool enabled)
{
    m_enabled = enabled;
    setEnabled(enabled);
    if (enabled)
        setOnTap([this] { choose(); });
    else
        setOnTap({});
}

void StartOption::choose()
{
    // Checked again because choose is public and can bypass the tap handler. Calling an empty
    // std::function would throw.
    if (m_enabled && m_action)
        m_action();
}

} // namespace korvik::onboarding
