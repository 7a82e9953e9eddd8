/*
 * Builds the client form, checks it and stores its content as a new or changed partner. The
 * constructor lays out all fields on one `Form`, then `setMarket` sets the texts that depend on
 * the market and `fill` puts in the values of an edited client. `save` validates, copies the
 * input, waits for the repository and pops the page with the stored row. `m_market` is the shared
 * state: the segmented control changes it, labels and the country field follow it, and `save`
 * reads it.
 */
#include "features/clients/presentation/client_form_page.h"

#include "app/design/design_grid.h"
#include "app/design/design_section.h"
#include "app/design/lumeno_action_row.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/design/lumeno_surface.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/forms/form_validators.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/clients/data/client_repository.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::clients {

using database::Client;
using forms::FormField;

namespace {

QString textOf(const FormField *field)
{
    return field->text();
}

// Does nothing when the input is not a line edit; an absent value empties the field.
void setText(FormField *field, const std::optional<QString> &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field->input()))
        line->setText(text.value_or(QString()));
}

QWidget *fieldGrid(const QList<QWidget *> &fields)
{
    return new design::LumenoSurface({new design::DesignGrid(fields, 260, 2)});
}

} // namespace

// The stored market of an edited client wins over the `market` argument. `m_market` is declared
// before `m_client`, so `client` is read there before it is moved from.
ClientFormPage::ClientFormPage(PartnerRole role, std::optional<ClientMarket> market, std::optional<Client> client,
                               QWidget *parent)
    : QWidget(parent), m_role(role),
      m_market(client ? ClientMarket::fromDatabase(client->market) : market.value_or(ClientMarket::domestic)),
      m_marketGiven(market.has_value()), m_client(std::move(client))
{
    setObjectName(QStringLiteral("clientFormPage"));
    auto *body = new design::LumenoScrollingBody;
    // Needed before the first `addField`, which hands `*m_form` to each field.
    m_form = new forms::Form(body->content());
    body->addBlock(new design::LumenoPageHeader(title(), {},
                                                m_client ? design::DesignIcon::Person : design::DesignIcon::PersonAdd));

    if (!isMarketFixed()) {
        // The control works with the enum's integer values; the callback turns the chosen one back
        // into a `ClientMarket`. When the market is fixed, `m_marketControl` stays null.
        m_marketControl = design::makeTrevaloSegmentedControl<int>(
            {{ClientMarket::domestic, QStringLiteral("Domaći klijent")},
             {ClientMarket::foreign, QStringLiteral("Strani klijent")}},
            int(m_market), [this](const int &value) { setMarket(ClientMarket::Value(value)); });
        m_marketControl->setObjectName(QStringLiteral("clientMarket"));
        body->addBlock(new design::DesignSection(QStringLiteral("Vrsta klijenta"), m_marketControl));
    }

    m_name = addField(QStringLiteral("clientName"), QStringLiteral("Naziv"), true);
    m_name->setValidator([](const std::optional<QString> &text) {
        return forms::requiredFieldValidator(text, QStringLiteral("Unesite naziv klijenta"));
    });
    // The tax and registration fields start without a label, because `setMarket` names them by
    // market at the end of the constructor.
    m_taxId = addField(QStringLiteral("clientTaxId"), QString());
    m_registration = addField(QStringLiteral("clientRegistrationNumber"), QString());
    m_representative = addField(QStringLiteral("clientRepresentative"), QStringLiteral("Odgovorno lice"));
    body->addBlock(new design::DesignSection(QStringLiteral("Osnovni podaci"),
                                             fieldGrid({m_name, m_taxId, m_registration, m_representative})));

    m_address = addField(QStringLiteral("clientAddress"), QStringLiteral("Adresa"));
    m_postalCode = addField(QStringLiteral("clientPostalCode"), QStringLiteral("Poštanski broj"));
    m_city = addField(QStringLiteral("clientCity"), QStringLiteral("Mesto"));
    m_country = addField(QStringLiteral("clientCountry"), QStringLiteral("Država"));
    body->addBlock(
        new design::DesignSection(QStringLiteral("Adresa"), fieldGrid({m_address, m_postalCode, m_city, m_country})));

    m_email = addField(QStringLiteral("clientEmail"), QStringLiteral("E-mail"));
    m_email->setValidator(forms::optionalEmailValidator);
    m_phone = addField(QStringLiteral("clientPhone"), QStringLiteral("Telefon"));
    body->addBlock(new design::DesignSection(QStringLiteral("Kontakt"), fieldGrid({m_email, m_phone})));

    m_saveButton = new QPushButton(QStringLiteral("Sačuvaj"));
    m_saveButton->setObjectName(QStringLiteral("clientSave"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { app::startTask(save()); });
    auto *cancel = new QPushButton(QStringLiteral("Otkaži"));
    cancel->setObjectName(QStringLiteral("clientCancel"));
    cancel->setProperty("variant", QStringLiteral("outlined"));
    // Cancelling passes no result, so the caller can tell it from a save.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *navigator = app::navigation::Navigator::of(this))
            navigator->maybePop();
    });
    body->addBlock(new design::LumenoActionRow({m_saveButton, cancel}));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(body));

    // Comes after all fields exist, since `setMarket` uses `m_taxId`, `m_registration` and
    // `m_country` directly.
    setMarket(m_market);
    if (m_client)
        fill(*m_client);
}

bool ClientFormPage::isMarketFixed() const
{
    return m_client.has_value() || m_marketGiven;
}

QString ClientFormPage::title() const
{
    if (m_client)
        return QStringLiteral("Izmena klijenta");
    return m_role == PartnerRole::supplier ? QStringLiteral("Novi dobavljač") : QStringLiteral("Novi klijent");
}

FormField *ClientFormPage::addField(const QString &key, const QString &label, bool required)
{
    return FormField::labelled(*m_form, new QLineEdit, key, label, required);
}

// Runs at construction and for a choice in the control. It leaves the typed text alone, so
// switching the market back and forth loses no input.
void ClientFormPage::setMarket(ClientMarket market)
{
    m_market = market;
    if (m_marketControl)
        m_marketControl->setSelected(int(market));
    const bool foreign = market == ClientMarket::foreign;
    m_taxId->setLabelText(market.taxIdLabel());
    m_registration->setLabelText(foreign ? QStringLiteral("Registarski broj") : QStringLiteral("Matični broj"));
    // The country is free text of foreign partners; a domestic one has none.
    m_country->setVisible(foreign);
}

void ClientFormPage::fill(const Client &client)
{
    setText(m_name, client.name);
    setText(m_taxId, client.taxId);
    setText(m_registration, client.registrationNumber);
    setText(m_representative, client.representative);
    setText(m_address, client.address);
    setText(m_postalCode, client.postalCode);
    setText(m_city, client.city);
    setText(m_country, client.country);
    setText(m_email, client.email);
    setText(m_phone, client.phone);
}

// The page may be destroyed during a wait, so `self` is tested after the repository calls, before
// any member is used again. A failed save ends in the handler, which opens the form for another
// attempt.
QCoro::Task<> ClientFormPage::save()
{
    // `m_saving` is tested first, so a second call during a running save neither validates nor
    // writes again.
    if (m_saving || !forms::CentralFormValidation::validateWithFeedback(*m_form))
        co_return;
    QPointer<ClientFormPage> self(this);
    m_saving = true;
    m_saveButton->setEnabled(false);
    ClientFields fields;
    fields.name = textOf(m_name);
    fields.taxId = textOf(m_taxId);
    fields.registrationNumber = textOf(m_registration);
    fields.representative = textOf(m_representative);
    fields.address = textOf(m_address);
    fields.postalCode = textOf(m_postalCode);
    fields.city = textOf(m_city);
    // The hidden country field keeps its text: a country typed for a foreign client and followed
    // by a switch to domestic is passed on as empty text.
    fields.country = m_market == ClientMarket::foreign ? textOf(m_country) : QString();
    fields.email = textOf(m_email);
    fields.phone = textOf(m_phone);
    // These copies live in the coroutine, so the repository calls do not depend on the page
    // staying alive.
    const ClientMarket market = m_market;
    const std::optional<qint64> editedId = m_client ? std::optional<qint64>(m_client->id) : std::nullopt;
    const PartnerRole role = m_role;
    try {
        const auto repository = app::providers::ProviderScope::require(this).read(app::clientRepositoryProvider);
        std::optional<Client> saved;
        if (editedId) {
            saved = co_await repository->update(*editedId, fields, market);
        } else {
            // `create` gives only the new id, so the row is read back to return the client as
            // stored.
            const qint64 id = co_await repository->create(fields, role, market);
            saved = co_await repository->findById(id);
        }
        if (!self)
            co_return;
        if (!saved)
            throw StateError(QStringLiteral("Poslovni partner nije pronađen."));
        forms::showActionFeedback(this, QStringLiteral("Klijent je sačuvan."), forms::FeedbackKind::Success);
        // On success `m_saving` stays set and the button disabled, so no second save starts while
        // the page closes.
        if (auto *navigator = app::navigation::Navigator::of(this))
            navigator->pop(QVariant::fromValue(*saved));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_saving = false;
        m_saveButton->setEnabled(true);
        const QString text = userFacingText(error, QStringLiteral("Klijent nije sačuvan. Pokušajte ponovo."));
        // `duplicateKind()` covers both numbers, so the message goes under the field whose number
        // is already taken, as well as into the general feedback.
        if (const auto *duplicate = dynamic_cast<const DuplicateClientTaxId *>(&error))
            (duplicate->duplicateKind() == ClientDuplicateKind::taxId ? m_taxId : m_registration)->setErrorText(text);
        forms::showActionFeedback(this, text, forms::FeedbackKind::Error);
    }
}

} // namespace korvik::clients
