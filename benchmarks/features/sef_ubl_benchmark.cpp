// The SEF document writer against the least the same document costs: a bare QXmlStreamWriter
// that writes the same elements, attributes and texts (read once, before timing, from a
// document the writer made) and Base64-encodes the same attachment bytes. The invoice has 200
// lines and three attachments of 8 MB. The writer also validates the invoice and checks each
// attachment's size and SHA-256. Goal: "ratio" at most 1.5.

#include "features/invoices/domain/sef/sef_ubl_invoice_generator.h"
#include "features/invoices/domain/sef_money_math.h"
#include "run_benchmarks.h"
#include "sef_invoice_fixtures.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

using namespace korvik;
using namespace korvik::invoices;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// In Base64 each attachment grows to 10,666,668 characters, so the three make up nearly the whole
// document.
constexpr qsizetype attachmentBytes = 8 * 1000 * 1000;

// Replaces the fixture's items with 200 lines and recomputes the invoice total from them, then
// adds three attachments whose bytes are the same in every run.
InvoiceDetails largeInvoice()
{
    InvoiceDetails details = testing::ordinarySefInvoice();
    details.invoice.note = QStringLiteral("Plaćanje u roku od 15 dana.");
    details.invoice.paymentAccount = QStringLiteral("160-0000000000001-11");
    details.items.clear();
    qint64 total = 0;
    for (int i = 1; i <= 200; ++i) {
        database::InvoiceItem item =
            testing::sefItem(QStringLiteral("Usluga programiranja, faza %1").arg(i), 250 * i, 0, 0, i);
        item.unitPriceTenThousandths = 4800000 + 1234 * i;
        // The total sums these amounts after rounding, so it agrees with the lines to the last
        // minor unit.
        item.totalAmountMinor = SefMoneyMath::lineAmountMinor(item.quantityMilli, *item.unitPriceTenThousandths);
        total += item.totalAmountMinor;
        details.items.append(item);
    }
    details.invoice.totalAmountMinor = total;
    QList<SefAttachmentPayload> payloads;
    for (int i = 1; i <= 3; ++i) {
        QByteArray bytes = QByteArray("%PDF-1.4\n");
        bytes.reserve(attachmentBytes);
        // A xorshift generator fills the rest of the file. Its state must not be zero, or it would
        // yield only zeros; adding `i` gives each attachment different bytes.
        quint32 state = 2463534242u + quint32(i);
        // The nine header bytes count towards the size, so the loop ends at exactly 8,000,000.
        while (bytes.size() < attachmentBytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            bytes.append(char(state & 0xFF));
        }
        payloads.append(testing::pdfPayload(QStringLiteral("PDF-0000000%1-8f2a-4c61-9b1e-2a5f6d7e8c90").arg(i),
                                            QStringLiteral("Prilog %1.pdf").arg(i), bytes));
    }
    return testing::withAttachments(details, payloads);
}

// One step of the document as a bare writer replays it; an attachment's text is its index.
struct Step
{
    QXmlStreamReader::TokenType type;
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    // Index into the attachments, or -1 for ordinary text. Keeping the index and not the Base64
    // text forces the bare writer to encode the bytes within its timed run.
    int payload = -1;
};

// Keeps start tags, texts and end tags in document order and drops the other tokens, among them
// the XML declaration, which bareDocument puts back itself.
QList<Step> stepsOf(const QString &xml)
{
    QList<Step> steps;
    QXmlStreamReader reader(xml);
    int payloads = 0;
    QString element;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType type = reader.readNext();
        if (type == QXmlStreamReader::StartElement) {
            // The qualified name keeps its prefix, as in "cbc:ID", because the replay writes names
            // as plain text.
            element = reader.qualifiedName().toString();
            steps.append({type, element, reader.attributes(), {}, -1});
            // The namespace declarations are attributes to a writer that resolves nothing.
            for (const QXmlStreamNamespaceDeclaration &declaration : reader.namespaceDeclarations())
                steps.last().attributes.append(declaration.prefix().isEmpty()
                                                   ? QStringLiteral("xmlns")
                                                   : QStringLiteral("xmlns:") + declaration.prefix().toString(),
                                               declaration.namespaceUri().toString());
        } else if (type == QXmlStreamReader::Characters) {
            // The n-th attachment text is matched to the n-th payload, so the document must hold
            // them in the list's order. `element` isn't cleared at an end tag, so the count also
            // relies on no text, not even whitespace, following the attachment's element.
            if (element == QLatin1String("cbc:EmbeddedDocumentBinaryObject"))
                steps.append({type, {}, {}, {}, payloads++});
            else
                steps.append({type, {}, {}, reader.text().toString(), -1});
        } else if (type == QXmlStreamReader::EndElement) {
            steps.append({type, {}, {}, {}, -1});
        }
    }
    return steps;
}

QString bareDocument(const QList<Step> &steps, const QList<SefAttachmentPayload> &payloads)
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    QXmlStreamWriter writer(&out);
    for (const Step &step : steps) {
        switch (step.type) {
        case QXmlStreamReader::StartElement:
            writer.writeStartElement(step.name);
            for (const QXmlStreamAttribute &attribute : step.attributes)
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            break;
        case QXmlStreamReader::Characters:
            writer.writeCharacters(step.payload >= 0 ? QString::fromLatin1(payloads.at(step.payload).bytes.toBase64())
                                                     : step.text);
            break;
        // Only end tags get here, as stepsOf records just three token types.
        default:
            writer.writeEndElement();
            break;
        }
    }
    return out;
}

void BM_SefUblAgainstBareWriter(benchmark::State &state)
{
    const InvoiceDetails details = largeInvoice();
    const SefUblGenerationResult reference = SefUblInvoiceGenerator().generate(details);
    // SkipWithError doesn't leave the function, so each failed check returns before the timed
    // loop.
    if (!reference.xml) {
        state.SkipWithError("the fixture invoice is refused");
        return;
    }
    const QList<Step> steps = stepsOf(*reference.xml);
    // Lengths are compared and not texts, since stepsOf moves namespace declarations behind the
    // other attributes, which can change their order but not the length.
    if (bareDocument(steps, details.sefAttachments).size() != reference.xml->size()) {
        state.SkipWithError("the bare writer no longer writes the same document");
        return;
    }
    double bareSeconds = 0;
    double writerSeconds = 0;
    for (auto _ : state) {
        // Each iteration runs both, so both see the same load of the shared machine.
        const Clock::time_point bareStart = Clock::now();
        benchmark::DoNotOptimize(bareDocument(steps, details.sefAttachments));
        bareSeconds += secondsSince(bareStart);
        const Clock::time_point writerStart = Clock::now();
        // The result is a temporary freed in this statement, so its release is timed here just as
        // it is for the bare document.
        benchmark::DoNotOptimize(SefUblInvoiceGenerator().generate(details).xml);
        writerSeconds += secondsSince(writerStart);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareSeconds / n * 1000;
    state.counters["writer_ms"] = writerSeconds / n * 1000;
    // Both sums cover the same iterations, so the count cancels out: 1.2 s against 1.0 s gives
    // 1.2.
    state.counters["ratio"] = writerSeconds / bareSeconds;
}
BENCHMARK(BM_SefUblAgainstBareWriter)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Belgrade");
    // Makes the C library read the TZ just set before any local time is computed.
    tzset();
    QCoreApplication app(argc, argv);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
