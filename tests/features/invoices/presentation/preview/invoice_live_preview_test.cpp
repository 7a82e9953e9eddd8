/*
 * Drives an InvoiceLivePreview inside a shown window and checks what it displays while PDF builds
 * are pending, finished or failed. A document goes in through setDocument, the injected builder
 * turns it into bytes, and the panel answers with its waiting label, error label, viewer, output
 * buttons and payment QR block. Tests that care about timing hold each build back on a promise, so
 * they choose when a result arrives. Downloads and prints end in a recording gateway that replaces
 * the real one through a provider override. Results that need the event loop are polled with QTRY
 * macros, while plain checks right after a call require an immediate effect.
 */
#include "app/design/trevalo_segmented_control.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/documents/pdf_theme.h"
#include "core/files/pdf_output_gateway.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/collapsible_section.h"
#include "features/invoices/application/invoice_pdf_document.h"
#include "features/invoices/presentation/preview/invoice_live_preview.h"
#include "features/invoices/presentation/preview/invoice_payment_qr_preview.h"
#include "features/invoices/presentation/preview/invoice_pdf_viewer.h"
#include "invoice_document_fixtures.h"
#include "preview_builder_fake.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace korvik;
using namespace korvik::invoices;
using invoices::testing::ManualPdfBuilder;
using invoices::testing::numbered;

namespace {

// Stands in for file and printer output. It keeps the bytes and name of each download and print,
// so a test can compare them with what the builder produced.
class RecordingGateway : public files::PdfOutputGateway
{
public:
    QCoro::Task<std::optional<QString>> download(QByteArray bytes, QString fileName) override
    {
        // The call is recorded before the cancel flag is looked at, so a cancelled download still
        // shows up in the list. Cancelling is reported as an empty optional, a success as a path
        // under /tmp that is never written here.
        downloads.append({bytes, fileName});
        co_return cancelDownload ? std::nullopt : std::optional<QString>(QStringLiteral("/tmp/") + fileName);
    }
    QCoro::Task<> print(QByteArray bytes, QString fileName) override
    {
        prints.append({bytes, fileName});
        co_return;
    }
    QCoro::Task<> share(QByteArray, QString) override { co_return; }

    QList<std::pair<QByteArray, QString>> downloads;
    QList<std::pair<QByteArray, QString>> prints;
    bool cancelDownload = false;
};

// A real PDF, so the viewer has pages to show.
QByteArray realPdf()
{
    return InvoicePdfDocument::write(korvik::testsupport::fixtureDomesticInvoice(false)).bytes;
}

} // namespace

// Slots that need a panel build their own Host, so documents, generations and recorded output do
// not carry over from one test to the next.
class InvoiceLivePreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void boxFollowsTheWindowHeight_data();
    void boxFollowsTheWindowHeight();
    void showsTheWaitUntilTheNewestInputIsRendered();
    void sameObjectIsNoNewRendering();
    void outputButtonsOnlyInOutputModeAndOnlyForTheNewestPdf();
    void failureReplacesThePdfUntilTheNextSuccess();
    void downloadAndPrintDeliverTheShownBytes();
    void failedDownloadIsANotice();
    void qrBlockFollowsThePaymentQr();
    void qrCardShowsWhatItPays();
    void aNewAmountUpdatesTheQrBlockInPlace();

private:
    // One window with the panel in it and the providers it reads. Member order matters: the
    // container's override needs the gateway to exist already, and on destruction the window and
    // its panel go before the container they are attached to.
    struct Host
    {
        explicit Host(InvoiceLivePreview::Builder builder, int height = 900)
            : gateway(std::make_shared<RecordingGateway>()),
              container(
                  {app::pdfOutputGatewayProvider.overrideWithValue(std::shared_ptr<files::PdfOutputGateway>(gateway))})
        {
            window.resize(600, height);
            // The container is attached to the window before the panel is created and added, so
            // the panel finds the overridden gateway from its place in the widget tree.
            app::providers::ProviderScope::attach(&window, &container);
            auto *layout = new QVBoxLayout(&window);
            panel = new InvoiceLivePreview(std::move(builder));
            // Adding the panel to the layout gives it the window as parent, so the window deletes
            // it and the raw pointer in Host owns nothing.
            layout->addWidget(panel);
        }
        // Kept apart from the constructor so that a test can set a document or rearrange the
        // widgets while the panel is still hidden. The isVisible checks need this call, since a
        // child of a hidden window is not visible.
        void show()
        {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        std::shared_ptr<RecordingGateway> gateway;
        app::providers::ProviderContainer container;
        QWidget window;
        InvoiceLivePreview *panel = nullptr;
    };
};

void InvoiceLivePreviewTest::initTestCase()
{
    // Runs once before the first test, because writing a real PDF needs the data directory. The
    // path comes from the environment and not from the binary.
    documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
}

// The box takes the window height less 220, held between 420 and 900. A window of 500 would give
// 280 and is raised to 420, 900 gives 680, and 1400 would give 1180 and is cut to 900.
void InvoiceLivePreviewTest::boxFollowsTheWindowHeight_data()
{
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<int>("boxHeight");
    QTest::newRow("short window: the least") << 500 << 420;
    QTest::newRow("window less 220") << 900 << 680;
    QTest::newRow("tall window: the most") << 1400 << 900;
}

void InvoiceLivePreviewTest::boxFollowsTheWindowHeight()
{
    QFETCH(int, windowHeight);
    QFETCH(int, boxHeight);
    // The formula is checked on its own first and then on a live panel, so a failure tells whether
    // the arithmetic or the layout is wrong.
    QCOMPARE(InvoiceLivePreview::previewBoxHeight(windowHeight), boxHeight);
    ManualPdfBuilder pdf;
    Host host(pdf.builder(), windowHeight);
    host.show();
    QCOMPARE(host.panel->box()->height(), boxHeight);
    // Growing the open window must move the box as well, so the height cannot be a value taken
    // once at construction. Whichever row is running, 1400 ends at the upper limit of 900.
    host.window.resize(600, 1400);
    QTRY_COMPARE(host.panel->box()->height(), 900);
}

void InvoiceLivePreviewTest::showsTheWaitUntilTheNewestInputIsRendered()
{
    ManualPdfBuilder pdf;
    Host host(pdf.builder());
    host.panel->setDocument(numbered(QStringLiteral("1/2025")));
    // Nothing is rendered before the panel is first shown.
    QTest::qWait(InvoiceLivePreviewRenderer::delayMs + 50);
    // The wait is 50 ms longer than the renderer's delay, so a build that ignored the hidden state
    // would have been recorded by now.
    QCOMPARE(pdf.calls.size(), 0);
    host.show();
    QVERIFY(host.panel->preparingLabel()->isVisible());
    QCOMPARE(host.panel->preparingLabel()->text(), QStringLiteral("Priprema PDF pregleda…"));
    QTRY_COMPARE(pdf.calls.size(), 1);
    // The second document arrives while the first build is still open. Finishing that build
    // therefore delivers a result that is already out of date.
    host.panel->setDocument(numbered(QStringLiteral("2/2025")));
    // The result alone does not wake the awaiting builder; it resumes once the promise is
    // finished. Both calls are needed, in this order.
    pdf.calls[0].done->addResult(true);
    pdf.calls[0].done->finish();
    QTRY_COMPARE(pdf.calls.size(), 2);
    // The older PDF is never shown while the newer one is rendered.
    QVERIFY(!host.panel->viewer());
    QVERIFY(host.panel->preparingLabel()->isVisible());

    // A real PDF for the newest input: the viewer shows it, named after panel and generation.
    pdf.calls[1].done->addResult(true);
    pdf.calls[1].done->finish();
    QTRY_VERIFY(host.panel->viewer());
    QVERIFY(!host.panel->preparingLabel()->isVisible());
    // The trailing 2 is the generation: two different documents were set, and the viewer belongs
    // to the second. The digits before it are matched loosely because the panel's number depends
    // on how many panels came earlier.
    QVERIFY(QRegularExpression(QStringLiteral("^invoice-live-\\d+-2$"))
                .match(host.panel->viewer()->objectName())
                .hasMatch());
}

void InvoiceLivePreviewTest::sameObjectIsNoNewRendering()
{
    ManualPdfBuilder pdf;
    Host host(pdf.builder());
    host.show();
    const auto document = numbered(QStringLiteral("1/2025"));
    host.panel->setDocument(document);
    host.panel->setDocument(document);
    // Setting the same shared pointer twice counts once, so the comparison is by object identity.
    // The generation rises inside setDocument, without waiting for a build.
    QCOMPARE(host.panel->renderer()->generation(), 1);
    // An equal value in a new object is a new rendering.
    host.panel->setDocument(numbered(QStringLiteral("1/2025")));
    QCOMPARE(host.panel->renderer()->generation(), 2);
}

void InvoiceLivePreviewTest::outputButtonsOnlyInOutputModeAndOnlyForTheNewestPdf()
{
    const QByteArray bytes = realPdf();
    // Declared before the host, because the builder holds a reference to this list and may append
    // to it for as long as the panel renders.
    QList<std::shared_ptr<QPromise<bool>>> pending;
    // ManualPdfBuilder's bytes are just a header and a trailer, with no page to draw, so this test
    // holds back a real PDF instead. The bytes are read from the lambda's capture after the
    // co_await, which means the stored builder has to outlive every build it started.
    auto builder = [&pending, bytes](InvoiceDocumentData) -> QCoro::Task<QByteArray> {
        auto done = std::make_shared<QPromise<bool>>();
        done->start();
        pending.append(done);
        QFuture<bool> finished = done->future();
        co_await finished;
        co_return bytes;
    };
    Host host(builder);
    host.show();
    host.panel->setDocument(numbered(QStringLiteral("1/2025")));
    QVERIFY(!host.panel->downloadButton()->isVisible());
    QVERIFY(!host.panel->printButton()->isVisible());

    auto *mode = host.panel->findChild<design::TrevaloSegmentedControl *>(QStringLiteral("invoiceLivePreview-mode"));
    QVERIFY(mode);
    // The mode is switched by clicking the segment with this label, so the test covers the
    // control's wiring as well as the panel's own state.
    mode->segmentButton(QStringLiteral("PDF / Štampa"))->click();
    QVERIFY(host.panel->outputMode());
    QVERIFY(host.panel->downloadButton()->isVisible());
    // The buttons appear with the mode but stay disabled, as no build has finished yet. Being
    // visible and being usable are two separate conditions.
    QVERIFY(!host.panel->downloadButton()->isEnabled());
    QTRY_COMPARE(pending.size(), 1);
    pending[0]->addResult(true);
    pending[0]->finish();
    QTRY_VERIFY(host.panel->downloadButton()->isEnabled());
    QVERIFY(host.panel->printButton()->isEnabled());
    QTRY_COMPARE(host.panel->viewer()->document()->pageCount(), 1);
    // The page is drawn, with ink on its paper.
    QTRY_VERIFY(!host.panel->viewer()->pageView(0)->pixmap().isNull());
    // Every third pixel in both directions is sampled, and a grey value under 100 counts as ink.
    // White paper has 255, so a blank page fails while thin antialiased text still leaves enough
    // dark points.
    const QImage page = host.panel->viewer()->pageView(0)->pixmap().toImage();
    bool ink = false;
    for (int y = 0; y < page.height() && !ink; y += 3)
        for (int x = 0; x < page.width() && !ink; x += 3)
            ink = qGray(page.pixel(x, y)) < 100;
    QVERIFY(ink);

    // A newer input disables both until its own PDF is there.
    host.panel->setDocument(numbered(QStringLiteral("2/2025")));
    // Checked straight after setDocument with no event loop in between: the buttons must go off at
    // once, or a click could deliver the PDF of the previous document.
    QVERIFY(!host.panel->downloadButton()->isEnabled());
    QTRY_COMPARE(pending.size(), 2);
    // The second build has started but is not finished, so a running build alone does not enable
    // the buttons.
    QVERIFY(!host.panel->printButton()->isEnabled());
    pending[1]->addResult(true);
    pending[1]->finish();
    QTRY_VERIFY(host.panel->printButton()->isEnabled());

    mode->segmentButton(QStringLiteral("Pregled fakture"))->click();
    QVERIFY(!host.panel->outputMode());
    QVERIFY(!host.panel->downloadButton()->isVisible());
}

void InvoiceLivePreviewTest::failureReplacesThePdfUntilTheNextSuccess()
{
    ManualPdfBuilder pdf;
    Host host(pdf.builder());
    host.show();
    host.panel->setDocument(numbered(QStringLiteral("1/2025")));
    QTRY_COMPARE(pdf.calls.size(), 1);
    // Passing false makes the fake builder throw, so this failure reaches the panel as an
    // exception out of the awaited task.
    pdf.finish(0, false);
    QTRY_VERIFY(host.panel->errorLabel()->isVisible());
    QCOMPARE(host.panel->errorLabel()->text(),
             QStringLiteral("Pregled PDF-a nije dostupan. Proverite podatke fakture."));
    QVERIFY(!host.panel->preparingLabel()->isVisible());
    QVERIFY(!host.panel->viewer());

    // A new document is what leads out of the error state. Its successful build has to bring the
    // viewer and hide the message.
    host.panel->setDocument(numbered(QStringLiteral("2/2025")));
    QTRY_COMPARE(pdf.calls.size(), 2);
    pdf.finish(1);
    QTRY_VERIFY(host.panel->viewer());
    QVERIFY(!host.panel->errorLabel()->isVisible());
}

void InvoiceLivePreviewTest::downloadAndPrintDeliverTheShownBytes()
{
    const QByteArray bytes = realPdf();
    // This builder has nothing to wait for and ignores its document, so each build gives the same
    // bytes and the download can be compared with them exactly.
    auto builder = [bytes](InvoiceDocumentData) -> QCoro::Task<QByteArray> { co_return bytes; };
    Host host(builder);
    host.show();
    auto document = std::make_shared<InvoiceDocumentData>(korvik::testsupport::fixtureDomesticInvoice(false));
    host.panel->setDocument(document);
    host.panel->setOutputMode(true);
    QTRY_VERIFY(host.panel->downloadButton()->isEnabled());
    host.panel->downloadButton()->click();
    QTRY_COMPARE(host.gateway->downloads.size(), 1);
    QCOMPARE(host.gateway->downloads.first().first, bytes);
    QCOMPARE(host.gateway->downloads.first().second, QStringLiteral("Faktura_12-2025.pdf"));
    // The gateway records the call before the panel's own action has ended. Waiting for the busy
    // state to clear keeps the next click from landing on a button that may still be disabled,
    // where Qt would ignore it.
    QTRY_VERIFY(!host.panel->isBusy());
    host.panel->printButton()->click();
    QTRY_COMPARE(host.gateway->prints.size(), 1);
    QCOMPARE(host.gateway->prints.first().second, QStringLiteral("Faktura_12-2025.pdf"));
}

void InvoiceLivePreviewTest::failedDownloadIsANotice()
{
    const QByteArray bytes = realPdf();
    auto builder = [bytes](InvoiceDocumentData) -> QCoro::Task<QByteArray> { co_return bytes; };
    Host host(builder);
    // The flag is read when the download runs, so it can be set after the gateway was handed to
    // the container. The panel then receives an empty optional in place of a path.
    host.gateway->cancelDownload = true;
    // A notice needs an overlay: the panel inside a feedback host.
    auto *feedback = new forms::ActionFeedbackHost(new QWidget);
    // Taking the panel out of the layout leaves the window as its parent. It moves into the
    // feedback host when the inner layout adds it, and this has to be done before the window is
    // shown.
    host.window.layout()->removeWidget(host.panel);
    feedback->child()->setLayout(new QVBoxLayout);
    feedback->child()->layout()->addWidget(host.panel);
    host.window.layout()->addWidget(feedback);
    host.show();
    host.panel->setDocument(numbered(QStringLiteral("1/2025")));
    host.panel->setOutputMode(true);
    QTRY_VERIFY(host.panel->downloadButton()->isEnabled());
    host.panel->downloadButton()->click();
    // Gives the text of the first visible message label, or an empty string while there is none.
    // QTRY_COMPARE calls it again on each poll, so it searches anew and keeps no pointer to a
    // label that may be replaced.
    const auto notice = [&host] {
        for (QLabel *label : host.window.findChildren<QLabel *>(QStringLiteral("centralActionFeedbackMessage")))
            if (label->isVisible())
                return label->text();
        return QString();
    };
    QTRY_COMPARE(notice(), QStringLiteral("PDF: Čuvanje PDF-a je otkazano."));
    // A cancelled download must leave the panel usable, so the same PDF can be downloaded again.
    QTRY_VERIFY(host.panel->downloadButton()->isEnabled());
}

// The block has three forms: a collapsible section around the code, a bare preview with a one-line
// message, or no widget at all. Each is checked right after setDocument, and no PDF build has to
// finish for it.
void InvoiceLivePreviewTest::qrBlockFollowsThePaymentQr()
{
    ManualPdfBuilder pdf;
    Host host(pdf.builder());
    host.show();

    auto domestic = std::make_shared<InvoiceDocumentData>(korvik::testsupport::fixtureDomesticInvoice(false));
    host.panel->setDocument(domestic);
    auto *section = qobject_cast<forms::CollapsibleSection *>(host.panel->qrBlock());
    QVERIFY(section);
    QVERIFY(section->findChild<InvoicePaymentQrPreview *>());

    auto foreign = std::make_shared<InvoiceDocumentData>(korvik::testsupport::fixtureForeignInvoice());
    host.panel->setDocument(foreign);
    auto *direct = qobject_cast<InvoicePaymentQrPreview *>(host.panel->qrBlock());
    QVERIFY(direct);
    QCOMPARE(direct->lines(), QStringList{QStringLiteral("QR: QR plaćanje je dostupno za domaće dokumente u RSD.")});

    auto off = std::make_shared<InvoiceDocumentData>(korvik::testsupport::fixtureDomesticInvoice(false));
    // Same domestic invoice, different branding: the block disappears because of the branding and
    // not because of the kind of document.
    off->brandingJson = korvik::testsupport::fixtureBranding(false, false);
    host.panel->setDocument(off);
    QVERIFY(!host.panel->qrBlock());
}

void InvoiceLivePreviewTest::qrCardShowsWhatItPays()
{
    InvoiceDocumentData document = korvik::testsupport::fixtureDomesticInvoice(false);
    // A part payment is entered so that the amount line can be held against the outstanding sum.
    // The expected text is derived from outstandingMinor() and follows the fixture if its total
    // changes.
    document.paymentsSumMinor = 100000;
    InvoicePaymentQrPreview preview(document);
    QVERIFY(!preview.payload().isEmpty());
    const QStringList lines = preview.lines();
    // The count is checked first because the lines are read by index afterwards.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), QStringLiteral("Skeniraj i plati"));
    QCOMPARE(lines.at(1), document.issuerName);
    QCOMPARE(lines.at(2), QStringLiteral("Račun: ") + korvik::testsupport::kFixtureAccount);
    QCOMPARE(lines.at(3), QStringLiteral("Iznos: ") +
                              formatters::formatCurrency(document.outstandingMinor(), QStringLiteral("RSD")));
    QCOMPARE(lines.at(4), QStringLiteral("Šifra: 221 · Model: 00"));
    QCOMPARE(lines.at(5), QStringLiteral("Poziv na broj: 12-2025"));
    auto *code = preview.findChild<QWidget *>(QStringLiteral("invoicePaymentQrCode"));
    QVERIFY(code);
    QCOMPARE(code->size(), QSize(132, 132));
    QCOMPARE(code->accessibleName(), QStringLiteral("NBS IPS QR za plaćanje dokumenta"));
}

void InvoiceLivePreviewTest::aNewAmountUpdatesTheQrBlockInPlace()
{
    ManualPdfBuilder pdf;
    Host host(pdf.builder());
    host.show();
    InvoiceDocumentData first = korvik::testsupport::fixtureDomesticInvoice(false);
    host.panel->setDocument(std::make_shared<InvoiceDocumentData>(first));
    auto *section = qobject_cast<forms::CollapsibleSection *>(host.panel->qrBlock());
    QVERIFY(section);
    // The section is switched away from its initial state. If the next document rebuilt the block,
    // it would come back in that initial state and the comparison below would fail.
    section->setExpanded(!section->isExpanded());
    const bool expanded = section->isExpanded();
    // Copied out before the update, since the preview may be the very object that changes.
    const QString firstPayload = section->findChild<InvoicePaymentQrPreview *>()->payload();

    // Every keystroke hands a new document: the block the user opened or closed stays, and
    // shows the new amount and code.
    InvoiceDocumentData second = first;
    second.paymentsSumMinor = 100000;
    host.panel->setDocument(std::make_shared<InvoiceDocumentData>(second));
    // Compares pointers: the section must be the same widget, not an equal new one.
    QCOMPARE(host.panel->qrBlock(), section);
    QCOMPARE(section->isExpanded(), expanded);
    // A separate preview built from the second document serves as the expected value, so the
    // updated block has to match a newly made one in both text and code.
    const InvoicePaymentQrPreview fresh(second);
    auto *shown = section->findChild<InvoicePaymentQrPreview *>();
    QCOMPARE(shown->lines(), fresh.lines());
    QCOMPARE(shown->payload(), fresh.payload());
    QVERIFY(shown->payload() != firstPayload);

    // Another form (a message in place of the code) is a new block, and back again.
    host.panel->setDocument(std::make_shared<InvoiceDocumentData>(korvik::testsupport::fixtureForeignInvoice()));
    QVERIFY(qobject_cast<InvoicePaymentQrPreview *>(host.panel->qrBlock()));
    host.panel->setDocument(std::make_shared<InvoiceDocumentData>(first));
    auto *again = qobject_cast<forms::CollapsibleSection *>(host.panel->qrBlock());
    QVERIFY(again);
    // Returning to the first document gives the first payload again, so nothing of the part
    // payment or of the foreign invoice stays behind.
    QCOMPARE(again->findChild<InvoicePaymentQrPreview *>()->payload(), firstPayload);
}

KORVIK_TEST_MAIN(InvoiceLivePreviewTest)
#include "invoice_live_preview_test.moc"
