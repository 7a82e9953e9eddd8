/*
 * Shows a row of checkable buttons inside a horizontal scroll area and reports picks without
 * acting on them. A click goes from the button to pick(), which calls the owner's callback; the
 * highlight moves only when the owner calls setSelected(). Buttons paint from the control's
 * selected value rather than from their own check state, so m_selected is the one source of what
 * is shown. The buttons refer to segments by index, so the segment list must not change after
 * construction.
 */
#include "app/design/trevalo_segmented_control.h"

#include "app/design/design_colors.h"
#include "app/design/design_typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace korvik::design {

namespace {
constexpr qreal radius = 8;
constexpr int horizontalPadding = 16;
} // namespace

class SegmentButton final : public QAbstractButton
{
public:
    SegmentButton(TrevaloSegmentedControl *control, int index, QWidget *parent)
        : QAbstractButton(parent), m_control(control), m_index(index)
    {
        const QString &label = control->m_segments.at(index).label;
        setObjectName(QStringLiteral("segment-") + label);
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setFont(designFont(TextStyle::TitleSmall, font()));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_control->pick(m_index); });
    }

    QSize sizeHint() const override
    {
        // A label 60 wide gives a segment 92 wide, with 16 on each side.
        return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 2 * horizontalPadding,
                     TrevaloSegmentedControl::minimumSegmentHeight);
    }
    // Equal to the size hint, so a narrow control scrolls its segments instead of squeezing their
    // labels.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The check state follows the owner's choice, never the click itself.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        const DesignColors colors = DesignColors::of(this);
        const bool selected = m_control->isSelectedIndex(m_index);
        const bool first = m_index == 0;
        const bool last = m_index == m_control->m_segments.size() - 1;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel, so that the outline, 1 wide and centred on the edge, falls on
        // whole pixels inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Only the outer corners of the row are rounded.
        QPainterPath shape;
        // A side that meets a neighbour is pushed 16 outwards, twice the radius, so its round
        // corners fall outside the widget and the clip leaves a straight edge. A middle segment is
        // pushed on both sides; a lone segment is first and last and keeps all four corners.
        shape.addRoundedRect(box.adjusted(first ? 0 : -radius * 2, 0, last ? 0 : radius * 2, 0), radius, radius);
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        shape = shape.intersected(clip);
        QColor fill = selected ? colors.primary : colors.surface;
        QColor ink = selected ? colors.onPrimary : colors.onSurface;
        if (!isEnabled())
            ink = withOpacity(ink, 0.38);
        painter.fillPath(shape, fill);
        // The selected segment gets no hover or press tint, since picking it again does nothing.
        if (isEnabled() && (isDown() || underMouse()) && !selected)
            painter.fillPath(shape, withOpacity(colors.onSurface, isDown() ? 0.10 : 0.06));
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0), Qt::AlignCenter, text());
    }

private:
    TrevaloSegmentedControl *m_control;
    int m_index;
};

TrevaloSegmentedControl::TrevaloSegmentedControl(QList<Segment> segments, const QVariant &selected,
                                                 std::function<void(const QVariant &value)> onChanged, QWidget *parent)
    : QWidget(parent), m_segments(std::move(segments)), m_selected(selected), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("trevalo-segmented-control"));
    // Has no parent until setWidget() below gives it to the scroll area, which then owns it.
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("segment-row"));
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < m_segments.size(); ++i) {
        auto *button = new SegmentButton(this, i, m_row);
        button->setChecked(isSelectedIndex(i));
        row->addWidget(button);
    }
    // Keeps the segments at the left at their own widths when the control is wider than they are.
    row->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("segment-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(m_row);
    // After setWidget, which turns the widget's background filling on.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    m_scroll->setMinimumHeight(minimumSegmentHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(minimumSegmentHeight);
    // Disabling the control disables its buttons too, which then paint their labels at 0.38
    // opacity.
    setEnabled(static_cast<bool>(m_onChanged));
}

// The scroll bar appears below the segments, only when they do not fit.
void TrevaloSegmentedControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Three segments of 120 need 360: at a width of 300 the control grows by the height of the
    // scroll bar, at 400 it stays at 44.
    const bool overflows = m_row->sizeHint().width() > width();
    const int height = minimumSegmentHeight + (overflows ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0);
    // Setting the height brings another resize event; the test ends that round, because the result
    // depends on the width alone.
    if (this->height() != height)
        setFixedHeight(height);
}

void TrevaloSegmentedControl::setSelected(const QVariant &selected)
{
    // Stored first, because isSelectedIndex() and the painting read it. Checking a button in code
    // does not emit clicked, so the owner is not called back from here.
    m_selected = selected;
    // Direct children come in the order they were created, so position i is segment i; raising or
    // lowering a button would break that.
    const auto buttons = m_row->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->setChecked(isSelectedIndex(i));
        buttons[i]->update();
    }
}

QAbstractButton *TrevaloSegmentedControl::segmentButton(const QString &label) const
{
    // Gives null for an unknown label and the first button when two segments share one.
    return m_row->findChild<QAbstractButton *>(QStringLiteral("segment-") + label, Qt::FindDirectChildrenOnly);
}

bool TrevaloSegmentedControl::isSelectedIndex(int index) const
{
    // Segments with equal values are selected together, and a value that matches no segment leaves
    // the row without a selection.
    return m_segments.at(index).value == m_selected;
}

void TrevaloSegmentedControl::pick(int index)
{
    if (!m_onChanged || isSelectedIndex(index))
        return;
    // Copied out, so that the argument does not refer into m_segments while the owner's code runs.
    const QVariant value = m_segments.at(index).value;
    m_onChanged(value);
}

} // namespace korvik::design
