/*
 * Shows the stored SEF configuration of the active company and writes each change straight away,
 * without a common save button. The first show starts reload(), which reads the settings, the
 * company and its configuration and passes them to present(). Writes go through run(), which
 * admits one at a time, reports a failure and reloads; verifyConnection() follows the same
 * busy-then-reload pattern by itself. m_configuration and m_busy together decide in
 * updateEnabled() what can be used. The section may be destroyed while a coroutine waits, so a
 * QPointer is checked before members are touched again.
 */
#include "features/settings/presentation/sef_agency_section.h"

#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/section_heading.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/domain/invoice_settings.h"
#include "features/settings/presentation/sef_connection_verification.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::settings {

using invoices::SefEnvironment;

namespace {

// Serbian counts: 1, 21, 31 znak; 2-4, 22-24 znaka; the rest (11-14 included) znakova.
QString characters(int count)
{
    // The last two digits single out the teens: 101 ends in 01 and gives "znak", but 111 ends in
    // 11 and falls through to "znakova". Likewise 102 gives "znaka" and 112 "znakova", while 36
    // matches neither test.
    const int lastTwo = count % 100;
    const int last = count % 10;
    if (last == 1 && lastTwo != 11)
        return QStringLiteral("znak");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return QStringLiteral("znaka");
    return QStringLiteral("znakova");
}

QLabel *bodyLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString SefAgencySection::failureText()
{
    return QStringLiteral("SEF podešavanja nisu sačuvana. Pokušajte ponovo.");
}

// Only the length is taken from the configuration, never the key itself. The first arg() fills %1
// with the number and the second fills %2 with the matching noun, as in 36 and "znakova".
QString SefAgencySection::keyStateText(const SefAgencyConfiguration &configuration)
{
    if (!configuration.hasUsableApiKey)
        return QStringLiteral("API ključ nije sačuvan.");
    return QStringLiteral("API ključ je sačuvan (dužina: %1 %2).")
        .arg(configuration.apiKeyLength)
        .arg(characters(configuration.apiKeyLength));
}

QString SefAgencySection::verifiedText(const SefAgencyConfiguration &configuration)
{
    return configuration.verified ? QStringLiteral("Veza i PIB potvrđeni") : QStringLiteral("Veza nije proverena");
}

SefAgencySection::SefAgencySection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sefAgencySection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new forms::SectionHeading(QStringLiteral("SEF"), true));

    m_status = bodyLabel(QStringLiteral("sef-status"));
    m_status->setText(QStringLiteral("Učitavanje SEF podešavanja..."));
    column->addWidget(m_status);

    m_enabled = new QCheckBox(QStringLiteral("SEF integracija je uključena"));
    m_enabled->setObjectName(QStringLiteral("sef-enabled"));
    // clicked, unlike toggled, is not emitted by setChecked(), so present() can set the box from
    // stored values without starting another write. The small-taxpayer box below relies on the
    // same.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { app::startTask(setEnabled(on)); });
    column->addWidget(m_enabled);

    column->addWidget(new QLabel(QStringLiteral("Okruženje")));
    m_environment = design::makeTrevaloSegmentedControl<QString>(
        {{SefEnvironment(SefEnvironment::demo).name(), SefEnvironment(SefEnvironment::demo).label()},
         {SefEnvironment(SefEnvironment::production).name(), SefEnvironment(SefEnvironment::production).label()}},
        SefEnvironment(SefEnvironment::demo).name(), [this](const QString &name) {
            // A name that gives no environment is ignored and nothing is written.
            if (const auto environment = SefEnvironment::fromName(name))
                app::startTask(chooseEnvironment(*environment));
        });
    m_environment->setObjectName(QStringLiteral("sef-environment"));
    column->addWidget(m_environment);

    column->addWidget(new QLabel(QStringLiteral("API ključ")));
    auto *keyRow = new QHBoxLayout;
    m_key = new QLineEdit;
    m_key->setObjectName(QStringLiteral("sef-apiKey"));
    // Write-only: the text is never shown, copied or handed back.
    m_key->setEchoMode(QLineEdit::Password);
    // Removes the right-click menu with its copy and paste entries; pasting from the keyboard
    // still works.
    m_key->setContextMenuPolicy(Qt::NoContextMenu);
    m_key->setPlaceholderText(QStringLiteral("Nalepite API ključ sa SEF portala"));
    // Enter does not pass through the save button, so its disabled state does not stop this path;
    // saveKey() repeats the checks itself.
    connect(m_key, &QLineEdit::returnPressed, this, [this] { app::startTask(saveKey()); });
    connect(m_key, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    keyRow->addWidget(m_key, 1);
    m_saveKey = new QPushButton(QStringLiteral("Sačuvaj ključ"));
    m_saveKey->setObjectName(QStringLiteral("sef-saveKey"));
    connect(m_saveKey, &QPushButton::clicked, this, [this] { app::startTask(saveKey()); });
    keyRow->addWidget(m_saveKey);
    m_deleteKey = new QPushButton(QStringLiteral("Obriši ključ"));
    m_deleteKey->setObjectName(QStringLiteral("sef-deleteKey"));
    m_deleteKey->setProperty("variant", QStringLiteral("outlined"));
    connect(m_deleteKey, &QPushButton::clicked, this, [this] { app::startTask(deleteKey()); });
    keyRow->addWidget(m_deleteKey);
    column->addLayout(keyRow);

    m_keyState = bodyLabel(QStringLiteral("sef-keyState"));
    column->addWidget(m_keyState);
    m_verified = bodyLabel(QStringLiteral("sef-verified"));
    auto *verifyRow = new QHBoxLayout;
    verifyRow->addWidget(m_verified, 1);
    m_verify = new QPushButton(QStringLiteral("Proveri vezu"));
    m_verify->setObjectName(QStringLiteral("agencySefVerifyButton"));
    m_verify->setProperty("variant", QStringLiteral("outlined"));
    connect(m_verify, &QPushButton::clicked, this, [this] { app::startTask(verifyConnection()); });
    verifyRow->addWidget(m_verify);
    column->addLayout(verifyRow);
    m_verifyProgress = bodyLabel(QStringLiteral("agencySefVerifyProgress"));
    m_verifyProgress->setText(QStringLiteral("Provera veze u toku..."));
    m_verifyProgress->hide();
    column->addWidget(m_verifyProgress);

    m_smallTaxpayer = new QCheckBox(QStringLiteral("Mali poreski obveznik van sistema PDV-a (SS, PDV-RS-33)"));
    m_smallTaxpayer->setObjectName(QStringLiteral("sef-smallTaxpayer"));
    connect(m_smallTaxpayer, &QCheckBox::clicked, this, [this](bool on) { app::startTask(setSmallTaxpayer(on)); });
    column->addWidget(m_smallTaxpayer);
    // Comes last because it touches controls created all through the constructor. No configuration
    // has been read yet, so this leaves them disabled until reload() succeeds.
    updateEnabled();
}

// The load waits for the first show that finds a provider container above the widget; a show
// without one leaves m_started false, so a later show tries again. The flag is set before the task
// starts, so showing the section again does not start a second load.
void SefAgencySection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started && app::providers::ProviderScope::containerOf(this)) {
        m_started = true;
        app::startTask(reload());
    }
}

QCoro::Task<> SefAgencySection::reload()
{
    // Becomes null when the section is destroyed, which can happen during any wait below; this is
    // why it is tested after the awaits before members are used.
    QPointer<SefAgencySection> self(this);
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return;
    std::exception_ptr failure;
    std::optional<database::Company> company;
    std::optional<SefAgencyConfiguration> configuration;
    bool smallTaxpayer = false;
    try {
        // The settings first: reading them makes sure the company row exists.
        auto settingsTask = container->future(app::invoiceSettingsProvider);
        const InvoiceSettings settings = co_await std::move(settingsTask);
        if (!self)
            co_return;
        smallTaxpayer = settings.sefSmallTaxpayerDefault();
        auto agencyTask = container->future(app::activeAgencyProvider);
        company = co_await std::move(agencyTask);
        if (!self)
            co_return;
        auto repositoryTask = container->future(app::sefAgencyConfigurationProvider);
        const auto repository = co_await std::move(repositoryTask);
        configuration = co_await repository->read(*company);
    } catch (...) {
        // Kept for after the try block, so that success and failure pass the same check that the
        // section still exists. That check also covers the last await, the read of the
        // configuration.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only the status line changes. Values from an earlier read stay in place, so after a failed
    // reload the controls still work on them; if nothing was ever read, they stay disabled.
    if (failure) {
        m_status->setText(userFacingText(failure, QStringLiteral("SEF podešavanja nisu učitana. Pokušajte ponovo.")));
        updateEnabled();
        co_return;
    }
    present(*company, *configuration, smallTaxpayer);
}

void SefAgencySection::present(const database::Company &company, const SefAgencyConfiguration &configuration,
                               bool smallTaxpayer)
{
    // Both are stored before updateEnabled() runs, which decides from m_configuration; run() later
    // hands m_company to the writes.
    m_company = company;
    m_configuration = configuration;
    const QString environment = configuration.environment.label();
    m_status->setText(environment + QStringLiteral(" · ") +
                      (configuration.enabled ? QStringLiteral("uključen") : QStringLiteral("isključen")));
    m_enabled->setChecked(configuration.enabled);
    m_environment->setSelected(configuration.environment.name());
    m_keyState->setText(keyStateText(configuration));
    m_verified->setText(verifiedText(configuration));
    m_smallTaxpayer->setChecked(smallTaxpayer);
    m_key->setPlaceholderText(QStringLiteral("Unesite API ključ za ") + environment);
    updateEnabled();
}

void SefAgencySection::updateEnabled()
{
    // ready is tested first in each condition below, so m_configuration is dereferenced only when
    // it holds a value.
    const bool ready = m_configuration.has_value() && !m_busy;
    m_enabled->setEnabled(ready);
    m_environment->setEnabled(ready);
    m_key->setEnabled(ready);
    // Spaces alone do not count as a key; saveKey() applies the same test.
    m_saveKey->setEnabled(ready && !m_key->text().trimmed().isEmpty());
    m_deleteKey->setEnabled(ready && m_configuration->hasUsableApiKey);
    m_smallTaxpayer->setEnabled(ready);
    m_verify->setEnabled(ready && m_configuration->hasUsableApiKey);
}

// The result is true only if the write succeeded and the section still exists at the end; a
// refused call gives false without a notice. The write is taken by value, so the function object
// lives in this coroutine's frame while its task is awaited.
QCoro::Task<bool> SefAgencySection::run(Write write, bool settingsWrite)
{
    if (m_busy || !m_company)
        co_return false;
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return false;
    QPointer<SefAgencySection> self(this);
    // No await lies between the test of m_busy and this line, so a second call on the same thread
    // cannot slip in between and start its own write.
    m_busy = true;
    updateEnabled();
    std::exception_ptr failure;
    try {
        auto repositoryTask = container->future(app::sefAgencyConfigurationProvider);
        const std::shared_ptr<SefAgencyConfigurationRepository> repository = co_await std::move(repositoryTask);
        co_await write(repository, *m_company);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // A failure does not end the run: the reload below still follows, which puts a check box that
    // the click has already flipped back to its stored state.
    if (failure)
        forms::showActionFeedback(this, userFacingText(failure, failureText()), forms::FeedbackKind::Error);
    // Only a successful write of the company settings needs this wider refresh; the SEF providers
    // below are invalidated after every attempt, failed ones included.
    if (settingsWrite && !failure)
        app::invalidateAfterSettingsSave(*container);
    // What was written shows in every reader of the configuration, the SEF screens included.
    container->invalidate(app::sefActiveConfigurationProvider);
    container->invalidate(app::sefStornoEnabledProvider);
    // Still busy until the section shows what is stored now: no second write on a stale view.
    co_await reload();
    if (!self)
        co_return false;
    // Released only after reload(). While present() runs inside it m_busy is still true, so its
    // updateEnabled() keeps the controls disabled and the call below is what enables them.
    m_busy = false;
    updateEnabled();
    co_return !failure;
}

namespace {

// The writes as free coroutines: their arguments live in their own frames, never in a
// closure that might go before them.
QCoro::Task<> storeKey(std::shared_ptr<SefAgencyConfigurationRepository> repository, database::Company company,
                       QString key)
{
    co_await repository->saveApiKey(std::move(company), std::move(key));
}

QCoro::Task<> removeKey(std::shared_ptr<SefAgencyConfigurationRepository> repository, database::Company company)
{
    co_await repository->deleteApiKey(std::move(company));
}

QCoro::Task<> storeEnvironment(std::shared_ptr<SefAgencyConfigurationRepository> repository, database::Company company,
                               SefEnvironment environment)
{
    co_await repository->chooseEnvironment(std::move(company), environment);
}

QCoro::Task<> storeEnabled(std::shared_ptr<SefAgencyConfigurationRepository> repository, database::Company company,
                           bool enabled)
{
    co_await repository->setEnabled(std::move(company), enabled);
}

QCoro::Task<> storeSmallTaxpayer(std::shared_ptr<InvoiceSettingsRepository> settings, bool on)
{
    co_await settings->setSefSmallTaxpayerDefault(on);
}

} // namespace

QCoro::Task<> SefAgencySection::saveKey()
{
    const QString key = m_key->text();
    // Tested before the field is cleared: run() would refuse a call made during another write, and
    // the typed text would be lost without being stored.
    if (m_busy || !m_company || key.trimmed().isEmpty())
        co_return;
    QPointer<SefAgencySection> self(this);
    // The text leaves the field at once, stored or refused: it is never shown again.
    m_key->clear();
    // The closure keeps its own copy of the key, as the field is already empty by the time the
    // write runs, and hands a further copy to storeKey().
    Write write = [key](std::shared_ptr<SefAgencyConfigurationRepository> repository, database::Company company) {
        return storeKey(std::move(repository), std::move(company), key);
    };
    const bool stored = co_await run(std::move(write));
    // Success alone is announced here, because run() has already shown the notice of a failed
    // write.
    if (self && stored)
        forms::showActionFeedback(this, QStringLiteral("API ključ je sačuvan."), forms::FeedbackKind::Success);
}

QCoro::Task<> SefAgencySection::deleteKey()
{
    if (m_busy || !m_configuration)
        co_return;
    QPointer<SefAgencySection> self(this);
    // Copied before the dialog opens, so the question names the environment that was shown when
    // the button was pressed.
    const QString environment = m_configuration->environment.label();
    const bool confirmed = co_await forms::showConfirmationDialog(
        this, QStringLiteral("Obrisati SEF API ključ?"),
        QStringLiteral("API ključ za ") + environment + QStringLiteral(" biće obrisan sa ovog računara."),
        QStringLiteral("Obriši"), QStringLiteral("Otkaži"), QStringLiteral("sefDeleteKeyDialog"));
    // The section is not marked busy while the question is open, so another write may have begun
    // meanwhile; run() tests m_busy again and then refuses the deletion.
    if (!self || !confirmed)
        co_return;
    // removeKey needs nothing beyond the repository and the company, so the function itself fits
    // Write and no closure is needed.
    co_await run(removeKey);
}

// Has no checks of its own: run() refuses it while another write is under way or before a company
// has been read. setEnabled() works the same way.
QCoro::Task<> SefAgencySection::chooseEnvironment(invoices::SefEnvironment environment)
{
    Write write = [environment](std::shared_ptr<SefAgencyConfigurationRepository> repository,
                                database::Company company) {
        return storeEnvironment(std::move(repository), std::move(company), environment);
    };
    co_await run(std::move(write));
}

QCoro::Task<> SefAgencySection::setEnabled(bool enabled)
{
    Write write = [enabled](std::shared_ptr<SefAgencyConfigurationRepository> repository, database::Company company) {
        return storeEnabled(std::move(repository), std::move(company), enabled);
    };
    co_await run(std::move(write));
}

QCoro::Task<> SefAgencySection::verifyConnection()
{
    // The button is disabled in these cases too, but the method is public and can be called
    // without it.
    if (m_busy || !m_configuration || !m_configuration->hasUsableApiKey)
        co_return;
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return;
    QPointer<SefAgencySection> self(this);
    // Set here because the check does not go through run(); the same flag makes run() refuse
    // writes until the verification and the reload are over.
    m_busy = true;
    m_verifying = true;
    updateEnabled();
    m_verifyProgress->show();
    co_await showSefConnectionVerification(this, container);
    if (!self)
        co_return;
    m_verifyProgress->hide();
    // Cleared ahead of the reload, so for that stretch isVerifying() is already false while
    // isBusy() is still true.
    m_verifying = false;
    // Still busy until the section shows the verified state as stored now.
    co_await reload();
    if (!self)
        co_return;
    m_busy = false;
    updateEnabled();
}

// The value belongs to the company settings rather than the SEF configuration, so the write uses
// the settings repository and ignores both arguments that run() passes in. It still goes through
// run() to share the single-flight rule, the failure notice and the reload.
QCoro::Task<> SefAgencySection::setSmallTaxpayer(bool on)
{
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return;
    const auto settings = container->read(app::invoiceSettingsRepositoryProvider);
    // The closure shares ownership of the repository, which therefore stays alive until the write
    // is done.
    Write write = [settings, on](std::shared_ptr<SefAgencyConfigurationRepository>, database::Company) {
        return storeSmallTaxpayer(settings, on);
    };
    // true marks a settings write, so success also invalidates what depends on the company
    // settings.
    co_await run(std::move(write), true);
}

} // namespace korvik::settings
