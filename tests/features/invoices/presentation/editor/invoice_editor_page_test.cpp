#include "editor_fixture.h"
#include "test_main.h"

#include "app/shell/design_destinations.h"
#include "core/database/rows/invoice.h"

#include <QPushButton>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;

namespace {

QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// Opens an action of the shell's quick-create menu on the host's stack.
void openAction(ScreenHost &host, korvik::app::shell::DesignAction action)
{
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [action] { return korvik::app::shell::makeDesignActionPage(action); }));
    QTRY_VERIFY(editorWidget(host, names::primaryButton));
}

// A client, a description and a price in the first row.
void fillMinimum(ScreenHost &host, qint64 clientId, const QString &price = QStringLiteral("1500,50"))
{
    chooseClient(host, clientId);
    typeDescription(host, 1, QStringLiteral("Izrada sajta"));
    typePrice(host, 1, price);
    QTRY_COMPARE(editorOf(host)->state()->items().first()->price(), price);
}

} // namespace

class InvoiceEditorPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void issuesANewInvoiceEndToEnd()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        openAction(host, korvik::app::shell::DesignAction::invoice);
        const QString number = m_fixture->nextNumber();
        fillMinimum(host, m_fixture->clientId);
        host.window()->findChild<QPushButton *>(names::primaryButton)->click();
        QTRY_VERIFY(
            windowTexts(host.window()).contains(QStringLiteral("Izdati fakturu ") + number + QStringLiteral("?")));
        QVERIFY(windowTexts(host.window()).contains(QStringLiteral("Izdati fakturu?")));
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Faktura je izdata."));
        QTRY_COMPARE(host.depth(), 1);

        const auto invoices = m_fixture->rows(QStringLiteral(
            "SELECT status, invoice_number, invoice_year, display_number, payment_account, payment_iban, note, id "
            "FROM invoices"));
        QCOMPARE(invoices.size(), 1);
        const auto &row = invoices.first();
        QCOMPARE(row.requireText(QStringLiteral("status")), QStringLiteral("sent"));
        QVERIFY(row.requireInteger(QStringLiteral("invoice_number")) > 0);
        QVERIFY(row.requireInteger(QStringLiteral("invoice_year")) > 2000);
        QCOMPARE(row.requireText(QStringLiteral("display_number")), number);
        QCOMPARE(row.requireText(QStringLiteral("payment_account")), accountNumber);
        QCOMPARE(row.requireText(QStringLiteral("payment_iban")), QStringLiteral("RS35160"));
        QCOMPARE(row.requireText(QStringLiteral("note")), defaultNote);
        const auto items = m_fixture->rows(QStringLiteral("SELECT unit_price_minor FROM invoice_items"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().requireInteger(QStringLiteral("unit_price_minor")), 150050);
        QCOMPARE(m_fixture->count(QStringLiteral("kpo_entries")), 1);
    }

private:
    std::unique_ptr<EditorFixture> m_fixture;
};

KORVIK_TEST_MAIN(InvoiceEditorPageTest)
#include "invoice_editor_page_test.moc"
