/*
 * Shows one client with its contact data, payment figures and documents, and offers editing,
 * deletion and a new invoice. `follow` listens to the partner list and to the client's documents;
 * a real change goes into `m_client`, `m_gone` or `m_documents`, and `rebuild` then makes the
 * whole content anew from these three. The cards only read that state. The actions are coroutines
 * that wait on the navigator, a dialog or the repository, so they hold the page through a
 * `QPointer` where they touch it afterwards.
 */
#include "features/clients/presentation/client_profile_page.h"

#include "app/design/design_colors.h"
#include "app/design/design_grid.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_menu_entry.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_metric.h"
#include "app/design/design_section.h"
#include "app/design/design_split.h"
#include "app/design/design_top_bar.h"
#include "app/design/layout_support.h"
#include "app/design/lumeno_detail_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/design/lumeno_surface.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirm_dialog.h"
#include "features/clients/application/clients_providers.h"
#include "features/clients/data/client_repository.h"
#include "features/clients/domain/client_dossier.h"
#include "features/clients/presentation/client_form_page.h"
#include "features/clients/presentation/client_labels.h"
#include "features/invoices/domain/invoice_list_filter.h"
#include "features/invoices/presentation/invoice_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::clients {

using app::navigation::Navigator;
using database::Client;

namespace {

// One line of label and value. The fixed label width puts the values of all rows in one column,
// and the value label gets the row's key with "Value" added as its object name.
QWidget *dataRow(const QString &key, const QString &label, const QString &value)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(16);
    auto *name = new design::DesignLabel(label, 1);
    name->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
    name->setFixedWidth(150);
    auto *text = new design::DesignLabel(value);
    text->setObjectName(key + QStringLiteral("Value"));
    // Ignores the width hint, so a long value does not force the row wider.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return row;
}

// Trims the parts and leaves out blank ones, so no separator stands next to a gap: "a", " ", "b"
// with ", " gives "a, b".
QString joined(const QStringList &parts, const QString &separator)
{
    QStringList present;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            present.append(part.trimmed());
    }
    return present.join(separator);
}

} // namespace

// The first `rebuild` shows the given client at once, without waiting for a provider; `follow`
// brings in the documents later.
ClientProfilePage::ClientProfilePage(Client client, invoices::InvoicePages invoicePages, QWidget *parent)
    : QWidget(parent), m_client(std::move(client)), m_invoicePages(std::move(invoicePages)),
      m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("clientProfilePage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Listening starts here and not in the constructor, because `follow` needs a provider container,
// which it looks up from the page.
void ClientProfilePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void ClientProfilePage::follow()
{
    // Sets up the listeners once, however often the page is shown. Without a container
    // `m_following` stays false, so the next show tries again.
    if (m_following || !app::providers::ProviderScope::containerOf(this))
        return;
    m_following = true;
    QPointer<ClientProfilePage> self(this);
    app::providers::listenWhileAlive(
        this, app::invoicePartnersProvider, [self](const app::providers::AsyncValue<QList<Client>> &state) {
            if (!self || !state.hasValue())
                return;
            const QList<Client> &partners = state.value();
            // The client is found by id, as its other fields may have changed.
            const auto it = std::find_if(partners.begin(), partners.end(),
                                         [&](const Client &c) { return c.id == self->m_client.id; });
            const bool gone = it == partners.end();
            // Skips deliveries that change nothing shown: the client was gone and still is, or it
            // is present with an equal row. A client that comes back into the list passes this
            // test and restores the full page.
            if (gone == self->m_gone && (gone || *it == self->m_client))
                return;
            self->m_gone = gone;
            // A gone client keeps its last known row, so the header can still show the name.
            if (!gone)
                self->m_client = *it;
            self->rebuild();
        });
    app::providers::listenWhileAlive(
        this, clientDocumentsProvider(m_client.id),
        [self](const app::providers::AsyncValue<std::optional<QList<invoices::InvoiceListItem>>> &state) {
            // The optional inside the value says whether there is a document list at all; an empty
            // one makes `rebuild` leave out the figures and the list.
            if (!self || !state.hasValue() || state.value() == self->m_documents)
                return;
            self->m_documents = state.value();
            self->rebuild();
        });
}

QWidget *ClientProfilePage::newDocumentButton()
{
    auto *create = new QPushButton(QStringLiteral("Nova faktura"));
    create->setObjectName(QStringLiteral("clientProfileNewDocument"));
    create->setProperty("variant", QStringLiteral("add"));
    create->setIcon(design::designIcon(design::DesignIcon::Add));
    QPointer<ClientProfilePage> self(this);
    connect(create, &QPushButton::clicked, this, [self] {
        if (self)
            app::startTask(self->newDocument());
    });
    return create;
}

// Makes the page content from `m_client`, `m_gone` and `m_documents`. A gone client gets a header
// without actions and a note in place of the cards.
void ClientProfilePage::rebuild()
{
    design::clearLayoutLater(m_layout);
    QPointer<ClientProfilePage> self(this);
    auto *more = design::makeDesignIconButton(design::designIcon(design::DesignIcon::MoreHorizontal),
                                              QStringLiteral("Još radnji"));
    more->setObjectName(QStringLiteral("clientProfileMore"));
    connect(more, &QToolButton::clicked, this, [self, more] {
        if (self)
            self->openMoreMenu(more);
    });
    // Left empty for a gone client, so the header is given no edit action.
    std::function<void()> onEdit;
    if (!m_gone)
        onEdit = [self] {
            if (self)
                app::startTask(self->edit());
        };
    auto *header = new design::LumenoDetailHeader(
        m_client.name, std::move(onEdit), m_gone ? QList<QWidget *>{} : QList<QWidget *>{newDocumentButton(), more});
    // In this case the header did not receive the button, and no parent was given for it, so it
    // has to be freed here.
    if (m_gone)
        delete more;

    auto *body = new design::LumenoScrollingBody;
    if (m_gone) {
        auto *note = new design::DesignLabel(QStringLiteral("Klijent više ne postoji."));
        note->setObjectName(QStringLiteral("clientProfileGone"));
        body->addBlock(new design::LumenoSurface({note}));
    } else {
        QWidget *contact = new design::DesignSection(QStringLiteral("Podaci o klijentu"), contactCard());
        // The figures and the list need the documents: `dossierCard` and `documentsList`
        // dereference `m_documents`, so they may be called only in this branch.
        if (m_documents) {
            body->addBlock(new design::DesignSplit(
                contact, new design::DesignSection(QStringLiteral("Naplata"), dossierCard()), 1100));
            body->addBlock(new design::DesignSection(QStringLiteral("Dokumenti"), documentsList()));
        } else {
            body->addBlock(contact);
        }
    }
    m_layout->addWidget(new design::LumenoPageScaffold(body, header));
}

// The kind row is always there; the other rows appear only when their value is not blank. The
// labels of the two identity numbers depend on the stored market.
QWidget *ClientProfilePage::contactCard() const
{
    const ClientMarket market = ClientMarket::fromDatabase(m_client.market);
    QList<QWidget *> rows{
        dataRow(QStringLiteral("clientProfileKind"), QStringLiteral("Vrsta"), clientKindText(m_client))};
    auto add = [&rows](const QString &key, const QString &label, const QString &value) {
        if (!value.trimmed().isEmpty())
            rows.append(dataRow(key, label, value.trimmed()));
    };
    add(QStringLiteral("clientProfileTaxId"), market.taxIdLabel(), m_client.taxId.value_or(QString()));
    add(QStringLiteral("clientProfileRegistration"),
        market == ClientMarket::foreign ? QStringLiteral("Registarski broj") : QStringLiteral("Matični broj"),
        m_client.registrationNumber.value_or(QString()));
    // The inner `joined` puts postal code and town together with a space, the outer one adds
    // commas. Without a postal code and town the inner text is empty and drops out of the line.
    add(QStringLiteral("clientProfileAddress"), QStringLiteral("Adresa"),
        joined(
            {m_client.address.value_or(QString()),
             joined({m_client.postalCode.value_or(QString()), m_client.city.value_or(QString())}, QStringLiteral(" ")),
             m_client.country.value_or(QString())},
            QStringLiteral(", ")));
    add(QStringLiteral("clientProfileRepresentative"), QStringLiteral("Odgovorno lice"),
        m_client.representative.value_or(QString()));
    add(QStringLiteral("clientProfileEmail"), QStringLiteral("E-mail"), m_client.email.value_or(QString()));
    add(QStringLiteral("clientProfilePhone"), QStringLiteral("Telefon"), m_client.phone.value_or(QString()));
    return new design::LumenoSurface(rows);
}

QWidget *ClientProfilePage::dossierCard() const
{
    // Overdue count and oldest age are reckoned against today's local date at the time of this
    // build.
    const ClientDossier dossier(*m_documents, QDate::currentDate());
    auto metric = [](const QString &key, const QString &label, const QString &value, design::DesignIcon icon,
                     bool highlighted = false) {
        auto *card =
            new design::DesignMetric(label, value, std::nullopt, design::designIcon(icon), std::nullopt, highlighted);
        card->setObjectName(key);
        return card;
    };
    auto *grid = new design::DesignGrid(
        {metric(QStringLiteral("dossierOutstanding"), QStringLiteral("Za naplatu"),
                formatters::formatRsd(dossier.outstandingRsdMinor()), design::DesignIcon::BankBuilding, true),
         metric(QStringLiteral("dossierInvoices"), QStringLiteral("Dokumenti"), QString::number(dossier.invoiceCount()),
                design::DesignIcon::Document),
         metric(QStringLiteral("dossierUnpaid"), QStringLiteral("Neplaćeni"), QString::number(dossier.unpaidCount()),
                design::DesignIcon::Document),
         metric(QStringLiteral("dossierPartial"), QStringLiteral("Delimično plaćeni"),
                QString::number(dossier.partialCount()), design::DesignIcon::Document),
         metric(QStringLiteral("dossierOverdue"), QStringLiteral("Dospeli"), QString::number(dossier.overdueCount()),
                design::DesignIcon::Bell),
         metric(QStringLiteral("dossierOldest"), QStringLiteral("Najstarije dugovanje"),
                dossier.oldestOutstandingAge().value_or(QStringLiteral("—")), design::DesignIcon::Bell)},
        200, 1);
    grid->setObjectName(QStringLiteral("clientDossier"));
    return grid;
}

QWidget *ClientProfilePage::documentsList() const
{
    // The figures in `dossierCard` come straight from `m_documents`, while the cards show what
    // `filterInvoiceList` returns for `all`.
    const QList<invoices::InvoiceListItem> items =
        invoices::filterInvoiceList(*m_documents, invoices::InvoiceStatusFilter::all);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("clientDocuments"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (items.isEmpty()) {
        auto *note = new design::DesignLabel(QStringLiteral("Još nema faktura"));
        note->setObjectName(QStringLiteral("clientDocumentsEmpty"));
        column->addWidget(new design::LumenoSurface({note}));
    }
    // A client has tens of documents, not thousands: plain cards, no reuse.
    for (const invoices::InvoiceListItem &item : items)
        column->addWidget(new invoices::InvoiceCard(item, false, false, m_invoicePages));
    return box;
}

void ClientProfilePage::openMoreMenu(QWidget *anchor)
{
    // The menu's answer comes later, when the page may be gone.
    QPointer<ClientProfilePage> self(this);
    design::openDesignMenu(anchor,
                           {design::lumenoMenuItem(design::designIcon(design::DesignIcon::Close),
                                                   QStringLiteral("Obriši klijenta"), 1, true)},
                           [self](const QVariant &value) {
                               // 1 is the value given to the delete entry; a value that is no
                               // number converts to 0 and does nothing.
                               if (self && value.toInt() == 1)
                                   app::startTask(self->deleteClient());
                           });
}

// Opens the editor with this client, its market and the invoice kind filled in. Nothing of the
// page is used after the wait, so no `self` is needed.
QCoro::Task<> ClientProfilePage::newDocument()
{
    QPointer<Navigator> stack = Navigator::of(this);
    if (!stack || m_gone)
        co_return;
    invoices::InvoiceEditorRequest request;
    request.client = m_client;
    request.market = ClientMarket::fromDatabase(m_client.market) == ClientMarket::foreign
                         ? invoices::InvoiceMarket::foreign
                         : invoices::InvoiceMarket::domestic;
    request.documentKind = invoices::InvoiceDocumentKind::invoice;
    const invoices::InvoicePages pages = m_invoicePages;
    // Captures copies, so the editor can be made when the navigator calls this, whatever happens
    // to the page.
    auto build = [pages, request] { return pages.makeEditor(request); };
    co_await stack->push(std::move(build));
}

// Opens the form for the current client and waits for its result. `role` keeps `customer` if the
// stored text cannot be read.
QCoro::Task<> ClientProfilePage::edit()
{
    QPointer<ClientProfilePage> self(this);
    QPointer<Navigator> stack = Navigator::of(this);
    if (!stack)
        co_return;
    const Client client = m_client;
    PartnerRole role = PartnerRole::customer;
    try {
        role = PartnerRole::fromDatabase(client.partnerRole);
    } catch (const ArgumentError &) {
        // The form never writes the role, so an unknown stored one does not matter here.
    }
    const ClientMarket market = ClientMarket::fromDatabase(client.market);
    auto build = [client, role, market] { return new ClientFormPage(role, market, client); };
    const QVariant result = co_await stack->push(std::move(build));
    // Leaving the form without saving gives a value that does not convert to `Client`, and the
    // page stays as it was.
    if (!self || !result.canConvert<Client>())
        co_return;
    // Shows the saved row at once. When the partner list later delivers an equal row, the listener
    // finds no change and does not rebuild.
    m_client = result.value<Client>();
    rebuild();
}

// Asks first, then removes the client and pops the page. `self` is tested after both waits and in
// the handler, because the page can be closed meanwhile.
QCoro::Task<> ClientProfilePage::deleteClient()
{
    QPointer<ClientProfilePage> self(this);
    // Read before the dialog, so the removal does not depend on what happens to `m_client` during
    // the wait.
    const qint64 id = m_client.id;
    const bool confirmed = co_await forms::confirmAction(
        this, QStringLiteral("Obriši klijenta"), QStringLiteral("Klijent „%1“ biće trajno obrisan.").arg(m_client.name),
        QStringLiteral("Obriši"));
    if (!confirmed || !self)
        co_return;
    try {
        const auto repository = app::providers::ProviderScope::require(this).read(app::clientRepositoryProvider);
        co_await repository->remove(id);
        if (!self)
            co_return;
        forms::showActionFeedback(this, QStringLiteral("Klijent je obrisan."), forms::FeedbackKind::Success);
        if (auto *navigator = Navigator::of(this))
            navigator->pop();
    } catch (const std::exception &error) {
        if (self)
            forms::showActionFeedback(this,
                                      userFacingText(error, QStringLiteral("Klijent nije obrisan. Pokušajte ponovo.")),
                                      forms::FeedbackKind::Error);
    }
}

} // namespace korvik::clients
