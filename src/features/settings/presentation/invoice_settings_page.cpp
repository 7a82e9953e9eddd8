/*
 * Connects the settings sections, the live preview and the save button around one shared draft.
 * The first showing inside a provider scope starts load(), which fills the draft, the sections and
 * m_stored, the state that unsaved changes are measured against. Edits in the sections reach the
 * draft, whose changed signal redraws the preview. save() validates the form, merges the draft
 * into freshly read settings through the repository and then moves m_stored forward. The
 * coroutines hold a QPointer to the page, because it can be destroyed while they wait.
 */
#include "features/settings/presentation/invoice_settings_page.h"

#include "app/design/design_top_bar.h"
#include "app/design/document_workspace.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/draft_back_guard.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "core/platform/clock.h"
#include "features/invoices/application/invoice_service.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "features/settings/presentation/invoice_defaults_section.h"
#include "features/settings/presentation/invoice_limits_section.h"
#include "features/settings/presentation/invoice_note_templates_section.h"
#include "features/settings/presentation/invoice_numbering_section.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/invoice_typography_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::settings {

QString InvoiceSettingsPage::failureText()
{
    return QStringLiteral("Podešavanja faktura nisu sačuvana. Pokušajte ponovo.");
}

InvoiceSettingsPage::InvoiceSettingsPage(InvoiceSettingsPageOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_form(std::make_unique<forms::Form>(this)),
      m_draft(new InvoiceSettingsDraft(this))
{
    setObjectName(QStringLiteral("invoiceSettingsPage"));
    // load() and save() use the clock without checking it, so a default is put in place here.
    if (!m_options.clock)
        m_options.clock = std::make_shared<platform::SystemClock>();

    // The sections receive the draft, and two of them the form as well, so both must exist before
    // this point.
    m_numbering = new InvoiceNumberingSection(m_draft);
    m_defaults = new InvoiceDefaultsSection(m_draft);
    m_notes =
        new InvoiceNoteTemplatesSection(m_draft, *m_form, [this](QString text) { return addNote(std::move(text)); });
    m_branding = new InvoiceBrandingSection(m_draft, m_options.chooseLogoFile);
    m_typography = new InvoiceTypographySection(m_draft);
    m_limits = new InvoiceLimitsSection(m_draft, *m_form);
    m_preview = new invoices::InvoiceLivePreview(m_options.previewBuilder);

    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    m_save = new QPushButton(QStringLiteral("Sačuvaj"));
    m_save->setObjectName(QStringLiteral("invoiceSettingsSave"));
    m_save->setDefault(true);
    barRow->addStretch(1);
    barRow->addWidget(m_save);
    // The result of save() is not needed here, as it reports the outcome to the user itself; the
    // leave guard below does use it.
    connect(m_save, &QPushButton::clicked, this, [this] { app::startTask(save()); });

    auto *workspace = new design::DocumentWorkspace(
        {m_numbering, m_defaults, m_notes, m_branding, m_typography, m_limits}, m_preview, bar);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scaffold = new design::LumenoPageScaffold(workspace, new design::DesignTopBar(title()));
    // The guard's callbacks capture this pointer instead of `this`. Once the page is gone they
    // report no changes and a failed save.
    QPointer<InvoiceSettingsPage> self(this);
    forms::DraftBackGuardOptions leave;
    leave.hasChanges = [self] { return self && self->hasUnsavedChanges(); };
    leave.onSaveDraft = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->save();
    };
    leave.title = QStringLiteral("Imate nesačuvane izmene.");
    leave.text = QStringLiteral("Sačuvajte podešavanja ili napustite stranicu bez čuvanja.");
    leave.saveLabel = QStringLiteral("Sačuvaj");
    leave.stayLabel = QStringLiteral("Nastavi uređivanje");
    leave.discardLabel = QStringLiteral("Odbaci izmene");
    layout->addWidget(new forms::DraftBackGuard(scaffold, std::move(leave)));

    // One connection serves the whole page: whichever section changes the draft, the preview is
    // rebuilt.
    connect(m_draft, &InvoiceSettingsDraft::changed, this, &InvoiceSettingsPage::showSample);
    updateEnabled();
}

InvoiceSettingsPage::~InvoiceSettingsPage() = default;

// Compares values instead of remembering that something was touched, so an edit undone by hand
// leaves nothing to save. Before loading ends there is no stored state to compare with, and the
// answer is false.
bool InvoiceSettingsPage::hasUnsavedChanges() const
{
    return m_loaded && !InvoiceSettingsDraft::samePageFields(m_draft->value(), m_stored);
}

void InvoiceSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loading needs the provider container, so a showing without one leaves the flag unset and a
    // later showing tries again. The flag is set before the task starts, which keeps another show
    // event from starting a second load.
    if (!m_loadStarted && app::providers::ProviderScope::containerOf(this)) {
        m_loadStarted = true;
        app::startTask(load());
    }
}

QCoro::Task<> InvoiceSettingsPage::load()
{
    QPointer<InvoiceSettingsPage> self(this);
    std::optional<invoices::InvoiceDefaults> defaults;
    std::exception_ptr failure;
    // Read once before waiting, so the defaults requested and the date of the sample belong to the
    // same moment.
    const DateTime today = m_options.clock->now();
    try {
        auto &container = app::providers::ProviderScope::require(this);
        const auto service = container.read(app::invoiceServiceProvider);
        // The settings and the next number of this year in one read.
        defaults = co_await service->getDefaults(today);
    } catch (...) {
        // Kept for later instead of being reported here, so that the check for a destroyed page
        // comes first on both paths; the feedback needs `this`.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        forms::showActionFeedback(
            this, userFacingText(failure, QStringLiteral("Podešavanja faktura nisu učitana. Pokušajte ponovo.")),
            forms::FeedbackKind::Error);
        co_return;
    }
    const InvoiceSettings &settings = defaults->settings;
    // The draft comes first because showTemplates() takes no settings and shows what the draft
    // holds. m_stored gets the same settings, so the page starts without unsaved changes.
    m_draft->load(settings, defaults->nextInvoiceNumber, defaults->year, today);
    m_stored = settings;
    m_numbering->fill(settings);
    m_defaults->fill(settings);
    m_notes->showTemplates();
    m_branding->fill(settings);
    m_typography->fill(settings);
    m_limits->fill(settings);
    // Set only when the draft, m_stored and the sections are filled, since it unlocks both saving
    // and the check for unsaved changes.
    m_loaded = true;
    updateEnabled();
    showSample();
}

void InvoiceSettingsPage::showSample()
{
    if (!m_draft->isLoaded())
        return;
    // Each change hands the preview a new read-only document, so later edits to the draft do not
    // alter one already passed on.
    m_preview->setDocument(std::make_shared<const invoices::InvoiceDocumentData>(m_draft->sampleDocument()));
}

// Must be called after each change of m_loaded or m_busy. save() tests the same two flags itself,
// because the leave guard calls it without the button.
void InvoiceSettingsPage::updateEnabled()
{
    m_save->setEnabled(m_loaded && !m_busy);
}

// What is needed from the page is fetched before waiting; afterwards it is touched only through
// `self`. The template is returned even if the page is gone, and an exception passes to the
// awaiting caller.
QCoro::Task<InvoiceNoteTemplate> InvoiceSettingsPage::addNote(QString text)
{
    auto &container = app::providers::ProviderScope::require(this);
    const auto repository = container.read(app::invoiceSettingsRepositoryProvider);
    QPointer<InvoiceSettingsPage> self(this);
    InvoiceNoteTemplate added = co_await repository->addNote(std::move(text));
    // Stored at once: the new template is no edit of the page's.
    if (self)
        self->m_stored.noteLibrary.templates.append(added);
    co_return added;
}

// Returns true only when the settings were stored and the page still exists. A save already
// running, unfinished loading, an invalid form, a missing container or a failed update all give
// false.
QCoro::Task<bool> InvoiceSettingsPage::save()
{
    if (m_busy || !m_loaded)
        co_return false;
    if (!forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return false;
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return false;
    QPointer<InvoiceSettingsPage> self(this);
    // Set before the first wait, so a second call during the update returns at once.
    m_busy = true;
    updateEnabled();
    // A snapshot, because the draft can still change during the update. If 3 digits are being
    // saved and the user picks 4 meanwhile, m_stored becomes 3, the draft holds 4, and the page
    // still counts as edited.
    const InvoiceSettings saving = m_draft->value();
    // Only this copy gets normalized note texts. `saving` keeps them as typed, so that it equals
    // the draft after saving; otherwise a text altered by normalizing would show up as an unsaved
    // change.
    InvoiceSettings edited = saving;
    for (InvoiceNoteTemplate &note : edited.noteLibrary.templates)
        note.text = InvoiceNoteLibrary::normalizeText(note.text);
    std::exception_ptr failure;
    try {
        const auto repository = container->read(app::invoiceSettingsRepositoryProvider);
        // The merge works on the settings the repository passes in, not on those loaded with the
        // page. Its captures are copies, so later edits to the draft do not reach it.
        auto edit = [edited, loaded = m_draft->knownTemplateIds()](InvoiceSettings fresh) {
            return InvoiceSettingsDraft::applyPageFields(std::move(fresh), edited, loaded);
        };
        co_await repository->update(std::move(edit), m_options.clock->now());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    m_busy = false;
    updateEnabled();
    // On failure m_stored stays as it was, so the edits still count as unsaved and can be saved
    // again.
    if (failure) {
        forms::showActionFeedback(this, userFacingText(failure, failureText()), forms::FeedbackKind::Error);
        co_return false;
    }
    m_stored = saving;
    app::invalidateAfterSettingsSave(*container);
    forms::showActionFeedback(this, QStringLiteral("Podešavanja faktura su sačuvana."), forms::FeedbackKind::Success);
    co_return true;
}

} // namespace korvik::settings
