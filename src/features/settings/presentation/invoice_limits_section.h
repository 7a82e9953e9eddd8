#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace korvik::forms {
class Form;
}

namespace korvik::settings {

class InvoiceSettingsDraft;
struct InvoiceSettings;

// The order of the turnover book, and the annual and rolling 12-month turnover limits in RSD
// with what happens when a document would exceed each.
class InvoiceLimitsSection : public QWidget
{
    Q_OBJECT

public:
    InvoiceLimitsSection(InvoiceSettingsDraft *draft, forms::Form &form, QWidget *parent = nullptr);

    void fill(const InvoiceSettings &settings);

    QComboBox *kpoOrder() const { return m_kpoOrder; }
    QLineEdit *annualLimit() const { return m_annual; }
    QLineEdit *rollingLimit() const { return m_rolling; }
    QComboBox *annualBehavior() const { return m_annualBehavior; }
    QComboBox *rollingBehavior() const { return m_rollingBehavior; }

private:
    InvoiceSettingsDraft *m_draft;
    bool m_filling = false;
    QComboBox *m_kpoOrder;
    QLineEdit *m_annual;
    QLineEdit *m_rolling;
    QComboBox *m_annualBehavior;
    QComboBox *m_rollingBehavior;
};

} // namespace korvik::settings
