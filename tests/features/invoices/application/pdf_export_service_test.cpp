/*
 * Builds invoice PDFs from one seeded database row and checks their text, their file name, their
 * hand-over to a gateway and the messages reported on failure. initTestCase writes the row and
 * keeps its id, which the later tests reuse, so it has to run first. service() joins a new
 * exporter to the shared recording gateway, and some tests swap in their own PDF builder to force
 * bad attempts. The gateway keeps its calls, its answer and its failure switch from one test to
 * the next, so a test that counts calls clears them beforehand.
 */
#include "account_workspace_fixture.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/documents/pdf_theme.h"
#include "core/files/pdf_output_gateway.h"
#include "document_rows.h"
#include "features/invoices/application/invoice_pdf_document.h"
#include "features/invoices/application/pdf_export_service.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "task_wait.h"
#include "test_main.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>

using korvik::DateTime;
using korvik::database::Session;
using korvik::testing::DocumentRows;
using korvik::testing::write;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForTask;
using namespace korvik::invoices;

namespace {

// A gateway that records what it is asked to deliver and answers as told.
class RecordingGateway : public korvik::files::PdfOutputGateway
{
public:
    // One hand-over as the gateway received it; action holds the name of the method called, so a
    // single list shows both order and content.
    struct Call
    {
        QString action;
        QByteArray bytes;
        QString fileName;
    };

    QList<Call> calls;
    // An empty optional stands for a cancelled save, which the exporter must report as a failure
    // of its own.
    std::optional<QString> saveAnswer = QStringLiteral("/tmp/saved.pdf");
    // While set, download, print and share throw after recording the call, so failed deliveries
    // appear in the list too.
    bool fail = false;

    // The co_return makes this a coroutine, so the exception is kept in the returned task and
    // surfaces where that task is awaited, not at the call.
    QCoro::Task<std::optional<QString>> download(QByteArray bytes, QString fileName) override
    {
        calls.append({QStringLiteral("download"), bytes, fileName});
        if (fail)
            throw korvik::FileSystemError(QStringLiteral("Fajl nije moguće sačuvati."), QStringLiteral("/tmp/x"));
        co_return saveAnswer;
    }
    QCoro::Task<> print(QByteArray bytes, QString fileName) override
    {
        calls.append({QStringLiteral("print"), bytes, fileName});
        if (fail)
            throw korvik::StateError(korvik::TechnicalText(QStringLiteral("printer gone")));
        co_return;
    }
    QCoro::Task<> share(QByteArray bytes, QString fileName) override
    {
        calls.append({QStringLiteral("share"), bytes, fileName});
        if (fail)
            throw korvik::FileSystemError(QStringLiteral("Deljenje PDF-a nije uspelo."), QStringLiteral("/tmp"));
        co_return;
    }
};

// Joins the text of the pages with no separator. The buffer is declared before the document
// because the document reads from it and must be destroyed first.
QString pdfText(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QString text;
    for (int page = 0; page < document.pageCount(); ++page)
        text += document.getAllText(page).text();
    return text;
}

// Runs the work and returns the message of its PdfExportException. Other exception types pass
// through, and a run without an exception yields "no failure", which then shows up as a mismatch
// in QCOMPARE.
template <typename Work> QString failureOf(Work work)
{
    try {
        work();
    } catch (const PdfExportException &error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

} // namespace

class PdfExportServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void buildsTheStoredDocument();
    void deliversByTheChosenAction();
    void reportsDeliveryFailures();
    void triesTheBuildTwiceAndChecksEachAttempt();
    void refusesADocumentThatIsGone();
    void theObjectGraphBuildsTheService();

private:
    // The default argument is the real PDF builder; tests pass another one to control what each
    // build attempt returns.
    PdfExportService service(PdfExportService::InvoicePdfBuilder builder = &InvoicePdfDocument::build);

    AccountWorkspaceFixture m_workspace;
    // Shared ownership lets a service deliver through the same object whose answers the test sets
    // and whose calls it reads.
    std::shared_ptr<RecordingGateway> m_gateway = std::make_shared<RecordingGateway>();
    qint64 m_invoiceId = 0;
};

void PdfExportServiceTest::initTestCase()
{
    korvik::documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
    auto work = [](Session &s) {
        DocumentRows rows(s);
        rows.company();
        const qint64 client = rows.client(QStringLiteral("Klijent Jug d.o.o."), QStringLiteral("101202303"));
        const qint64 id = rows.document({.totalMinor = 90000,
                                         .clientId = client,
                                         .clientName = QStringLiteral("Klijent Jug d.o.o."),
                                         .number = 12});
        rows.item(id, QStringLiteral("Konsultacije"), 0, QStringLiteral("sat"));
        rows.payment(id, 5000, DateTime::local(2025, 3, 10));
        // Sets the note and the issuer name directly, because buildsTheStoredDocument looks for
        // both texts in the finished PDF.
        s.execute(QStringLiteral("UPDATE invoices SET note = 'Hvala na saradnji.', payment_account = "
                                 "'160-0000000012345-95', issuer_name = 'Agencija Sever PR' WHERE id = ?"),
                  {id});
        return id;
    };
    // write hands back what the lambda returns, here the id of the new invoice.
    m_invoiceId = write(*m_workspace.database(), std::move(work));
}

PdfExportService PdfExportServiceTest::service(PdfExportService::InvoicePdfBuilder builder)
{
    return PdfExportService(std::make_shared<InvoiceRepository>(m_workspace.database()), m_gateway, std::move(builder),
                            {});
}

void PdfExportServiceTest::buildsTheStoredDocument()
{
    const GeneratedPdfDocument document = waitForTask(service().buildInvoice(m_invoiceId));
    ensureValidPdf(document.bytes);
    QCOMPARE(document.fileName, QStringLiteral("Faktura_12-2025.pdf"));
    const QString text = pdfText(document.bytes);
    // The payment reference uses the same number and year as the file name: invoice 12 gives
    // 12-2025 in both.
    for (const QString &expected :
         {QStringLiteral("Klijent Jug d.o.o."), QStringLiteral("Agencija Sever PR"), QStringLiteral("Konsultacije"),
          QStringLiteral("Hvala na saradnji."), QStringLiteral("Poziv na broj: 12-2025")})
        QVERIFY2(text.contains(expected), qPrintable(expected));
}

void PdfExportServiceTest::deliversByTheChosenAction()
{
    m_gateway->calls.clear();
    const PdfExportService exporter = service();
    const GeneratedPdfDocument saved = waitForTask(exporter.exportInvoice(m_invoiceId, PdfExportAction::download));
    waitForTask(exporter.exportInvoice(m_invoiceId, PdfExportAction::print));
    waitForTask(exporter.exportInvoice(m_invoiceId, PdfExportAction::share));
    // The size is checked first, since at() needs a valid index and a failed QCOMPARE leaves the
    // test before it is reached.
    QCOMPARE(m_gateway->calls.size(), 3);
    QCOMPARE(m_gateway->calls.at(0).action, QStringLiteral("download"));
    QCOMPARE(m_gateway->calls.at(1).action, QStringLiteral("print"));
    QCOMPARE(m_gateway->calls.at(2).action, QStringLiteral("share"));
    for (const RecordingGateway::Call &call : std::as_const(m_gateway->calls)) {
        QCOMPARE(call.fileName, QStringLiteral("Faktura_12-2025.pdf"));
        ensureValidPdf(call.bytes);
    }
    // The document returned to the caller must be byte for byte the one delivered, not the result
    // of a second build.
    QCOMPARE(m_gateway->calls.at(0).bytes, saved.bytes);
}

void PdfExportServiceTest::reportsDeliveryFailures()
{
    const PdfExportService exporter = service();
    m_gateway->fail = false;
    // Nothing is thrown in this case: the empty answer alone has to become the cancellation
    // message.
    m_gateway->saveAnswer.reset();
    QCOMPARE(failureOf([&] { waitForTask(exporter.exportInvoice(m_invoiceId, PdfExportAction::download)); }),
             QStringLiteral("Čuvanje PDF-a je otkazano."));
    m_gateway->saveAnswer = QStringLiteral("/tmp/saved.pdf");
    m_gateway->fail = true;
    // The gateway throws a message with different wording, so this shows that the exporter puts
    // its own text in place of it.
    QCOMPARE(failureOf([&] { waitForTask(exporter.exportInvoice(m_invoiceId, PdfExportAction::download)); }),
             QStringLiteral("PDF fajl nije sačuvan."));
    // Here the gateway throws a StateError holding technical text, which must not reach the caller
    // as the message.
    QCOMPARE(failureOf([&] { waitForTask(exporter.exportInvoice(m_invoiceId, PdfExportAction::print)); }),
             QStringLiteral("PDF nije moguće odštampati."));
    QCOMPARE(failureOf([&] { waitForTask(exporter.exportInvoice(m_invoiceId, PdfExportAction::share)); }),
             QStringLiteral("Deljenje PDF-a nije uspelo."));
    // The gateway outlives this test, so a switch left on would make later deliveries fail.
    m_gateway->fail = false;

    // The actions check what they deliver, whoever made it.
    const PdfActions actions(m_gateway);
    m_gateway->calls.clear();
    // The bytes start with a PDF header but are cut off, so looking at the header alone would let
    // them through. The empty call list then shows that the check comes before delivery.
    QCOMPARE(failureOf([&] { waitForTask(actions.printPdf(QByteArray("%PDF-1.4 cut"), QStringLiteral("a.pdf"))); }),
             QStringLiteral("Generisani PDF nije ispravan."));
    QVERIFY(m_gateway->calls.isEmpty());
    // The expected name follows from the input: the outer spaces go, the slash and the colon
    // become hyphens, the inner space becomes an underscore and .pdf is added, so " a/b: c " ends
    // as "a-b-_c.pdf".
    waitForTask(actions.download(waitForTask(service().buildInvoice(m_invoiceId)).bytes, QStringLiteral(" a/b: c ")));
    QCOMPARE(m_gateway->calls.last().fileName, QStringLiteral("a-b-_c.pdf"));
}

void PdfExportServiceTest::triesTheBuildTwiceAndChecksEachAttempt()
{
    int calls = 0;
    // The first attempt returns a cut-off file without throwing, and the second runs the real
    // builder. The retry must therefore be set off by checking the bytes, not only by an
    // exception.
    const auto flaky = [&calls](InvoiceDetails details) -> QCoro::Task<QByteArray> {
        ++calls;
        if (calls == 1)
            co_return QByteArray("%PDF-1.4 cut short");
        co_return co_await InvoicePdfDocument::build(std::move(details));
    };
    // The temporary service lives until the end of this full expression, so the builder it holds
    // stays alive while waitForTask runs the coroutine.
    const GeneratedPdfDocument document = waitForTask(service(flaky).buildInvoice(m_invoiceId));
    QCOMPARE(calls, 2);
    ensureValidPdf(document.bytes);

    calls = 0;
    // Both attempts return unusable bytes, so the count of 2 below shows that the build is not
    // tried a third time.
    const auto broken = [&calls](InvoiceDetails) -> QCoro::Task<QByteArray> {
        ++calls;
        co_return QByteArray("not a pdf at all");
    };
    QCOMPARE(failureOf([&] { waitForTask(service(broken).buildInvoice(m_invoiceId)); }),
             QStringLiteral("Generisani PDF nije ispravan."));
    QCOMPARE(calls, 2);

    calls = 0;
    // The unreachable co_return is what makes the lambda a coroutine; without it the exception
    // would leave the call directly instead of travelling in the task.
    const auto throwing = [&calls](InvoiceDetails) -> QCoro::Task<QByteArray> {
        ++calls;
        throw korvik::StateError(korvik::TechnicalText(QStringLiteral("engine stopped")));
        co_return QByteArray();
    };
    // Cleared so that the final check proves this failed build delivered nothing.
    m_gateway->calls.clear();
    QCOMPARE(failureOf([&] { waitForTask(service(throwing).exportInvoice(m_invoiceId, PdfExportAction::print)); }),
             QStringLiteral("PDF dokument nije moguće napraviti."));
    QCOMPARE(calls, 2);
    QVERIFY(m_gateway->calls.isEmpty());
}

void PdfExportServiceTest::refusesADocumentThatIsGone()
{
    // The offset of 1000 leads well past the id of the seeded invoice, to one this test class has
    // not written.
    QCOMPARE(failureOf([&] { waitForTask(service().buildInvoice(m_invoiceId + 1000)); }),
             QStringLiteral("Dokument nije pronađen."));
}

void PdfExportServiceTest::theObjectGraphBuildsTheService()
{
    auto &container = m_workspace.container();
    const auto gateway = container.read(korvik::app::pdfOutputGatewayProvider);
    // The cast gives null for any other gateway type, so this fails if the container supplies
    // something else.
    QVERIFY(std::dynamic_pointer_cast<korvik::files::PlatformPdfOutputGateway>(gateway));
    const auto exporter = container.read(korvik::app::pdfExportServiceProvider);
    QVERIFY(exporter);
    // Finding the seeded invoice shows that the container's service reads the same database as the
    // fixture.
    const GeneratedPdfDocument document = waitForTask(exporter->buildInvoice(m_invoiceId));
    QCOMPARE(document.fileName, QStringLiteral("Faktura_12-2025.pdf"));
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp file.
KORVIK_TEST_MAIN(PdfExportServiceTest)
#include "pdf_export_service_test.moc"
