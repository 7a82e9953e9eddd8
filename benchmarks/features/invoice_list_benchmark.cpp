// The invoice list with 10,000 documents: the stream's new value after one write (a payment on
// the newest document) until the rows on screen are repainted, against a bare QListView over
// a QStringListModel in the same run, fed the same list after the same filtering: one text
// per shown document (number, client, amount), then the same repaint. The goal is at most 2
// times the bare view: the "ratio" counter of the page case says how it fares.

#include "core/database/rows/invoice.h"
#include "core/formatters/currency_formatter.h"
#include "features/invoices/domain/invoice_list_filter.h"
#include "features/invoices/presentation/invoice_rows_view.h"
#include "features/invoices/presentation/invoices_page.h"
#include "run_benchmarks.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace korvik;
using invoices::InvoiceListItem;

namespace {

constexpr int kDocuments = 10000;
const QSize kWindow(1400, 900);

InvoiceListItem document(int i)
{
    InvoiceListItem item;
    database::Invoice &row = item.invoice;
    row.id = i + 1;
    row.companyId = 1;
    row.source = QStringLiteral("local_created");
    row.documentKind = i % 17 == 0 ? QStringLiteral("proforma") : QStringLiteral("invoice");
    row.status = i % 5 == 0 ? QStringLiteral("paid") : QStringLiteral("sent");
    row.market = i % 9 == 0 ? QStringLiteral("foreign") : QStringLiteral("domestic");
    row.currency = i % 9 == 0 ? QStringLiteral("EUR") : QStringLiteral("RSD");
    const QDate issued = QDate(2020, 1, 1).addDays(i / 5);
    row.issueDate = DateTime::startOfDay(issued);
    row.supplyDate = row.issueDate;
    row.dueDate = DateTime::startOfDay(issued.addDays(15));
    row.invoiceNumber = i + 1;
    row.invoiceYear = issued.year();
    row.displayNumber = QStringLiteral("%1/%2").arg(i + 1).arg(issued.year());
    row.totalAmountMinor = 100000 + (i % 97) * 1250;
    row.accountingAmountRsdMinor = row.totalAmountMinor;
    row.exchangeRateScaled = 1000000;
    row.invoiceType = QStringLiteral("detailed");
    row.language = QStringLiteral("sr");
    row.turnoverKind = QStringLiteral("service");
    if (row.status == QLatin1StringView("paid"))
        row.paidAt = row.issueDate;
    item.clientName = QStringLiteral("Klijent %1 d.o.o.").arg(i % 400);
    item.clientTaxId = QString::number(100000000 + i % 400);
    item.firstItemDescription = QStringLiteral("Razvoj softvera, faza %1").arg(i % 13);
    if (row.status == QLatin1StringView("paid")) {
        item.paymentsSumMinor = row.totalAmountMinor;
        item.paymentCount = 1;
    }
    item.sequenceNumber = i + 1;
    return item;
}

// The list before and after the write: a payment of half the newest document's total.
struct Lists
{
    QList<InvoiceListItem> before;
    QList<InvoiceListItem> after;
    Lists()
    {
        for (int i = 0; i < kDocuments; ++i)
            before.append(document(i));
        invoices::sortInvoiceList(before);
        after = before;
        for (InvoiceListItem &item : after) {
            if (item.invoice.status == QLatin1StringView("sent") &&
                item.invoice.documentKind == QLatin1StringView("invoice")) {
                item.paymentsSumMinor = item.invoice.totalAmountMinor / 2;
                item.paymentCount = 1;
                break;
            }
        }
    }
};

const Lists &lists()
{
    static const Lists value;
    return value;
}

double g_bareSeconds = 0;

QStringList bareTexts(const QList<invoices::InvoiceWorkspaceEntry> &entries)
{
    QStringList texts;
    texts.reserve(entries.size());
    for (const invoices::InvoiceWorkspaceEntry &entry : entries) {
        texts.append(entry.item.numberLabel() + QStringLiteral("  ") + entry.item.clientName + QStringLiteral("  ") +
                     formatters::formatCurrency(entry.item.invoice.totalAmountMinor, entry.item.invoice.currency));
    }
    return texts;
}

void BM_BareListViewAfterFiltering(benchmark::State &state)
{
    QStringListModel model;
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(kWindow);
    view.show();
    benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&view));
    const invoices::InvoiceListFilters filters;
    model.setStringList(bareTexts(filters.apply(lists().before)));
    view.repaint();
    bool flip = false;
    double total = 0;
    for (auto _ : state) {
        const QList<InvoiceListItem> &next = (flip = !flip) ? lists().after : lists().before;
        const auto start = std::chrono::steady_clock::now();
        model.setStringList(bareTexts(filters.apply(next)));
        view.repaint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_bareSeconds = total / double(state.iterations());
    state.counters["rows"] = double(model.rowCount());
}

void BM_InvoiceListPageAfterOneWrite(benchmark::State &state)
{
    QWidget window;
    auto *page = new invoices::InvoicesPage(invoices::InvoiceStatusFilter::all, {}, &window);
    window.resize(kWindow);
    page->resize(kWindow);
    window.show();
    benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&window));
    page->showDocuments(lists().before);
    QApplication::processEvents();
    window.repaint();
    bool flip = false;
    double total = 0;
    for (auto _ : state) {
        const QList<InvoiceListItem> &next = (flip = !flip) ? lists().after : lists().before;
        const auto start = std::chrono::steady_clock::now();
        page->showDocuments(next);
        // Settle the layouts the new rows asked for, then paint what is on screen.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rows"] = double(page->shownEntries().size());
    state.counters["cards"] = double(page->rows()->cardCount());
    if (g_bareSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / g_bareSeconds;
}

} // namespace

BENCHMARK(BM_BareListViewAfterFiltering)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_InvoiceListPageAfterOneWrite)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
