/*
 * Keeps the header's checked state, its arrow and the content's visibility in step with one flag,
 * whether the change comes from a click or from a call to setExpanded.
 */
#include "core/forms/ui/collapsible_section.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::forms {

CollapsibleSection::CollapsibleSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent), m_header(new QToolButton(this)), m_content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_header->setText(title);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setCheckable(true);
    m_header->setChecked(true);
    layout->addWidget(m_header);
    layout->addWidget(content);
    connect(m_header, &QToolButton::toggled, this, &CollapsibleSection::setExpanded);
}

void CollapsibleSection::setExpanded(bool expanded)
{
    // Also stops recursion: setChecked below emits toggled, which re-enters with m_expanded
    // already updated, so expandedChanged goes out once.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
    Q_EMIT expandedChanged(expanded);
}

} // namespace korvik::forms
