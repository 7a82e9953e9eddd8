/*
 * Mirrors the page state's recovery notice in an error-coloured label that takes itself off the
 * page when there is nothing to say.
 */
#include "features/invoices/presentation/editor/invoice_recovery_notice.h"

#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

namespace korvik::invoices {

InvoiceRecoveryNotice::InvoiceRecoveryNotice(InvoiceEditorPageState *state, QWidget *parent)
    : design::DesignLabel(QString(), 0, parent), m_state(state)
{
    setObjectName(QStringLiteral("invoiceRecoveryNotice"));
    setInk([](const design::DesignColors &colors) { return colors.error; });
    connect(m_state, &InvoiceEditorPageState::changed, this, &InvoiceRecoveryNotice::follow);
    // The signal reports later changes only, so the current notice is read once here.
    follow();
}

void InvoiceRecoveryNotice::follow()
{
    // An absent notice and an empty one both hide the label.
    const QString text = m_state->fields().recoveryNotice.value_or(QString());
    if (this->text() != text)
        setText(text);
    setVisible(!text.isEmpty());
}

} // namespace korvik::invoices
