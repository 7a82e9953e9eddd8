#pragma once

#include "app/design/design_label.h"

namespace korvik::invoices {

class InvoiceEditorPageState;

// "invoiceRecoveryNotice": the state's recoveryNotice in the error colour above the form,
// hidden while there is none. It follows the state itself, so the form only places it.
class InvoiceRecoveryNotice : public design::DesignLabel
{
    Q_OBJECT

public:
    explicit InvoiceRecoveryNotice(InvoiceEditorPageState *state, QWidget *parent = nullptr);

private:
    void follow();

    InvoiceEditorPageState *m_state;
};

} // namespace korvik::invoices
