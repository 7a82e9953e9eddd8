/*
 * Operates the client list, form and profile as a user would, inside a host that keeps a stack of
 * pages and shows notices. Clicks and typing go through object names. The outcome is read from the
 * page on top, the notice text and, where it matters, the stored row. Screens and repository share
 * the workspace's container, so a write from either side reaches the other. The two dossier tests
 * use a container of their own that supplies invoice items without storing any.
 */
#include "account_workspace_fixture.h"
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_metric.h"
#include "app/design/lumeno_page_header.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/forms/ui/form_field.h"
#include "features/clients/application/clients_providers.h"
#include "features/clients/data/client_repository.h"
#include "features/clients/presentation/client_form_page.h"
#include "features/clients/presentation/client_identity.h"
#include "features/clients/presentation/client_profile_page.h"
#include "features/clients/presentation/clients_page.h"
#include "invoice_fixtures.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace korvik::clients;
using korvik::database::Client;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::tap;
using korvik::testsupport::typeInto;
using korvik::testsupport::waitForTask;

namespace {

ClientFields named(const QString &name, const QString &taxId = {})
{
    ClientFields fields;
    fields.name = name;
    fields.taxId = taxId;
    return fields;
}

// Looks up the value label of a profile line, whose object name is the key plus "Value". A missing
// label gives an empty string, so the comparison fails with a readable message instead of a crash.
QString dataValue(ScreenHost &host, const QString &key)
{
    auto *label = host.find<korvik::design::DesignLabel>(key + QStringLiteral("Value"));
    return label ? label->text() : QString();
}

} // namespace

class ClientScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new workspace per test keeps the client counts below exact. The ScreenHost in each test is
    // a local, so it is gone before cleanup() destroys the container it points to.
    void init() { m_workspace = std::make_unique<AccountWorkspaceFixture>(); }
    void cleanup() { m_workspace.reset(); }

    void newClientThroughTheFormAppearsInTheList();
    void aDuplicateTaxIdKeepsTheFormOpen();
    void foreignClientGetsTaxIdAndCountry();
    void searchAndPagesOfTheList();
    void profileEditsAndDeletes();
    void profileShowsTheDossierOnceDocumentsAreKnown();
    void clientDocumentsAreTheClientsItemsOfTheInvoiceList();
    void withoutAWorkspaceTheListSaysSo();
    void identityShowsTheTaxLineOnlyWhenThereIsOne();

private:
    // Reads from the same container as the screens. The tests use it to prepare clients and to
    // check what the form really stored.
    std::shared_ptr<ClientRepository> repository()
    {
        return m_workspace->container().read(korvik::app::clientRepositoryProvider);
    }
    std::unique_ptr<AccountWorkspaceFixture> m_workspace;
};

void ClientScreensTest::newClientThroughTheFormAppearsInTheList()
{
    ScreenHost host(&m_workspace->container(), [] { return new ClientsPage; });
    // The list loads asynchronously. With no clients it ends up showing its message, which marks
    // the page as ready.
    QTRY_VERIFY(host.find(QStringLiteral("clientListMessage")));
    host.click(QStringLiteral("clientsNew"));
    // topAs() gives null while another kind of page is on top, so the retry waits for the
    // navigation to finish.
    QTRY_VERIFY(host.topAs<ClientFormPage>());
    QVERIFY(host.find(QStringLiteral("page-title-Novi klijent")));
    QCOMPARE(host.find<korvik::design::LumenoPageHeader>(QStringLiteral("lumeno-page-header"))->icon(),
             korvik::design::DesignIcon::PersonAdd);

    // Saving without a name names the field and stays.
    host.click(QStringLiteral("clientSave"));
    // The notice gathers the field's label and its message. The form checks this itself, since the
    // repository's own text for a blank name ends with a full stop.
    QTRY_COMPARE(host.notice(), QStringLiteral("Ispravite sledeće podatke:\nNaziv: Unesite naziv klijenta"));
    QVERIFY(host.topAs<ClientFormPage>());
    // Validation notices stay until closed; the next one waits behind.
    host.closeNotice();
    QTRY_COMPARE(host.notice(), QString());

    host.type(QStringLiteral("clientName"), QStringLiteral("  Studio Mirna d.o.o. "));
    // The prefix is left in on purpose. It is ignored when duplicates are compared, yet the row
    // must show the number as typed.
    host.type(QStringLiteral("clientTaxId"), QStringLiteral("RS101883817"));
    host.type(QStringLiteral("clientCity"), QStringLiteral("Novi Sad"));
    host.type(QStringLiteral("clientEmail"), QStringLiteral("office@mirna.rs"));
    host.click(QStringLiteral("clientSave"));
    // A successful save closes the form, which brings the list back to the top of the stack.
    QTRY_VERIFY(host.topAs<ClientsPage>());
    QTRY_COMPARE(host.notice(), QStringLiteral("Klijent je sačuvan."));

    auto *page = host.topAs<ClientsPage>();
    // The list follows the database through its stream, so the new row may arrive later than the
    // navigation.
    QTRY_COMPARE(page->shownClientIds().size(), 1);
    const qint64 id = page->shownClientIds().first();
    // Row names end in the database id, which is why the id is taken from the page first.
    auto *row = host.find(QStringLiteral("client-row-") + QString::number(id));
    QVERIFY(row);
    auto *identity = row->findChild<ClientIdentity *>();
    QCOMPARE(identity->nameLabel()->text(), QStringLiteral("Studio Mirna d.o.o."));
    QCOMPARE(identity->taxLabel()->text(), QStringLiteral("PIB: RS101883817"));
    const Client stored = *waitForTask(repository()->findById(id));
    // The form was opened from the list without touching the market, so these are its defaults.
    QCOMPARE(stored.partnerRole, QStringLiteral("customer"));
    QCOMPARE(stored.market, QStringLiteral("domestic"));
    QCOMPARE(stored.city, std::optional<QString>(QStringLiteral("Novi Sad")));
    // The country field is not offered for a domestic client and must be stored as NULL.
    QCOMPARE(stored.country, std::optional<QString>());
}

void ClientScreensTest::aDuplicateTaxIdKeepsTheFormOpen()
{
    // Stored directly, so the form below meets an existing client it did not create.
    waitForTask(repository()->create(named(QStringLiteral("Prvi"), QStringLiteral("101883817"))));
    ScreenHost host(&m_workspace->container(), [] { return new ClientFormPage(PartnerRole::customer); });
    host.type(QStringLiteral("clientName"), QStringLiteral("Drugi"));
    // Differs from the stored 101883817 by spaces and a lower-case prefix. Both are normalised
    // away, so the repository reports a duplicate that a plain text comparison would miss.
    host.type(QStringLiteral("clientTaxId"), QStringLiteral(" rs101883817 "));
    host.click(QStringLiteral("clientSave"));
    const QString refusal = QStringLiteral("Klijent sa ovim PIB-om već postoji.");
    QTRY_COMPARE(host.notice(), refusal);
    // The same text appears twice: as a notice and under the field that caused it.
    QCOMPARE(host.find<korvik::forms::FormField>(QStringLiteral("clientTaxIdField"))->errorText(),
             std::optional<QString>(refusal));
    // The button must be usable again after the refusal, or the user could not correct the number
    // and retry.
    QVERIFY(host.find<QPushButton>(QStringLiteral("clientSave"))->isEnabled());
}

void ClientScreensTest::foreignClientGetsTaxIdAndCountry()
{
    ScreenHost host(&m_workspace->container(), [] { return new ClientsPage; });
    host.click(QStringLiteral("clientsNew"));
    QTRY_VERIFY(host.topAs<ClientFormPage>());
    // The field exists from the start and is merely hidden. The same pointer is used again after
    // the market changes, so the form must not rebuild the field.
    auto *country = host.find(QStringLiteral("clientCountryField"));
    // isVisibleTo() asks about visibility relative to the page, so the answer does not depend on
    // whether the window itself is on screen.
    QVERIFY(!country->isVisibleTo(host.top()));
    auto *market = host.find<korvik::design::TrevaloSegmentedControl>(QStringLiteral("clientMarket"));
    // The segments are looked up by their caption, so a changed label breaks this line.
    QTest::mouseClick(market->segmentButton(QStringLiteral("Strani klijent")), Qt::LeftButton);
    QCOMPARE(host.topAs<ClientFormPage>()->market(), ClientMarket::foreign);
    QVERIFY(country->isVisibleTo(host.top()));
    // The label switches from PIB to Tax ID together with the market, without reopening the form.
    QCOMPARE(host.find<korvik::forms::FormField>(QStringLiteral("clientTaxIdField"))->labelText(),
             QStringLiteral("Tax ID"));
    host.type(QStringLiteral("clientName"), QStringLiteral("Export GmbH"));
    host.type(QStringLiteral("clientTaxId"), QStringLiteral("DE811569869"));
    host.type(QStringLiteral("clientCountry"), QStringLiteral("Nemačka"));
    host.click(QStringLiteral("clientSave"));
    QTRY_VERIFY(host.topAs<ClientsPage>());
    QTRY_COMPARE(host.topAs<ClientsPage>()->shownClientIds().size(), 1);
    const qint64 id = host.topAs<ClientsPage>()->shownClientIds().first();
    auto *identity = host.find(QStringLiteral("client-row-") + QString::number(id))->findChild<ClientIdentity *>();
    // Here the label comes from the stored market, not from the form's state.
    QCOMPARE(identity->taxLabel()->text(), QStringLiteral("Tax ID: DE811569869"));
    const Client stored = *waitForTask(repository()->findById(id));
    QCOMPARE(stored.market, QStringLiteral("foreign"));
    QCOMPARE(stored.country, std::optional<QString>(QStringLiteral("Nemačka")));
}

void ClientScreensTest::searchAndPagesOfTheList()
{
    // The static create() runs 151 times in one transaction, so the clients become visible
    // together and the list need not follow 151 separate commits.
    auto work = [](korvik::database::Session &session) {
        // Numbers are padded to three digits, Klijent 000 to Klijent 149, so the names stay
        // distinct and sort in numeric order.
        for (int i = 0; i < 150; ++i)
            ClientRepository::create(session, named(QStringLiteral("Klijent %1").arg(i, 3, 10, QLatin1Char('0'))));
        ClientFields supplier = named(QStringLiteral("Čistoća d.o.o."));
        supplier.city = QStringLiteral("Kraljevo");
        // Has another role, and a city that no other client has, so the searches below can single
        // it out.
        ClientRepository::create(session, supplier, PartnerRole::supplier);
    };
    korvik::testsupport::waitForFuture(m_workspace->database()->transaction(std::move(work)));
    ScreenHost host(&m_workspace->container(), [] { return new ClientsPage; });
    auto *page = host.topAs<ClientsPage>();
    // The total of 151 must exceed pageSize, otherwise there would be no button for more rows to
    // click.
    QTRY_COMPARE(page->shownClientIds().size(), ClientsPage::pageSize);
    // The figure is made of several labels without known names, so their texts are collected and
    // searched for the number.
    QStringList figure;
    for (auto *label : host.find(QStringLiteral("clientsCount"))->findChildren<korvik::design::DesignLabel *>())
        figure.append(label->text());
    // The count covers every client, not just the page of rows shown so far.
    QVERIFY(figure.contains(QStringLiteral("151")));
    host.click(QStringLiteral("clientListMore"));
    QTRY_COMPARE(page->shownClientIds().size(), 151);
    // Once nothing is left to load, the button is removed.
    QVERIFY(!host.find(QStringLiteral("clientListMore")));

    // Suppliers are partners too: the list holds every role.
    host.type(QStringLiteral("clientSearch"), QStringLiteral("kraljevo"));
    QTRY_COMPARE(page->shownClientIds().size(), 1);
    // Replaces the previous query and matches the name in the other case, including the letters
    // outside ASCII.
    host.type(QStringLiteral("clientSearch"), QStringLiteral("ČISTOĆA"));
    QTRY_COMPARE(page->shownClientIds().size(), 1);
    host.type(QStringLiteral("clientSearch"), QStringLiteral("nema takvog"));
    QTRY_VERIFY(page->shownClientIds().isEmpty());
    auto *message = host.find<korvik::design::DesignLabel>(QStringLiteral("clientListMessage"));
    QVERIFY(message);
    // Clients do exist here, so the message speaks of the search and not of an empty list.
    QCOMPARE(message->text(), QStringLiteral("Nijedan klijent ne odgovara pretrazi."));
}

void ClientScreensTest::profileEditsAndDeletes()
{
    ClientFields fields = named(QStringLiteral("Studio Mirna"), QStringLiteral("101883817"));
    fields.address = QStringLiteral("Bulevar oslobođenja 1");
    fields.postalCode = QStringLiteral("21000");
    fields.city = QStringLiteral("Novi Sad");
    const qint64 id = waitForTask(repository()->create(fields));
    // The second client gets an invoice below. It serves as the one that survives the first
    // deletion and refuses the second.
    const qint64 invoiced = waitForTask(repository()->create(named(QStringLiteral("Sa fakturom"))));
    // The first company receives id 1, which the invoice insert relies on.
    m_workspace->execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
    m_workspace->execute(
        QStringLiteral("INSERT INTO invoices (company_id, client_id, issue_date, supply_date, due_date) "
                       "VALUES (1, %1, 0, 0, 0)")
            .arg(invoiced));

    ScreenHost host(&m_workspace->container(), [] { return new ClientsPage; });
    QTRY_COMPARE(host.topAs<ClientsPage>()->shownClientIds().size(), 2);
    tap(host.find(QStringLiteral("client-row-") + QString::number(id)));
    QTRY_VERIFY(host.topAs<ClientProfilePage>());
    QCOMPARE(dataValue(host, QStringLiteral("clientProfileTaxId")), QStringLiteral("101883817"));
    // The address line joins three fields: the street, a comma, then postal code and city
    // separated by a space.
    QCOMPARE(dataValue(host, QStringLiteral("clientProfileAddress")),
             QStringLiteral("Bulevar oslobođenja 1, 21000 Novi Sad"));
    // Without an invoice list the figures stay out.
    QVERIFY(!host.topAs<ClientProfilePage>()->showsDossier());

    // Edit: the form opens filled, with the market fixed, and the profile follows the save.
    host.click(QStringLiteral("detail-header-edit"));
    QTRY_VERIFY(host.topAs<ClientFormPage>());
    // update() refuses a changed market, so the edit form does not offer the choice at all.
    QVERIFY(host.topAs<ClientFormPage>()->isMarketFixed());
    QVERIFY(!host.find(QStringLiteral("clientMarket")));
    QCOMPARE(host.find<QLineEdit>(QStringLiteral("clientName"))->text(), QStringLiteral("Studio Mirna"));
    host.type(QStringLiteral("clientPhone"), QStringLiteral("+381 21 123 456"));
    host.click(QStringLiteral("clientSave"));
    QTRY_VERIFY(host.topAs<ClientProfilePage>());
    // The open profile has to pick up the saved phone number by itself; it is not opened again.
    QTRY_COMPARE(dataValue(host, QStringLiteral("clientProfilePhone")), QStringLiteral("+381 21 123 456"));

    // Delete: asked first; confirmed, the profile closes and the row goes.
    host.click(QStringLiteral("clientProfileMore"));
    korvik::design::DesignMenuPanel *menu = nullptr;
    // The panel appears after the click, so the assignment sits inside the retried condition. It
    // is searched from the window because the menu need not be a child of the page.
    QTRY_VERIFY((menu = host.window()->findChild<korvik::design::DesignMenuPanel *>()));
    tap(menu->entryWidget(QStringLiteral("Obriši klijenta")));
    QTRY_VERIFY(host.window()->findChild<QWidget *>(QStringLiteral("confirmDialog")));
    // Nothing may be deleted before this click. The dialog is found from the window as well, so it
    // is clicked directly and not through the host.
    QTest::mouseClick(host.window()->findChild<QPushButton *>(QStringLiteral("confirmDialogAccept")), Qt::LeftButton);
    QTRY_VERIFY(host.topAs<ClientsPage>());
    QTRY_COMPARE(host.notice(), QStringLiteral("Klijent je obrisan."));
    // Compares the exact ids: the deleted client is gone and the other one is untouched.
    QTRY_COMPARE(host.topAs<ClientsPage>()->shownClientIds(), QList<qint64>{invoiced});

    // A client named by an invoice is refused with the guard's text and stays.
    tap(host.find(QStringLiteral("client-row-") + QString::number(invoiced)));
    QTRY_VERIFY(host.topAs<ClientProfilePage>());
    // Calls the deletion directly instead of going through the menu. The task is started and not
    // waited for, because it cannot finish until the dialog below is answered.
    korvik::app::startTask(host.topAs<ClientProfilePage>()->deleteClient());
    QTRY_VERIFY(host.window()->findChild<QWidget *>(QStringLiteral("confirmDialog")));
    QTest::mouseClick(host.window()->findChild<QPushButton *>(QStringLiteral("confirmDialogAccept")), Qt::LeftButton);
    // The repository's own refusal text reaches the user unchanged.
    QTRY_COMPARE(host.notice(), QStringLiteral("Klijent ima fakture i ne može biti obrisan."));
    QVERIFY(host.topAs<ClientProfilePage>());
    // Asks the database as well, since an open profile alone would not prove that the row is still
    // there.
    QVERIFY(waitForTask(repository()->findById(invoiced)));
}

void ClientScreensTest::profileShowsTheDossierOnceDocumentsAreKnown()
{
    using namespace korvik::invoices;
    using namespace korvik::invoices::testing;
    const qint64 id = waitForTask(repository()->create(named(QStringLiteral("Dužnik"))));
    const Client client = *waitForTask(repository()->findById(id));
    // Dates are set relative to today, so both documents stay ten days overdue whenever the test
    // runs.
    const QDate today = QDate::currentDate();
    InvoiceSpec unpaid;
    unpaid.id = 1;
    unpaid.status = QStringLiteral("sent");
    unpaid.totalMinor = 1200000;
    unpaid.issued = today.addDays(-40);
    unpaid.due = today.addDays(-10);
    // A copy keeps the issue and due dates, so the partly paid document is overdue too. That is
    // why the overdue figure below is 2.
    InvoiceSpec partial = unpaid;
    partial.id = 2;
    partial.totalMinor = 500000;
    // The second argument is the amount already paid: 100000 of 500000 leaves 400000 open.
    const QList<InvoiceListItem> items{listItem(unpaid), listItem(partial, qint64(100000))};
    // A second container on the same database, with this client's documents given as a ready
    // value. It is declared before the host and therefore outlives it.
    korvik::app::providers::ProviderContainer container(
        {korvik::app::appDatabaseProvider.overrideWithValue(m_workspace->database()),
         clientDocumentsProvider(id).overrideWithValue(std::optional<QList<InvoiceListItem>>(items))});
    // The lambda holds its own copy of the client, so the page does not depend on when the factory
    // is called.
    ScreenHost host(&container, [client] { return new ClientProfilePage(client); });
    QTRY_VERIFY(host.topAs<ClientProfilePage>()->showsDossier());
    QTRY_VERIFY(host.find(QStringLiteral("clientDossier")));
    // Collects every label text within one metric, because caption and figure are separate labels.
    // The metric must exist already, which the wait for the dossier above takes care of.
    auto valueOf = [&](const QString &key) {
        auto *metric = host.find(key);
        QStringList texts;
        for (auto *label : metric->findChildren<korvik::design::DesignLabel *>())
            texts.append(label->text());
        return texts;
    };
    // 1200000 + 400000 = 1600000 minor units, shown as 16.000,00. A no-break space stands before
    // the currency, so an ordinary space would not match.
    QVERIFY(valueOf(QStringLiteral("dossierOutstanding")).contains(QStringLiteral("16.000,00\u00A0RSD")));
    QVERIFY(valueOf(QStringLiteral("dossierInvoices")).contains(QStringLiteral("2")));
    // An overdue document still counts as unpaid or partial, so these figures and the overdue one
    // overlap and do not add up to the number of invoices.
    QVERIFY(valueOf(QStringLiteral("dossierUnpaid")).contains(QStringLiteral("1")));
    QVERIFY(valueOf(QStringLiteral("dossierPartial")).contains(QStringLiteral("1")));
    QVERIFY(valueOf(QStringLiteral("dossierOverdue")).contains(QStringLiteral("2")));
}

void ClientScreensTest::clientDocumentsAreTheClientsItemsOfTheInvoiceList()
{
    using namespace korvik::invoices;
    using namespace korvik::invoices::testing;
    const qint64 id = waitForTask(repository()->create(named(QStringLiteral("Naručilac"))));
    const Client client = *waitForTask(repository()->findById(id));
    InvoiceSpec own;
    own.id = 1;
    InvoiceSpec other = own;
    other.id = 2;
    InvoiceListItem ownItem = listItem(own);
    // The fixture item is given its owner by hand, as the selection goes by the client id in the
    // invoice.
    ownItem.invoice.clientId = id;
    InvoiceListItem otherItem = listItem(other);
    otherItem.invoice.clientId = id + 1;
    InvoiceListItem noClient = listItem(other);
    noClient.invoice.id = 3;
    // An invoice without a client must be passed over, not matched to someone or read as an id.
    noClient.invoice.clientId = std::nullopt;
    // Here the whole invoice list is replaced, not the client's documents as in the test above, so
    // the selection by client really runs.
    korvik::app::providers::ProviderContainer container(
        {korvik::app::appDatabaseProvider.overrideWithValue(m_workspace->database()),
         korvik::app::invoicesProvider.overrideWithValue(QList<InvoiceListItem>{otherItem, ownItem, noClient})});
    ScreenHost host(&container, [client] { return new ClientProfilePage(client); });
    QTRY_VERIFY(host.topAs<ClientProfilePage>()->showsDossier());
    QTRY_VERIFY(host.find(QStringLiteral("dossierInvoices")));
    QStringList texts;
    for (auto *label : host.find(QStringLiteral("dossierInvoices"))->findChildren<korvik::design::DesignLabel *>())
        texts.append(label->text());
    // Three items went in and one belongs to this client; without the selection the figure would
    // be 3. On failure the label texts are printed, joined by a bar.
    QVERIFY2(texts.contains(QStringLiteral("1")), qPrintable(texts.join(u'|')));
}

void ClientScreensTest::withoutAWorkspaceTheListSaysSo()
{
    // Without a container there is no repository to ask. The page must still build its header and
    // explain itself in the place of the list.
    ScreenHost host(nullptr, [] { return new ClientsPage; });
    QVERIFY(host.find(QStringLiteral("page-title-Klijenti")));
    QTRY_COMPARE(host.find<korvik::design::DesignLabel>(QStringLiteral("clientListMessage"))->text(),
                 QStringLiteral("Klijenti trenutno nisu dostupni."));
}

void ClientScreensTest::identityShowsTheTaxLineOnlyWhenThereIsOne()
{
    // taxLine() needs no widget. The flag selects the label, false for PIB and true for Tax ID,
    // and an absent or blank number gives no line for either.
    QCOMPARE(ClientIdentity::taxLine(std::nullopt, false), std::optional<QString>());
    QCOMPARE(ClientIdentity::taxLine(QStringLiteral("   "), true), std::optional<QString>());
    // The number is trimmed before it is joined to the label.
    QCOMPARE(ClientIdentity::taxLine(QStringLiteral(" 101883817 "), false),
             std::optional<QString>(QStringLiteral("PIB: 101883817")));
    QCOMPARE(ClientIdentity::taxLine(QStringLiteral("DE1"), true),
             std::optional<QString>(QStringLiteral("Tax ID: DE1")));
    ClientIdentity identity(QStringLiteral("Bez PIB-a"), QString(), false);
    // With no tax line the label is not created at all, so callers have to expect null.
    QVERIFY(!identity.taxLabel());
}

// These tests create widgets, which need a GUI application, so the guiless main used by the other
// client tests would not do.
KORVIK_TEST_MAIN(ClientScreensTest)
#include "client_screens_test.moc"
