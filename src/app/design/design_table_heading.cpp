/*
 * Lays the heading cells out in one row and paints a tinted bar behind them. fromTitles turns
 * strings into label cells and passes them to the constructor, which sets fonts and column shares
 * for cells from either route.
 */
#include "app/design/design_table_heading.h"

#include "app/design/design_colors.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace korvik::design {

DesignTableHeading::DesignTableHeading(const QList<QWidget *> &cells, const QList<int> &shares, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("design-table-heading"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    for (int i = 0; i < cells.size(); ++i) {
        QWidget *cell = cells[i];
        // Cells keep a font they were given; the rest take the heading style.
        if (!cell->testAttribute(Qt::WA_SetFont))
            cell->setFont(designFont(TextStyle::LabelMedium, font()));
        // A cell with no entry in `shares` gets 1: shares {3, 2} with three cells gives 3, 2 and
        // 1.
        row->addWidget(cell, shares.value(i, 1));
    }
}

DesignTableHeading *DesignTableHeading::fromTitles(const QStringList &titles, const QList<int> &shares, QWidget *parent)
{
    QList<QWidget *> cells;
    for (const QString &title : titles) {
        auto *cell = new DesignLabel(title, 1);
        cell->setObjectName(QStringLiteral("table-heading-") + title);
        // Ignoring the text's width lets the shares alone decide the column widths, so a long
        // title cannot push its column out of line.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells.append(cell);
    }
    // The labels have no parent until the constructor's layout adopts them.
    return new DesignTableHeading(cells, shares, parent);
}

void DesignTableHeading::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    const qreal radius = 8;
    // The outline runs clockwise from the bottom left. The curves use the top corners as control
    // points, while the bottom corners stay square to meet the rows below.
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
    path.lineTo(r.right() + 1 - radius, r.top());
    path.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + radius);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, withOpacity(DesignColors::of(this).primary, 0.05));
}

} // namespace korvik::design
