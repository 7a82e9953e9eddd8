/*
 * Checks the service history that the invoice editor draws its suggestions from. Each test opens
 * its own workspace, resolves serviceHistoryProvider through the workspace's container and waits
 * for the result. Rows have to be written before the provider is asked, because the test takes a
 * single result and compares that.
 */
#include "account_workspace_fixture.h"
#include "document_rows.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/providers/provider_container.h"
#include "features/invoices/application/invoice_editor_providers.h"

#include <QTest>

using korvik::DateTime;
using korvik::database::Session;
using korvik::invoices::ServiceHistory;
using korvik::invoices::serviceHistoryProvider;
using korvik::testing::DocumentRows;
using korvik::testing::write;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForTask;

class InvoiceEditorProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theHistorySumsUpEveryDocumentsItems()
    {
        AccountWorkspaceFixture workspace;
        auto fill = [](Session &s) {
            DocumentRows rows(s);
            rows.company();
            const qint64 draft =
                rows.document({.status = QStringLiteral("draft"), .issued = DateTime::local(2025, 1, 9)});
            const qint64 cancelled = rows.document(
                {.status = QStringLiteral("cancelled"), .issued = DateTime::local(2025, 2, 3), .number = 4});
            rows.item(draft, QStringLiteral("Konsultacije"), 0, QStringLiteral("sat"));
            // The padding must be ignored, so that this line and the draft's count as one
            // description with 2 uses, dated by the later document, 3 February.
            rows.item(cancelled, QStringLiteral(" Konsultacije "), 0, QStringLiteral("str"));
            rows.item(cancelled, QStringLiteral("Prevod"), 1);
        };
        write(*workspace.database(), fill);

        const ServiceHistory history = waitForTask(workspace.container().future(serviceHistoryProvider));
        // An empty query filters nothing out, so both descriptions come back.
        QCOMPARE(history.suggest(QString()), (QStringList{"Konsultacije", "Prevod"}));
        QCOMPARE(history.descriptions().first().uses, 2);
        QCOMPARE(history.descriptions().first().latest, DateTime::local(2025, 2, 3));
        QCOMPARE(history.units(), (QStringList{"sat", "str"}));
    }

    void anEmptyWorkspaceHasNoHistory()
    {
        AccountWorkspaceFixture workspace;
        const ServiceHistory history = waitForTask(workspace.container().future(serviceHistoryProvider));
        QVERIFY(history.descriptions().isEmpty());
        // The nine choices cannot come from stored items, as there are none; they are offered
        // without any history.
        QCOMPARE(history.unitChoices(QString()).size(), 9);
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoiceEditorProvidersTest)
#include "invoice_editor_providers_test.moc"
