#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace korvik::settings {

class InvoiceSettingsDraft;
struct InvoiceSettings;

// The payment QR code on or off and the logo: chosen from an image or a PDF (its first page),
// within the caps of the stored logo, shown, sized and removed.
class InvoiceBrandingSection : public QWidget
{
    Q_OBJECT

public:
    // Asks the user for the logo file; absent when they cancelled. Tests give their own.
    using LogoFileChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;

    InvoiceBrandingSection(InvoiceSettingsDraft *draft, LogoFileChooser chooser, QWidget *parent = nullptr);

    void fill(const InvoiceSettings &settings);

    QCheckBox *paymentQr() const { return m_paymentQr; }
    QPushButton *chooseLogoButton() const { return m_choose; }
    QPushButton *removeLogoButton() const { return m_remove; }
    QDoubleSpinBox *logoWidth() const { return m_width; }
    QLabel *logoPreview() const { return m_logo; }
    bool isBusy() const { return m_busy; }

    // Asks for a file and turns it into the logo (off the UI thread); a refusal is shown as an
    // error notice and leaves the logo as it was.
    QCoro::Task<> chooseLogo();
    void removeLogo();

private:
    void showLogo();

    InvoiceSettingsDraft *m_draft;
    LogoFileChooser m_chooser;
    bool m_busy = false;
    bool m_filling = false;
    QCheckBox *m_paymentQr;
    QLabel *m_logo;
    QPushButton *m_choose;
    QPushButton *m_remove;
    QDoubleSpinBox *m_width;
};

} // namespace korvik::settings
