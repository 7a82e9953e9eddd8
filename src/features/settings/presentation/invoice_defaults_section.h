#pragma once

#include <QWidget>

class QComboBox;
class QVBoxLayout;

namespace korvik::design {
class TrevaloSegmentedControl;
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
    QWidget *paymentTerms() const { return m_paymentTerms; }

private:
    void showPaymentTerms(const QString &stored);

    InvoiceSettingsDraft *m_draft;
    bool m_filling = false;
    design::TrevaloSegmentedControl *m_invoiceType;
    QComboBox *m_currency;
    design::TrevaloSegmentedControl *m_turnoverKind;
    QVBoxLayout *m_paymentTermsSlot = nullptr;
    QWidget *m_paymentTerms = nullptr;
};

} // namespace korvik::settings
