#pragma once

#include <QWidget>

namespace korvik::invoices {

class InvoiceEditorPage;

// "Unesi postojeću": the editor of a new domestic invoice in its historical mode, the entry
// of an invoice issued before the program was used. A save closes the page with the id of
// the recorded invoice as its result; closing it otherwise gives no result.
class HistoricalInvoicePage : public QWidget
{
    Q_OBJECT

public:
    explicit HistoricalInvoicePage(QWidget *parent = nullptr);
    // Tests hand in the editor they built (historical inputs, their own backend).
    explicit HistoricalInvoicePage(InvoiceEditorPage *editor, QWidget *parent = nullptr);

    InvoiceEditorPage *editor() const { return m_editor; }

private:
    InvoiceEditorPage *m_editor;
};

} // namespace korvik::invoices
