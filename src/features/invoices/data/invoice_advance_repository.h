#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_advances.h"
#include "features/invoices/domain/invoice_content.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace korvik::invoices {

// The advances that final invoices apply (`invoice_advance_allocations`): which paid advances
// a final invoice may still use, and the replacement of a final invoice's allocations with
// its audit entry. Each operation is also a static function over a Session, for the invoice
// service's and the SEF import's own transactions.
class InvoiceAdvanceRepository
{
public:
    explicit InvoiceAdvanceRepository(std::shared_ptr<database::AppDatabase> database);

    // The client's paid advance invoices in that currency, by issue date and then id, each with
    // the sum of its active uses on final invoices other than excludingFinalInvoiceId; only
    // those of which something is left.
    QFuture<QList<AvailableAdvance>> available(qint64 clientId, QString currency,
                                               std::optional<qint64> excludingFinalInvoiceId) const;
    static QList<AvailableAdvance> available(database::Session &session, qint64 clientId, const QString &currency,
                                             std::optional<qint64> excludingFinalInvoiceId);

    // Replaces the final invoice's allocations (released ones too) by one per application, in
    // their order, keeping the creation time of an earlier allocation of the same advance, and
    // records "advance_allocations_changed" when the list of (advance, amount) pairs changed.
    // Refuses, with the Serbian text and before writing anything: applications on anything
    // but an invoice, an amount below 1, an advance named twice, an advance that is not a paid
    // advance invoice of the document's company, client and currency, more than is left of an
    // advance, and advances above the document's total. Runs in one transaction (joining the
    // caller's).
    QFuture<void> replace(database::Invoice finalInvoice, QList<AdvanceApplication> applications, DateTime now) const;
    static void replace(database::Session &session, const database::Invoice &finalInvoice,
                        const QList<AdvanceApplication> &applications, const DateTime &now);

private:
    std::shared_ptr<database::AppDatabase> m_database;
};

} // namespace korvik::invoices
