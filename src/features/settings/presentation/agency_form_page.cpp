/*
 * Shows and saves the agency's own data, either as an ordinary settings page or as the full-page
 * form of the first run. The constructor builds the fields, the first show starts the load, and
 * saving is possible only after the load has filled the form. A save validates the fields, copies
 * them into plain values, hands the repository an edit that applies them to the settings, then
 * refreshes the dependent data and goes back where it can. Load and save are coroutines, so each
 * checks that the page still exists before touching it after a wait.
 */
#include "features/settings/presentation/agency_form_page.h"

#include "app/design/design_grid.h"
#include "app/design/design_top_bar.h"
#include "app/design/lumeno_content.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_surface.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/forms/form_validators.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "core/forms/ui/section_heading.h"
#include "core/platform/clock.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "features/settings/domain/invoice_settings.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::settings {

namespace {

// What the form writes, taken from the fields on the UI thread: the edit that applies it
// runs on the database worker and sees only these copies.
struct AgencyValues
{
    // Not optional, unlike the others: the settings hold the name as plain text, and validation
    // asks for it.
    QString name;
    std::optional<QString> taxId;
    std::optional<QString> registrationNumber;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> postalCode;
    std::optional<QString> activityCode;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> responsiblePerson;
    // Filled only on the first run; absent means that the save leaves the stored number alone.
    std::optional<QString> bankAccount;
};

struct FieldSpec
{
    const char *key;
    const char16_t *label;
    const char16_t *required; // the message of a blank required field, or null
};

// The order here is the order of the tiles. The keys are repeated as text in fill and save, and a
// mismatch raises no error: fill would skip the field, and save would read it as absent and clear
// the stored value.
const FieldSpec kFields[] = {
    {"name", u"Naziv agencije", u"Unesite naziv agencije"},
    {"taxId", u"PIB", u"Unesite PIB"},
    {"registrationNumber", u"Matični broj", u"Unesite matični broj"},
    {"address", u"Adresa", u"Unesite adresu"},
    {"city", u"Mesto", u"Unesite mesto"},
    {"postalCode", u"Poštanski broj", nullptr},
    {"activityCode", u"Šifra delatnosti", nullptr},
    {"phone", u"Telefon", nullptr},
    {"email", u"Email", nullptr},
    {"responsiblePerson", u"Odgovorno lice", nullptr},
};

} // namespace

QString AgencyFormPage::failureText()
{
    return QStringLiteral("Podaci agencije nisu sačuvani. Pokušajte ponovo.");
}

AgencyFormPage::AgencyFormPage(bool firstRun, QWidget *parent) : QWidget(parent), m_firstRun(firstRun)
{
    setObjectName(firstRun ? QStringLiteral("agencyFormPage-firstRun") : QStringLiteral("agencyFormPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = settingsScrollArea(buildForm());
    if (firstRun) {
        // No top bar at all: the first run is left by saving, not by going back.
        auto *frame = new design::LumenoContent(scroll);
        frame->setObjectName(QStringLiteral("full-page-frame"));
        setAutoFillBackground(true);
        layout->addWidget(frame);
    } else {
        layout->addWidget(
            new design::LumenoPageScaffold(scroll, new design::DesignTopBar(QStringLiteral("Podaci agencije"))));
    }
    // Must follow buildForm, which creates the save button this call uses.
    updateEnabled();
}

QWidget *AgencyFormPage::buildForm()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_form = new forms::Form(content);
    if (m_firstRun) {
        column->addWidget(new forms::SectionHeading(QStringLiteral("Podaci agencije")));
        auto *intro = new QLabel(QStringLiteral("Unesite podatke izdavaoca pre korišćenja aplikacije."));
        intro->setWordWrap(true);
        column->addWidget(intro);
    }
    QList<QWidget *> tiles;
    for (const FieldSpec &spec : kFields) {
        const QString key = QString::fromLatin1(spec.key);
        const std::optional<QString> required =
            spec.required ? std::optional(QString::fromUtf16(spec.required)) : std::nullopt;
        forms::FormField *field = makeTextField(*m_form, key, QString::fromUtf16(spec.label), required);
        if (key == QLatin1String("email"))
            field->setValidator(forms::optionalEmailValidator);
        m_fields.insert(key, field);
        tiles.append(field);
    }
    // The account field exists only on the first run. On the ordinary page m_fields has no such
    // key, so the lookups in fill and save give null and skip it.
    if (m_firstRun) {
        forms::FormField *bank =
            makeTextField(*m_form, QStringLiteral("bankAccount"), QStringLiteral("Broj računa za uplatu"));
        lineEditOf(bank)->setPlaceholderText(QStringLiteral("npr. 160-0000000000000-00"));
        followAccountCheck(bank);
        m_fields.insert(QStringLiteral("bankAccount"), bank);
        tiles.append(bank);
    }
    column->addWidget(new design::LumenoSurface({new design::DesignGrid(tiles, 280, 2)}));

    m_save = new QPushButton(m_firstRun ? QStringLiteral("Sačuvaj i nastavi") : QStringLiteral("Sačuvaj"));
    m_save->setObjectName(QStringLiteral("agencySave"));
    connect(m_save, &QPushButton::clicked, this, [this] { app::startTask(save()); });
    column->addWidget(m_save, 0, Qt::AlignLeft);
    return content;
}

void AgencyFormPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The providers are found through the widget's surroundings, so loading waits for the page to
    // be shown inside a scope. Without one the flag stays false and the next show tries again;
    // once it is set, hiding and showing the page does not load again over what the user typed.
    if (!m_loadStarted && app::providers::ProviderScope::containerOf(this)) {
        m_loadStarted = true;
        app::startTask(load());
    }
}

QCoro::Task<> AgencyFormPage::load()
{
    // The page can be destroyed while the coroutine waits. The guarded pointer then becomes null,
    // whereas `this` would dangle.
    QPointer<AgencyFormPage> self(this);
    std::optional<InvoiceSettings> settings;
    std::exception_ptr failure;
    try {
        auto &container = app::providers::ProviderScope::require(this);
        settings = co_await container.future(app::invoiceSettingsProvider);
    } catch (...) {
        // The failure is kept and handled below, so that the check for a destroyed page comes
        // first on both paths.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        forms::showActionFeedback(
            this, userFacingText(failure, QStringLiteral("Podaci agencije nisu učitani. Pokušajte ponovo.")),
            forms::FeedbackKind::Error);
        // Leaves m_loaded false, so the save button stays disabled and the empty fields cannot
        // overwrite the stored data.
        co_return;
    }
    // The fields are filled before m_loaded is set, since that flag is what allows a save to read
    // them.
    fill(*settings);
    m_loaded = true;
    updateEnabled();
}

void AgencyFormPage::fill(const InvoiceSettings &settings)
{
    const auto put = [this](const char *key, const std::optional<QString> &value) {
        // A key without a field is skipped, which lets the bank account be passed below on both
        // kinds of page. An absent value empties its field.
        if (forms::FormField *field = m_fields.value(QString::fromLatin1(key)))
            lineEditOf(field)->setText(value.value_or(QString()));
    };
    // A company nobody has set up still has the row's placeholder name; the first run asks
    // for the real one instead of offering it.
    put("name", m_firstRun && !settings.setupCompleted ? std::nullopt : std::optional(settings.name));
    put("taxId", settings.taxId);
    put("registrationNumber", settings.registrationNumber);
    put("address", settings.address);
    put("city", settings.city);
    put("postalCode", settings.postalCode);
    put("activityCode", settings.activityCode);
    put("phone", settings.phone);
    put("email", settings.email);
    put("responsiblePerson", settings.responsiblePerson);
    put("bankAccount", settings.bankAccount);
    if (forms::FormField *bank = m_fields.value(QStringLiteral("bankAccount")))
        checkAccountNow(bank);
}

void AgencyFormPage::updateEnabled()
{
    m_save->setEnabled(m_loaded && !m_busy);
}

QCoro::Task<> AgencyFormPage::save()
{
    // Repeats the button's condition, so a second start during a running save, or one before the
    // load, ends here with nothing written.
    if (m_busy || !m_loaded)
        co_return;
    // Runs before validation, so the check applies to the number as it stands now.
    if (forms::FormField *bank = m_fields.value(QStringLiteral("bankAccount")))
        checkAccountNow(bank);
    if (!forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return;
    auto *container = app::providers::ProviderScope::containerOf(this);
    // Leaves before m_busy is set, so the form stays usable.
    if (!container)
        co_return;
    const auto text = [this](const char *key) {
        forms::FormField *field = m_fields.value(QString::fromLatin1(key));
        // A blank field becomes absent, so clearing the phone, for example, removes the stored
        // value instead of saving an empty text.
        return field ? blankAsAbsent(field->text()) : std::nullopt;
    };
    // The values are matched by position, so this order must follow the members of AgencyValues.
    // Nearly all have the same type, and two swapped lines would compile and save the city as the
    // address.
    const AgencyValues values{text("name").value_or(QString()),
                              text("taxId"),
                              text("registrationNumber"),
                              text("address"),
                              text("city"),
                              text("postalCode"),
                              text("activityCode"),
                              text("phone"),
                              text("email"),
                              text("responsiblePerson"),
                              m_firstRun ? text("bankAccount") : std::nullopt};
    QPointer<AgencyFormPage> self(this);
    // Set before the first wait, because the event loop runs during the waits and could deliver
    // another click.
    m_busy = true;
    updateEnabled();
    bool saved = false;
    try {
        const auto settingsRepository = container->read(app::invoiceSettingsRepositoryProvider);
        const auto bankAccounts = container->read(app::bankAccountRepositoryProvider);
        // The number typed in becomes the default account's before the settings are saved:
        // the save keeps the company's number equal to the default account's, so an
        // existing account would otherwise silently win over what the user typed.
        if (values.bankAccount)
            co_await bankAccounts->setDefaultAccountNumber(*values.bankAccount);
        // The edit receives the settings and changes only what this form shows; numbering, limits,
        // notes and branding pass through as they came. It captures the values by copy, so it
        // needs neither the page nor its fields.
        auto edit = [values](InvoiceSettings settings) {
            settings.name = values.name;
            settings.taxId = values.taxId;
            settings.registrationNumber = values.registrationNumber;
            settings.address = values.address;
            settings.city = values.city;
            settings.postalCode = values.postalCode;
            settings.activityCode = values.activityCode;
            settings.phone = values.phone;
            settings.email = values.email;
            settings.responsiblePerson = values.responsiblePerson;
            // An absent number means the ordinary page or a field left blank on the first run; the
            // stored number is then kept, not cleared.
            if (values.bankAccount)
                settings.bankAccount = values.bankAccount;
            return settings;
        };
        co_await settingsRepository->update(std::move(edit), platform::SystemClock().now());
        saved = true;
    } catch (...) {
        // Whatever the cause, the user gets the one general message, and the form keeps its text
        // for another try.
        saved = false;
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike, before either outcome is reported, so the button works
    // again if the page stays open.
    m_busy = false;
    updateEnabled();
    if (!saved) {
        forms::showActionFeedback(this, failureText(), forms::FeedbackKind::Error);
        co_return;
    }
    // Comes before going back, so the page that reappears does not rely on settings read before
    // the save.
    app::invalidateAfterSettingsSave(*container);
    forms::showActionFeedback(this, QStringLiteral("Podaci agencije su sačuvani."), forms::FeedbackKind::Success);
    // Another page may have been opened on top during the save, and popping then would close that
    // one instead. With nothing to go back to, the page stays where it is.
    if (auto *route = app::navigation::Route::of(this); route && route->isCurrent() && route->canGoBack())
        route->navigator()->pop();
}

} // namespace korvik::settings
