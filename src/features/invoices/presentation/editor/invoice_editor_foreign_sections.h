#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvik::design {
class TrevaloSegmentedControl;
}
namespace korvik::forms {
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::invoices {

class InvoiceEditorForm;
class InvoiceEditorPage;
class InvoiceEditorPageState;

// "Devizni podaci" of a foreign document: currency, language, the rate with its date, its
// lookup, the RSD accounting value and source, and (not for advances) the two limit switches.
// Like the rest of the form, it is made once and refresh() pushes the state into it.
class InvoiceForeignSection : public QWidget
{
    Q_OBJECT

public:
    InvoiceForeignSection(InvoiceEditorPage *page, InvoiceEditorPageState *state, InvoiceEditorForm *form,
                          forms::Form *validation, QWidget *parent = nullptr);
    void refresh();

private:
    InvoiceEditorPage *m_page;
    InvoiceEditorPageState *m_state;
    QComboBox *m_currency = nullptr;
    forms::FormField *m_currencyField = nullptr;
    design::TrevaloSegmentedControl *m_language = nullptr;
    QLineEdit *m_rate = nullptr;
    forms::FormField *m_rateField = nullptr;
    QLabel *m_rateDate = nullptr;
    QPushButton *m_load = nullptr;
    QLabel *m_accounting = nullptr;
    QLabel *m_source = nullptr;
    QCheckBox *m_annual = nullptr;
    QCheckBox *m_rolling = nullptr;
};

// The bank fields of a foreign document inside "Plaćanje i napomene": "Dodaj devizni račun"
// and the bank name, IBAN and SWIFT/BIC, each pushed only when it reads differently, so the
// field being typed in keeps its text, caret and focus.
class InvoiceForeignBankFields : public QWidget
{
    Q_OBJECT

public:
    InvoiceForeignBankFields(InvoiceEditorPage *page, InvoiceEditorPageState *state, InvoiceEditorForm *form,
                             forms::Form *validation, QWidget *parent = nullptr);
    void refresh();

private:
    InvoiceEditorPage *m_page;
    InvoiceEditorPageState *m_state;
    QPushButton *m_add = nullptr;
    QLineEdit *m_bankName = nullptr;
    QLineEdit *m_iban = nullptr;
    QLineEdit *m_swift = nullptr;
};

// "Avansni račun" of an invoice (the chosen advances, their sum and what remains to pay) and
// under it "Poveži predračun" / "Promeni povezani predračun" for a draft invoice.
class InvoiceAdvancesSection : public QWidget
{
    Q_OBJECT

public:
    InvoiceAdvancesSection(InvoiceEditorPage *page, InvoiceEditorPageState *state, QWidget *parent = nullptr);
    void refresh();

private:
    InvoiceEditorPage *m_page;
    InvoiceEditorPageState *m_state;
    QWidget *m_section = nullptr;
    QPushButton *m_choose = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QHash<qint64, QPointer<QWidget>> m_rowWidgets;
    QString m_rowSignature;
    QWidget *m_summary = nullptr;
    QLabel *m_sum = nullptr;
    QLabel *m_due = nullptr;
    QPushButton *m_proforma = nullptr;
};

} // namespace korvik::invoices
