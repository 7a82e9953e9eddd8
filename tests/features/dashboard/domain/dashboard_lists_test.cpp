/*
 * Checks two parts of the dashboard with hand-built invoice entries: the pick of the newest
 * invoices, and the turnover of one client with its key, sum, share and invoice order. item()
 * builds an entry from an id and a date, and ids() reduces a list to plain numbers, so an expected
 * order is easy to write down. The recent-invoices test runs once per row of its table, while the
 * turnover tests build their object directly.
 */
#include "features/dashboard/domain/client_turnover.h"
#include "features/dashboard/domain/recent_dashboard_invoices.h"

#include "test_main.h"

Q_DECLARE_METATYPE(korvik::invoices::InvoiceListItem)

using namespace korvik;
using namespace korvik::dashboard;
using korvik::invoices::InvoiceListItem;

namespace {

// Only id, day and hour vary. Source, kind and status are the same in each entry, so none of them
// can explain a difference in order.
InvoiceListItem item(qint64 id, QDate issued, int hour = 0)
{
    InvoiceListItem entry;
    entry.invoice.id = id;
    entry.invoice.source = QStringLiteral("local_created");
    entry.invoice.documentKind = QStringLiteral("invoice");
    entry.invoice.status = QStringLiteral("sent");
    entry.invoice.issueDate = DateTime::local(issued.year(), issued.month(), issued.day(), hour);
    entry.clientName = QStringLiteral("Klijent");
    return entry;
}

QList<qint64> ids(const QList<InvoiceListItem> &items)
{
    QList<qint64> result;
    for (const InvoiceListItem &entry : items)
        result << entry.invoice.id;
    return result;
}

} // namespace

class DashboardListsTest : public QObject
{
    Q_OBJECT

private slots:
    void recentInvoices_data()
    {
        QTest::addColumn<QList<InvoiceListItem>>("items");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("none") << QList<InvoiceListItem>() << QList<qint64>();
        QTest::newRow("three come back, newest first")
            << QList<InvoiceListItem>{item(1, {2025, 1, 5}), item(2, {2025, 3, 1}), item(3, {2025, 2, 7})}
            << QList<qint64>{2, 3, 1};
        // Built oldest first, ids 1 to 8 on 1 to 8 January, so the result needs both a reversal
        // and a cut: 3, 2 and 1 drop out.
        QList<InvoiceListItem> eight;
        for (int i = 1; i <= 8; ++i)
            eight << item(i, QDate(2025, 1, i));
        QTest::newRow("eight give the newest five") << eight << QList<qint64>{8, 7, 6, 5, 4};
        // The later time of day does not win: the same day goes by id.
        QTest::newRow("same day, higher id first")
            << QList<InvoiceListItem>{item(4, {2025, 4, 2}, 18), item(9, {2025, 4, 2}, 8), item(5, {2025, 3, 30})}
            << QList<qint64>{9, 4, 5};
    }

    void recentInvoices()
    {
        QFETCH(QList<InvoiceListItem>, items);
        QFETCH(QList<qint64>, expected);
        // Taken before the call, so the last comparison shows that the caller's list was not
        // sorted in place.
        const QList<qint64> before = ids(items);
        QCOMPARE(ids(recentDashboardInvoices(items)), expected);
        QCOMPARE(ids(items), before);
    }

    void clientTurnoverShares()
    {
        // 1000 + 1500 = 2500 out of a total of 10000, so the share is on a scale of 0 to 100.
        const ClientTurnover client(ClientTurnover::clientKey(3), QStringLiteral("Alfa d.o.o."),
                                    {{item(1, {2025, 1, 5}), 1000}, {item(2, {2025, 2, 5}), 1500}}, 10000);
        QCOMPARE(client.key(), QStringLiteral("client:3"));
        QCOMPARE(client.amountMinor(), qint64(2500));
        QCOMPARE(client.percentage(), 25.0);

        // With a total of zero the share has to be 0, not the outcome of a division by zero.
        const ClientTurnover empty(ClientTurnover::invoiceKey(12), QStringLiteral("Bez klijenta"),
                                   {{item(12, {2025, 1, 5}), 0}}, 0);
        QCOMPARE(empty.key(), QStringLiteral("invoice:12"));
        QCOMPARE(empty.percentage(), 0.0);
    }

    void clientTurnoverKeepsNewestFirst()
    {
        // Handed over as 1, 7, 3, 2. Entries 7 and 3 share a day, so the higher id leads; entry 2
        // comes last because its date outranks its id.
        const ClientTurnover client(ClientTurnover::clientKey(3), QStringLiteral("Alfa d.o.o."),
                                    {{item(1, {2025, 1, 5}), 1},
                                     {item(7, {2025, 2, 5}), 1},
                                     {item(3, {2025, 2, 5}), 1},
                                     {item(2, {2024, 12, 1}), 1}},
                                    4);
        QList<qint64> order;
        for (const ClientTurnoverInvoice &entry : client.invoices())
            order << entry.invoice.invoice.id;
        QCOMPARE(order, (QList<qint64>{7, 3, 1, 2}));
    }
};

KORVIK_TEST_GUILESS_MAIN(DashboardListsTest)
#include "dashboard_lists_test.moc"
