/*
 * Writes invoice PDFs from fixture data and then judges the finished bytes, not the writer's own
 * state. The bytes go through readBack(), which gives the text and the text boxes page by page;
 * the tests look for expected texts after squeezed() and hold the boxes against the page margins.
 * The QR and screenshot tests take a second path, through renderFirstPage() and an external
 * rasterizer. The PDF data directory has to be set before the first document is written, which
 * initTestCase() does. The tests share no other state, so they can run alone or in another order.
 */
#include "core/documents/pdf_theme.h"
#include "features/invoices/application/invoice_payment_qr.h"
#include "features/invoices/application/invoice_pdf_document.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "invoice_document_fixtures.h"
#include "ips_qr_rules.h"
#include "task_wait.h"
#include "test_main.h"

#include <QBuffer>
#include <QDir>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace korvik::invoices;
using namespace korvik::testsupport;

// Lets the type travel through addColumn() and QFETCH. It has to stand at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(InvoiceDocumentData)

namespace {

// A4 in points, less the 10 mm every page keeps free of text.
const QRectF kPageLessMargins = QRectF(0, 0, 595.28, 841.89).adjusted(28.35, 28.35, -28.35, -28.35);

// The two lists run in parallel: boxes.at(n) belongs to the text in pages.at(n).
struct ReadBack
{
    QStringList pages;
    QList<QList<QRectF>> boxes;
};

// Bytes that do not load leave the page count at 0 and both lists empty. No error is reported
// here, so a caller has to check the page count, or look for a text, before it uses first().
ReadBack readBack(const QByteArray &bytes)
{
    ReadBack result;
    // The document reads from the buffer while pages are fetched, so the buffer is declared first
    // and is destroyed last.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    for (int page = 0; page < document.pageCount(); ++page) {
        const QPdfSelection text = document.getAllText(page);
        result.pages << text.text();
        // The bounds come as polygons in points, the same unit as kPageLessMargins. Their bounding
        // rectangles can therefore go straight into contains().
        QList<QRectF> boxes;
        for (const QPolygonF &polygon : text.bounds())
            boxes << polygon.boundingRect();
        result.boxes << boxes;
    }
    return result;
}

// PDFium joins runs and breaks lines its own way: compare without white space.
QString squeezed(QString text)
{
    // Both sides of a comparison have to pass through here: "Broj: 12/2025" becomes "Broj:12/2025"
    // and would no longer be found in an untouched page.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Searches the PATH and gives an empty string when the program is not there, which the QR test
// uses to tell that a tool is not installed.
QString toolPath(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// pdftoppm's rendering of the first page at `dpi` as a PNG in `folder`.
QString renderFirstPage(const QByteArray &bytes, const QString &folder, const QString &name, int dpi)
{
    const QString pdf = folder + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QFile file(pdf);
    // A short write counts as a failure too, so the renderer is not started on half a document.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // Closing flushes what QFile still buffers; pdftoppm opens the file by its path and would
    // otherwise see an incomplete one.
    file.close();
    QProcess process;
    // With -singlefile the output is named without a page number. The path returned at the end
    // relies on that: the prefix "qr" gives "qr.png", not "qr-1.png".
    process.start(toolPath(QStringLiteral("pdftoppm")),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                   folder + QLatin1Char('/') + name});
    // A program that cannot start, runs longer than 30 seconds or ends with an error gives the
    // empty string, which callers test for.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

} // namespace

class InvoicePdfDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void printsTheDocument_data();
    void printsTheDocument();
    void flowsLongDocumentsOverPages();
    void keepsMovedBlocksOnThePaper();
    void buildsOnTheWorkerThread();
    void qrDecodesFromThePrintedPage();
    void writesScreenshots();
};

void InvoicePdfDocumentTest::initTestCase()
{
    // Qt Test runs this slot ahead of the test functions, so the directory from KORVIK_DATA_DIR is
    // in place when the first write happens.
    korvik::documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
}

// The texts of a row are looked up one by one, so their order here does not matter and a text that
// is absent from the list is not noticed. Amounts keep the Serbian form, a dot for thousands and a
// comma for decimals, in the English document as well.
void InvoicePdfDocumentTest::printsTheDocument_data()
{
    QTest::addColumn<InvoiceDocumentData>("data");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("domestic invoice") << fixtureDomesticInvoice()
                                      << QStringList{"Faktura",
                                                     "Broj: 12/2025",
                                                     "Đurđevak d.o.o.",
                                                     "Novi Sad",
                                                     "PIB: 101234567",
                                                     "Datum prometa",
                                                     "Izrada veb sajta",
                                                     "Ukupno",
                                                     "62.625,00 RSD",
                                                     "Popust",
                                                     "Obveznik nije u sistemu PDV-a.",
                                                     "Marija Petrović",
                                                     "Šifra: 221 · Model: 00",
                                                     "Poziv na broj: 12-2025",
                                                     "Strana 1 / 1"};
    // The figures belong together: 3.300,00 EUR at the rate 117,234500 is 386.873,85 RSD. A change
    // of amount or rate in the fixture has to be carried into the converted sum here.
    QTest::newRow("foreign invoice in English") << fixtureForeignInvoice()
                                                << QStringList{"Invoice",
                                                               "No.: 13/2025",
                                                               "Northwind Traders GmbH",
                                                               "Germany",
                                                               "Total",
                                                               "3.300,00 EUR",
                                                               "IBAN",
                                                               "RS35160000000001234595",
                                                               "SWIFT/BIC",
                                                               "117,234500",
                                                               "386.873,85 RSD",
                                                               "VAT not charged",
                                                               "Page 1 / 1"};
    QTest::newRow("pro-forma") << fixtureProforma()
                               << QStringList{"Predračun",
                                              "PREDRAČUN-15/2025",
                                              "Važi do",
                                              "31.03.2025.",
                                              "Đurđevak d.o.o.",
                                              "62.625,00 RSD",
                                              "Predračun važi do navedenog datuma."};
    QTest::newRow("advance invoice") << fixtureAdvance()
                                     << QStringList{"Avansni račun",
                                                    "AR-3/2025",
                                                    "Datum prijema avansa",
                                                    "03.03.2025.",
                                                    "Đurđevak d.o.o.",
                                                    "30.000,00 RSD",
                                                    "Avans je primljen na tekući račun."};
}

void InvoicePdfDocumentTest::printsTheDocument()
{
    QFETCH(InvoiceDocumentData, data);
    QFETCH(QStringList, texts);
    const InvoicePdfDocument::Written written = InvoicePdfDocument::write(data);
    ensureValidPdf(written.bytes);
    const ReadBack back = readBack(written.bytes);
    // Comes before the calls to first() below, which need at least one page. It also means that a
    // layout change pushing a short document onto a second page fails here.
    QCOMPARE(back.pages.size(), 1);
    const QString page = squeezed(back.pages.join(QString()));
    for (const QString &text : texts)
        QVERIFY2(page.contains(squeezed(text)),
                 qPrintable(text + QStringLiteral(" missing from: ") + back.pages.first()));
    for (const QRectF &box : back.boxes.first())
        QVERIFY2(kPageLessMargins.contains(box), qPrintable(QStringLiteral("text box outside the margins")));
}

// Takes one document of 40 items and checks that nothing is lost between pages: the page count the
// writer reports agrees with the file, and the items, headings and page numbers are found in the
// text read back.
void InvoicePdfDocumentTest::flowsLongDocumentsOverPages()
{
    const InvoiceDocumentData data = fixtureLongInvoice(40);
    const InvoicePdfDocument::Written written = InvoicePdfDocument::write(data);
    const ReadBack back = readBack(written.bytes);
    QVERIFY2(back.pages.size() >= 2, qPrintable(QString::number(back.pages.size())));
    QCOMPARE(back.pages.size(), written.pageCount);
    const QString all = squeezed(back.pages.join(QString()));
    // The colon is part of the search text. Without it "Stavka 1" would also be found inside
    // "Stavka 10" and a lost first item would go unseen.
    for (int i = 1; i <= 40; ++i)
        QVERIFY2(all.contains(squeezed(QStringLiteral("Stavka %1:").arg(i))), qPrintable(QString::number(i)));
    for (int page = 0; page < back.pages.size(); ++page) {
        // Squeezing drops the space in "Stavka ", so the lookups below find the first item on this
        // page. A page without items, such as one holding just the closing blocks, is exempt from
        // the heading rule.
        const QString text = squeezed(back.pages.at(page));
        // The table's heading opens every page it runs over, and every page is numbered.
        if (text.contains(squeezed(QStringLiteral("Stavka "))))
            QVERIFY2(text.indexOf(squeezed(QStringLiteral("OpisJed.mereKoličina"))) >= 0 &&
                         text.indexOf(squeezed(QStringLiteral("OpisJed.mereKoličina"))) <
                             text.indexOf(squeezed(QStringLiteral("Stavka "))),
                     qPrintable(QString::number(page)));
        // The list counts from 0 and the paper from 1: index 1 of three pages has to read "Strana
        // 2 / 3". The total is the number of pages in the file, so a total printed before the
        // layout was final would fail.
        QVERIFY(text.contains(squeezed(QStringLiteral("Strana %1 / %2").arg(page + 1).arg(back.pages.size()))));
        for (const QRectF &box : back.boxes.at(page))
            QVERIFY2(kPageLessMargins.contains(box), qPrintable(QString::number(page)));
    }
}

void InvoicePdfDocumentTest::keepsMovedBlocksOnThePaper()
{
    // Every block pushed as far as the settings allow, in the largest type.
    InvoiceDocumentData data = fixtureLongInvoice(12);
    // The branding travels inside the document as encoded JSON. It is decoded, changed and encoded
    // back into data; without the last step the writer would still see the fixture's settings.
    korvik::settings::InvoiceBranding branding = korvik::settings::InvoiceBranding::decode(data.brandingJson);
    // withOffset(), like withStyle() below, returns a changed copy, so the result has to be
    // assigned for the blocks to add up.
    for (const auto block : korvik::settings::allInvoicePdfBlocks())
        branding.layout = branding.layout.withOffset(block, {50.0, -50.0});
    for (const auto section : korvik::settings::allInvoiceTextSections())
        branding.typography = branding.typography.withStyle(
            section, {korvik::settings::InvoiceFontFamily::dejaVuSerif, 18.0, std::nullopt});
    data.brandingJson = branding.encode();
    // Sixty repeats make a note far longer than a line, so wrapped text meets the moved blocks and
    // the large type.
    data.note = QString(QStringLiteral("Dugačka napomena koja se prelama u više redova. ")).repeated(60);
    const ReadBack back = readBack(InvoicePdfDocument::write(data).bytes);
    // Guards the loop below: with no pages read back it would check nothing and pass.
    QVERIFY(back.pages.size() >= 2);
    for (int page = 0; page < back.pages.size(); ++page) {
        for (const QRectF &box : back.boxes.at(page))
            QVERIFY2(kPageLessMargins.contains(box), qPrintable(QString::number(page)));
    }
}

// Covers the asynchronous entry, which yields bare bytes instead of a Written. The name with Đ and
// đ shows that letters outside ASCII survive this path as well.
void InvoicePdfDocumentTest::buildsOnTheWorkerThread()
{
    const QByteArray bytes = waitForTask(InvoicePdfDocument::buildData(fixtureDomesticInvoice()));
    ensureValidPdf(bytes);
    QVERIFY(squeezed(readBack(bytes).pages.join(QString())).contains(squeezed(QStringLiteral("Đurđevak d.o.o."))));
}

void InvoicePdfDocumentTest::qrDecodesFromThePrintedPage()
{
    // Missing tools fail the test instead of skipping it, so a machine without them cannot report
    // success.
    if (toolPath(QStringLiteral("pdftoppm")).isEmpty() || toolPath(QStringLiteral("zbarimg")).isEmpty())
        QFAIL("pdftoppm and zbarimg are installed by scripts/install-deps");
    const InvoiceDocumentData data = fixtureDomesticInvoice();
    const QString expected = *InvoicePaymentQr::fromDocument(data).payload;
    // The payload is pinned before anything is drawn, so a later mismatch points to the drawing or
    // the decoding. The amount is written without a thousands separator, 62625,00 for the printed
    // 62.625,00, and RO joins the model 00 and the reference 12-2025 into 0012-2025.
    QCOMPARE(expected, QStringLiteral("K:PR|V:01|C:1|R:160000000001234595|N:Studio Korvik Marija Petrović PR, "
                                      "Beograd|I:RSD62625,00|SF:221|S:Plaćanje po fakturi 12/2025|RO:0012-2025"));
    // The folder is deleted with its contents when this object goes out of scope, so it has to
    // outlive the zbarimg run below.
    QTemporaryDir folder;
    const QString png =
        renderFirstPage(InvoicePdfDocument::write(data).bytes, folder.path(), QStringLiteral("qr"), 150);
    QVERIFY(!png.isEmpty());
    QProcess zbar;
    // --raw leaves out the symbol type in front of the data, and -Sbinary keeps the bytes as they
    // were encoded, so the UTF-8 letters of the payload are not converted on the way.
    zbar.start(toolPath(QStringLiteral("zbarimg")),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), png});
    QVERIFY(zbar.waitForFinished(30000));
    // The exit code is not looked at: if no code was found the output is empty and the comparison
    // at the end fails. One closing newline is taken off if present, since it would not be part of
    // the payload.
    QByteArray decoded = zbar.readAllStandardOutput();
    if (decoded.endsWith('\n'))
        decoded.chop(1);
    QCOMPARE(QString::fromUtf8(decoded), expected);
}

void InvoicePdfDocumentTest::writesScreenshots()
{
    // The first page of each document at 150 dpi, kept beside the test program to look at.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/invoice-pdf-screens");
    // mkpath() also succeeds when the folder exists, so a repeated run writes over the files of
    // the last one.
    QVERIFY(QDir().mkpath(folder));
    // The first member becomes the file name, so it has to be unique in the list. "domestic"
    // leaves both domestic.pdf and domestic.png in the folder.
    const QList<std::pair<QString, InvoiceDocumentData>> documents{{"domestic", fixtureDomesticInvoice()},
                                                                   {"foreign", fixtureForeignInvoice()},
                                                                   {"proforma", fixtureProforma()},
                                                                   {"advance", fixtureAdvance()},
                                                                   {"long", fixtureLongInvoice(40)}};
    // QVERIFY2 leaves the function at the first document that cannot be rendered; the ones after
    // it are then not written.
    for (const auto &[name, data] : documents)
        QVERIFY2(!renderFirstPage(InvoicePdfDocument::write(data).bytes, folder, name, 150).isEmpty(),
                 qPrintable(name));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
KORVIK_TEST_MAIN(InvoicePdfDocumentTest)
#include "invoice_pdf_document_test.moc"
