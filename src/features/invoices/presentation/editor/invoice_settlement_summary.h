#pragma once

#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace korvik::invoices {

class InvoiceStatusBadges;

// For an issued document: its status badges and, on one wrapping line, "Ukupno: ",
// "Plaćeno: " and, while the document is active, "Preostalo: ", in its currency. The figures
// are the invoice list's (InvoiceSettlement of the row the list would show).
class InvoiceSettlementSummary : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceSettlementSummary(QWidget *parent = nullptr);

    // The list row of a stored document, as the invoice list forms it.
    static InvoiceListItem listItemOf(const InvoiceDetails &details);
    // The amount texts in order: "Ukupno: …", "Plaćeno: …" and, when active, "Preostalo: …".
    static QStringList amountTexts(const InvoiceDetails &details);

    void setDetails(const InvoiceDetails &details);
    QStringList shownTexts() const;
    InvoiceStatusBadges *badges() const { return m_badges; }

private:
    QVBoxLayout *m_badgeSlot;
    InvoiceStatusBadges *m_badges = nullptr;
    QList<QLabel *> m_amounts;
    std::optional<InvoiceListItem> m_shown;
};

} // namespace korvik::invoices
