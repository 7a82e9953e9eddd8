#include "app/design/design_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace korvik::design {

DesignLabel::DesignLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void DesignLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_heights.clear();
    setAccessibleName(text);
    updateGeometry();
    update();
}

void DesignLabel::setTextColor(const QColor &color)
{
    m_color = color;
    m_ink = {};
    update();
}

void DesignLabel::setInk(DesignInk ink)
{
    m_ink = std::move(ink);
    update();
}

QColor DesignLabel::currentColor() const
{
    if (m_ink)
        return m_ink(DesignColors::of(this));
    return m_color.isValid() ? m_color : DesignColors::of(this).onSurface;
}

QStringList DesignLabel::visibleLines(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            const QString rest = m_text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize DesignLabel::sizeHint() const
{
    // Measured the way visibleLines breaks the text: a QTextLayout line needs about a pixel more
    // than QFontMetrics::horizontalAdvance, which also rounds to the nearest pixel, so
    // "horizontalAdvance + 1" wrapped some texts ("NEPLAĆENA" in bold 11 px) at their own
    // preferred width.
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1.0e6);
    layout.endLayout();
    const int width = (line.isValid() ? static_cast<int>(std::ceil(line.naturalTextWidth())) : 0) + 1;
    return QSize(width, heightForWidth(width));
}

QSize DesignLabel::minimumSizeHint() const
{
    return QSize(0, QFontMetrics(font()).height());
}

bool DesignLabel::hasHeightForWidth() const
{
    return true;
}

int DesignLabel::heightForWidth(int width) const
{
    // Layouts ask again at every relayout (a scroll area at two widths in turn); breaking the
    // text is the dear part, so the answers are kept until the text or the font changes.
    for (const auto &[known, height] : m_heights) {
        if (known == width)
            return height;
    }
    const int lines =
        m_text.isEmpty() ? 0 : std::max<int>(1, static_cast<int>(visibleLines(std::max(1, width)).size()));
    const int height = lines * QFontMetrics(font()).lineSpacing();
    if (m_heights.size() >= 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

void DesignLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(currentColor());
    const QFontMetrics metrics(font());
    int y = metrics.ascent();
    for (const QString &line : visibleLines(width())) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

void DesignLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_heights.clear();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace korvik::design
