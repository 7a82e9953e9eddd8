#include "features/clients/domain/client_dossier.h"
#include "invoice_fixtures.h"
#include "test_main.h"

using namespace korvik::clients;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

const QDate dossierDate(2025, 3, 5);

// One client's documents: what counts for collection and what does not.
QList<InvoiceListItem> clientDocuments()
{
    return {
        // Counted and outstanding.
        listItem({.id = 1, .issued = QDate(2025, 1, 10), .due = QDate(2025, 1, 25)}),
        listItem({.id = 2, .totalMinor = 20000, .issued = QDate(2025, 2, 1), .due = QDate(2025, 3, 20)}, 4000),
        listItem({.id = 8, .issued = QDate(2024, 12, 1), .paymentTerms = "Nema", .due = QDate(2025, 1, 1)}),
        // Due on the dossier's own day: not yet overdue.
        listItem({.id = 9,
                  .issued = QDate(2025, 3, 1),
                  .market = "foreign",
                  .currency = "EUR",
                  .rateScaled = 117500000,
                  .due = dossierDate}),
        // Counted, settled.
        listItem({.id = 3, .issued = QDate(2025, 1, 5)}, 10000),
        listItem({.id = 10, .status = "paid", .issued = QDate(2024, 6, 1)}),
        // Not counted.
        listItem({.id = 4, .status = "draft", .issued = QDate(2024, 1, 1)}),
        listItem({.id = 5, .kind = "proforma", .status = "draft", .issued = QDate(2024, 1, 1)}),
        listItem({.id = 6, .status = "cancelled", .issued = QDate(2024, 1, 1)}),
        listItem({.id = 7, .issued = QDate(2024, 1, 1), .sefStornoConfirmed = true}),
    };
}

} // namespace

class ClientDossierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figuresOfASmallClient();
    void nothingOutstanding();
    void overdueIsJudgedByLocalDays();
};

void ClientDossierTest::figuresOfASmallClient()
{
    const ClientDossier dossier(clientDocuments(), dossierDate);
    QCOMPARE(dossier.invoiceCount(), 6);
    QCOMPARE(dossier.unpaidCount(), 3);
    QCOMPARE(dossier.partialCount(), 1);
    // Document 8 is long past its date but has no payment deadline.
    QCOMPARE(dossier.overdueCount(), 1);
    // 100,00 + 160,00 + 100,00 RSD and 100,00 EUR at 117,5.
    QCOMPARE(dossier.outstandingRsdMinor(), qint64(10000 + 16000 + 10000 + 1175000));
    // Document 8, issued on 1 December 2024.
    QCOMPARE(dossier.oldestOutstandingAge(), std::optional<QString>(QStringLiteral("3m 4 dana")));
}

void ClientDossierTest::nothingOutstanding()
{
    const ClientDossier empty({}, dossierDate);
    QCOMPARE(empty.invoiceCount(), 0);
    QCOMPARE(empty.outstandingRsdMinor(), qint64(0));
    QCOMPARE(empty.oldestOutstandingAge(), std::optional<QString>());

    const ClientDossier settled({listItem({}, 10000), listItem({.id = 2, .status = "draft"})}, dossierDate);
    QCOMPARE(settled.invoiceCount(), 1);
    QCOMPARE(settled.unpaidCount() + settled.partialCount() + settled.overdueCount(), 0);
    QCOMPARE(settled.oldestOutstandingAge(), std::optional<QString>());
}

void ClientDossierTest::overdueIsJudgedByLocalDays()
{
    // 30 March 2025 has 23 hours; a due date on it is overdue on the 31st, one on the 31st is not.
    const QList<InvoiceListItem> items{
        listItem({.id = 1, .issued = QDate(2025, 3, 1), .due = QDate(2025, 3, 30)}),
        listItem({.id = 2, .issued = QDate(2025, 3, 1), .due = QDate(2025, 3, 31)}),
    };
    const ClientDossier dossier(items, QDate(2025, 3, 31));
    QCOMPARE(dossier.overdueCount(), 1);
    QCOMPARE(dossier.oldestOutstandingAge(), std::optional<QString>(QStringLiteral("30 dana")));
}

KORVIK_TEST_GUILESS_MAIN(ClientDossierTest)
#include "client_dossier_test.moc"
