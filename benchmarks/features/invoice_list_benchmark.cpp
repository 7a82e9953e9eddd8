// The invoice list page at 1,000, 10,000 and 100,000 documents against a bare QListView over a
// QStringListModel, interleaved in the same run. The bare side builds every row's number,
// client and amount text in a plain loop, searches the same fields itself and tests the status
// itself; it calls none of the list's code. Cases: showing a new list, one search key, the
// status filter, and the UI thread's time for one write anywhere (a payment on the newest
// document: the stream's new value until the rows on screen are repainted). Each prints
// bare_ms, page_ms and their ratio. Peak memory: each side shown once in a process of its own
// (this program with --memory-child), maxrss printed with the ratio.
//
// Time zone: run it with TZ set and unset (the program reads the zone as a desktop would):
//   TZ=Europe/Belgrade build/release/benchmarks/invoice_list_benchmark
//   env -u TZ build/release/benchmarks/invoice_list_benchmark

#include "core/database/rows/invoice.h"
#include "features/invoices/domain/invoice_list_filter.h"
#include "features/invoices/presentation/invoice_rows_view.h"
#include "features/invoices/presentation/invoices_page.h"
#include "run_benchmarks.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

using namespace korvik;
using invoices::InvoiceListItem;

namespace {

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
    explicit Lists(int documents)
    {
        before.reserve(documents);
        for (int i = 0; i < documents; ++i)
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

const Lists &lists(int documents)
{
    static std::map<int, std::unique_ptr<Lists>> made;
    auto &slot = made[documents];
    if (!slot)
        slot = std::make_unique<Lists>(documents);
    return *slot;
}

const QString kSearchKey = QStringLiteral("klijent 7");

// --- The bare side: its own texts, search and status test.

QString bareAmount(qint64 minor, const QString &currency)
{
    return QString::number(double(minor) / 100.0, 'f', 2) + QLatin1Char(' ') + currency;
}

enum class BareFilter { none, search, paid };

QStringList bareTexts(const QList<InvoiceListItem> &items, BareFilter filter)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const InvoiceListItem &item : items) {
        const database::Invoice &row = item.invoice;
        const QString number = row.displayNumber.value_or(QString());
        if (filter == BareFilter::search) {
            const QString haystack =
                (number + QLatin1Char(' ') + item.clientName + QLatin1Char(' ') + item.clientTaxId.value_or(QString()) +
                 QLatin1Char(' ') + item.firstItemDescription)
                    .toLower();
            if (!haystack.contains(kSearchKey))
                continue;
        } else if (filter == BareFilter::paid && row.status != QLatin1StringView("paid")) {
            continue;
        }
        texts.append(number + QStringLiteral("  ") + item.clientName + QStringLiteral("  ") +
                     bareAmount(row.totalAmountMinor, row.currency));
    }
    return texts;
}

struct BareSide
{
    QStringListModel model;
    QListView view;
    BareSide()
    {
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(kWindow);
        view.show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&view));
    }
    void show(const QList<InvoiceListItem> &items, BareFilter filter)
    {
        model.setStringList(bareTexts(items, filter));
        QApplication::processEvents();
        view.repaint();
    }
};

struct PageSide
{
    QWidget window;
    invoices::InvoicesPage *page;
    PageSide() : page(new invoices::InvoicesPage(invoices::InvoiceStatusFilter::all, {}, &window))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window.resize(kWindow);
        window.show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&window));
    }
    void settle()
    {
        // What the new rows asked for (layouts, deferred deletions), then what is on screen.
        QApplication::processEvents();
        window.repaint();
    }
    void show(const QList<InvoiceListItem> &items)
    {
        page->showDocuments(items);
        settle();
    }
};

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(benchmark::State &state, double bare, double page)
{
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bare / n;
    state.counters["page_ms"] = page / n;
    state.counters["ratio"] = bare > 0 ? page / bare : 0;
    state.SetLabel(qEnvironmentVariableIsSet("TZ") ? "TZ=" + qEnvironmentVariable("TZ").toStdString() : "TZ unset");
}

// A new list until it is on screen: a new view each time on both sides.
void BM_ShowNewList(benchmark::State &state)
{
    const Lists &data = lists(int(state.range(0)));
    double bare = 0;
    double page = 0;
    for (auto _ : state) {
        {
            auto start = Clock::now();
            BareSide side;
            side.show(data.before, BareFilter::none);
            bare += msSince(start);
        }
        {
            auto start = Clock::now();
            PageSide side;
            side.show(data.before);
            page += msSince(start);
        }
    }
    report(state, bare, page);
}

// One search key typed into an open list, and the status filter "Plaćene" chosen.
void filterCase(benchmark::State &state, BareFilter filter)
{
    const Lists &data = lists(int(state.range(0)));
    BareSide bareSide;
    bareSide.show(data.before, BareFilter::none);
    PageSide pageSide;
    pageSide.show(data.before);
    auto *search = pageSide.page->findChild<QLineEdit *>(QStringLiteral("invoiceSearchField"));
    auto *status = pageSide.page->findChild<QComboBox *>(QStringLiteral("invoiceStatusFilter"));
    const int paid = status->findText(QStringLiteral("Plaćene"));
    double bare = 0;
    double page = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        bareSide.show(data.before, filter);
        bare += msSince(start);
        start = Clock::now();
        if (filter == BareFilter::search)
            search->setText(kSearchKey);
        else
            status->setCurrentIndex(paid);
        pageSide.settle();
        page += msSince(start);
        state.PauseTiming();
        bareSide.show(data.before, BareFilter::none);
        pageSide.page->resetFilters();
        pageSide.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(pageSide.page->model()->shownCount());
    report(state, bare, page);
}

void BM_OneSearchKey(benchmark::State &state)
{
    filterCase(state, BareFilter::search);
}

void BM_StatusFilter(benchmark::State &state)
{
    filterCase(state, BareFilter::paid);
}

// One write anywhere with the list open: the stream's new value until the rows on screen are
// repainted. The page works the rows out on a pool thread; what counts is the time the UI
// thread is busy (every turn of its loop until the rows are swapped in, and the repaint), and
// the longest single turn, which is what a frame waits for. The bare side does all on the UI
// thread.
void BM_OneWriteWithTheListOpen(benchmark::State &state)
{
    const Lists &data = lists(int(state.range(0)));
    BareSide bareSide;
    bareSide.show(data.before, BareFilter::none);
    PageSide pageSide;
    pageSide.show(data.before);
    bool flip = false;
    double bare = 0;
    double page = 0;
    double longest = 0;
    for (auto _ : state) {
        const QList<InvoiceListItem> &next = (flip = !flip) ? data.after : data.before;
        auto start = Clock::now();
        bareSide.show(next, BareFilter::none);
        bare += msSince(start);

        bool shown = false;
        start = Clock::now();
        pageSide.page->receiveDocuments(next, [&shown] { shown = true; });
        double turn = msSince(start);
        double busy = turn;
        longest = std::max(longest, turn);
        while (!shown) {
            start = Clock::now();
            QApplication::processEvents();
            turn = msSince(start);
            busy += turn;
            longest = std::max(longest, turn);
            if (!shown)
                std::this_thread::yield();
        }
        start = Clock::now();
        pageSide.window.repaint();
        turn = msSince(start);
        busy += turn;
        page += busy;
    }
    state.counters["cards"] = double(pageSide.page->rows()->cardCount());
    state.counters["ui_longest_turn_ms"] = longest;
    report(state, bare, page);
}

// --- Peak memory: each side alone in a child process.

// The process's own high-water mark (VmHWM): getrusage's maxrss of a child started from a large
// parent starts at the parent's size.
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

int memoryChild(const QString &side, int documents)
{
    const Lists &data = lists(documents);
    if (side == QLatin1StringView("bare")) {
        BareSide bare;
        bare.show(data.before, BareFilter::none);
        QApplication::processEvents();
        std::printf("%ld\n", peakKiB());
    } else {
        PageSide page;
        page.show(data.before);
        QApplication::processEvents();
        std::printf("%ld\n", peakKiB());
    }
    return 0;
}

long childPeak(const QString &program, const QString &side, int documents)
{
    QProcess child;
    child.start(program, {QStringLiteral("--memory-child=%1:%2").arg(side).arg(documents)});
    child.waitForFinished(300000);
    return child.readAllStandardOutput().trimmed().toLong();
}

void printMemory(const QString &program)
{
    std::printf("peak memory (%s)\n", qEnvironmentVariableIsSet("TZ") ? "TZ set" : "TZ unset");
    for (int documents : {1000, 10000, 100000}) {
        const long bare = childPeak(program, QStringLiteral("bare"), documents);
        const long page = childPeak(program, QStringLiteral("page"), documents);
        std::printf("  %6d documents: bare %7.1f MB, page %7.1f MB, ratio %.2f\n", documents, double(bare) / 1024.0,
                    double(page) / 1024.0, bare > 0 ? double(page) / double(bare) : 0.0);
    }
}

} // namespace

BENCHMARK(BM_ShowNewList)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(5);
BENCHMARK(BM_OneSearchKey)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(10);
BENCHMARK(BM_StatusFilter)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(10);
BENCHMARK(BM_OneWriteWithTheListOpen)
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(20);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --memory-child=<bare|page>:<documents> is one side of the memory figures;
    // --no-memory leaves the memory figures out.
    bool memory = true;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1StringView("--memory-child="))) {
            const QStringList parts = arg.section(QLatin1Char('='), 1).split(QLatin1Char(':'));
            return memoryChild(parts.value(0), parts.value(1).toInt());
        }
        if (arg == QLatin1StringView("--no-memory") || arg == QLatin1StringView("--benchmark_list_tests"))
            memory = false;
        if (arg != QLatin1StringView("--no-memory"))
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    const int result = korvik::benchmarks::runBenchmarks(restCount, rest.data());
    std::fflush(stdout);
    if (memory)
        printMemory(QCoreApplication::applicationFilePath());
    return result;
}
