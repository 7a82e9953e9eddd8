/*
 * Builds the client list screen once and afterwards redraws only two areas of it, the figures and
 * the list, from the last data the partners' stream delivered. The constructor lays out the fixed
 * frame with a loading message, the first show event starts the stream, and take copies each state
 * into the members. From those members and the search text rebuild makes the widgets. Search edits
 * and "Prikaži još" change the row limit and call rebuild, without a new read. Profile and form
 * pages are pushed by coroutines on the navigator found from this widget.
 */
#include "features/clients/presentation/clients_page.h"

#include "app/design/design_colors.h"
#include "app/design/design_grid.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_metric.h"
#include "app/design/design_section.h"
#include "app/design/design_table_heading.h"
#include "app/design/design_table_row.h"
#include "app/design/layout_support.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_scrolling_body.h"
#include "app/design/lumeno_surface.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "features/clients/domain/client_rules.h"
#include "features/clients/presentation/client_form_page.h"
#include "features/clients/presentation/client_identity.h"
#include "features/clients/presentation/client_labels.h"
#include "features/clients/presentation/client_profile_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::clients {

using app::navigation::Navigator;
using database::Client;

namespace {

// Stretch factors in the order client, city, contact, kind. They add up to 11, so 1100 free pixels
// split into 400, 200, 300 and 200. The heading in listView gets the same list, which keeps titles
// and cells in line.
const QList<int> kShares{4, 2, 3, 2};

design::DesignLabel *cell(const QString &text)
{
    auto *label = new design::DesignLabel(text, 1);
    // Ignored takes the text's own width out of the layout, so the stretch factors alone set the
    // columns. Otherwise a long value would shift the columns of its row against the other rows.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Joins only the values that are present: the separator appears when both are set, one alone
// stands without it, and a client with neither gives an empty string.
QString contactOf(const Client &client)
{
    QStringList parts;
    if (client.email)
        parts.append(*client.email);
    if (client.phone)
        parts.append(*client.phone);
    return parts.join(QStringLiteral(" · "));
}

QWidget *rowContent(const Client &client)
{
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const bool foreign = ClientMarket::fromDatabase(client.market) == ClientMarket::foreign;
    auto *identity = new ClientIdentity(client.name, client.taxId, foreign);
    identity->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The indexes into kShares follow the order of the titles in listView; a column added or moved
    // here has to change there and in kShares too.
    line->addWidget(identity, kShares[0]);
    line->addWidget(cell(client.city.value_or(QString())), kShares[1]);
    line->addWidget(cell(contactOf(client)), kShares[2]);
    line->addWidget(cell(clientKindText(client)), kShares[3]);
    return content;
}

QWidget *messageCard(const QString &key, const QString &text)
{
    auto *label = new design::DesignLabel(text);
    // The key names the label, not the surface around it, so a lookup by object name yields the
    // widget that holds the text.
    label->setObjectName(key);
    return new design::LumenoSurface({label});
}

QString countText(qsizetype count)
{
    return QString::number(count);
}

} // namespace

// Both holder layouts must exist before the closing rebuild, which clears them first. The search
// field is created without a parent and gets one when its column takes it in; it stays outside the
// rebuilt area, so typing keeps its focus and text.
ClientsPage::ClientsPage(invoices::InvoicePages invoicePages, QWidget *parent)
    : QWidget(parent), m_invoicePages(std::move(invoicePages)), m_search(new QLineEdit)
{
    setObjectName(QStringLiteral("clientsPage"));
    auto *body = new design::LumenoScrollingBody;

    auto *create = new QPushButton(QStringLiteral("Novi klijent"));
    create->setObjectName(QStringLiteral("clientsNew"));
    create->setProperty("variant", QStringLiteral("add"));
    create->setIcon(design::designIcon(design::DesignIcon::PersonAdd));
    connect(create, &QPushButton::clicked, this, [this] { app::startTask(createClient()); });
    body->addBlock(new design::LumenoPageHeader(QStringLiteral("Klijenti"), {create}));

    auto *figures = new QWidget;
    m_figuresHolder = new QVBoxLayout(figures);
    m_figuresHolder->setContentsMargins(0, 0, 0, 0);
    body->addBlock(figures);

    m_search->setObjectName(QStringLiteral("clientSearch"));
    m_search->setPlaceholderText(QStringLiteral("Pretraga po nazivu, PIB-u, matičnom broju, mestu ili e-mailu"));
    m_search->setClearButtonEnabled(true);
    // A changed search starts again at the first page: after two clicks on "Prikaži još" the limit
    // is 300, and the next keystroke puts it back to 100.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_limit = pageSize;
        rebuild();
    });
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(12);
    listColumn->addWidget(m_search);
    m_listHolder = new QVBoxLayout;
    m_listHolder->setContentsMargins(0, 0, 0, 0);
    listColumn->addLayout(m_listHolder);
    body->addBlock(new design::DesignSection(QStringLiteral("Lista klijenata"), list));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(body));

    // Has to be set before rebuild, which shows this message for as long as no list has arrived.
    m_message = QStringLiteral("Učitavanje klijenata…");
    rebuild();
}

// Runs at every show, not just the first; follow guards itself against subscribing again.
void ClientsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void ClientsPage::follow()
{
    if (m_following)
        return;
    // Set before the container is looked up, so a page without one shows the unavailable text once
    // and does not try again on later shows.
    m_following = true;
    if (!app::providers::ProviderScope::containerOf(this)) {
        m_message = clientsUnavailableText();
        rebuild();
        return;
    }
    // The callback holds a guarded pointer, which turns null when the page is destroyed, and tests
    // it before use.
    QPointer<ClientsPage> self(this);
    app::providers::listenWhileAlive(this, app::invoicePartnersProvider,
                                     [self](const app::providers::AsyncValue<QList<Client>> &state) {
                                         if (self)
                                             self->take(state);
                                     });
}

// A value takes precedence over an error. Once a list has loaded, m_loaded stays true, so a later
// error changes m_message but the last known list remains on screen. A state with neither leaves
// the members as they are and only redraws.
void ClientsPage::take(const app::providers::AsyncValue<QList<Client>> &state)
{
    if (state.hasValue()) {
        m_clients = state.value();
        m_loaded = true;
    } else if (state.hasError()) {
        m_message = clientsUnavailableText();
    }
    rebuild();
}

void ClientsPage::rebuild()
{
    // The "Prikaži još" button sits in the list cleared here, and its own click handler calls
    // rebuild. The old widgets must therefore outlive this call and not be deleted on the spot.
    design::clearLayoutLater(m_figuresHolder);
    design::clearLayoutLater(m_listHolder);
    // Emptied ahead of the early returns, so shownClientIds gives an empty list whenever a message
    // stands in place of the rows.
    m_shownIds.clear();
    if (!m_loaded) {
        m_listHolder->addWidget(messageCard(QStringLiteral("clientListMessage"), m_message));
        return;
    }
    // Counted over the whole list, not the search matches, so the figures hold still while the
    // user types. Domestic is the remainder: 12 clients with 3 foreign give 9.
    qsizetype foreign = 0;
    for (const Client &client : m_clients) {
        if (ClientMarket::fromDatabase(client.market) == ClientMarket::foreign)
            ++foreign;
    }
    const QIcon people = design::designIcon(design::DesignIcon::People);
    auto *total = new design::DesignMetric(QStringLiteral("Svi klijenti"), countText(m_clients.size()), std::nullopt,
                                           people, std::nullopt, true);
    total->setObjectName(QStringLiteral("clientsCount"));
    m_figuresHolder->addWidget(new design::DesignGrid(
        {total,
         new design::DesignMetric(QStringLiteral("Domaći"), countText(m_clients.size() - foreign), std::nullopt,
                                  design::designIcon(design::DesignIcon::House)),
         new design::DesignMetric(QStringLiteral("Strani"), countText(foreign), std::nullopt,
                                  design::designIcon(design::DesignIcon::Globe))},
        200, 3));

    if (m_clients.isEmpty()) {
        m_listHolder->addWidget(
            messageCard(QStringLiteral("clientListMessage"),
                        QStringLiteral("Još nema klijenata. Dodajte prvog dugmetom „Novi klijent“.")));
        return;
    }
    const QList<Client> matches = filterClients(m_clients, m_search->text());
    if (matches.isEmpty()) {
        m_listHolder->addWidget(
            messageCard(QStringLiteral("clientListMessage"), QStringLiteral("Nijedan klijent ne odgovara pretrazi.")));
        return;
    }
    m_listHolder->addWidget(listView(matches));
}

QWidget *ClientsPage::listView(const QList<Client> &matches)
{
    QList<QWidget *> rows{design::DesignTableHeading::fromTitles(
        {QStringLiteral("Klijent"), QStringLiteral("Mesto"), QStringLiteral("Kontakt"), QStringLiteral("Vrsta")},
        kShares)};
    // With 250 matches the limit gives 100, then 200, then 250 rows, and at 250 the footer is left
    // out. The explicit type is needed because size() and m_limit have different integer types.
    const qsizetype shown = std::min<qsizetype>(matches.size(), m_limit);
    QPointer<ClientsPage> self(this);
    for (qsizetype i = 0; i < shown; ++i) {
        const Client &client = matches.at(i);
        // The handler keeps its own copy of the client, since the matches are a local of rebuild
        // and are gone by the time of a click.
        auto *row = new design::DesignTableRow(rowContent(client), [self, client] {
            if (self)
                app::startTask(self->openProfile(client));
        });
        row->setObjectName(QStringLiteral("client-row-") + QString::number(client.id));
        rows.append(row);
        m_shownIds.append(client.id);
    }
    if (shown < matches.size()) {
        auto *footer = new QWidget;
        auto *line = new QHBoxLayout(footer);
        line->setContentsMargins(0, 8, 0, 0);
        auto *note = new design::DesignLabel(QStringLiteral("Prikazano %1 od %2 klijenata.")
                                                 .arg(QString::number(shown), QString::number(matches.size())));
        note->setInk([](const design::DesignColors &colors) { return colors.onSurfaceVariant; });
        line->addWidget(note, 1);
        auto *more = new QPushButton(QStringLiteral("Prikaži još"));
        more->setObjectName(QStringLiteral("clientListMore"));
        more->setProperty("variant", QStringLiteral("text"));
        connect(more, &QPushButton::clicked, this, [this] {
            m_limit += pageSize;
            rebuild();
        });
        line->addWidget(more);
        rows.append(footer);
    }
    auto *surface = new design::LumenoSurface(rows);
    surface->setObjectName(QStringLiteral("clientList"));
    return surface;
}

// The client is taken by value so that it lives in the coroutine frame; a reference could dangle
// once the coroutine suspends at the push.
QCoro::Task<> ClientsPage::openProfile(Client client)
{
    QPointer<Navigator> stack = Navigator::of(this);
    if (!stack)
        co_return;
    // The builder carries copies of the client and the pages instead of this page, so it depends
    // on nothing that the page owns.
    auto build = [client, pages = m_invoicePages] { return new ClientProfilePage(client, pages); };
    co_await stack->push(std::move(build));
}

// Nothing is taken back from the form here; a saved client reaches the list through the partners'
// stream.
QCoro::Task<> ClientsPage::createClient()
{
    QPointer<Navigator> stack = Navigator::of(this);
    if (!stack)
        co_return;
    auto build = [] { return new ClientFormPage(PartnerRole::customer); };
    co_await stack->push(std::move(build));
}

} // namespace korvik::clients
