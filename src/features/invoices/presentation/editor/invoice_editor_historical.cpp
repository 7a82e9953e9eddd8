// The historical entry's own steps: its draft into the recovery slot, the payment date and
// the question before the item type changes under filled rows.

#include "app/navigation/navigator.h"
#include "core/forms/ui/action_feedback.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"

namespace korvik::invoices {

// Writes the state's fingerprint through m_recoveryStateWriter and reports the outcome to the
// caller and the user. A missing writer and one that throws end alike: an error message, false,
// and the page stays open. Nothing is awaited here, so no QPointer guard is needed.
QCoro::Task<bool> InvoiceEditorPage::saveHistoricalDraft(bool popOnSuccess)
{
    bool saved = false;
    try {
        // Thrown only to reach the catch below, which handles it like a failed write; the message
        // shown comes from the literal further down.
        if (!m_recoveryStateWriter)
            throw StateError(QStringLiteral("Nacrt nije sačuvan. Ostanite u editoru i pokušajte ponovo."));
        // Taken once, so the slot and the baseline hold the same text.
        const QString state = m_state->fingerprint();
        m_recoveryStateWriter(state);
        // Set after the writer returns: if the write throws, the old baseline stays and the
        // changes still count as unsaved.
        m_state->set(&InvoiceEditorFields::baseline, std::optional<QString>(state));
        saved = true;
    } catch (...) {
        saved = false;
    }
    if (!saved) {
        forms::showActionFeedback(this, QStringLiteral("Nacrt nije sačuvan. Ostanite u editoru i pokušajte ponovo."),
                                  forms::FeedbackKind::Error);
        co_return false;
    }
    forms::showActionFeedback(this, QStringLiteral("Nacrt je sačuvan. Nastavite kroz Unesi postojeću."),
                              forms::FeedbackKind::Success);
    // Without a navigator the page stays where it is, and the draft still counts as saved.
    if (popOnSuccess) {
        if (auto *navigator = app::navigation::Navigator::of(this))
            navigator->pop();
    }
    co_return true;
}

// Writes the flag alone; a payment date already chosen is not cleared here.
void InvoiceEditorPage::setHistoricalPaid(bool paid)
{
    m_state->set(&InvoiceEditorFields::historicalPaid, paid);
}

// Lets the user pick the payment date and stores it. Cancelling leaves the stored date as it was.
QCoro::Task<> InvoiceEditorPage::pickHistoricalPaidOn()
{
    QPointer<InvoiceEditorPage> self(this);
    const InvoiceEditorFields &f = m_state->fields();
    const std::optional<QDate> current = f.historicalPaidOn;
    forms::DatePickerRequest request;
    request.firstDate = QDate(1900, 1, 1);
    request.lastDate = QDate(2200, 1, 1);
    // The picker opens on the stored payment date, else the issue date, else the fallback day.
    request.initialDate = current.value_or(f.issueDate.value_or(f.dateFallback));
    // A stored day outside the range widens it, as the editor's other pickers do: the picker
    // refuses a selected day it does not offer.
    for (const std::optional<QDate> &day : {std::optional<QDate>(request.initialDate), current}) {
        if (!day)
            continue;
        // A stored 1895-05-03 moves firstDate back from 1900-01-01 to that day, while lastDate
        // stays 2200-01-01. With no payment date, an issue date outside the range widens it in the
        // same way.
        request.firstDate = std::min(request.firstDate, *day);
        request.lastDate = std::max(request.lastDate, *day);
    }
    request.selectedDate = current;
    const std::optional<QDate> picked = co_await m_dialogs.pickDate(this, request);
    // The page may be destroyed while the dialog is open, so self is tested before any member is
    // used.
    if (!self || !picked)
        co_return;
    m_state->set(&InvoiceEditorFields::historicalPaidOn, picked);
}

// Asks before the item type changes. Only the type is written on a yes; the items are not touched
// here.
QCoro::Task<> InvoiceEditorPage::confirmTypeSwitch(InvoiceType type)
{
    QPointer<InvoiceEditorPage> self(this);
    const bool yes = co_await m_dialogs.confirm(
        this, QStringLiteral("Promeniti tip stavki?"),
        QStringLiteral(
            "Podaci stavki ostaju sačuvani. Proverite količine, cene i ukupnu vrednost nakon promene prikaza."),
        QStringLiteral("Promeni"), QStringLiteral("Odustani"));
    if (!self)
        co_return;
    // A refusal changes no state, so no changed signal would follow. The refresh is asked for by
    // hand to draw the form from the type that was kept.
    if (yes)
        m_state->set(&InvoiceEditorFields::invoiceType, type);
    else
        scheduleRefresh();
}

} // namespace korvik::invoices
