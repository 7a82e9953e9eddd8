// The editor page's side of draft recovery: starting it after loading, with the program's
// slot and dialog.

#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/invoices/presentation/editor/invoice_editor_recovery.h"

namespace korvik::invoices {

// Nothing happens while the fields still say loading or hold a load error. A document that cannot
// be edited, or a backend or dialogs without their recovery functions, skips the question but
// still reaches finishRecoveryStart.
QCoro::Task<> InvoiceEditorPage::startRecovery()
{
    QPointer<InvoiceEditorPage> self(this);
    const InvoiceEditorFields &f = m_state->fields();
    if (f.loading || f.loadError)
        co_return;
    if (m_state->isEditable() && m_backend.recoveryScope && m_backend.openRecoverySlot && m_dialogs.recoveryChoice) {
        InvoiceEditorRecoveryHooks hooks;
        hooks.scope = m_backend.recoveryScope;
        hooks.open = m_backend.openRecoverySlot;
        auto ask = m_dialogs.recoveryChoice;
        hooks.ask = [self, ask](bool matches) -> QCoro::Task<std::optional<bool>> {
            if (!self)
                co_return std::nullopt;
            co_return co_await ask(self, matches);
        };
        co_await m_recovery->start(std::move(hooks));
        // The page can be destroyed during the await, so m_state is reached through `this` only
        // after this check.
        if (!self)
            co_return;
    }
    m_state->finishRecoveryStart();
}

} // namespace korvik::invoices
