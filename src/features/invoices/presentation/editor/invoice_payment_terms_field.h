#pragma once

// InvoicePaymentTermsField: the payment term of a document ("Rok plaćanja"), or the company's
// default term on the invoice settings page (defaults mode, "Podrazumevani rok plaćanja").
//
//   auto *field = new InvoicePaymentTermsField(/*defaultsMode*/ false, parent);
//   field->setTerm(state.paymentTerm);      // InvoicePaymentTerm; pushes emit nothing
//   field->setIssueDate(issueDay);          // QDate, for "Datum dospeća: dd.MM.yyyy."
//   field->setChangeable(editable);         // false: the drop-down is disabled
//   connect(field, &InvoicePaymentTermsField::termChanged, ...); // the user's new term
//   form.addField(field);                   // editor only: "Izaberite datum dospeća" when unset
//
// A choice shows at once and is reported; the owner keeps the term and passes it back with
// setTerm on its next refresh. The drop-down is keyed "invoicePaymentTerms" (the field
// "invoicePaymentTermsField"), the due line "invoiceDueDateLine". "Izabrati datum" outside
// defaults mode opens the date picker (replaceable with setDatePicker for tests).

#include "core/forms/date_picker/korvik_date_picker.h"
#include "core/forms/ui/form_field.h"
#include "features/invoices/domain/invoice_payment_term.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <functional>

class QComboBox;
class QLabel;

namespace korvik::invoices {

class InvoicePaymentTermsField : public forms::FormField
{
    Q_OBJECT

public:
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, forms::DatePickerRequest)>;

    explicit InvoicePaymentTermsField(bool defaultsMode, QWidget *parent = nullptr);

    void setTerm(const InvoicePaymentTerm &term);
    const InvoicePaymentTerm &term() const { return m_term; }
    void setIssueDate(QDate issueDate);
    void setChangeable(bool changeable);
    void setDatePicker(DatePicker picker);

    bool defaultsMode() const { return m_defaultsMode; }
    QComboBox *dropDown() const { return m_dropDown; }
    QLabel *dueLine() const { return m_dueLine; }

    std::optional<QString> validationMessage() const;
    // What the picker of "Izabrati datum" is asked for: the current due date (else the issue
    // day) as the initial and selected day, from 1 January of min(1900, its year) to
    // 31 December of max(2200, its year).
    forms::DatePickerRequest pickRequest() const;

signals:
    void termChanged(const korvik::invoices::InvoicePaymentTerm &term);

private:
    void refresh();
    void onActivated(int index);
    void choose(const InvoicePaymentTerm &term);
    QCoro::Task<> pickDueDate();

    const bool m_defaultsMode;
    QComboBox *m_dropDown;
    QLabel *m_dueLine;
    InvoicePaymentTerm m_term = InvoicePaymentTerm::unset();
    QDate m_issueDate;
    DatePicker m_picker;
};

} // namespace korvik::invoices
