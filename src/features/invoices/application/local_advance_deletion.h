#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "core/database/rows/payment.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QStringList>

#include <memory>

namespace korvik::invoices {

// What removing an advance invoice would take: the advance, the number labels of the
// documents that apply it (released uses too: they are the history of those documents) and
// its local payments.
struct AdvanceDeletionPlan
{
    database::Invoice advance;
    QStringList linkedDocuments;
    QList<database::Payment> payments;

    // Linked documents exist, or the local copy may not go (canRemoveLocalAdvance).
    bool blocked() const;
    // SEF keeps the document: only the local copy goes.
    bool remote() const;
};

// The removal of an issued advance invoice's local copy, in one transaction: its payments,
// turnover-book entry, audit entries, items and row, and the links of the SEF history
// ledgers that point to it ("localInvoiceId" set to null in `documents_json`), so that a later
// import can bring the document back.
class LocalAdvanceDeletion
{
public:
    explicit LocalAdvanceDeletion(std::shared_ptr<database::AppDatabase> database);

    // "Dokument nije avansni račun." for another kind.
    QCoro::Task<AdvanceDeletionPlan> inspect(qint64 invoiceId) const;
    static AdvanceDeletionPlan inspect(database::Session &session, qint64 invoiceId);

    // Inspects again inside the transaction and refuses a blocked plan with the reason.
    QCoro::Task<> deleteAdvance(qint64 invoiceId) const;
    static void deleteAdvance(database::Session &session, qint64 invoiceId);

private:
    std::shared_ptr<database::AppDatabase> m_database;
};

} // namespace korvik::invoices
