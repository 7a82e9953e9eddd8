/*
 * Opens the invoice editor in a hosted window and checks the live preview that goes with its form:
 * its size, its place beside or under the form, when it rebuilds, what a download saves and what
 * the payment QR block shows. A test builds a host over the fixture's container, opens the page
 * with openEditor, edits it through the fixture's typing helpers and reads the result through
 * previewOf. Layout and rendering settle on later turns of the event loop, so checks that depend
 * on them wait with the QTRY macros before plain comparisons follow. The last test only writes
 * pictures and compares no pixels.
 */
#include "editor_fixture.h"
#include "test_main.h"

#include "app/design/document_workspace.h"
#include "core/documents/pdf_theme.h"
#include "core/files/pdf_output_gateway.h"
#include "design_test_support.h"
#include "features/invoices/application/invoice_pdf_document.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/preview/invoice_live_preview.h"
#include "features/invoices/presentation/preview/invoice_payment_qr_preview.h"
#include "features/invoices/presentation/preview/invoice_pdf_viewer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;

namespace {

QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// The builds the preview asks for, counted, each the program's own PDF.
struct CountingBuilder
{
    // Shared pointers let the const function() hand out a callable that writes to the same counter
    // and data the test reads, even through copies of the builder.
    std::shared_ptr<int> builds = std::make_shared<int>(0);
    std::shared_ptr<InvoiceDocumentData> last = std::make_shared<InvoiceDocumentData>();

    std::function<QCoro::Task<QByteArray>(InvoiceDocumentData)> function() const
    {
        // Local copies of the pointers are captured instead of this, so the callable may outlive
        // the builder.
        auto count = builds;
        auto seen = last;
        return [count, seen](InvoiceDocumentData data) -> QCoro::Task<QByteArray> {
            // Counted and recorded before the await, so a build counts once it starts, whether or
            // not it succeeds. The captures belong to the lambda object, not to the coroutine
            // frame, and are not touched after the await. The copy into seen must also come before
            // data is moved away.
            ++*count;
            *seen = data;
            co_return co_await InvoicePdfDocument::buildData(std::move(data));
        };
    }
};

// Returns null when the form does not show in time, so callers check the result with QVERIFY.
// Without a builder the preview keeps the build function that came with the container's backend.
InvoiceEditorPage *openEditor(ScreenHost &host, EditorFixture &fixture, InvoiceEditorInputs inputs,
                              const CountingBuilder *builder = nullptr)
{
    InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
    if (builder)
        backend.buildPreview = builder->function();
    // Inputs and backend are captured by value, because the route holds a factory that must not
    // refer to this function's locals.
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [inputs, backend] { return new InvoiceEditorPage(inputs, backend, InvoiceEditorDialogs::standard()); }));
    // The form is shown on the turn after it is put in place.
    auto shown = [&host] {
        auto *button = editorWidget(host, names::primaryButton);
        return button && button->isVisible();
    };
    if (!QTest::qWaitFor(shown, 30000))
        return nullptr;
    return editorOf(host);
}

// Null until both the page and its form exist. Tests ask again at each use instead of holding the
// pointer from before the form was shown.
InvoiceLivePreview *previewOf(const ScreenHost &host)
{
    InvoiceEditorPage *page = editorOf(host);
    return page && page->form() ? page->form()->preview() : nullptr;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Q_OBJECT in a source file is why the moc output is included at the end.
class InvoiceEditorPreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR")); }
    // Runs before every test and every data row, so edits to the database in one never reach the
    // next.
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup()
    {
        // Runs after a failed test too, so save dialogs replaced by the download test are put back
        // even when it stops early. The hosts are locals of the tests and are gone before the
        // fixture is.
        m_fixture.reset();
        files::setPdfOutputDialogs({});
    }

    void theBoxFollowsTheWindowHeight_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("boxHeight");
        // Less 220 this window would leave 280, so the lower bound of 420 applies. At 1400 the
        // result would be 1180, and the upper bound of 900 applies.
        QTest::newRow("500 px window: the least box") << 500 << 420;
        QTest::newRow("900 px window: height less 220") << 900 << 680;
        QTest::newRow("1400 px window: the largest box") << 1400 << 900;
    }

    void theBoxFollowsTheWindowHeight()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, boxHeight);
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, windowHeight));
        QVERIFY(openEditor(host, *m_fixture, {}));
        QTRY_COMPARE(previewOf(host)->box()->height(), boxHeight);
        // The card carries its heading.
        QVERIFY(windowTexts(host.window()).contains(QStringLiteral("Pregled fakture")));
        QVERIFY(editorWidget(host, names::previewCard)->isVisible());
    }

    void theLayoutTurnsAtTwelveTwenty_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // The two widths are one pixel apart, which pins the turn to exactly 1120.
        QTest::newRow("1119 px: under the form") << 1119 << false;
        QTest::newRow("1120 px: to the right") << 1120 << true;
    }

    void theLayoutTurnsAtTwelveTwenty()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(width, 900));
        InvoiceEditorPage *page = openEditor(host, *m_fixture, {});
        QVERIFY(page);
        design::DocumentWorkspace *workspace = page->form()->workspace();
        // The arrangement depends on the width, so the workspace must have reached its final width
        // before the mode is read.
        QTRY_COMPARE(workspace->width(), width);
        QCOMPARE(workspace->isSideBySide(), beside);
        QWidget *card = page->findChild<QWidget *>(names::previewCard);
        QVERIFY(card);
        QWidget *form = page->findChild<QWidget *>(names::basicData);
        // Beside: its own scrolling column right of the form; under: inside the form's column.
        QCOMPARE(workspace->formScroll()->widget()->isAncestorOf(card), !beside);
        // Card and form can sit in different scroll areas, so both are mapped to the window to be
        // comparable. As lambdas they are measured again on each retry.
        auto cardAt = [&] { return card->mapTo(host.window(), QPoint(0, 0)); };
        auto formAt = [&] { return form->mapTo(host.window(), QPoint(0, 0)); };
        // Beside, the card starts at or after the form's right edge and the form stays under 7/11
        // of the window: at 1120 that is below 712. Under, the card starts below the form and near
        // the left: at 1119 its x is below 279.
        if (beside)
            QTRY_VERIFY2(cardAt().x() >= formAt().x() + form->width() && form->width() < width * 7 / 11,
                         qPrintable(QStringLiteral("card %1 form %2 +%3 scroll %4 min %5")
                                        .arg(cardAt().x())
                                        .arg(formAt().x())
                                        .arg(form->width())
                                        .arg(workspace->formScroll()->width())
                                        .arg(workspace->formScroll()->widget()->minimumSizeHint().width())));
        else
            QTRY_VERIFY(cardAt().y() > formAt().y() + form->height() && cardAt().x() < width / 4);
        // The action bar stays under both at every width.
        QWidget *bar = page->findChild<QWidget *>(names::actionArea);
        QVERIFY(workspace->bottomBarFrame()->isAncestorOf(bar));
    }

    void everyChangeIsRenderedOnceItSettles()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        CountingBuilder builder;
        InvoiceEditorPage *page = openEditor(host, *m_fixture, {}, &builder);
        QVERIFY(page);
        // The first render must be done before the counter is read, or its build would be charged
        // to the edits below.
        QTRY_VERIFY2(previewOf(host)->viewer(),
                     qPrintable(previewOf(host)->renderer()->error().value_or(QStringLiteral("no error"))));
        const int before = *builder.builds;
        chooseClient(host, m_fixture->clientId);
        typeDescription(host, 1, QStringLiteral("Izrada sajta"));
        typePrice(host, 1, QStringLiteral("1500,50"));
        // The price is typed last, so once its total of 1500,50, or 150050 in minor units, has
        // arrived, the same build also holds the client and the description.
        QTRY_COMPARE(builder.last->totalAmountMinor, qint64(150050));
        // All three conditions are needed: a build still waiting or running could raise the count
        // after it is checked.
        QTRY_VERIFY(previewOf(host)->renderer()->isCurrent() && !previewOf(host)->renderer()->isPending() &&
                    !previewOf(host)->renderer()->isBuilding());
        // Typing within the delay is not a build per key; the last build has the whole input.
        QVERIFY(*builder.builds - before <= 3);
        QCOMPARE(builder.last->clientName, QStringLiteral("Klijent d.o.o."));
        QCOMPARE(builder.last->lines.size(), 1);
        QCOMPARE(builder.last->lines.first().description, QStringLiteral("Izrada sajta"));
        QCOMPARE(builder.last->numberLabel, m_fixture->nextNumber());
        QCOMPARE(builder.last->paymentAccount, std::optional<QString>(accountNumber));
        QVERIFY(previewOf(host)->viewer()->objectName().startsWith(QStringLiteral("invoice-live-")));
        // A refresh that changed nothing hands no new input.
        const int generation = previewOf(host)->renderer()->generation();
        page->refresh();
        QCOMPARE(previewOf(host)->renderer()->generation(), generation);
    }

    void downloadSavesTheShownPdfUnderItsFileName()
    {
        QTemporaryDir folder;
        files::PdfOutputDialogs dialogs;
        const QString path = folder.path();
        // Stands in for the save dialog: writes straight to the temporary folder and returns the
        // path, or nothing if the file can't be opened or is written short.
        dialogs.saveAs = [path](QByteArray bytes, QString baseName, QString extension,
                                QString) -> QCoro::Task<std::optional<QString>> {
            QFile file(path + QLatin1Char('/') + baseName + QLatin1Char('.') + extension);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                co_return std::nullopt;
            co_return file.fileName();
        };
        // Filled in as well, because calling an empty std::function throws.
        dialogs.printPdf = [](QByteArray, QString) -> QCoro::Task<> { co_return; };
        dialogs.openFolder = [](const QString &) { return true; };
        files::setPdfOutputDialogs(dialogs);

        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        InvoiceEditorPage *page = openEditor(host, *m_fixture, {});
        QVERIFY(page);
        chooseClient(host, m_fixture->clientId);
        typeDescription(host, 1, QStringLiteral("Izrada sajta"));
        typePrice(host, 1, QStringLiteral("1500,50"));
        InvoiceLivePreview *preview = previewOf(host);
        QVERIFY(!preview->downloadButton()->isVisible());
        // The last button of the mode switch leads to output mode, which the next check confirms.
        // Until then the download button is hidden.
        testsupport::tap(preview->findChild<QWidget *>(QStringLiteral("invoiceLivePreview-mode"))
                             ->findChildren<QAbstractButton *>()
                             .last());
        QTRY_VERIFY(preview->outputMode());
        // Enabled matters as much as visible, since click() on a disabled button does nothing.
        QTRY_VERIFY(preview->downloadButton()->isVisible() && preview->downloadButton()->isEnabled());
        preview->downloadButton()->click();

        const QString number = m_fixture->nextNumber();
        const QString fileName = invoicePdfFileName(number, QStringLiteral("Faktura"));
        const QString saved = path + QLatin1Char('/') + fileName;
        QTRY_VERIFY(QFile::exists(saved));
        // The file exists from the moment it is opened for writing, so its content is read only
        // after the preview has stopped being busy.
        QTRY_VERIFY(!preview->isBusy());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // The end marker must lie in the last 1024 bytes, which a file cut short would fail.
        QVERIFY(bytes.right(1024).contains("%%EOF"));
        // Byte equality shows that the download saved the very PDF held by the renderer, not a
        // second build.
        QCOMPARE(bytes, *preview->renderer()->bytes());
        QProcess pdftotext;
        // The dash sends the text to standard output. The tool must be on the path: if it can't
        // start, waitForFinished returns false and the test fails.
        pdftotext.start(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        QCOMPARE(pdftotext.exitCode(), 0);
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(text.contains(number), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Izrada sajta")));
    }

    void aForeignDocumentSaysWhyThereIsNoQr()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        InvoiceEditorInputs inputs;
        inputs.market = InvoiceMarket::foreign;
        QVERIFY(openEditor(host, *m_fixture, inputs));
        QTRY_VERIFY(previewOf(host)->qrBlock());
        // The cast succeeds only if the block itself is the QR widget; a section wrapped around it
        // would give null.
        auto *qr = qobject_cast<InvoicePaymentQrPreview *>(previewOf(host)->qrBlock());
        QVERIFY2(qr, "the message stands directly, not in the collapsible section");
        QCOMPARE(qr->lines(), QStringList{QStringLiteral("QR: QR plaćanje je dostupno za domaće dokumente u RSD.")});
        QVERIFY(!previewOf(host)->findChild<QWidget *>(QStringLiteral("invoiceLivePreview-qrSection")));
    }

    void aDomesticDocumentFoldsItsQrData()
    {
        // An account whose control digits IPS accepts.
        const QString valid = QStringLiteral("160-0000000012345-95");
        // Changes every account in the database, and does so before the editor opens. The digits
        // 95 fit the modulo 97 rule: 160000000001234500 mod 97 is 3, and 98 - 3 = 95.
        m_fixture->execute(QStringLiteral("UPDATE bank_accounts SET account_number = ?"), {database::sqlText(valid)});
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        QVERIFY(openEditor(host, *m_fixture, {}));
        // A new, empty invoice has nothing to pay yet: no QR line, above all not "paid".
        QTRY_VERIFY(previewOf(host)->document());
        QCOMPARE(previewOf(host)->document()->totalAmountMinor, qint64(0));
        QCOMPARE(previewOf(host)->qrBlock(), nullptr);
        QVERIFY(!editorWidget(host, QStringLiteral("invoicePaymentQrMessage")));
        chooseClient(host, m_fixture->clientId);
        typeDescription(host, 1, QStringLiteral("Izrada sajta"));
        typePrice(host, 1, QStringLiteral("100"));
        QTRY_COMPARE(previewOf(host)->document()->totalAmountMinor, qint64(10000));
        // Looked up only after the new total has arrived, since the empty invoice had no QR widget
        // to find.
        auto *qr = previewOf(host)->findChild<InvoicePaymentQrPreview *>();
        QVERIFY(qr);
        QVERIFY2(!qr->payload().isEmpty(), qPrintable(qr->lines().join(QLatin1Char('|'))));
        QVERIFY(previewOf(host)->findChild<QWidget *>(QStringLiteral("invoiceLivePreview-qrSection")));
        QVERIFY(qr->lines().contains(QStringLiteral("Račun: ") + valid));
    }

    // Under the offscreen platform: build/<preset>/screenshots/invoice-editor-*.png.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("historical");
        QTest::addColumn<QString>("file");
        QTest::newRow("beside, light") << QSize(1400, 900) << false << false << "invoice-editor-preview-light.png";
        QTest::newRow("beside, dark") << QSize(1400, 900) << true << false << "invoice-editor-preview-dark.png";
        QTest::newRow("under, light") << QSize(1000, 900) << false << false << "invoice-editor-preview-under.png";
        QTest::newRow("historical entry") << QSize(1400, 900) << false << true << "invoice-editor-historical.png";
    }

    // Fails only if the editor does not open, the preview does not settle or the picture can't be
    // saved; how the picture looks is left to the eye.
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, historical);
        QFETCH(QString, file);
        // Font and theme are set before the host is built, so the widgets are created with them.
        design::testing::useBundledFont();
        design::testing::applySampleTheme(dark);
        ScreenHost host(&m_fixture->workspace.container(), rootPage, size);
        InvoiceEditorInputs inputs;
        inputs.historical = historical;
        InvoiceEditorPage *page = openEditor(host, *m_fixture, inputs);
        QVERIFY(page);
        chooseClient(host, m_fixture->clientId);
        typeDescription(host, 1, QStringLiteral("Izrada veb sajta"));
        typePrice(host, 1, QStringLiteral("120000"));
        // A historical entry gets its own number, issue date and paid mark here, so the picture
        // shows these fields filled.
        if (historical) {
            testsupport::typeInto(editorWidget<QLineEdit>(host, names::numberLabel), QStringLiteral("12/2024"));
            page->state()->set(&InvoiceEditorFields::issueDate, std::optional<QDate>(QDate(2025, 1, 8)));
            page->setHistoricalPaid(true);
        }
        // The viewer alone could still show an earlier state; current and not pending means the
        // typed price is in the picture.
        QTRY_VERIFY(previewOf(host)->viewer() && previewOf(host)->renderer()->isCurrent() &&
                    !previewOf(host)->renderer()->isPending());
        QTest::qWait(100);
        const QImage image = host.window()->grab().toImage();
        QVERIFY(image.save(design::testing::screenshotFolder() + QLatin1Char('/') + file));
        design::testing::applySampleTheme(false);
    }

private:
    std::unique_ptr<EditorFixture> m_fixture;
};

KORVIK_TEST_MAIN(InvoiceEditorPreviewTest)
#include "invoice_editor_preview_test.moc"
