/*
 * Keeps one editor's input in a recovery slot that a process-wide set of folders reserves for a
 * single holder. The start coroutine takes the slot, settles what to do with a stored draft and
 * only then activates the timer and flush callback, which both lead to checkpoint. A checkpoint
 * compares the state's compact JSON with the last text handled, and writes or clears the slot only
 * on a difference. Closing the hold ends the writing, and dropping the last shared pointer to it
 * frees the folder for another editor.
 */
#include "features/invoices/presentation/editor/invoice_editor_recovery.h"

#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"
#include "core/forms/recovery_checkpoint.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

#include <QPointer>
#include <QSet>

namespace korvik::invoices {

namespace {

using diagnostics::DiagnosticEventFields;
using diagnostics::NavigationDiagnostics;

// One set serves all editors and has no lock, which is why holds must stay on one thread. The key
// is the slot's folder, so two slots count as the same when their folders are equal.
QSet<QString> &heldSlots()
{
    static QSet<QString> folders;
    return folders;
}

void recordFailure(QLatin1StringView event, std::exception_ptr error)
{
    NavigationDiagnostics::instance().event(event, DiagnosticEventFields::failure(std::move(error)));
}

void recordReason(QLatin1StringView event, QLatin1StringView reason)
{
    DiagnosticEventFields fields;
    fields.reason = reason;
    NavigationDiagnostics::instance().event(event, std::move(fields));
}

// This text is the fingerprint that checkpoints compare. Whatever is put in m_lastCheckpoint has
// to be produced the same way, or an unchanged state would look changed.
QString compactText(const Json &value)
{
    return QString::fromUtf8(json::toCompact(value));
}

} // namespace

InvoiceRecoverySlotHold::InvoiceRecoverySlotHold(RecoverySlot slot) : m_slot(std::move(slot)) {}

std::shared_ptr<InvoiceRecoverySlotHold> InvoiceRecoverySlotHold::take(RecoverySlot slot)
{
    if (heldSlots().contains(slot.folder()))
        return nullptr;
    heldSlots().insert(slot.folder());
    // The constructor is private, so make_shared cannot reach it and the object is created with
    // new.
    return std::shared_ptr<InvoiceRecoverySlotHold>(new InvoiceRecoverySlotHold(std::move(slot)));
}

InvoiceRecoverySlotHold::~InvoiceRecoverySlotHold()
{
    heldSlots().remove(m_slot.folder());
}

bool InvoiceRecoverySlotHold::closeAfterCommit(const std::shared_ptr<InvoiceRecoverySlotHold> &hold)
{
    if (!hold)
        return true;
    // Closed before clearing, so that even when the clear throws no later checkpoint can put the
    // saved input back into the slot.
    hold->close();
    try {
        hold->m_slot.clear();
        return true;
    } catch (...) {
        // The save has already committed by now, so a failed cleanup is recorded and reported
        // through the result instead of being thrown at the caller.
        recordFailure(QLatin1StringView("draft.cleanup_error"), std::current_exception());
        return false;
    }
}

InvoiceEditorRecovery::InvoiceEditorRecovery(InvoiceEditorPageState *state, QObject *parent)
    : QObject(parent), m_state(state)
{
    // The timer is only configured here; activate starts it, so nothing is written while a stored
    // draft is still waiting for its answer.
    m_timer.setInterval(checkpointIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &InvoiceEditorRecovery::checkpoint);
}

InvoiceEditorRecovery::~InvoiceEditorRecovery()
{
    // Destruction writes no last checkpoint; that is the job of dispose, which has to run earlier
    // while the state is still usable.
    forms::RecoveryCheckpoint::remove(this);
}

QString InvoiceEditorRecovery::unavailableNotice()
{
    return QStringLiteral("Automatski oporavak nije dostupan. Sačuvajte nacrt pre izlaska.");
}

QString InvoiceEditorRecovery::notSavedNotice()
{
    return QStringLiteral("Automatski oporavak nije sačuvan. Sačuvajte nacrt pre izlaska.");
}

QString InvoiceEditorRecovery::olderRecordNotice()
{
    return QStringLiteral(
        "Stariji recovery zapis je sačuvan. Novi automatski oporavak za ovaj dokument nije uključen.");
}

void InvoiceEditorRecovery::setNotice(const QString &text)
{
    m_state->set(&InvoiceEditorFields::recoveryNotice, std::optional<QString>(text));
}

std::optional<QString> InvoiceEditorRecovery::baselineText() const
{
    const auto &details = m_state->fields().details;
    if (!details)
        return std::nullopt;
    return details->invoice.updatedAt.toIsoString();
}

std::shared_ptr<InvoiceRecoverySlotHold> InvoiceEditorRecovery::activeHold() const
{
    return isActive() ? m_hold : nullptr;
}

QCoro::Task<> InvoiceEditorRecovery::start(InvoiceEditorRecoveryHooks hooks)
{
    // The editor may be destroyed while the coroutine is suspended. After each wait self is tested
    // before m_disposed, since reading a member of a destroyed object would be invalid.
    QPointer<InvoiceEditorRecovery> self(this);
    try {
        const std::optional<QString> scope = co_await hooks.scope();
        if (!self || !scope || m_disposed)
            co_return;
        const InvoiceEditorFields &f = m_state->fields();
        // Unsaved documents share the name "new", so two new ones of the same kind, market and
        // scope ask for the same slot and the second is refused.
        const QString document =
            m_state->inputs().invoiceId ? QString::number(*m_state->inputs().invoiceId) : QStringLiteral("new");
        const QString kind = m_state->isHistoricalEntry() ? QStringLiteral("historical")
                                                          : f.documentKind.code() + QLatin1Char(':') + f.market.code();
        std::shared_ptr<InvoiceRecoverySlotHold> hold =
            InvoiceRecoverySlotHold::take(hooks.open(document, kind, *scope));
        if (!hold) {
            // Another open editor writes this slot; this one must neither read nor write it.
            setNotice(unavailableNotice());
            co_return;
        }
        const std::optional<Json> payload = hold->slot().read();
        m_slotEmpty = !payload;
        // What the slot holds once the question is settled: nothing counts as the baseline.
        std::optional<QString> handled = f.baseline;
        if (payload) {
            const Json &stored = payload->at("state");
            const Json &storedBaseline = payload->at("baseline");
            const std::optional<QString> expected = baselineText();
            // A draft of a new document has a null baseline and matches only while there is still
            // no stored document. Otherwise the updatedAt texts must be equal, so a document saved
            // again after the draft was written does not match.
            const bool matches =
                storedBaseline.is_null()
                    ? !expected
                    : (expected && json::toQString(storedBaseline) == std::optional<QString>(expected));
            const std::optional<bool> answer = co_await hooks.ask(matches);
            if (!self || m_disposed)
                co_return;
            // Returning here drops the local hold: the older draft stays on disk, its folder is
            // free again and no checkpoint can overwrite it.
            if (!matches && !answer) {
                setNotice(olderRecordNotice());
                co_return;
            }
            if (answer && *answer && matches) {
                // A restore that fails halfway would leave mixed input, so the state before it is
                // kept and put back. The rethrow then reaches the outer handler, which leaves
                // recovery off and the stored draft in place.
                const Json fallback = m_state->recoveryState();
                try {
                    m_state->applyRecoveryState(stored);
                } catch (...) {
                    const std::exception_ptr failure = std::current_exception();
                    m_state->applyRecoveryState(fallback);
                    std::rethrow_exception(failure);
                }
                recordReason(QLatin1StringView("draft.recovered"), QLatin1StringView("user_resume"));
                // The restored draft counts as already handled, so the first tick does not write
                // it again as long as the state reads back to the same text.
                handled = compactText(stored);
            } else if (answer && !*answer) {
                // A refusal clears the slot whether or not the baseline matched. A matching draft
                // left without an answer takes neither branch: it stays until a checkpoint
                // replaces or clears it.
                hold->slot().clear();
                m_slotEmpty = true;
            }
        }
        activate(std::move(hold), std::move(handled));
    } catch (...) {
        recordFailure(QLatin1StringView("draft.storage_error"), std::current_exception());
        if (self)
            setNotice(unavailableNotice());
    }
}

void InvoiceEditorRecovery::activate(std::shared_ptr<InvoiceRecoverySlotHold> hold, std::optional<QString> handled)
{
    // The hold and the handled text must be in place before the callback and timer are armed,
    // because checkpoint relies on both.
    m_hold = std::move(hold);
    m_lastCheckpoint = std::move(handled);
    QPointer<InvoiceEditorRecovery> self(this);
    forms::RecoveryCheckpoint::add(this, [self] {
        if (self)
            self->checkpoint();
    });
    m_timer.start();
}

void InvoiceEditorRecovery::checkpoint()
{
    if (m_state->fields().loading || !isActive() || m_closed)
        return;
    const Json state = m_state->recoveryState();
    const QString fingerprint = compactText(state);
    // An absent last checkpoint equals no text, so the first run then goes on to the write or
    // clear decision.
    if (m_lastCheckpoint == fingerprint)
        return;
    try {
        bool wrote = false;
        if (m_state->hasUnsavedChanges()) {
            m_hold->slot().write(state, baselineText());
            recordReason(QLatin1StringView("draft.checkpoint"), QLatin1StringView("local_sidecar"));
            wrote = true;
        } else if (!m_state->isHistoricalEntry() && !m_slotEmpty) {
            m_hold->slot().clear();
        }
        // A write makes this false. Without one, an ordinary document ends up empty, having just
        // been cleared or been empty before, while a historical entry keeps its previous value.
        m_slotEmpty = !wrote && (m_slotEmpty || !m_state->isHistoricalEntry());
        // Set only after the slot was handled, so a failed write is tried again on the next tick.
        m_lastCheckpoint = fingerprint;
        if (wrote)
            Q_EMIT checkpointed();
    } catch (...) {
        recordFailure(QLatin1StringView("draft.storage_error"), std::current_exception());
        if (m_state->fields().recoveryNotice || m_disposed)
            return;
        // After the current frame: a flush may run in the middle of a redraw.
        QPointer<InvoiceEditorRecovery> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                // Tested again because the editor may be gone, or another notice may have been
                // set, between queuing and running.
                if (self && !self->m_state->fields().recoveryNotice)
                    self->setNotice(notSavedNotice());
            },
            Qt::QueuedConnection);
    }
}

void InvoiceEditorRecovery::discard()
{
    if (m_hold) {
        try {
            m_hold->slot().clear();
            m_slotEmpty = true;
        } catch (...) {
            recordFailure(QLatin1StringView("draft.storage_error"), std::current_exception());
        }
        m_hold->close();
    }
    // Set even without a hold: if start is still waiting, the hold it activates later is open, and
    // this flag is what keeps checkpoint from writing.
    m_closed = true;
    recordReason(QLatin1StringView("draft.discard"), QLatin1StringView("explicit_user_choice"));
}

void InvoiceEditorRecovery::saveHistoricalDraft()
{
    if (!isActive())
        throw StateError(QStringLiteral("Nacrt nije sačuvan. Ostanite u editoru i pokušajte ponovo."));
    const Json state = m_state->recoveryState();
    // The write comes first. If it throws, the baseline is untouched and the entry still counts as
    // unsaved; if it succeeds, the next tick finds the same text and does nothing.
    m_hold->slot().write(state, std::nullopt);
    m_slotEmpty = false;
    const QString text = compactText(state);
    m_state->set(&InvoiceEditorFields::baseline, std::optional<QString>(text));
    m_lastCheckpoint = text;
}

void InvoiceEditorRecovery::dispose()
{
    if (m_disposed)
        return;
    // The last checkpoint needs the hold, so it runs before the reset. The flag set next also
    // makes a start that is still waiting give up when it resumes. The folder stays reserved if a
    // save still shares the hold.
    checkpoint();
    m_disposed = true;
    m_timer.stop();
    forms::RecoveryCheckpoint::remove(this);
    m_hold.reset();
}

} // namespace korvik::invoices
