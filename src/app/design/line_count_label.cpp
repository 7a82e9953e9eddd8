#include "app/design/line_count_label.h"

#include <QEvent>

namespace korvik::design {

void LineCountLabel::measure() const
{
    Basis now{text().count(QLatin1Char('\n')) + 1, wordWrap(), margin(), indent(), contentsMargins()};
    if (now == m_basis)
        return;
    m_basis = now;
    m_hint = QLabel::sizeHint();
    m_minimumHint = QLabel::minimumSizeHint();
}

QSize LineCountLabel::sizeHint() const
{
    measure();
    return m_hint;
}

QSize LineCountLabel::minimumSizeHint() const
{
    measure();
    return m_minimumHint;
}

void LineCountLabel::changeEvent(QEvent *event)
{
    // A font, a style (margins, fonts of style sheets) or wrapping measures text anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_basis = Basis{};
    QLabel::changeEvent(event);
}

} // namespace korvik::design
