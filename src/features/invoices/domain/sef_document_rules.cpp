/*
 * Answers from the invoice row alone what its SEF history still permits: editing, deletion, storno
 * and local reconciliation. The rules build on each other: exposure is the base, the content lock
 * adds the remote status, and the record rule adds the traces of an attempt. The require functions
 * turn two of these answers into a StateError for callers that must stop. Nothing here changes the
 * row or contacts SEF.
 */
#include "features/invoices/domain/sef_document_rules.h"

#include "features/invoices/domain/sef_environment.h"

#include "core/database/rows/invoice.h"
#include "core/errors/errors.h"
#include "features/invoices/domain/stored_codes.h"

#include <initializer_list>

namespace korvik::invoices {

namespace {

const QString localCreated = QStringLiteral("local_created");
const QString sefImport = QStringLiteral("sef_import");

// A missing id counts as 0.
bool isPositive(const std::optional<qint64> &id)
{
    return id.value_or(0) > 0;
}

bool isUncertainSend(const database::Invoice &invoice)
{
    return isOneOf(invoice.sefStatus, {u"pending", u"unknown", u"sefRejected"});
}

// The shared core of the content lock and the record rule; a change to hasSefExposure moves both.
bool isLocalWithoutExposure(const database::Invoice &invoice)
{
    return invoice.source == localCreated && !hasSefExposure(invoice);
}

} // namespace

bool mayCreateSefDocument(const database::Invoice &invoice)
{
    return invoice.source == localCreated;
}

bool isSefImport(const database::Invoice &invoice)
{
    return invoice.source == sefImport;
}

bool hasSefExposure(const database::Invoice &invoice)
{
    // An id counts by being present, even 0, while the confirmation rules need one above 0. Send
    // states "failed" and "authenticationFailed" are no exposure by themselves, but a storno state
    // of any value is.
    return invoice.source != localCreated || invoice.sefInvoiceId.has_value() ||
           invoice.sefSalesInvoiceId.has_value() ||
           isOneOf(invoice.sefStatus, {u"sent", u"pending", u"unknown", u"sefRejected"}) ||
           invoice.sefStornoState.has_value();
}

bool isSefContentLocked(const database::Invoice &invoice)
{
    return !(isLocalWithoutExposure(invoice) && !invoice.sefRemoteStatus);
}

void requireSefContentEditable(const database::Invoice &invoice)
{
    if (isSefContentLocked(invoice)) {
        throw StateError(QStringLiteral("Sadržaj fakture povezane sa SEF-om nije moguće menjati. Koristite postojeći "
                                        "storno tok i novu fakturu."));
    }
}

bool mustPreserveSefRecord(const database::Invoice &invoice)
{
    // Stricter than the content lock: a local invoice whose send failed, with a request id stored
    // but no SEF id or remote status, can still be edited but not deleted, because the trace of
    // the attempt must stay.
    return !(isLocalWithoutExposure(invoice) && !invoice.sefRequestId && !invoice.sefLastAttemptAt &&
             !invoice.sefRemoteStatus);
}

void requireSefRecordDeletable(const database::Invoice &invoice)
{
    if (mustPreserveSefRecord(invoice)) {
        throw StateError(QStringLiteral("Fakturu sa SEF evidencijom nije moguće obrisati. Evidencija slanja i "
                                        "provere mora ostati sačuvana."));
    }
}

bool hasConfirmedSefDocument(const database::Invoice &invoice)
{
    const bool hasId = isPositive(invoice.sefSalesInvoiceId) || isPositive(invoice.sefInvoiceId);
    // A stored sync or check time lifts the doubt: send state "unknown" with id 12 and no times is
    // unconfirmed, and with a check time it counts as confirmed.
    const bool unconfirmedSend = isUncertainSend(invoice) && !invoice.sefLastSyncedAt && !invoice.sefStatusCheckedAt;
    return hasId && !unconfirmedSend;
}

bool isSefStornoConfirmed(const database::Invoice &invoice)
{
    // An absent optional compares unequal to a text, so a null column makes the rule false without
    // a separate test.
    return invoice.sefStatus == QStringLiteral("sent") && isPositive(invoice.sefSalesInvoiceId) &&
           invoice.sefRemoteStatus == QStringLiteral("Storno") && invoice.sefStatusCheckedAt.has_value() &&
           invoice.sefStornoState == QStringLiteral("confirmed");
}

bool canStornoOnSef(const database::Invoice &invoice)
{
    // A storno may start only when none is recorded or the last one stopped at authentication;
    // "pending", "unknown", "rejected" and "confirmed" all block another. The remote status must
    // be one of the three listed, so "Paid" and "OverDue" are refused too.
    return (invoice.source == localCreated || invoice.source == sefImport) &&
           invoice.documentKind == QStringLiteral("invoice") && isOneOf(invoice.status, {u"sent", u"paid"}) &&
           invoice.sefStatus == QStringLiteral("sent") && isPositive(invoice.sefSalesInvoiceId) &&
           SefEnvironment::ofInvoice(invoice).has_value() && invoice.sefStatusCheckedAt.has_value() &&
           isOneOf(invoice.sefRemoteStatus, {u"Sent", u"Approved", u"Rejected"}) &&
           (!invoice.sefStornoState || invoice.sefStornoState == QStringLiteral("authenticationFailed"));
}

bool needsLocalStornoReconciliation(const database::Invoice &invoice)
{
    // An advance qualifies only when it was imported from SEF; a locally created one gives false
    // even with a confirmed storno.
    const bool kindQualifies = invoice.documentKind == QStringLiteral("invoice") ||
                               (isSefImport(invoice) && invoice.documentKind == QStringLiteral("advance"));
    return kindQualifies && isOneOf(invoice.status, {u"sent", u"paid"}) && isSefStornoConfirmed(invoice);
}

QString sefStornoStatusLabel(const std::optional<QString> &remoteStatus)
{
    if (!remoteStatus)
        return QStringLiteral("Nepoznat status");
    struct Label
    {
        const char16_t *status;
        const char16_t *label;
    };
    // Matching is exact, including case: "OverDue" is translated, while "Overdue" falls through
    // and is shown as received.
    static constexpr Label labels[] = {
        {u"Sent", u"Poslato"},      {u"Approved", u"Prihvaćeno"},   {u"Rejected", u"Odbijeno"},
        {u"Storno", u"Stornirano"}, {u"Paid", u"Plaćeno na SEF-u"}, {u"OverDue", u"Prekoračen rok na SEF-u"},
    };
    for (const Label &entry : labels) {
        if (*remoteStatus == QStringView(entry.status))
            return QString::fromUtf16(entry.label);
    }
    return *remoteStatus;
}

} // namespace korvik::invoices
