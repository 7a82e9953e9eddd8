/*
 * Compares the year read from an invoice number with the year of the issue date and shows a
 * warning line while they differ. Each setInputs call works the wording out through the static
 * text function, which needs no widget, and then shows or hides the line. The ink is set at
 * construction and again when the style or the parent changes.
 */
#include "features/invoices/presentation/editor/historical_year_warning.h"

#include "app/theme/ui/app_theme_applier.h"
#include "features/invoices/domain/invoice_numbering.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace korvik::invoices {

HistoricalYearWarning::HistoricalYearWarning(QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(QStringLiteral("⚠"))), m_text(new QLabel)
{
    setObjectName(QStringLiteral("historicalYearWarning"));
    m_text->setObjectName(QStringLiteral("historicalYearWarningText"));
    m_text->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    applyInk();
    hide();
}

std::optional<QString> HistoricalYearWarning::text(const QString &number, const std::optional<QDate> &issueDate,
                                                   const std::optional<InvoiceNumberFormat> &format)
{
    const std::optional<int> year = historicalInvoiceYear(number, format);
    // A number whose year reads as 2023 with an issue date in January 2024 gives a warning; with a
    // date in 2023 it gives none.
    if (!year || !issueDate || *year == issueDate->year())
        return std::nullopt;
    return QStringLiteral("Godina u broju fakture (") + QString::number(*year) +
           QStringLiteral(") razlikuje se od godine datuma izdavanja (") + QString::number(issueDate->year()) +
           QStringLiteral("). Proverite podatke.");
}

void HistoricalYearWarning::setInputs(const QString &number, const std::optional<QDate> &issueDate,
                                      const std::optional<InvoiceNumberFormat> &format)
{
    const std::optional<QString> warning = text(number, issueDate, format);
    if (warning && m_text->text() != *warning)
        m_text->setText(*warning);
    // Hiding leaves the last wording in the label, which is why shownText checks the hidden state
    // first.
    setVisible(warning.has_value());
}

QString HistoricalYearWarning::shownText() const
{
    // isHidden looks at this widget's own flag, so the text is reported even while the parent
    // window is not on screen yet.
    return isHidden() ? QString() : m_text->text();
}

void HistoricalYearWarning::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange)
        applyInk();
}

void HistoricalYearWarning::applyInk()
{
    // The theme's warning ink follows a switch of the theme, which restyles the widgets.
    const QColor ink = theme::visualColorsOf(this).warning.toQColor();
    for (QLabel *label : {m_icon, m_text}) {
        // Works on a copy of the label's palette so that just the text colour changes and the
        // other roles stay.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ink);
        label->setPalette(palette);
    }
}

} // namespace korvik::invoices
