#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/domain/service_suggestions.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvik::invoices {

// The one reader of documents: their details, their rows, the invoice list and the history of
// item descriptions. Made over the workspace database, whose worker runs every statement;
// each read is also a static function over a Session, so the same statements run inside a
// service's transaction or over a read-only workspace on the calling thread.
class InvoiceRepository
{
public:
    explicit InvoiceRepository(std::shared_ptr<database::AppDatabase> database);

    const std::shared_ptr<database::AppDatabase> &database() const { return m_database; }

    // Every part of the document, or none when no document has that id.
    QFuture<std::optional<InvoiceDetails>> getDetails(qint64 invoiceId) const;
    static std::optional<InvoiceDetails> getDetails(database::Session &session, qint64 invoiceId);

    QFuture<std::optional<database::Invoice>> findById(qint64 invoiceId) const;
    static std::optional<database::Invoice> findById(database::Session &session, qint64 invoiceId);

    // One list row per document of any kind and status, in the invoice list's order (newest
    // issue day first, then the higher sequence, then the higher id).
    QFuture<QList<InvoiceListItem>> getAll() const;
    static QList<InvoiceListItem> getAll(database::Session &session);
    // The list rows of these documents (any order; an id without a document gives none).
    static QList<InvoiceListItem> getSome(database::Session &session, const QList<qint64> &invoiceIds);

    // The invoice list as a stream: the first list at once, then a new one after every
    // committed write to a table it reads (documents, clients, items, payments, advance
    // allocations, turnover-book entries); nothing after a rollback. After the first list only
    // the documents a commit touched are read again (InvoiceListFollower). Values arrive on the
    // database's thread while context lives and the subscription is kept.
    database::WatchSubscription watchAll(QObject *context, std::function<void(QList<InvoiceListItem>)> onValue,
                                         std::function<void(std::exception_ptr)> onError = {}) const;

    // Every item of every document (any kind and status), unordered: its description, the
    // document's update time as the date of use, and its unit.
    QFuture<QList<ServiceUsage>> serviceUsages() const;
    static QList<ServiceUsage> serviceUsages(database::Session &session);

    // The client's draft pro-formas in exactly that currency, in id order: those an invoice
    // may be linked to.
    QFuture<QList<database::Invoice>> draftProformas(qint64 clientId, QString currency) const;
    static QList<database::Invoice> draftProformas(database::Session &session, qint64 clientId,
                                                   const QString &currency);

private:
    std::shared_ptr<database::AppDatabase> m_database;
};

} // namespace korvik::invoices
