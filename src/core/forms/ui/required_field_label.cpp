/*
 * Puts the label text and the asterisk into two labels side by side, so the mark has its own style
 * role and text() returns the text without it.
 */
#include "core/forms/ui/required_field_label.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvik::forms {

RequiredFieldLabel::RequiredFieldLabel(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(new QLabel(text, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_text->setWordWrap(true);
    m_text->setProperty("role", QStringLiteral("fieldLabel"));
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *mark = new QLabel(QStringLiteral(" *"), this);
    mark->setObjectName(QStringLiteral("requiredMark"));
    mark->setProperty("role", QStringLiteral("requiredMark"));
    // Assistive technology gets the word for "required" instead of a bare asterisk.
    mark->setAccessibleName(QStringLiteral("obavezno"));
    layout->addWidget(m_text);
    // Top alignment keeps the mark level with the first line when the text wraps.
    layout->addWidget(mark, 0, Qt::AlignTop);
    // As wide as its content, not as the form row.
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

QString RequiredFieldLabel::text() const
{
    return m_text->text();
}

} // namespace korvik::forms
