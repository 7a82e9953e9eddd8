/*
 * Tests how an invoice email is handed to the desktop. Composing writes the PDF into a private
 * draft folder, starts a runner program with the message as arguments, and turns its exit code
 * into an outcome, falling back to a mailto link when the runner reports 2 or cannot start. A
 * small shell script plays the runner and a lambda plays the link opener, so both hand-offs can be
 * inspected afterwards. Further cases cover refused input, link encoding and building a message
 * from a stored invoice.
 */
#include "core/platform/known_folders.h"
#include "features/invoices/application/invoice_email_gateway.h"
#include "features/invoices/application/pdf_actions.h"
#include "features/invoices/application/system_invoice_email_gateway.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using korvik::DateTime;
using korvik::testsupport::waitForTask;
using namespace korvik::invoices;

// Lets the outcome enum travel through QTest's data table, where addColumn and QFETCH need a known
// metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(InvoiceEmailOutcome)

namespace {

// Has both the %PDF header and the closing %%EOF marker, so it passes as a whole document. The
// refusal test uses bytes without that ending.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.7\n1 0 obj <<>> endobj\ntrailer <<>>\n%%EOF\n");

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the callers.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A runner stand-in that keeps its arguments (NUL-separated, so line breaks survive) beside
// itself and exits with the given code.
QString fakeRunner(const QString &folder, int exitCode)
{
    const QString path = QDir(folder).filePath(QStringLiteral("fake_runner"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fake runner");
    // The shell's printf repeats its format for each argument, so every argument ends in a NUL. $0
    // is the script's own path, which puts the record in fake_runner.args next to it.
    script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args\"\nexit " + QByteArray::number(exitCode) + "\n");
    // Closed before it is run, so that the whole script is on disk and no write handle keeps the
    // system from executing it.
    script.close();
    // A newly written file is not executable, and without the owner's execute bit the runner could
    // not start.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList recordedArguments(const QString &runner)
{
    const QByteArray bytes = contents(runner + QStringLiteral(".args"));
    QStringList arguments;
    for (const QByteArray &part : bytes.split('\0'))
        arguments << QString::fromUtf8(part);
    // Each argument ends in a NUL, so the split leaves one empty part after the last: "a\0b\0"
    // gives a, b and an empty string. Dropping only that part keeps arguments that are really
    // empty. A missing record also comes out as an empty list.
    if (!arguments.isEmpty())
        arguments.removeLast();
    return arguments;
}

// Every text field carries something that has to be cleaned before the hand-off: spaces and a line
// break around the recipient, a line break in the subject, a NUL in the body and a slash in the
// file name. QStringLiteral takes its length from the literal, so the text after the NUL is kept.
InvoiceEmailMessage message()
{
    InvoiceEmailMessage message;
    message.recipient = QStringLiteral(" kupac@example.rs\r\n");
    message.subject = QStringLiteral("Faktura 12/2025\nSever");
    message.body = QStringLiteral("Poštovani,\n\nu prilogu.\0kraj");
    message.pdfBytes = kPdf;
    message.pdfFileName = QStringLiteral("Faktura_12/2025.pdf");
    return message;
}

} // namespace

class SystemInvoiceEmailGatewayTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::shared_ptr<korvik::platform::RootedKnownFolders> m_folders;
    // Links the gateway asked to open, in order. The lambda notes each one before it answers, so
    // failed openings are recorded too.
    QList<QUrl> m_opened;

    // The lambda captures this test object, and openerOpens decides what it reports back, so no
    // real mail program is started.
    SystemInvoiceEmailGateway gateway(const QString &runner, bool openerOpens)
    {
        return SystemInvoiceEmailGateway(m_folders, runner, [this, openerOpens](const QUrl &url) {
            m_opened << url;
            return openerOpens;
        });
    }

private slots:
    // Runs before each test function and each data row. Replacing the temporary folder deletes the
    // previous one, so no draft, runner or link carries over. The known folders are built from its
    // path and so have to come after it.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_folders = std::make_shared<korvik::platform::RootedKnownFolders>(m_root->path());
        m_opened.clear();
    }

    // An exit code of -1 stands for a runner that does not exist. Only exit code 2 and a failed
    // start lead to the mailto link, and the opener's answer then decides between a composer
    // without attachment and unavailable. After a cancel, no link is opened.
    void handsOffThroughTheRunner_data()
    {
        QTest::addColumn<int>("runnerExit");
        QTest::addColumn<bool>("openerOpens");
        QTest::addColumn<InvoiceEmailOutcome>("outcome");
        QTest::addColumn<bool>("mailto");
        QTest::newRow("runner 0") << 0 << true << InvoiceEmailOutcome::composerOpenedWithAttachment << false;
        QTest::newRow("runner 1") << 1 << true << InvoiceEmailOutcome::cancelled << false;
        QTest::newRow("runner 2, mailto opens")
            << 2 << true << InvoiceEmailOutcome::composerOpenedWithoutAttachment << true;
        QTest::newRow("runner 2, mailto fails") << 2 << false << InvoiceEmailOutcome::unavailable << true;
        QTest::newRow("runner does not start, mailto opens")
            << -1 << true << InvoiceEmailOutcome::composerOpenedWithoutAttachment << true;
        QTest::newRow("runner does not start, mailto fails") << -1 << false << InvoiceEmailOutcome::unavailable << true;
    }

    void handsOffThroughTheRunner()
    {
        QFETCH(int, runnerExit);
        QFETCH(bool, openerOpens);
        QFETCH(InvoiceEmailOutcome, outcome);
        QFETCH(bool, mailto);
        const QString runner = runnerExit < 0 ? m_root->filePath(QStringLiteral("no_such_runner"))
                                              : fakeRunner(m_root->path(), runnerExit);
        SystemInvoiceEmailGateway hand = gateway(runner, openerOpens);

        const InvoiceEmailResult result = waitForTask(hand.compose(message()));

        QCOMPARE(result.outcome, outcome);
        // The saved PDF is expected for every outcome, cancelled and unavailable included, so the
        // user still has a file to attach by hand.
        QVERIFY(result.attachmentPath);
        const QString path = *result.attachmentPath;
        QCOMPARE(contents(path), kPdf);
        // The slash in the requested name has become a dash. Left as it was, it would split the
        // name into a folder and a file.
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Faktura_12-2025.pdf"));
        const QFileInfo draft(QFileInfo(path).absolutePath());
        QCOMPARE(draft.absolutePath(), m_folders->temporary() + QStringLiteral("/Trevalo-email"));
        QVERIFY(draft.fileName().startsWith(QStringLiteral("draft-")));
        // Nothing for the group or others.
        constexpr int kGroupAndOthers = 0x0077;
        QCOMPARE(int(draft.permissions() & kGroupAndOthers), 0);
        // On a folder the execute bit is the right to enter it, so the owner needs it to reach the
        // PDF inside.
        QCOMPARE(int(draft.permissions() & QFile::ExeOwner), int(QFile::ExeOwner));
        QCOMPARE(int(QFileInfo(path).permissions() & kGroupAndOthers), 0);
        // The cleaned fields arrive as separate arguments in a fixed order. The subject is reduced
        // to one line, while the body keeps its line breaks and loses only the NUL. Without a
        // runner there is no record to read.
        if (runnerExit >= 0) {
            QCOMPARE(recordedArguments(runner),
                     (QStringList{QStringLiteral("--compose-email"), QStringLiteral("kupac@example.rs"),
                                  QStringLiteral("Faktura 12/2025 Sever"),
                                  QStringLiteral("Poštovani,\n\nu prilogu.kraj"), path}));
        }
        QCOMPARE(m_opened.size(), mailto ? 1 : 0);
        if (mailto) {
            QCOMPARE(m_opened.first().scheme(), QStringLiteral("mailto"));
            QCOMPARE(m_opened.first().path(), QStringLiteral("kupac@example.rs"));
        }
    }

    void everyDraftHasAFolderOfItsOwn()
    {
        SystemInvoiceEmailGateway hand = gateway(fakeRunner(m_root->path(), 0), false);
        const InvoiceEmailResult first = waitForTask(hand.compose(message()));
        const InvoiceEmailResult second = waitForTask(hand.compose(message()));
        // Both messages have the same file name, so separate folders are what keeps the second
        // draft from overwriting the first.
        QVERIFY(QFileInfo(*first.attachmentPath).absolutePath() != QFileInfo(*second.attachmentPath).absolutePath());
        QCOMPARE(contents(*first.attachmentPath), kPdf);
    }

    void refusesAPdfThatIsNotWhole()
    {
        const QString runner = fakeRunner(m_root->path(), 0);
        SystemInvoiceEmailGateway hand = gateway(runner, true);
        InvoiceEmailMessage broken = message();
        // Starts like a PDF but lacks the closing marker. The missing argument record and the
        // empty link list then show that the refusal came before either hand-off.
        broken.pdfBytes = QByteArrayLiteral("%PDF-1.7 cut off");
        QVERIFY_THROWS_EXCEPTION(PdfExportException, waitForTask(hand.compose(broken)));
        QVERIFY(!QFileInfo::exists(runner + QStringLiteral(".args")));
        QVERIFY(m_opened.isEmpty());
    }

    void refusesADraftFolderThatIsALink()
    {
        QTemporaryDir elsewhere;
        // The link has to sit exactly where the gateway puts its drafts, and before composing
        // starts. If the gateway followed it, the PDF would land in the other folder, which is
        // checked to be empty at the end.
        QVERIFY(QFile::link(elsewhere.path(), m_folders->temporary() + QStringLiteral("/Trevalo-email")));
        SystemInvoiceEmailGateway hand = gateway(fakeRunner(m_root->path(), 0), true);
        QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, waitForTask(hand.compose(message())));
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    void theMailtoLinkEncodesEveryField()
    {
        // The recipient and the body both try to add mail fields of their own. Their ?, = and &
        // have to be percent-encoded so that they stay text, and the body's line break becomes
        // %0D%0A.
        const QUrl url = SystemInvoiceEmailGateway::mailtoUrl(QStringLiteral("a@b.rs?attach=/etc/passwd"),
                                                              QStringLiteral("Faktura & više"),
                                                              QStringLiteral("Red 1\nRed 2&cc=x@y.rs"));
        const QByteArray encoded = url.toEncoded();
        QCOMPARE(encoded, QByteArray("mailto:a@b.rs%3Fattach%3D%2Fetc%2Fpasswd?subject=Faktura%20%26%20vi%C5%A1e"
                                     "&body=Red%201%0D%0ARed%202%26cc%3Dx%40y.rs"));
        const QUrlQuery query(url);
        // Only subject and body count as query items. A third would mean that the cc text in the
        // body had become a field.
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Faktura & više"));
    }

    void aMessageFromAStoredInvoice()
    {
        InvoiceDetails details;
        details.company.name = QStringLiteral("Agencija Sever");
        details.invoice.documentKind = QStringLiteral("invoice");
        details.invoice.status = QStringLiteral("sent");
        details.invoice.market = QStringLiteral("domestic");
        details.invoice.language = QStringLiteral("sr");
        details.invoice.currency = QStringLiteral("RSD");
        details.invoice.invoiceNumber = 12;
        details.invoice.invoiceYear = 2025;
        details.invoice.issueDate = DateTime::local(2025, 3, 5);
        details.invoice.issuerName = QStringLiteral("Sever PR");
        korvik::database::Client client;
        client.name = QStringLiteral("Kupac");
        client.email = QStringLiteral(" kupac@example.rs ");
        details.client = client;
        const GeneratedPdfDocument pdf{kPdf, QStringLiteral("Faktura_12-2025.pdf")};

        const InvoiceEmailMessage made = InvoiceEmailMessage::fromInvoice(details, pdf);

        QCOMPARE(made.recipient, QStringLiteral("kupac@example.rs"));
        QVERIFY2(made.subject.startsWith(QStringLiteral("Faktura 12")), qPrintable(made.subject));
        QVERIFY(made.body.contains(made.subject));
        // The signature comes from the issuer name stored on the invoice, not from the company's
        // current name, which is different here on purpose.
        QVERIFY(made.body.endsWith(QStringLiteral("Sever PR\n")));
        QCOMPARE(made.pdfBytes, kPdf);
        QCOMPARE(made.pdfFileName, pdf.fileName);
        details.client->email.reset();
        // A client without an email gives an empty recipient rather than an error.
        QCOMPARE(InvoiceEmailMessage::fromInvoice(details, pdf).recipient, QString());
    }
};

KORVIK_TEST_GUILESS_MAIN(SystemInvoiceEmailGatewayTest)
#include "system_invoice_email_gateway_test.moc"
