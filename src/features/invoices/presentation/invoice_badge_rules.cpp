/*
 * Decides the wording and tone of an invoice's badges and leaves the drawing to others. The
 * business side starts from the item's settlement, reduces it to one status and maps that to a
 * label; a pro-forma branches off early and is judged by its stored status and validity day. The
 * grouped view calls the single-label function for the current state, and once more on an altered
 * copy when a cancelled document had been paid. The SEF side reads the invoice row alone and has
 * no influence on the business label.
 */
#include "features/invoices/presentation/invoice_badge_rules.h"

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_due.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/sef_environment.h"

#include "core/formatters/date_formatter.h"
#include "features/invoices/domain/stored_codes.h"

#include <algorithm>
#include <initializer_list>

namespace korvik::invoices {

namespace {

// A stored outcome outranks the calendar, so a pro-forma that was cancelled or invoiced keeps that
// label after its validity day has passed.
StatusBadgeView proformaBadge(const database::Invoice &invoice, QDate today)
{
    if (invoice.status == QLatin1String("cancelled"))
        return {QStringLiteral("OTKAZAN PREDRAČUN"), StatusBadgeTone::plain};
    if (invoice.status == QLatin1String("invoiced"))
        return {QStringLiteral("FAKTURISAN"), StatusBadgeTone::plain};
    // Strictly earlier: valid until 10 May still reads PREDRAČUN on 10 May and ISTEKAO PREDRAČUN
    // on 11 May. Without a date it does not expire.
    if (invoice.proformaValidUntil && localDate(*invoice.proformaValidUntil) < today)
        return {QStringLiteral("ISTEKAO PREDRAČUN"), StatusBadgeTone::plain};
    return {QStringLiteral("PREDRAČUN"), StatusBadgeTone::plain};
}

StatusBadgeView unpaidBadge()
{
    return {QStringLiteral("NEPLAĆENA"), StatusBadgeTone::danger};
}

} // namespace

StatusBadgeView invoiceStatusBadgeView(const InvoiceListItem &item, bool paymentStateOnly, QDate today)
{
    if (InvoiceDocumentKind::fromDatabase(item.invoice.documentKind) == InvoiceDocumentKind::proforma)
        return proformaBadge(item.invoice, today);

    const InvoiceSettlement settlement = item.settlement();
    InvoiceStatus status = InvoiceStatus::sent;
    // The settlement alone decides here, so a stored draft or cancelled status cannot surface.
    // Sent stands for everything not fully paid and still lets the partly paid label through
    // below.
    if (paymentStateOnly)
        status = settlement.fullyPaid() ? InvoiceStatus::paid : InvoiceStatus::sent;
    else
        status = InvoiceStatus::fromDatabase(settlement.status());

    switch (status) {
    case InvoiceStatus::draft:
        return {QStringLiteral("NACRT"), StatusBadgeTone::draft};
    case InvoiceStatus::sent:
        // One minor unit is enough: 1 paid of 10000 gives the partial label, while 0 paid falls
        // through to NEPLAĆENA.
        if (settlement.paidMinor() >= 1 && !settlement.fullyPaid())
            return {QStringLiteral("DELIMIČNO PLAĆENA"), StatusBadgeTone::warning};
        return unpaidBadge();
    case InvoiceStatus::paid:
        return {QStringLiteral("PLAĆENA"), StatusBadgeTone::success};
    case InvoiceStatus::invoiced:
        return {QStringLiteral("FAKTURISAN"), StatusBadgeTone::success};
    case InvoiceStatus::cancelled:
        return {QStringLiteral("STORNIRANA"), StatusBadgeTone::muted};
    }
    return unpaidBadge();
}

StatusBadgesView invoiceStatusBadgesView(const InvoiceListItem &item, const DateTime &now)
{
    const database::Invoice &invoice = item.invoice;
    const QDate today = localDate(now);
    // Taken from the settlement rather than the stored column, so for an ordinary document the
    // extras below follow the same status as the main label.
    const QString effectiveStatus = item.settlement().status();

    StatusBadgesView view;
    if (invoice.isHistorical) {
        view.historicalMark = invoice.source == QLatin1String("sef_import") ? QStringLiteral("Uvezeno sa SEF-a")
                                                                            : QStringLiteral("STARA");
    }
    const bool proforma = InvoiceDocumentKind::fromDatabase(invoice.documentKind) == InvoiceDocumentKind::proforma;
    if (effectiveStatus == QLatin1String("cancelled") && invoice.paidAt && !proforma) {
        // The same document as it stood when paid: stored "paid", no payments, no advances, so
        // the settlement counts its total as paid.
        InvoiceListItem paid = item;
        paid.invoice.status = QStringLiteral("paid");
        paid.advancesPaidMinor = 0;
        paid.paymentsSumMinor = std::nullopt;
        view.paidBeforeStorno = invoiceStatusBadgeView(paid, false, today);
    }
    view.status = invoiceStatusBadgeView(item, false, today);
    // A cancelled document fails this test even when it has a paid date, so its PLAĆENA mark above
    // STORNIRANA carries no date.
    if (effectiveStatus == QLatin1String("paid") && invoice.paidAt)
        view.paidDateText = QStringLiteral("· ") + formatters::formatDate(*invoice.paidAt);
    view.unpaidAge = unpaidInvoiceAge(item, now);
    return view;
}

bool sefBadgeNeedsCheck(const database::Invoice &invoice)
{
    // The two columns spell a rejection differently, "sefRejected" for a send and "rejected" for a
    // storno, so the lists are not interchangeable.
    return isOneOf(invoice.sefStatus, {u"pending", u"unknown", u"sefRejected"}) ||
           isOneOf(invoice.sefStornoState, {u"pending", u"unknown", u"rejected"});
}

SefBadgeView invoiceSefBadgeView(const database::Invoice &invoice)
{
    const bool confirmed = hasConfirmedSefDocument(invoice);
    const bool needsCheck = sefBadgeNeedsCheck(invoice);
    const bool failed = isOneOf(invoice.sefStatus, {u"failed", u"authenticationFailed"});

    SefBadgeView view;
    if (const auto environment = SefEnvironment::ofInvoice(invoice))
        view.environmentLabel = environment->label();
    view.chipKey = QStringLiteral("sefIdentity-") + QString::number(invoice.id);
    // The order settles overlaps. Confirmed wins over an open storno, and on an unconfirmed
    // document an open storno wins over a failed send: sefStatus "failed" with storno "unknown"
    // reads Potrebna provera.
    if (confirmed) {
        view.state = SefBadgeState::confirmed;
        view.chipText = QStringLiteral("SEF");
        view.tooltip = QStringLiteral("Potvrđen identitet dokumenta na SEF-u.");
    } else if (needsCheck) {
        view.state = SefBadgeState::needsCheck;
        view.chipText = QStringLiteral("Potrebna provera");
        view.tooltip = QStringLiteral("Ishod slanja nije potvrđen. Proverite SEF pre ponovnog slanja.");
    } else if (failed) {
        view.state = SefBadgeState::failed;
        view.chipText = QStringLiteral("Slanje neuspešno");
        view.tooltip = QStringLiteral("Slanje nije uspelo; dokument nema potvrđen SEF identitet.");
    } else {
        view.state = SefBadgeState::notOnSef;
        view.chipText = QStringLiteral("NIJE NA SEF-u");
        view.tooltip = QStringLiteral("Nema potvrđenog identiteta dokumenta na SEF-u.");
    }
    view.showsCheckNote = confirmed && needsCheck;
    return view;
}

} // namespace korvik::invoices
