// The SEF read client's `xml` of an 8 MiB UBL document (item lines and a base64 attachment, as
// SEF's largest answers are) from the loopback stand-in: the bounded exchange, the strict UTF-8
// check, the declaration scan and the safe reader's tree. The baseline in the same run: a bare
// QNetworkAccessManager GET of the same body plus one QXmlStreamReader pass over every token.
// The goal is at most 1.5 times; the "ratio" counter and the printed line tell.

#include "run_benchmarks.h"
#include "sef_standin/sef_read_fixture.h"
#include "task_wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

#include <QCoro/QCoroNetworkReply>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using korvik::testsupport::SefReadFixture;
using korvik::testsupport::waitForTask;

namespace {

constexpr int kRounds = 20;
constexpr qsizetype kSize = 8 * 1024 * 1024;

QByteArray largeInvoice()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
                     "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
                     "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">\n"
                     "<cbc:ID>17/2026</cbc:ID>\n";
    for (int line = 1; line <= 500; ++line) {
        xml += "<cac:InvoiceLine><cbc:ID>" + QByteArray::number(line) +
               "</cbc:ID><cbc:InvoicedQuantity unitCode=\"H87\">2</cbc:InvoicedQuantity>"
               "<cbc:LineExtensionAmount currencyID=\"RSD\">12000.00</cbc:LineExtensionAmount>"
               "<cac:Item><cbc:Name>Konsultantske usluge – izrada veb sajta</cbc:Name></cac:Item>"
               "<cac:Price><cbc:PriceAmount currencyID=\"RSD\">6000.00</cbc:PriceAmount></cac:Price>"
               "</cac:InvoiceLine>\n";
    }
    const QByteArray open = "<cac:AdditionalDocumentReference><cbc:ID>Prilog 1</cbc:ID><cac:Attachment>"
                            "<cbc:EmbeddedDocumentBinaryObject mimeCode=\"application/pdf\" filename=\"prilog.pdf\">";
    const QByteArray close = "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>\n"
                             "</Invoice>\n";
    const qsizetype room = kSize - xml.size() - open.size() - close.size();
    QByteArray base64;
    base64.reserve(room);
    const QByteArray block = QByteArray(57 * 64, 'k').toBase64();
    while (base64.size() < room)
        base64 += block;
    base64.truncate(room);
    return xml + open + base64 + close;
}

struct Setup
{
    SefReadFixture fixture;
    QByteArray document = largeInvoice();

    Setup()
    {
        fixture.storeKey("stand-in-key-7f3a");
        fixture.standIn.sales.insert(12, {77, QStringLiteral("Sent"), document});
    }
};

// Made at the first run and gone before the application: its sockets need the event loop.
std::unique_ptr<Setup> &shared()
{
    static std::unique_ptr<Setup> instance;
    return instance;
}

Setup &setup()
{
    if (!shared())
        shared() = std::make_unique<Setup>();
    return *shared();
}

// What a careful caller without our client would do: one GET, the whole body, one pass.
class BareClient
{
public:
    explicit BareClient(const SefReadFixture &fixture) : m_fixture(fixture) {}

    QCoro::Task<qint64> read()
    {
        QUrl url = m_fixture.standIn.baseUrl();
        url.setPath(QStringLiteral("/api/publicApi/sales-invoice/xml"));
        url.setQuery(QStringLiteral("invoiceId=12"));
        QNetworkRequest request(url);
        request.setSslConfiguration(m_fixture.endpoints.tls);
        request.setRawHeader("ApiKey", "stand-in-key-7f3a");
        request.setRawHeader("Accept", "*/*");
        QNetworkReply *reply = m_network.get(request);
        co_await reply;
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        QXmlStreamReader reader(body);
        qint64 tokens = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
        if (reader.hasError() || body.size() != kSize)
            std::abort();
        co_return tokens;
    }

private:
    const SefReadFixture &m_fixture;
    QNetworkAccessManager m_network;
};

// The two reads take turns, so a change in the machine's load cannot favour either side.
void BM_SefXmlReadAgainstBareRequest(benchmark::State &state)
{
    Setup &s = setup();
    auto client = s.fixture.client();
    BareClient bare(s.fixture);
    // Both sides have read once before the clock runs.
    if (waitForTask(client.xml(12)).size() != kSize)
        std::abort();
    waitForTask(bare.read());

    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(waitForTask(bare.read()));
        bareSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        benchmark::DoNotOptimize(waitForTask(client.xml(12)));
        oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double rounds = double(state.iterations());
    const double ratio = oursSeconds / bareSeconds;
    state.counters["ours_ms"] = oursSeconds / rounds * 1e3;
    state.counters["bare_ms"] = bareSeconds / rounds * 1e3;
    state.counters["ratio"] = ratio;
    std::printf("SEF xml of 8 MiB: ours %.1f ms per read; bare GET and one pass %.1f ms; ratio %.2f (goal: at most "
                "1.50) %s\n",
                oursSeconds / rounds * 1000, bareSeconds / rounds * 1000, ratio, ratio <= 1.5 ? "met" : "NOT MET");
}

} // namespace

BENCHMARK(BM_SefXmlReadAgainstBareRequest)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int result = korvik::benchmarks::runBenchmarks(argc, argv);
    shared().reset();
    return result;
}
