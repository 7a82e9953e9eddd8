#include "app/design/measured_label.h"

#include <QEvent>

namespace korvik::design {

MeasuredLabel::Basis MeasuredLabel::basis() const
{
    return Basis{text(), wordWrap(), margin(), indent(), contentsMargins()};
}

int MeasuredLabel::heightForWidth(int width) const
{
    Basis now = basis();
    if (!(now == m_basis)) {
        m_basis = std::move(now);
        m_heights.clear();
    }
    for (const auto &[known, height] : m_heights) {
        if (known == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() >= 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

void MeasuredLabel::changeEvent(QEvent *event)
{
    // A font or a style (style sheets set fonts and margins) changes what a text measures.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_heights.clear();
    QLabel::changeEvent(event);
}

} // namespace korvik::design
