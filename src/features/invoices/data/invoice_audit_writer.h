#pragma once

#include "core/database/session.h"
#include "core/time/date_time.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace korvik::invoices {

// The kind of change an audit entry records, stored exactly as its code reads: the older
// codes in lower case with underscores, the SEF ones in lower camel case.
class InvoiceAuditAction
{
public:
    enum Value {
        edited,                         // "edited": an issued or historical document saved again
        cancelled,                      // "cancelled": local storno
        restoredFromCancelled,          // "restored_from_cancelled"
        historicalNumberChanged,        // "historical_number_changed"
        paymentDateEdited,              // "payment_date_edited"
        advanceIssued,                  // "advance_issued": no before state
        paymentAdded,                   // "payment_added"
        paymentEdited,                  // "payment_edited"
        paymentDeleted,                 // "payment_deleted"
        advanceAllocationsChanged,      // "advance_allocations_changed"
        sefSendAttempt,                 // "sefSendAttempt": no before state
        sefSendDiagnostic,              // "sefSendDiagnostic": no before state
        sefValidationRejectionResolved, // "sefValidationRejectionResolved"
    };

    constexpr InvoiceAuditAction(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }          // NOLINT(google-explicit-constructor)

    static const QList<InvoiceAuditAction> &values();
    QString code() const;
    // False for the events that are recorded with "{}" as their before state.
    bool hasBeforeState() const;

private:
    Value m_value;
};

// Writes the audit trail of documents inside the transaction of the operation that makes the
// change (it works on that operation's session), and encodes the states that the writers
// compare. An entry is written only when its before and after texts differ, so saving a
// document unchanged leaves no trace.
class InvoiceAuditWriter
{
public:
    explicit InvoiceAuditWriter(database::Session &session);

    // Inserts an entry when oldValues and newValues differ; true when it did. An action
    // without a before state takes "{}" as oldValues (recordEvent).
    bool recordChange(qint64 invoiceId, InvoiceAuditAction action, const QString &oldValues, const QString &newValues,
                      const DateTime &changedAt);
    // Inserts an entry with "{}" as its before state; returns its id.
    qint64 recordEvent(qint64 invoiceId, InvoiceAuditAction action, const QString &newValues,
                       const DateTime &changedAt);

    // The document's state as the document writers record it: {"invoice": its row without
    // the update time, "items": its item rows in their order, "advanceAllocations": its
    // allocation rows (released ones too) in id order}. Leaving the update time out is what
    // makes an unchanged save compare equal. Throws StateError when the document is gone.
    QString documentState(qint64 invoiceId);
    // {"payments": the document's payment rows in book order (paid_on, payments without a
    // date first, then id)}.
    QString paymentsState(qint64 invoiceId);
    // The allocations of a final invoice (released ones too), in id order, as a JSON list of
    // [advance invoice id, applied amount] pairs.
    QString allocationsState(qint64 finalInvoiceId);
    // The same form for pairs given in order.
    static QString allocationsState(const QList<std::pair<qint64, qint64>> &pairs);

private:
    database::Session &m_session;
};

} // namespace korvik::invoices
