/*
 * Times the amount formatter, the decimal parser on two differently punctuated texts and the date
 * formatter, with the starting inputs built before each loop. DoNotOptimize keeps the otherwise
 * unused results from being optimised away.
 */
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/time/date_time.h"

#include <benchmark/benchmark.h>

using namespace korvik::formatters;

namespace {

// Report tables format thousands of amounts per page, so these run once per cell.
void formatRsdAmounts(benchmark::State &state)
{
    qint64 amount = 123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatRsd(amount));
        // Keeps the rounds from formatting one value: 123456789, then 123456796.
        amount += 7;
    }
}
BENCHMARK(formatRsdAmounts);

void parseTypedAmounts(benchmark::State &state)
{
    const QString text = QStringLiteral("1.234.567,89");
    for (auto _ : state)
        benchmark::DoNotOptimize(parseDecimalToMinor(text, 2));
}
BENCHMARK(parseTypedAmounts);

void parseRefusedAmounts(benchmark::State &state)
{
    // The separators are swapped against parseTypedAmounts, to time the refusal.
    const QString text = QStringLiteral("12,345.67");
    for (auto _ : state)
        benchmark::DoNotOptimize(parseDecimalToMinor(text, 2));
}
BENCHMARK(parseRefusedAmounts);

void formatDates(benchmark::State &state)
{
    const korvik::DateTime value = korvik::DateTime::local(2025, 3, 5, 14, 7, 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(formatDate(value));
}
BENCHMARK(formatDates);

} // namespace

BENCHMARK_MAIN();
