#pragma once

#include "features/invoices/domain/invoice_number_format.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace korvik::invoices {

// While a historical invoice is entered or edited: a warning line when the year written in
// its number is not the year of its issue date. Hidden when the number has no readable
// year, when there is no issue date, or when the years agree.
class HistoricalYearWarning : public QWidget
{
    Q_OBJECT

public:
    explicit HistoricalYearWarning(QWidget *parent = nullptr);

    // The warning's text, or none when nothing is to be shown.
    static std::optional<QString> text(const QString &number, const std::optional<QDate> &issueDate,
                                       const std::optional<InvoiceNumberFormat> &format);

    void setInputs(const QString &number, const std::optional<QDate> &issueDate,
                   const std::optional<InvoiceNumberFormat> &format);
    QString shownText() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyInk();

    QLabel *m_icon;
    QLabel *m_text;
};

} // namespace korvik::invoices
