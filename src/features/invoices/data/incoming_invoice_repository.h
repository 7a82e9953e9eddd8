#pragma once

#include "core/database/app_database.h"
#include "core/time/date_time.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::invoices {

// A document a supplier issued to the agency, as the incoming-document form enters it.
struct IncomingInvoiceFields
{
    qint64 supplierId = 0;
    QString number;
    DateTime issueDate;
    std::optional<DateTime> supplyDate;
    DateTime dueDate;
    QString currency;
    qint64 totalAmountMinor = 0;
    // "unpaid", "partial" or "paid".
    QString paymentStatus;
    std::optional<QString> note;
};

// The one writer of `incoming_invoices`.
class IncomingInvoiceRepository
{
public:
    explicit IncomingInvoiceRepository(std::shared_ptr<database::AppDatabase> database,
                                       std::shared_ptr<const platform::Clock> clock = {});

    // Stores the document in one transaction with the supplier's name and tax number as the
    // client row has them now, the number and note trimmed; without an id inserts it and
    // returns the new id, with one updates that document of the company (exactly one row,
    // else "Ulazni dokument nije pronađen.") and returns the id. Refuses a blank number, a
    // total below 1, a currency of other than three capital letters or another status with
    // the ArgumentError "Proverite broj, valutu, iznos i status dokumenta.", a missing supplier,
    // and a supplier whose role (`partner_role`) is "customer".
    QCoro::Task<qint64> save(IncomingInvoiceFields fields, std::optional<qint64> id) const;
    static qint64 save(database::Session &session, const IncomingInvoiceFields &fields, std::optional<qint64> id,
                       const DateTime &now);

private:
    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::invoices
