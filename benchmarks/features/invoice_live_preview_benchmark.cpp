// The live preview from the moment its delay ends (the debounce timer fires and the build
// starts) until the new first page is on screen, against the least that costs: a bare
// QPdfWriter page with the same text runs in the same faces, loaded by a QPdfDocument and its
// first page rendered at the same size. Both run on the same one-page domestic invoice.
// Goal: "ratio" at most 2.

#include "core/documents/pdf_theme.h"
#include "features/invoices/application/invoice_pdf_document.h"
#include "features/invoices/presentation/preview/invoice_live_preview.h"
#include "features/invoices/presentation/preview/invoice_pdf_viewer.h"
#include "invoice_document_fixtures.h"
#include "run_benchmarks.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QVBoxLayout>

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
        for (const documents::PdfTextRun &run : record.runs) {
            QFont font = record.font;
            font.setBold(font.bold() || run.bold);
            font.setItalic(run.italic);
            painter.setFont(font);
            painter.drawText(record.rect, Qt::TextWordWrap, run.text);
        }
    }
    painter.end();
    return bytes;
}

// The baseline: written, loaded and its first page drawn at the viewer's size.
void bareWriteLoadRender(const QList<documents::PdfTextRecord> &texts, QSize size)
{
    QByteArray bytes = bareWriterPage(texts);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    benchmark::DoNotOptimize(document.render(0, size));
}

bool firstPageShown(const invoices::InvoiceLivePreview &panel)
{
    const invoices::InvoicePdfViewer *viewer = panel.viewer();
    const QLabel *page = viewer ? viewer->pageView(0) : nullptr;
    return page && !page->pixmap().isNull();
}

void BM_LivePreviewAgainstBareWriter(benchmark::State &state)
{
    const invoices::InvoiceDocumentData data = testsupport::fixtureDomesticInvoice(false);
    const invoices::InvoicePdfDocument::Written reference = invoices::InvoicePdfDocument::write(data);
    if (reference.pageCount != 1) {
        state.SkipWithError("the fixture no longer fits one page");
        return;
    }
    QWidget window;
    window.resize(700, 1100);
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new invoices::InvoiceLivePreview;
    layout->addWidget(panel);
    window.show();

    double previewSeconds = 0;
    double bareSeconds = 0;
    QSize pageSize;
    for (auto _ : state) {
        // A new value each time, as the editor hands one at every change.
        panel->setDocument(std::make_shared<const invoices::InvoiceDocumentData>(data));
        std::optional<Clock::time_point> fired;
        while (!(fired && firstPageShown(*panel))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // The build starts in the timer's handler, so the first turn that sees it running
            // is the turn the delay ended in.
            if (!fired && panel->renderer()->isBuilding())
                fired = Clock::now();
        }
        previewSeconds += secondsSince(*fired);
        pageSize = panel->viewer()->pageView(0)->pixmap().size();

        const Clock::time_point bareStart = Clock::now();
        bareWriteLoadRender(reference.texts, pageSize);
        bareSeconds += secondsSince(bareStart);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareSeconds / n * 1000;
    state.counters["preview_ms"] = previewSeconds / n * 1000;
    state.counters["ratio"] = previewSeconds / bareSeconds;
}
BENCHMARK(BM_LivePreviewAgainstBareWriter)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Belgrade");
    tzset();
    QApplication app(argc, argv);
    documents::setPdfDataDirectory(QStringLiteral(KORVIK_BENCHMARK_DATA_DIR));
    // Fonts are registered once per process, outside the timed loop, as in the program.
    documents::loadPdfTheme();
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
