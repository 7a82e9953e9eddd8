// The invoice PDF writer against the least a PDF of the same page costs: a bare QPdfWriter
// page that draws the same text runs, in the same four Roboto faces, at the places the writer
// chose, with no layout of its own. Both write a one-page domestic invoice without a logo
// (the writer also draws its rules, the table band and the QR code). Goal: "ratio" at most 2.

#include "core/documents/pdf_theme.h"
#include "features/invoices/application/invoice_pdf_document.h"
#include "invoice_document_fixtures.h"
#include "run_benchmarks.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

using namespace korvik;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same text, each run in its face, drawn where the writer placed its block.
QByteArray bareWriterPage(const QList<documents::PdfTextRecord> &texts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(documents::PdfDocumentBuilder::resolution());
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (const documents::PdfTextRecord &record : texts) {
        QRectF rect = record.rect;
        for (const documents::PdfTextRun &run : record.runs) {
            QFont font = record.font;
            font.setBold(font.bold() || run.bold);
            font.setItalic(run.italic);
            painter.setFont(font);
            painter.drawText(rect, Qt::TextWordWrap, run.text);
        }
    }
    painter.end();
    return bytes;
}

void BM_InvoicePdfAgainstBareWriter(benchmark::State &state)
{
    const invoices::InvoiceDocumentData data = testsupport::fixtureDomesticInvoice(false);
    const invoices::InvoicePdfDocument::Written reference = invoices::InvoicePdfDocument::write(data);
    if (reference.pageCount != 1) {
        state.SkipWithError("the fixture no longer fits one page");
        return;
    }
    double bareSeconds = 0;
    double writerSeconds = 0;
    for (auto _ : state) {
        // Each iteration runs both, so both see the same load of the shared machine.
        const Clock::time_point bareStart = Clock::now();
        benchmark::DoNotOptimize(bareWriterPage(reference.texts));
        bareSeconds += secondsSince(bareStart);
        const Clock::time_point writerStart = Clock::now();
        benchmark::DoNotOptimize(invoices::InvoicePdfDocument::write(data).bytes);
        writerSeconds += secondsSince(writerStart);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareSeconds / n * 1000;
    state.counters["writer_ms"] = writerSeconds / n * 1000;
    state.counters["ratio"] = writerSeconds / bareSeconds;
}
BENCHMARK(BM_InvoicePdfAgainstBareWriter)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Belgrade");
    tzset();
    QGuiApplication app(argc, argv);
    documents::setPdfDataDirectory(QStringLiteral(KORVIK_BENCHMARK_DATA_DIR));
    // Fonts are registered once per process, outside the timed loop, as in the program.
    documents::loadPdfTheme();
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
