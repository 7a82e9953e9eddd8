#pragma once

#include "core/json/json.h"
#include "features/invoices/data/invoice_recovery_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::invoices {

class InvoiceEditorPageState;

// A recovery slot held by one open editor of this program. Two editors with the same slot
// identity (one in "Klijenti", one in "Fakture", or one stored document opened twice) would
// overwrite each other's input and offer each other's live input as a recovered draft, so a
// slot has at most one holder; it is released when the last owner lets go (the page, or a
// save still committing after the page closed). UI thread only.
class InvoiceRecoverySlotHold
{
public:
    // Null when another holder has the slot.
    static std::shared_ptr<InvoiceRecoverySlotHold> take(RecoverySlot slot);
    ~InvoiceRecoverySlotHold();
    InvoiceRecoverySlotHold(const InvoiceRecoverySlotHold &) = delete;
    InvoiceRecoverySlotHold &operator=(const InvoiceRecoverySlotHold &) = delete;

    RecoverySlot &slot() { return m_slot; }
    // No checkpoint is written once closed (a committed save, an explicit discard).
    bool closed() const { return m_closed; }
    void close() { m_closed = true; }

    // After a save committed: the slot is cleared and closed whether or not its page is still
    // shown; only the file is touched. False when the clear failed ("draft.cleanup_error" is
    // recorded). A null hold (recovery off) has nothing to clear.
    static bool closeAfterCommit(const std::shared_ptr<InvoiceRecoverySlotHold> &hold);

private:
    explicit InvoiceRecoverySlotHold(RecoverySlot slot);

    RecoverySlot m_slot;
    bool m_closed = false;
};

// What starting recovery needs from the program: the slot scope (absent when nobody is
// signed in), the slot of an identity, and the user's answer to a stored draft (yes,
// no, or no answer when the dialog was closed otherwise; `matches` false shows the
// changed-document text).
struct InvoiceEditorRecoveryHooks
{
    std::function<QCoro::Task<std::optional<QString>>()> scope;
    std::function<RecoverySlot(QString document, QString kind, QString scope)> open;
    std::function<QCoro::Task<std::optional<bool>>(bool matches)> ask;
};

// Crash-safe recovery of one editor's unsaved input: offers a stored draft once the
// document is loaded, then writes a checkpoint every 750 ms, on RecoveryCheckpoint::flush
// and at disposal, whenever the input differs from the last one handled; it clears the slot
// when the input is back to its baseline (a historical entry's slot is its draft and stays).
// Sets the state's recoveryNotice when recovery is not available or a write failed.
class InvoiceEditorRecovery : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkpointIntervalMs = 750;

    InvoiceEditorRecovery(InvoiceEditorPageState *state, QObject *parent = nullptr);
    ~InvoiceEditorRecovery() override;

    // Run once after loading an editable document. Failures stay here: they record
    // "draft.storage_error" and set the notice; recovery then stays off.
    QCoro::Task<> start(InvoiceEditorRecoveryHooks hooks);
    void checkpoint();
    // The user discarded the changes: the slot is cleared and recovery closed.
    void discard();
    // The last checkpoint, then the timer and the flush callback go; the hold is let go.
    void dispose();
    // A historical entry saved as a draft: the state goes into the slot (no baseline), and
    // the baseline and the last checkpoint follow it. Throws when no slot is open or the
    // write fails.
    void saveHistoricalDraft();

    // The open slot for a save to close after its commit; null while recovery is off.
    std::shared_ptr<InvoiceRecoverySlotHold> activeHold() const;
    bool isActive() const { return m_hold && !m_hold->closed(); }
    // The slot's baseline: the stored document's updatedAt as local ISO text, none when new.
    std::optional<QString> baselineText() const;

    static QString unavailableNotice();
    static QString notSavedNotice();
    static QString olderRecordNotice();

Q_SIGNALS:
    // A checkpoint wrote the slot.
    void checkpointed();

private:
    void setNotice(const QString &text);
    void activate(std::shared_ptr<InvoiceRecoverySlotHold> hold, std::optional<QString> handled);

    InvoiceEditorPageState *m_state;
    QTimer m_timer;
    std::shared_ptr<InvoiceRecoverySlotHold> m_hold;
    std::optional<QString> m_lastCheckpoint;
    // Nothing is stored in the slot (clearing it again would only touch the files).
    bool m_slotEmpty = true;
    bool m_closed = false;
    bool m_disposed = false;
};

} // namespace korvik::invoices
