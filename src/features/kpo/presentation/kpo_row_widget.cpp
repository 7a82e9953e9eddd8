/*
 * Draws one line of the book in one of two forms fixed at construction. The constructor creates
 * the labels without text, setRow fills them and can be called again for another line, and
 * paintEvent adds the background and border behind them. KpoRowsView relies on two things here:
 * heightForWidth gives the full height of the line for the text set last, and the object name is
 * non-empty once setRow has run.
 */
#include "features/kpo/presentation/kpo_row_widget.h"

#include "app/design/design_colors.h"
#include "app/design/design_typography.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korvik::kpo {

namespace {

QLabel *label(QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, bool wrap = false)
{
    auto *created = new QLabel(parent);
    created->setAlignment(alignment);
    created->setWordWrap(wrap);
    created->setTextInteractionFlags(Qt::NoTextInteraction);
    return created;
}

} // namespace

// The form cannot change later, so a switch of form needs new widgets. m_date is created for the
// table form alone and stays null in a card, where the date shares the ordinal's label.
KpoRowWidget::KpoRowWidget(bool tableRow, QWidget *parent) : QWidget(parent), m_tableRow(tableRow)
{
    setAttribute(Qt::WA_StyledBackground, false);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    if (tableRow) {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(0);
        m_ordinal = label(this);
        m_ordinal->setFixedWidth(ordinalWidth);
        m_ordinal->setContentsMargins(10, 0, 0, 0);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        m_date = label(this);
        // Wrapping is on for the description alone, which makes the line's height depend on the
        // width.
        m_description = label(this, Qt::AlignLeft | Qt::AlignTop, true);
        column->addWidget(m_date);
        column->addWidget(m_description);
        layout->addWidget(m_ordinal, 0, Qt::AlignTop);
        layout->addLayout(column, 1);
        for (int i = 0; i < 3; ++i) {
            QLabel *amount = label(this, right);
            amount->setFixedWidth(amountWidth);
            amount->setContentsMargins(8, 0, 12, 0);
            layout->addWidget(amount, 0, Qt::AlignTop);
            // The order of appending is the meaning: setRow writes products, services and total to
            // indexes 0, 1 and 2. The card form below must append in the same order as its names.
            m_amounts.append(amount);
        }
    } else {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(4);
        m_ordinal = label(this);
        m_ordinal->setFont(design::designFont(design::TextStyle::TitleSmall, font()));
        m_description = label(this, Qt::AlignLeft | Qt::AlignTop, true);
        layout->addWidget(m_ordinal);
        layout->addWidget(m_description);
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 4, 0, 0);
        grid->setVerticalSpacing(2);
        const QStringList names{QStringLiteral("Proizvodi"), QStringLiteral("Usluge"), QStringLiteral("Svega")};
        for (int i = 0; i < 3; ++i) {
            QLabel *name = label(this);
            name->setText(names.at(i));
            QLabel *amount = label(this, right);
            grid->addWidget(name, i, 0);
            grid->addWidget(amount, i, 1);
            m_amounts.append(amount);
        }
        layout->addLayout(grid);
    }
}

// Keeps a copy of the row besides the texts, because paintEvent reads the voided flag from it and
// KpoRowsView compares it to see whether the widget is up to date.
void KpoRowWidget::setRow(const KpoRow &row)
{
    m_row = row;
    setObjectName(QStringLiteral("kpoRow-") + QString::number(row.ordinal));
    const QString date = formatters::formatDate(row.entry.entryDate);
    const QString description = (row.entry.isVoided ? QStringLiteral("STORNO — ") : QString()) + row.description();
    if (m_tableRow) {
        m_ordinal->setText(QString::number(row.ordinal));
        m_date->setText(date);
    } else {
        m_ordinal->setText(QString::number(row.ordinal) + QStringLiteral(".  ") + date);
    }
    m_description->setText(description);
    // For an entry of 100000 with a stored goods part of 30000 the three read 30000, 70000 and
    // 100000 in minor units; for a voided entry they are 0.
    m_amounts.at(0)->setText(formatters::formatRsd(row.productIncomeMinor()));
    m_amounts.at(1)->setText(formatters::formatRsd(row.serviceIncomeMinor()));
    m_amounts.at(2)->setText(formatters::formatRsd(row.totalIncomeMinor()));
    // New label texts repaint the labels, but the voided background belongs to this widget and
    // needs its own repaint.
    update();
}

QStringList KpoRowWidget::texts() const
{
    QStringList shown{m_ordinal->text()};
    if (m_date)
        shown << m_date->text();
    shown << m_description->text();
    for (const QLabel *amount : m_amounts)
        shown << amount->text();
    return shown;
}

// The layout's total includes its margins, so the result can be used directly as the widget's
// height.
int KpoRowWidget::heightForWidth(int width) const
{
    return layout() ? layout()->totalHeightForWidth(width) : QWidget::heightForWidth(width);
}

void KpoRowWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const design::DesignColors colors = design::DesignColors::of(this);
    QPainter painter(this);
    // Child labels are painted after their parent, so the tint lies behind the texts.
    if (m_row.entry.isVoided)
        painter.fillRect(rect(), design::withOpacity(colors.error, 0.06));
    if (m_tableRow) {
        painter.setPen(QPen(colors.outlineVariant, 1));
        // Half a pixel up is the centre of the bottom pixel row: at a height of 64 the rule runs
        // at 63.5 and is not cut off.
        painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    } else {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(colors.cardBorder, 1));
        painter.setBrush(Qt::NoBrush);
        // The inset of 0.5 keeps the 1 wide outline inside the widget, where half of it would
        // otherwise be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
}

} // namespace korvik::kpo
