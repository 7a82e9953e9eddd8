#pragma once

#include "features/invoices/presentation/preview/invoice_live_preview.h"
#include "features/settings/domain/invoice_note_library.h"
#include "features/settings/domain/invoice_settings.h"
#include "features/settings/presentation/invoice_branding_section.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QPushButton;

namespace korvik::forms {
class Form;
}

namespace korvik::platform {
class Clock;
}

namespace korvik::settings {

class InvoiceDefaultsSection;
class InvoiceLimitsSection;
class InvoiceNoteTemplatesSection;
class InvoiceNumberingSection;
class InvoiceSettingsDraft;
class InvoiceTypographySection;

// What the page is made with; tests replace the file chooser, the clock and the PDF builder.
struct InvoiceSettingsPageOptions
{
    InvoiceBrandingSection::LogoFileChooser chooseLogoFile;
    // Today's date for the sample number and document; the system clock when absent.
    std::shared_ptr<const platform::Clock> clock;
    invoices::InvoiceLivePreview::Builder previewBuilder;
};

// How every document looks and is numbered: the document name and number format with the
// next number, the defaults of new documents, the note templates, the payment QR code and
// the logo, the fonts and block offsets, the turnover-book order and both limits with their
// behaviours, beside the live preview of a sample invoice built from what is on the page.
// Saving writes only these fields, over the settings read afresh in the save's transaction,
// then invalidates what every settings save invalidates.
class InvoiceSettingsPage : public QWidget
{
    Q_OBJECT

public:
    static QString title() { return QStringLiteral("Podešavanja faktura"); }
    static QString failureText();

    explicit InvoiceSettingsPage(InvoiceSettingsPageOptions options = {}, QWidget *parent = nullptr);
    ~InvoiceSettingsPage() override;

    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    InvoiceSettingsDraft *draft() const { return m_draft; }
    InvoiceNumberingSection *numbering() const { return m_numbering; }
    InvoiceDefaultsSection *defaults() const { return m_defaults; }
    InvoiceNoteTemplatesSection *notes() const { return m_notes; }
    InvoiceBrandingSection *branding() const { return m_branding; }
    InvoiceTypographySection *typography() const { return m_typography; }
    InvoiceLimitsSection *limits() const { return m_limits; }
    invoices::InvoiceLivePreview *preview() const { return m_preview; }
    QPushButton *saveButton() const { return m_save; }

    // Validates, then writes this page's fields; true once they are stored. A second call
    // while one runs does nothing (false).
    QCoro::Task<bool> save();
    // Edits since the page was loaded or last saved. Leaving the page with some ("Nazad", the
    // section's return to its root, sign-out) asks first: save, stay or drop them.
    bool hasUnsavedChanges() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<InvoiceNoteTemplate> addNote(QString text);
    void showSample();
    void updateEnabled();

    InvoiceSettingsPageOptions m_options;
    std::unique_ptr<forms::Form> m_form;
    InvoiceSettingsDraft *m_draft;
    // This page's fields as stored: what the edits are told from.
    InvoiceSettings m_stored;
    bool m_loaded = false;
    bool m_loadStarted = false;
    bool m_busy = false;
    InvoiceNumberingSection *m_numbering = nullptr;
    InvoiceDefaultsSection *m_defaults = nullptr;
    InvoiceNoteTemplatesSection *m_notes = nullptr;
    InvoiceBrandingSection *m_branding = nullptr;
    InvoiceTypographySection *m_typography = nullptr;
    InvoiceLimitsSection *m_limits = nullptr;
    invoices::InvoiceLivePreview *m_preview = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace korvik::settings
