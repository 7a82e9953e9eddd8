#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace korvik::design {
class TrevaloSegmentedControl;
}

namespace korvik::settings {

class InvoiceSettingsDraft;
struct InvoiceSettings;

// The document name ("Faktura" / "Račun") and the number format: prefix, digits of the
// sequence, two- or four-digit year, the order of the elements and both separators, with the
// next number as the edited format writes it.
class InvoiceNumberingSection : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceNumberingSection(InvoiceSettingsDraft *draft, QWidget *parent = nullptr);

    void fill(const InvoiceSettings &settings);

    QLineEdit *prefix() const { return m_prefix; }
    QSpinBox *digits() const { return m_digits; }
    design::TrevaloSegmentedControl *yearDigits() const { return m_yearDigits; }
    QComboBox *order() const { return m_order; }
    QLineEdit *separator1() const { return m_separator1; }
    QLineEdit *separator2() const { return m_separator2; }
    design::TrevaloSegmentedControl *documentName() const { return m_documentName; }
    QLabel *sample() const { return m_sample; }

private:
    void applyFormat();
    void showSample();

    InvoiceSettingsDraft *m_draft;
    bool m_filling = false;
    QLineEdit *m_prefix;
    QSpinBox *m_digits;
    design::TrevaloSegmentedControl *m_yearDigits;
    QComboBox *m_order;
    QLineEdit *m_separator1;
    QLineEdit *m_separator2;
    design::TrevaloSegmentedControl *m_documentName;
    QLabel *m_sample;
};

} // namespace korvik::settings
