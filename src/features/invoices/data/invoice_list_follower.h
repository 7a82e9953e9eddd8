#pragma once

#include "core/database/connection.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QList>

namespace korvik::database {
class Session;
}

namespace korvik::invoices {

// The invoice list as the database worker keeps it between commits. The first run reads every
// document; after a commit only the documents it touched are read again: the invoice rows the
// update hook named, the documents of changed clients, and the documents of changed items,
// payments, turnover-book entries and advance allocations. A deleted or moved child row is
// gone when the commit is seen, so temporary triggers of this connection note its document as
// it goes (rolled back with the transaction that deleted it). A table changed whole, or more
// documents than a re-read is worth, read everything again.
//
// Runs on the worker only, one run at a time (AppDatabase::watchChanges).
class InvoiceListFollower
{
public:
    QList<InvoiceListItem> follow(database::Session &session, const database::RowChanges *changes);

    // Whether the last run read every document (for tests).
    bool lastRunWasFull() const { return m_lastRunFull; }

private:
    QList<InvoiceListItem> readAll(database::Session &session);
    bool update(database::Session &session, const database::RowChanges &changes);

    QList<InvoiceListItem> m_items;
    bool m_ready = false;
    bool m_lastRunFull = true;
    qint64 m_touchedSeen = 0;
};

} // namespace korvik::invoices
