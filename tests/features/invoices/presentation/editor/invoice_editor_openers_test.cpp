// The client profile's "Nova faktura", as the shell wires it: from the clients list through
// the profile into the editor of a new invoice for that client.

#include "editor_pages.h"
#include "test_main.h"

#include "app/shell/design_destinations.h"
#include "features/clients/data/client_repository.h"
#include "features/clients/presentation/clients_page.h"

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;
namespace database = korvik::database;

// Follows the whole way by clicks instead of building the editor directly. The two tests differ in
// the market of the client, which the new invoice has to take over.
class InvoiceEditorOpenersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test gets its own workspace, so the client made by one test does not show up in the
    // list of another.
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void aDomesticClientsProfileOpensTheEditorForThatClient()
    {
        ScreenHost host(&m_fixture->workspace.container(),
                        [] { return new korvik::clients::ClientsPage(korvik::app::shell::invoicePages()); });
        // The name of a list row ends with the client's id, which lets the test click that client
        // whatever its place in the list.
        const QString row = QStringLiteral("client-row-") + QString::number(m_fixture->clientId);
        QTRY_VERIFY(host.find(row));
        host.click(row);
        QTRY_VERIFY(host.find(QStringLiteral("clientProfileNewDocument")));
        host.click(QStringLiteral("clientProfileNewDocument"));
        // The state is compared below without retries, so the test first waits until the form is
        // there.
        QTRY_VERIFY(editorWidget(host, names::primaryButton));
        InvoiceEditorPage *page = editorOf(host);
        QCOMPARE(page->state()->fields().clientId, std::optional<qint64>(m_fixture->clientId));
        QCOMPARE(page->state()->fields().market, InvoiceMarket(InvoiceMarket::domestic));
        QCOMPARE(page->state()->fields().documentKind, InvoiceDocumentKind(InvoiceDocumentKind::invoice));
        auto *combo = editorWidget<QComboBox>(host, names::clientField);
        QTRY_COMPARE(combo->currentData().toLongLong(), m_fixture->clientId);
        QCOMPARE(editorWidget<QPushButton>(host, names::primaryButton)->text(), QStringLiteral("Izdaj fakturu"));
    }

    void aForeignClientsProfileOpensAForeignInvoice()
    {
        korvik::clients::ClientFields fields;
        fields.name = QStringLiteral("Abroad Ltd");
        fields.country = QStringLiteral("Nemačka");
        // The fields are captured by value because the work is handed over to the database and
        // must not depend on a local variable.
        auto work = [fields](database::Session &session) {
            return korvik::clients::ClientRepository::create(session, fields, korvik::clients::PartnerRole::customer,
                                                             korvik::clients::ClientMarket::foreign);
        };
        // Waits for the transaction to finish, so the client is stored before the list opens and
        // its id is known for the name of the row.
        const qint64 id = korvik::testsupport::waitForFuture(m_fixture->database->transaction(std::move(work)));
        ScreenHost host(&m_fixture->workspace.container(),
                        [] { return new korvik::clients::ClientsPage(korvik::app::shell::invoicePages()); });
        const QString row = QStringLiteral("client-row-") + QString::number(id);
        QTRY_VERIFY(host.find(row));
        host.click(row);
        QTRY_VERIFY(host.find(QStringLiteral("clientProfileNewDocument")));
        host.click(QStringLiteral("clientProfileNewDocument"));
        QTRY_VERIFY(editorOf(host));
        InvoiceEditorPage *page = editorOf(host);
        QCOMPARE(page->state()->fields().clientId, std::optional<qint64>(id));
        QCOMPARE(page->state()->fields().market, InvoiceMarket(InvoiceMarket::foreign));
    }

private:
    std::unique_ptr<EditorFixture> m_fixture;
};

KORVIK_TEST_MAIN(InvoiceEditorOpenersTest)
#include "invoice_editor_openers_test.moc"
