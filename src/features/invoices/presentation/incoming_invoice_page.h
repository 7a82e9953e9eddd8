#pragma once

// IncomingInvoicePage: the form for a new document that a supplier issued to the agency,
// stored in `incoming_invoices` through IncomingInvoiceRepository::save.
//
//   auto *page = new IncomingInvoicePage(/*foreign*/ true, [] { return new ClientFormPage(...); });
//
// The supplier is one of the business partners (invoicePartnersProvider); a partner that so
// far is only a customer is given both roles after the user confirms. "Novi klijent" pushes
// the page the composition root builds (the client form with the supplier role) and chooses
// the client it closes with. A successful save closes the page with no result.

#include "core/database/rows/client.h"
#include "core/forms/date_picker/korvik_date_picker.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvik::app::providers {
template <typename T> class AsyncValue;
}

namespace korvik::forms {
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::invoices {

class IncomingInvoicePage : public QWidget
{
    Q_OBJECT

public:
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, forms::DatePickerRequest)>;
    using PageBuilder = std::function<QWidget *()>;

    // `foreign` starts the document in EUR instead of RSD. `newClientPage` builds the page
    // "Novi klijent" opens; without one the button is hidden. `today` fixes the first issue
    // date (and with it the due date 15 days later); the local day by default.
    explicit IncomingInvoicePage(bool foreign, PageBuilder newClientPage = {}, std::optional<QDate> today = {},
                                 QWidget *parent = nullptr);

    // Replaces the application's date picker (tests answer with it).
    void setDatePicker(DatePicker picker);

    std::optional<qint64> supplierId() const { return m_supplierId; }
    QDate issueDate() const { return m_issueDate; }
    std::optional<QDate> supplyDate() const { return m_supplyDate; }
    QDate dueDate() const { return m_dueDate; }
    QString currency() const { return m_currency; }
    bool isSaving() const { return m_saving; }
    // Grows with every supplier choice; the supplier field is made anew each time.
    int supplierFieldGeneration() const { return m_supplierGeneration; }

    // What the save button runs.
    QCoro::Task<> save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class DateSlot { issue, supply, due };

    void follow();
    void take(const app::providers::AsyncValue<QList<database::Client>> &state);
    void showMessage(QWidget *message);
    void buildForm();
    void rebuildSupplierField();
    void fillSupplierItems(QComboBox *combo) const;
    void rebuildForm();
    void refreshDates();
    void setCurrency(const QString &currency);
    void setSaving(bool saving);
    void revalidate(forms::FormField *field) const;
    void onSupplierActivated(int index);
    QCoro::Task<> chooseSupplier(database::Client client);
    QCoro::Task<> openNewClient();
    QCoro::Task<> pickDate(DateSlot slot);

    const PageBuilder m_newClientPage;
    DatePicker m_datePicker;

    QList<database::Client> m_partners;
    std::optional<qint64> m_supplierId;
    std::optional<database::Client> m_lastChosen;
    QDate m_issueDate;
    std::optional<QDate> m_supplyDate;
    QDate m_dueDate;
    QString m_currency;
    bool m_saving = false;
    bool m_submitted = false;
    bool m_following = false;
    int m_supplierGeneration = 0;

    QVBoxLayout *m_holder = nullptr;
    QPointer<QWidget> m_shown;
    QPointer<QWidget> m_formView;
    QVBoxLayout *m_column = nullptr;
    QPointer<forms::Form> m_form;
    forms::FormField *m_supplierField = nullptr;
    QComboBox *m_supplier = nullptr;
    QPushButton *m_newClient = nullptr;
    forms::FormField *m_numberField = nullptr;
    QLineEdit *m_number = nullptr;
    QPushButton *m_issueButton = nullptr;
    QPushButton *m_supplyButton = nullptr;
    QToolButton *m_clearSupply = nullptr;
    QPushButton *m_dueButton = nullptr;
    forms::FormField *m_currencyField = nullptr;
    QComboBox *m_currencyBox = nullptr;
    forms::FormField *m_amountField = nullptr;
    QLineEdit *m_amount = nullptr;
    forms::FormField *m_statusField = nullptr;
    QComboBox *m_status = nullptr;
    forms::FormField *m_noteField = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace korvik::invoices
