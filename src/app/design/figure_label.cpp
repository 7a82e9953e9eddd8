#include "app/design/figure_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>

#include <cmath>
#include <utility>

namespace korvik::design {

bool FigureLabel::measuresItself() const
{
    if (text().isEmpty() || wordWrap() || !pixmap().isNull() || indent() > 0 || frameWidth() > 0)
        return false;
    return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Both as long, and where they differ a digit in both.
bool onlyDigitsDiffer(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i) != b.at(i) && !(isAsciiDigit(a.at(i)) && isAsciiDigit(b.at(i))))
            return false;
    }
    return true;
}

bool sameButText(const auto &a, const auto &b)
{
    return a.margin == b.margin && a.contents == b.contents && a.alignment == b.alignment;
}

} // namespace

QSize FigureLabel::sizeHint() const
{
    if (!measuresItself())
        return QLabel::sizeHint();
    Basis now{text(), margin(), contentsMargins(), alignment()};
    if (!m_measured || !(now == m_basis)) {
        // As QLabel measures plain text (unwrapped, without centring, which would round),
        // with the margins around.
        const int extra = 2 * margin();
        const QMargins contents = contentsMargins();
        const QFontMetrics metrics = fontMetrics();
        QSize box;
        if (text().contains(QLatin1Char('\n'))) {
            const int flags = int(alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter));
            box = metrics.boundingRect(0, 0, 2000 - extra - contents.left() - contents.right(), 2000, flags, text())
                      .size();
        } else {
            // One line: its shaped advance, rounded up as a text box's width is. A figure that
            // changes only in characters of the same widths (digits of tabular figures) keeps
            // the width measured: shaping is the costly part, and the glyphs' own widths are
            // looked up without it.
            const QFontMetricsF fine(font());
            if (!m_tabularDigits) {
                const qreal zero = fine.horizontalAdvance(QLatin1Char('0'));
                m_tabularDigits = true;
                for (char16_t digit = u'1'; digit <= u'9'; ++digit)
                    m_tabularDigits = *m_tabularDigits && fine.horizontalAdvance(QChar(digit)) == zero;
            }
            qreal glyphs = m_glyphAdvances;
            if (!m_measured || !*m_tabularDigits || !onlyDigitsDiffer(m_basis.text, text())) {
                glyphs = 0;
                for (const QChar c : text())
                    glyphs += fine.horizontalAdvance(c);
            }
            if (!m_measured || glyphs != m_glyphAdvances || text().size() != m_basis.text.size() ||
                !sameButText(now, m_basis))
                m_shapedWidth = int(std::ceil(fine.horizontalAdvance(text())));
            m_glyphAdvances = glyphs;
            box = QSize(m_shapedWidth, metrics.height());
        }
        m_hint = QSize(box.width() + extra + contents.left() + contents.right(),
                       box.height() + extra + contents.top() + contents.bottom())
                     .expandedTo(minimumSize());
        m_basis = std::move(now);
        m_measured = true;
    }
    return m_hint;
}

QSize FigureLabel::minimumSizeHint() const
{
    // Unwrapped, the shortest a line can be is the line itself.
    return measuresItself() ? sizeHint() : QLabel::minimumSizeHint();
}

void FigureLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_measured = false;
        m_tabularDigits.reset();
    }
    QLabel::changeEvent(event);
}

} // namespace korvik::design
