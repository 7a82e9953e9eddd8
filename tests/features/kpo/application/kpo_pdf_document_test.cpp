/*
 * Writes KPO books to PDF and reads them back to check what a reader would see. Small generated
 * books go through KpoPdfDocument, the bytes are kept on disk, and pdfinfo and pdftotext report
 * page size and text, while QPdfDocument gives the position of the text on each page. The last
 * test sends books through PdfExportService with builders that fail on purpose, and a recording
 * gateway shows which files were delivered. The two command line tools must be on the path.
 */
#include "core/documents/pdf_theme.h"
#include "core/files/pdf_output_gateway.h"
#include "features/invoices/application/pdf_export_service.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/kpo/application/kpo_pdf_document.h"
#include "task_wait.h"
#include "test_main.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QRegularExpression>

using korvik::DateTime;
using korvik::invoices::InvoiceTurnoverKind;
using korvik::invoices::PdfExportAction;
using korvik::invoices::PdfExportException;
using korvik::invoices::PdfExportService;
using korvik::kpo::KpoBook;
using korvik::kpo::KpoPdfDocument;
using korvik::kpo::KpoRow;
using korvik::testsupport::waitForTask;

namespace {

// Downloads and prints share one list of names, so a test sees the order of deliveries across
// both. The bytes are dropped.
class RecordingGateway : public korvik::files::PdfOutputGateway
{
public:
    QList<QString> names;
    QCoro::Task<std::optional<QString>> download(QByteArray, QString fileName) override
    {
        names.append(fileName);
        co_return QStringLiteral("/tmp/") + fileName;
    }
    QCoro::Task<> print(QByteArray, QString fileName) override
    {
        names.append(fileName);
        co_return;
    }
    QCoro::Task<> share(QByteArray, QString) override { co_return; }
};

// Makes one book line whose ordinal is also its invoice id and number. An empty goods amount is a
// separate case from zero, and the voided flag leaves the amounts as given, so the book itself has
// to count such a row as nothing.
KpoRow row(int ordinal, qint64 amount, std::optional<qint64> goods, bool voided = false)
{
    KpoRow r;
    r.ordinal = ordinal;
    r.invoice.id = ordinal;
    r.invoice.turnoverKind = QStringLiteral("service");
    r.invoice.issueDate = DateTime::local(2025, 3, 5);
    r.invoice.supplyDate = DateTime::local(2025, 3, 5);
    r.entry.entryDate = r.invoice.issueDate;
    r.entry.amountMinor = amount;
    r.entry.productAmountMinor = goods;
    r.entry.isVoided = voided;
    r.entry.description =
        QStringLiteral("Faktura %1/2025 - Klijent Jug - Usluge - Datum prometa: 05.03.2025.").arg(ordinal);
    return r;
}

KpoBook book(int rows)
{
    KpoBook b;
    b.year = 2025;
    b.company.emplace();
    b.company->name = QStringLiteral("Agencija Sever");
    b.company->taxId = QStringLiteral("101202303");
    // Three rows are a fixed set: one with no goods, one that is all goods, and a voided one with
    // part goods. Any other count gives a plain series in which every third row has no goods
    // amount: row 2 has 2000 and zero goods, row 3 has 3000 and none stated. Zero leaves the book
    // without rows.
    if (rows == 3) {
        b.rows = {row(1, 40000, 0), row(2, 50000, 50000), row(3, 30000, 10000, true)};
    } else {
        for (int i = 1; i <= rows; ++i)
            b.rows.append(row(i, 1000 * i, i % 3 ? std::optional<qint64>(0) : std::nullopt));
    }
    return b;
}

// The PDF under tests/kpo-pdf/ of the build folder, left there for a look.
QString keep(const QByteArray &bytes, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/kpo-pdf");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    // The file is closed when the function returns, which writes out what is still buffered. The
    // caller can hand the path to another program straight away.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Failure comes back as text starting with "failed: ", so the comparison in the test fails and can
// print the reason. A program that does not start or takes over 60 seconds ends up here too.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext ends each page with a form feed, so the split leaves an empty part after the last
// page, which is dropped. A page without any text would be dropped as well, and the page count
// would then differ.
QStringList pagesOf(const QString &path)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
        .split(QChar(u'\f'), Qt::SkipEmptyParts);
}

// The first call gives a PDF header with no end, later calls a real document. The counter is
// shared with the test and survives across exports. As a free function it keeps its arguments in
// the coroutine itself and does not depend on the lambda that called it.
QCoro::Task<QByteArray> invalidThenGood(std::shared_ptr<int> calls, KpoBook book)
{
    ++*calls;
    if (*calls == 1)
        co_return QByteArray("%PDF-1.4 no end");
    co_return co_await KpoPdfDocument::build(std::move(book));
}

QCoro::Task<QByteArray> alwaysInvalid(std::shared_ptr<int> calls, KpoBook)
{
    ++*calls;
    co_return QByteArray("not a pdf at all");
}

} // namespace

class KpoPdfDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void landscapeGoodsBook();
    void longBookPagesHeadsHeaderAndMargins();
    void emptyBook();
    void exportNamesChecksAndRetries();
};

void KpoPdfDocumentTest::initTestCase()
{
    korvik::documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
}

void KpoPdfDocumentTest::landscapeGoodsBook()
{
    // The goods filter drops row 1, which has zero goods, and keeps rows 2 and 3.
    const KpoBook goods = book(3).filtered(InvoiceTurnoverKind::goods);
    const QByteArray bytes = waitForTask(KpoPdfDocument::build(goods));
    const QString path = keep(bytes, QStringLiteral("KPO_2025_goods.pdf"));
    // A4 landscape, 841.89 x 595.28 pt; Qt's writer states the media box in whole points.
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+(841\\.89|842) x (595\\.28|595) pts"))),
             qPrintable(info));
    const QStringList pages = pagesOf(path);
    // One page only, so the text checked below is that of the whole document.
    QCOMPARE(pages.size(), 1);
    const QString text = pages.first();
    for (const QString &expected :
         {QStringLiteral("Knjiga o ostvarenom prometu korvikno oporezovanih obveznika"), QStringLiteral("KPO 2025"),
          QStringLiteral("Vrsta prometa: Roba"), QStringLiteral("Obveznik: Agencija Sever"),
          QStringLiteral("PIB: 101202303"), QStringLiteral("Matični broj: —"), QStringLiteral("Ukupan promet"),
          QStringLiteral("STORNO — Faktura 3/2025 - Klijent Jug - Usluge"), QStringLiteral("Strana 1 / 1")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n") + text));
    QVERIFY(!text.contains(QStringLiteral("Faktura 1/2025")));
    // The fixture's descriptions end with the supply date, so its absence shows that the printed
    // line leaves that part out.
    QVERIFY(!text.contains(QStringLiteral("Datum prometa")));
    // Row 2 whole, row 3 voided at zero; the sums are of the rows shown.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\n\\s*2\\s+05\\.03\\.2025\\."))));
    // The rows keep their numbers 2 and 3 from the full book and are not counted again from 1
    // after filtering.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\n\\s*3\\s+05\\.03\\.2025\\."))));
    // Row 2 brings 50000 minor units, printed as 500,00, and the voided row adds nothing although
    // it holds 30000.
    QVERIFY(
        text.contains(QRegularExpression(QStringLiteral("Ukupan promet\\s+500,00\\s+RSD\\s+0,00\\s+RSD\\s+500,00"))));
}

void KpoPdfDocumentTest::longBookPagesHeadsHeaderAndMargins()
{
    // write() is called directly because it also returns the page count, which has to agree with
    // the number of pages found in the text.
    const KpoPdfDocument::Written written = KpoPdfDocument::write(book(200));
    const QString path = keep(written.bytes, QStringLiteral("KPO_2025_200.pdf"));
    const QStringList pages = pagesOf(path);
    const int count = int(pages.size());
    QVERIFY(count >= 4);
    QCOMPARE(written.pageCount, count);
    QString all;
    for (int i = 0; i < count; ++i) {
        const QString &page = pages.at(i);
        QVERIFY2(page.contains(QStringLiteral("Strana %1 / %2").arg(i + 1).arg(count)), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("RED. BR.")) && page.contains(QStringLiteral("SVEGA")));
        // The full title stands on the first page and the short running head on the later ones, so
        // exactly one of the two is expected on each page.
        QCOMPARE(page.contains(QStringLiteral("KPO 2025 · Agencija Sever")), i > 0);
        QCOMPARE(page.contains(QStringLiteral("Knjiga o ostvarenom prometu")), i == 0);
        all += page;
    }
    // Every row once, none split: the last row and the sums on the last page.
    QVERIFY(pages.last().contains(QStringLiteral("Ukupan promet")));
    QCOMPARE(all.count(QStringLiteral("Faktura 200/2025")), 1);

    QBuffer buffer;
    // The document reads from this buffer while it is in use, so the buffer is declared first and
    // destroyed last.
    buffer.setData(written.bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QCOMPARE(document.pageCount(), count);
    // The area text may occupy, in points: margins of 28 left and right, 32 at the top and 36 at
    // the bottom. It ends at 813.89 across and 559.28 down.
    const QRectF inside(28, 32, 841.89 - 56, 595.28 - 68);
    for (int page = 0; page < count; ++page) {
        const QSizeF size = document.pagePointSize(page);
        // Half a point of tolerance covers a media box in whole points: 842 is off by 0.11 and 595
        // by 0.28.
        QVERIFY(qAbs(size.width() - 841.89) < 0.5 && qAbs(size.height() - 595.28) < 0.5);
        const QPdfSelection text = document.getAllText(page);
        QVERIFY(!text.bounds().isEmpty());
        for (const QPolygonF &box : text.bounds()) {
            const QRectF rect = box.boundingRect();
            // The same half point is allowed on each side for rounding in the text boxes. The
            // message names the page and box, as one of many could be at fault.
            QVERIFY2(inside.adjusted(-0.5, -0.5, 0.5, 0.5).contains(rect),
                     qPrintable(QStringLiteral("page %1: %2,%3 %4x%5")
                                    .arg(page + 1)
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())));
        }
    }
}

// A book without rows gets a sentence in place of the table, so neither column heads nor a line of
// sums may appear.
void KpoPdfDocumentTest::emptyBook()
{
    const QByteArray bytes = KpoPdfDocument::write(book(0)).bytes;
    const QString text = pagesOf(keep(bytes, QStringLiteral("KPO_2025_empty.pdf"))).join(QString());
    QVERIFY(text.contains(QStringLiteral("Nema KPO stavki za izabranu godinu.")));
    QVERIFY(!text.contains(QStringLiteral("RED. BR.")));
    QVERIFY(!text.contains(QStringLiteral("Ukupan promet")));
}

void KpoPdfDocumentTest::exportNamesChecksAndRetries()
{
    auto gateway = std::make_shared<RecordingGateway>();
    auto calls = std::make_shared<int>(0);
    // This service is used for KPO exports alone, so the other dependencies are left empty.
    PdfExportService retrying(nullptr, gateway, {},
                              [calls](KpoBook b) { return invalidThenGood(calls, std::move(b)); });
    const auto document = waitForTask(retrying.exportKpo(book(3), PdfExportAction::download));
    // Two builds for one export: the first result was rejected and the second accepted.
    QCOMPARE(*calls, 2);
    QCOMPARE(document.fileName, QStringLiteral("KPO_2025.pdf"));
    korvik::invoices::ensureValidPdf(document.bytes);
    waitForTask(retrying.exportKpo(book(3).filtered(InvoiceTurnoverKind::goods), PdfExportAction::print));
    waitForTask(retrying.exportKpo(book(3).filtered(InvoiceTurnoverKind::service), PdfExportAction::download));
    // Three names for three exports, so the rejected first build did not reach the gateway. The
    // filter adds its own suffix to the file name.
    QCOMPARE(gateway->names, (QList<QString>{QStringLiteral("KPO_2025.pdf"), QStringLiteral("KPO_2025_goods.pdf"),
                                             QStringLiteral("KPO_2025_service.pdf")}));

    auto invalidCalls = std::make_shared<int>(0);
    PdfExportService failing(nullptr, gateway, {},
                             [invalidCalls](KpoBook b) { return alwaysInvalid(invalidCalls, std::move(b)); });
    QString failure;
    try {
        waitForTask(failing.exportKpo(book(3), PdfExportAction::download));
    } catch (const PdfExportException &error) {
        failure = error.message();
    }
    QCOMPARE(failure, QStringLiteral("Generisani PDF nije ispravan."));
    // The service gives up after the second invalid result; there is no third build.
    QCOMPARE(*invalidCalls, 2);
    // Still the three earlier names: a failed export delivers nothing.
    QCOMPARE(gateway->names.size(), qsizetype(3));
}

KORVIK_TEST_MAIN(KpoPdfDocumentTest)
#include "kpo_pdf_document_test.moc"
