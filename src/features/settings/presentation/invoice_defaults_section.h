/*
 * Declares a widget that is built over a shared draft, shows settings through fill() and puts the
 * user's changes into that draft without a signal of its own.
 */
#pragma once

#include <QWidget>

class QComboBox;

namespace korvik::design {
class TrevaloSegmentedControl;
}

namespace korvik::invoices {
class InvoicePaymentTermsField;
}

namespace korvik::settings {

class InvoiceSettingsDraft;
struct InvoiceSettings;

// The defaults of new documents: invoice type, currency, turnover kind and the default
// payment term.
class InvoiceDefaultsSection : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceDefaultsSection(InvoiceSettingsDraft *draft, QWidget *parent = nullptr);

    void fill(const InvoiceSettings &settings);

    design::TrevaloSegmentedControl *invoiceType() const { return m_invoiceType; }
    QComboBox *currency() const { return m_currency; }
    design::TrevaloSegmentedControl *turnoverKind() const { return m_turnoverKind; }
    invoices::InvoicePaymentTermsField *paymentTerms() const { return m_paymentTerms; }

private:
    // Held but not deleted by this class; it must live as long as the controls can signal.
    InvoiceSettingsDraft *m_draft;
    // True only while fill() runs, when the currency handler has to ignore changes.
    bool m_filling = false;
    design::TrevaloSegmentedControl *m_invoiceType;
    QComboBox *m_currency;
    design::TrevaloSegmentedControl *m_turnoverKind;
    invoices::InvoicePaymentTermsField *m_paymentTerms;
};

} // namespace korvik::settings
