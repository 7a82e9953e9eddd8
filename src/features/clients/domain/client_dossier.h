#pragma once

#include "features/invoices/domain/invoice_list_item.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::clients {

// The collection figures of a client's documents at a date. Pure: it reads only the list
// items it is given (the client's), keeping those whose settlement is active (sent or paid,
// not a pro-forma, no storno confirmed by SEF). An item is outstanding while something of it
// remains to be paid.
class ClientDossier
{
public:
    ClientDossier(const QList<invoices::InvoiceListItem> &items, QDate date);

    // Number of kept items.
    int invoiceCount() const { return m_invoiceCount; }
    // Outstanding items with nothing paid.
    int unpaidCount() const { return m_unpaidCount; }
    // Outstanding items with a payment above 0 and below the total.
    int partialCount() const { return m_partialCount; }
    // Outstanding items that have a payment deadline and a due date before the date
    // (local calendar days).
    int overdueCount() const { return m_overdueCount; }
    // The remaining amounts of the kept items in RSD minor units.
    qint64 outstandingRsdMinor() const { return m_outstandingRsdMinor; }
    // The age text of the outstanding item with the earliest issue date, at the date; none
    // when nothing is outstanding.
    const std::optional<QString> &oldestOutstandingAge() const { return m_oldestOutstandingAge; }

private:
    int m_invoiceCount = 0;
    int m_unpaidCount = 0;
    int m_partialCount = 0;
    int m_overdueCount = 0;
    qint64 m_outstandingRsdMinor = 0;
    std::optional<QString> m_oldestOutstandingAge;
};

} // namespace korvik::clients
