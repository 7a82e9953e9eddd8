#pragma once

#include "core/time/date_time.h"

#include <QDate>
#include <QString>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

struct InvoiceListItem;

// What the status and SEF badges show, decided from the values handed to them alone (never the
// database); the widgets only draw it. This is the one place where business and SEF state
// become labels.

// The colour a status label takes from the theme.
enum class StatusBadgeTone {
    plain,   // a pro-forma: a compact chip without a status colour
    draft,   // the theme's muted on-surface variant colour
    danger,  // unpaid
    warning, // partly paid
    success, // paid, invoiced
    muted,   // cancelled
};

struct StatusBadgeView
{
    QString text;
    StatusBadgeTone tone = StatusBadgeTone::plain;

    friend bool operator==(const StatusBadgeView &, const StatusBadgeView &) = default;
};

// The business state of a document as seen on `today`. A pro-forma stays valid through its
// whole valid-until day and ignores `paymentStateOnly`; for any other document that flag (the
// SEF centre's) shows only paid or unpaid, whatever the stored status.
StatusBadgeView invoiceStatusBadgeView(const InvoiceListItem &item, bool paymentStateOnly, QDate today);

// The group shown by the card, the detail page and the editor's settlement summary, top to
// bottom.
struct StatusBadgesView
{
    // "Uvezeno sa SEF-a" or "STARA", for a historical document only.
    std::optional<QString> historicalMark;
    // "PLAĆENA" above "STORNIRANA" for a cancelled document that had been paid.
    std::optional<StatusBadgeView> paidBeforeStorno;
    StatusBadgeView status;
    // "· " and the paid date, beside a paid document's label.
    std::optional<QString> paidDateText;
    // The age of an unpaid document ("1g 2m 5 dana").
    std::optional<QString> unpaidAge;

    friend bool operator==(const StatusBadgesView &, const StatusBadgesView &) = default;
};

StatusBadgesView invoiceStatusBadgesView(const InvoiceListItem &item, const DateTime &now);

// A document's standing towards SEF, first match wins.
enum class SefBadgeState {
    confirmed,  // SEF holds a confirmed document
    needsCheck, // the outcome of a send or a storno is not known
    failed,     // the send failed; no confirmed identity
    notOnSef,
};

struct SefBadgeView
{
    // "DEMO SEF" or "SEF" when the document has an environment.
    std::optional<QString> environmentLabel;
    SefBadgeState state = SefBadgeState::notOnSef;
    QString chipText;
    QString tooltip;
    // "sefIdentity-" + the document id.
    QString chipKey;
    // A confirmed document whose latest send or storno still needs checking also says so under
    // the chip.
    bool showsCheckNote = false;

    friend bool operator==(const SefBadgeView &, const SefBadgeView &) = default;
};

// The send state is "pending", "unknown" or "sefRejected", or the storno state "pending",
// "unknown" or "rejected".
bool sefBadgeNeedsCheck(const database::Invoice &invoice);
SefBadgeView invoiceSefBadgeView(const database::Invoice &invoice);

} // namespace korvik::invoices
