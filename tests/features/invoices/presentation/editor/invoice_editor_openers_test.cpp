// The client profile's "Nova faktura", as the shell wires it: from the clients list through
// the profile into the editor of a new invoice for that client.

#include "editor_pages.h"
#include "test_main.h"

#include "app/shell/design_destinations.h"
#include "app/shell/placeholder_page.h"
#include "features/clients/presentation/clients_page.h"

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;
namespace database = korvik::database;

class InvoiceEditorOpenersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void aDomesticClientsProfileOpensTheEditorForThatClient()
    {
        ScreenHost host(&m_fixture->workspace.container(),
                        [] { return new korvik::clients::ClientsPage(korvik::app::shell::makeClientDocumentPage); });
        const QString row = QStringLiteral("client-row-") + QString::number(m_fixture->clientId);
        QTRY_VERIFY(host.find(row));
        host.click(row);
        QTRY_VERIFY(host.find(QStringLiteral("clientProfileNewDocument")));
        host.click(QStringLiteral("clientProfileNewDocument"));
        QTRY_VERIFY(editorWidget(host, names::primaryButton));
        InvoiceEditorPage *page = editorOf(host);
        QCOMPARE(page->state()->fields().clientId, std::optional<qint64>(m_fixture->clientId));
        QCOMPARE(page->state()->fields().market, InvoiceMarket(InvoiceMarket::domestic));
        QCOMPARE(page->state()->fields().documentKind, InvoiceDocumentKind(InvoiceDocumentKind::invoice));
        auto *combo = editorWidget<QComboBox>(host, names::clientField);
        QTRY_COMPARE(combo->currentData().toLongLong(), m_fixture->clientId);
        QCOMPARE(editorWidget<QPushButton>(host, names::primaryButton)->text(), QStringLiteral("Izdaj fakturu"));
    }

    void aForeignClientGetsTheForeignInvoicesPage()
    {
        database::Client foreign;
        foreign.id = 99;
        foreign.name = QStringLiteral("Abroad Ltd");
        foreign.market = QStringLiteral("foreign");
        std::unique_ptr<QWidget> page(korvik::app::shell::makeClientDocumentPage(foreign));
        QVERIFY(!qobject_cast<InvoiceEditorPage *>(page.get()));
        std::unique_ptr<QWidget> action(
            korvik::app::shell::makeDesignActionPage(korvik::app::shell::DesignAction::foreignInvoice));
        QCOMPARE(page->metaObject()->className(), action->metaObject()->className());
    }

    void aProfileWithoutAMakerOffersNoNewDocument()
    {
        ScreenHost host(&m_fixture->workspace.container(), [] { return new korvik::clients::ClientsPage; });
        const QString row = QStringLiteral("client-row-") + QString::number(m_fixture->clientId);
        QTRY_VERIFY(host.find(row));
        host.click(row);
        QTRY_VERIFY(host.find(QStringLiteral("clientProfileMore")));
        QVERIFY(!host.find(QStringLiteral("clientProfileNewDocument")));
    }

private:
    std::unique_ptr<EditorFixture> m_fixture;
};

KORVIK_TEST_MAIN(InvoiceEditorOpenersTest)
#include "invoice_editor_openers_test.moc"
