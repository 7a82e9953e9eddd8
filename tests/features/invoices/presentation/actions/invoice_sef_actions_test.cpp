// The SEF document actions of the controller against fake SEF services (send coordinator and
// sales-document service), over a temporary workspace: the dialogs, the texts and kinds of
// every outcome, the refresh proof, the recovery dialog, the downloads and SEF's own PDF of an
// imported document; and which screens offer the five SEF actions with and without the
// services.

#include "action_test_support.h"

#include "app/design/design_menu_entry.h"
#include "app/design/design_top_bar.h"
#include "app/shell/design_destinations.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/documents/pdf_theme.h"
#include "core/files/file_save.h"
#include "core/files/file_save_native.h"
#include "core/files/pdf_output_gateway.h"
#include "core/files/pdf_print_native.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/feedback_kind.h"
#include "core/forms/ui/form_field.h"
#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/account/application/account_providers.h"
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/application/sef_sales_document_service.h"
#include "features/invoices/application/sef_send_coordinator.h"
#include "features/invoices/application/sef_storno_refresh.h"
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/invoices/presentation/invoice_card.h"
#include "features/settings/presentation/agency_page.h"

#include "design_test_support.h"
#include "test_main.h"

#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

DateTime day(int y, int m, int d)
{
    return DateTime::local(y, m, d);
}

// Shared by two cases: a preflight blocked by an earlier uncertain send, and a send that itself
// ends uncertain. The user must read the same warning not to send again in both.
const QString kUnknownOutcome = QStringLiteral(
    "Nije moguće potvrditi da li je SEF primio fakturu. Nemojte je ponovo slati dok se status ne proveri.");
// Puts the invoices in the state of a document accepted by demo SEF. It has no WHERE clause and so
// touches every row. The check time is left alone, so a test decides for itself whether the status
// counts as checked, with kChecked or with its own SQL.
const QString kSent = QStringLiteral("UPDATE invoices SET sef_status = 'sent', sef_sales_invoice_id = 12, "
                                     "sef_invoice_id = 88, sef_import_environment = 'demo', "
                                     "sef_remote_status = 'Approved'");
// Used both to prepare a row and as the SQL a refresh runs, which is how the fake plays a refresh
// that stored its check time.
const QString kChecked = QStringLiteral("UPDATE invoices SET sef_status_checked_at = 1748000000");

// Builds a real one-page document in memory, because the preview test loads it into a QPdfDocument
// and counts its pages.
QByteArray samplePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("SEF"));
    // Ending the painter makes the writer finish the file; without it the returned bytes could
    // lack the end of the document.
    painter.end();
    return bytes;
}

// Gives the preflight and the send result a test has set beforehand, and notes what the controller
// passed to send. A test that must not send checks that sends is still 0.
struct FakeSendCoordinator : SefSendCoordinator
{
    SefSendPreflight answer;
    SefSendResult result;
    int sends = 0;
    // Empty until the first send, and also when the send had no attachments; the counter tells the
    // two apart.
    std::optional<QString> sentAttachments;
    std::optional<SefEnvironment> sentEnvironment;

    QCoro::Task<SefSendPreflight> preflight(qint64) override { co_return answer; }
    QCoro::Task<SefSendResult> send(qint64, std::optional<QString> attachments, SefEnvironment environment) override
    {
        ++sends;
        sentAttachments = attachments;
        sentEnvironment = environment;
        co_return result;
    }
};

// Stands in for SEF's reading side. The download answers are fixed bytes, recovery answers come
// from a queue, and a refresh can change the stored row, since the actions look at the row
// afterwards.
struct FakeSalesDocuments : SefSalesDocumentService
{
    // Set by the SefFixture constructor. refreshStatus uses it when sqlOnRefresh is filled, so a
    // fake made on its own must get a database before such a refresh.
    std::shared_ptr<database::AppDatabase> database;
    // What SEF's answer writes on the row.
    QString sqlOnRefresh;
    int refreshes = 0;
    // Taken from the front, one for each call to recover. When the queue is empty the answer is
    // unresolved, so a test that sets too few answers sees that outcome.
    QList<SefRecoveryResult> recoveries;
    // One entry per call, in order: empty for a call without an id, otherwise the id the user
    // typed.
    QList<std::optional<qint64>> candidates;
    // Holds a zero byte, a control byte and bytes outside ASCII, so the save test fails if the
    // download is handled as text or as a zero-terminated string.
    QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\"?>\n<Invoice>\xc5\xa1\x00\x01</Invoice>");
    QByteArray pdf = samplePdf();

    QCoro::Task<QString> refreshStatus(qint64) override
    {
        ++refreshes;
        if (!sqlOnRefresh.isEmpty()) {
            // The work object carries its own copy of the SQL, so it does not depend on the fake's
            // member while the database runs it.
            const QString sql = sqlOnRefresh;
            auto work = [sql](database::Session &session) { session.execute(sql); };
            co_await database->run(std::move(work));
        }
        // The returned text stays "Approved" even when the SQL has written "Storno". The test of
        // the remote storno therefore passes only if the action reads the stored row and does not
        // rely on this answer.
        co_return QStringLiteral("Approved");
    }
    // Copies: co_return would move from a member.
    QCoro::Task<QByteArray> downloadXml(qint64) override
    {
        QByteArray bytes = xml;
        co_return bytes;
    }
    QCoro::Task<SefRecoveryResult> recover(qint64, std::optional<qint64> candidate) override
    {
        candidates.append(candidate);
        co_return recoveries.isEmpty() ? SefRecoveryResult::unresolved : recoveries.takeFirst();
    }
    QCoro::Task<QByteArray> downloadPdf(qint64) override
    {
        QByteArray bytes = pdf;
        co_return bytes;
    }
    QCoro::Task<QByteArray> downloadPdfWhenReady(qint64, std::function<bool()> isActive, std::function<void()>) override
    {
        // Follows the caller's sign that it no longer wants the file. Otherwise the PDF is ready
        // at once and the last callback is not used.
        if (!isActive())
            throw StateError(QStringLiteral("Preuzimanje je prekinuto."));
        QByteArray bytes = pdf;
        co_return bytes;
    }
};

// Just print leaves a trace, the file name. Downloads answer as if the user had chosen no file,
// and shares do nothing.
struct RecordingGateway : files::PdfOutputGateway
{
    QStringList printed;
    QCoro::Task<std::optional<QString>> download(QByteArray, QString) override { co_return std::nullopt; }
    QCoro::Task<> print(QByteArray, QString fileName) override
    {
        printed.append(fileName);
        co_return;
    }
    QCoro::Task<> share(QByteArray, QString) override { co_return; }
};

// The actions fixture with both SEF services registered as fakes, and the SEF configuration in
// memory (demo, switched on, with a key) so that the storno switch can be on.
class SefFixture : public ActionsFixture
{
public:
    SefFixture()
    {
        // The database comes from the base fixture, which is complete before this body runs.
        documents->database = database;
        // The overrides capture these copies of the shared pointers, not the fixture. The services
        // the container hands out are thus the same objects that the tests change and inspect.
        const auto send = coordinator;
        const auto reads = documents;
        extraOverrides = {
            app::sefSendCoordinatorProvider.overrideWith(
                [send](app::providers::Ref) -> QCoro::Task<std::shared_ptr<SefSendCoordinator>> { co_return send; }),
            app::sefSalesDocumentServiceProvider.overrideWith(
                [reads](app::providers::Ref) -> QCoro::Task<std::shared_ptr<SefSalesDocumentService>> {
                    co_return reads;
                }),
            app::pdfOutputGatewayProvider.overrideWithValue(std::shared_ptr<files::PdfOutputGateway>(gateway)),
            account::workspaceUserProvider.overrideWithValue(std::optional<QString>()),
            account::accountConfigProvider.overrideWithValue(
                account::AccountConfig(QStringLiteral("production"), QStringLiteral("https://project.example.com"),
                                       QStringLiteral("sb_publishable_x"))),
            app::credentialStoreProvider.overrideWithValue(std::shared_ptr<platform::CredentialStore>(credentials)),
            theme::appearancePreferencesProvider.overrideWithValue(
                std::shared_ptr<platform::PreferencesStore>(preferences)),
        };
        // Has to follow the filling of extraOverrides. A test that adds an override later, as
        // downloadsWithAnUnusualAnswer does, calls it again.
        rewire();
    }

    // Demo SEF switched on with a key for the fixture's company: its storno switch is on.
    void switchSefOn()
    {
        const database::SqlRow company =
            rows(QStringLiteral("SELECT id, tax_id, registration_number FROM companies")).first();
        // The stored settings are kept per company under its row id, so company 1 has keys such as
        // sef_agency_1_enabled.
        const QString prefix =
            QStringLiteral("sef_agency_") + QString::number(company.requireInteger(QStringLiteral("id")));
        // Tax id and registration number joined by a bar: "123" and "456" would give "123|456". A
        // null column becomes an empty part, so the bar is there in either case.
        preferences->setString(prefix + QStringLiteral("_identity"),
                               company.text(QStringLiteral("tax_id")).value_or(QString()) + QLatin1Char('|') +
                                   company.text(QStringLiteral("registration_number")).value_or(QString()));
        preferences->setString(prefix + QStringLiteral("_environment"), QStringLiteral("demo"));
        preferences->setBool(prefix + QStringLiteral("_enabled"), true);
        // The key goes to the credential store and not to the preferences, under a name that
        // includes the environment. The write is asynchronous; waiting for it means the key is
        // there when the method returns.
        testsupport::waitForTask(credentials->write(prefix + QStringLiteral("_demo_api_key"), QStringLiteral("k")));
    }

    // A ready preflight for the document as stored now.
    void ready(qint64 id, SefEnvironment environment)
    {
        // Starts from a blank answer, so no problem or blocking state set earlier stays behind.
        // The details are a snapshot: SQL that should show in the dialog has to run before this
        // call.
        coordinator->answer = SefSendPreflight();
        coordinator->answer.details = testsupport::waitForFuture(repository->getDetails(id));
        coordinator->answer.environment = environment;
    }

    // The title of the notice on screen ("Uspešno", "Upozorenje", ...).
    QString noticeTitle() const
    {
        // More than one label can carry this name, so hidden ones are skipped. An empty string
        // means that no notice is on screen.
        for (auto *label : host->window()->findChildren<QLabel *>(QStringLiteral("centralActionFeedbackTitle"))) {
            if (label->isVisible())
                return label->text();
        }
        return {};
    }

    // These members exist before the constructor body runs, which copies the pointers into the
    // overrides. A test should change the object behind a pointer; putting a new object in the
    // member would leave the container with the old one.
    std::shared_ptr<FakeSendCoordinator> coordinator = std::make_shared<FakeSendCoordinator>();
    std::shared_ptr<FakeSalesDocuments> documents = std::make_shared<FakeSalesDocuments>();
    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<platform::MemoryCredentialStore> credentials = std::make_shared<platform::MemoryCredentialStore>();
    std::shared_ptr<platform::MemoryPreferencesStore> preferences =
        std::make_shared<platform::MemoryPreferencesStore>();
};

QString attachmentJson(const QString &name, qint64 size, char digit)
{
    // The digit closes the id and fills the 64 characters of the hash, so 'a' and 'b' give two
    // distinct attachments. The four values go into one arg call, which replaces them in a single
    // pass: a percent sign in a name is not taken for another placeholder.
    return QStringLiteral(R"({"id":"PDF-6f1c2a9e-4b7d-4e2a-9c1f-0a2b3c4d5e6%1","name":"%2","path":"/tmp/%2","size":%3,)"
                          R"("sha256":"%4"})")
        .arg(QChar::fromLatin1(digit), name, QString::number(size), QString(64, QChar::fromLatin1(digit)));
}

QStringList dialogLines(const testsupport::ScreenHost &host)
{
    QStringList lines;
    // The lines are named by number from 0, and the first missing number ends the list. Comparing
    // the whole list therefore also catches an extra or a misplaced line, and without a dialog the
    // list is empty.
    for (int i = 0;; ++i) {
        auto *line = host.find<QLabel>(QStringLiteral("sefSendLine-") + QString::number(i));
        if (!line)
            return lines;
        lines.append(line->text());
    }
}

QList<InvoiceAction> menuActions(const QList<design::DesignMenuEntry> &entries)
{
    QList<InvoiceAction> actions;
    for (const design::DesignMenuEntry &entry : entries) {
        // Entries whose value is not an action are passed over. The rest keep their menu order,
        // which the tests compare as well.
        if (entry.value.canConvert<InvoiceAction>())
            actions.append(entry.value.value<InvoiceAction>());
    }
    return actions;
}

QList<InvoiceAction> sefDocumentActions(const QList<InvoiceAction> &actions)
{
    QList<InvoiceAction> sef = actions;
    // Works on a copy and keeps the order, so the result can be compared with a list written in
    // the order of the rule.
    sef.removeIf([](InvoiceAction action) { return !isSefDocumentAction(action); });
    return sef;
}

InvoiceListItem listItem(const database::Invoice &invoice)
{
    InvoiceListItem item;
    item.invoice = invoice;
    item.clientName = QStringLiteral("Klijent d.o.o.");
    return item;
}

// One row of sendResults: the coordinator's answer, and the text and title of the notice it must
// lead to. The kind is the displayed title, compared with noticeTitle.
struct SendResultCase
{
    SefSendResult result;
    QString text;
    QString kind;
};

// One row of recoveryResults. The answers are used one per call, so a row that asks for an id
// needs two: needsSalesId first and then the outcome for the typed id.
struct RecoveryCase
{
    QList<SefRecoveryResult> answers;
    bool asksForId = false;
    QString text;
    QString kind;
};

} // namespace

// Needed for the two case types to travel through QTest's data columns. The macro has to stand at
// global scope, after the unnamed namespace that defines them.
Q_DECLARE_METATYPE(SendResultCase)
Q_DECLARE_METATYPE(RecoveryCase)

class InvoiceSefActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before the other tests, so that the PDF code has its data directory, taken
        // from the environment, by the time the first document is made.
        documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
        files::installNativePdfOutputDialogs();
        design::testing::useBundledFont();
        design::testing::applySampleTheme(false);
    }

    void preflightWithAnUncertainSendOpensNoDialog()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        // The answer has no details either, yet the notice is about the uncertain send and not
        // about a missing document. The blocking state is thus looked at before the details.
        fx.coordinator->answer.blockingState = SefSendState::unknownOutcome;
        fx.run(id, InvoiceAction::sendToSef);
        QTRY_COMPARE(fx.host->notice(), kUnknownOutcome);
        QCOMPARE(fx.noticeTitle(), forms::feedbackTitle(forms::FeedbackKind::Warning));
        // Just the root screen is on the stack, so no confirmation was offered that could lead to
        // a second send.
        QCOMPARE(fx.host->depth(), 1);
        QCOMPARE(fx.coordinator->sends, 0);
    }

    // The document went away between the fresh read and the preflight: a text, not a blank one.
    void preflightWithoutTheDocument()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        // The fake's default answer has neither details nor a blocking state, which is how a
        // preflight reports that the document is gone.
        fx.run(id, InvoiceAction::sendToSef);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Dokument više nije dostupan."));
        QCOMPARE(fx.host->depth(), 1);
        QCOMPARE(fx.coordinator->sends, 0);
    }

    void problemsOfThePreflight_data()
    {
        QTest::addColumn<bool>("agencySettings");
        QTest::newRow("agency settings: a dialog") << true;
        QTest::newRow("the document: a warning") << false;
    }

    void problemsOfThePreflight()
    {
        QFETCH(bool, agencySettings);
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.coordinator->answer.details = testsupport::waitForFuture(fx.repository->getDetails(id));
        // Two problems, to show that they are joined with a line break in their given order, in
        // the notice as well as in the dialog.
        fx.coordinator->answer.problems = {QStringLiteral("PIB agencije nije unet."),
                                           QStringLiteral("Matični broj agencije nije unet.")};
        fx.coordinator->answer.agencySettingsProblem = agencySettings;
        const QString message = QStringLiteral("PIB agencije nije unet.\nMatični broj agencije nije unet.");
        // A problem in the document itself is told as a warning with no dialog, because the agency
        // settings could not cure it.
        if (!agencySettings) {
            fx.run(id, InvoiceAction::sendToSef);
            QTRY_COMPARE(fx.host->notice(), message);
            QCOMPARE(fx.noticeTitle(), forms::feedbackTitle(forms::FeedbackKind::Warning));
            QCOMPARE(fx.host->depth(), 1);
            return;
        }
        // The controller is built by hand here since the test needs its own callbacks, with a
        // builder for the settings page that the button opens.
        InvoiceDetails details;
        details.invoice = fx.invoice(id);
        InvoiceActionCallbacks callbacks = fx.callbacks();
        // The builder the shell hands its screens.
        callbacks.agencySettingsPage = app::shell::invoicePages().agencySettings;
        auto controller = std::make_shared<InvoiceActionController>(fx.screen, details, callbacks);
        // The task is kept, not awaited: it stays open through the dialog and then through the
        // settings page.
        QCoro::Task<> task = ActionsFixture::runHeld(controller, InvoiceAction::sendToSef);
        QVERIFY(fx.waitFor(QStringLiteral("sefNotReadyDialog-settings")));
        QCOMPARE(fx.host->find<QLabel>(QStringLiteral("sefNotReadyDialog-title"))->text(),
                 QStringLiteral("Faktura nije spremna za SEF"));
        QCOMPARE(fx.host->find<QLabel>(QStringLiteral("sefNotReadyText"))->text(), message);
        QCOMPARE(fx.host->find<QPushButton>(QStringLiteral("sefNotReadyDialog-close"))->text(),
                 QStringLiteral("Zatvori"));
        auto *settings = fx.host->find<QPushButton>(QStringLiteral("sefNotReadyDialog-settings"));
        QCOMPARE(settings->text(), QStringLiteral("Podešavanja agencije"));
        settings->click();
        QTRY_VERIFY(fx.host->topAs<settings::AgencyPage>());
        // The root and the settings page: the dialog has left the stack before the page came, so
        // popping the page leads straight back to the document.
        QCOMPARE(fx.host->depth(), 2);
        // The action waits until the page is closed.
        QVERIFY(!task.isReady());
        fx.host->navigator()->pop();
        testsupport::waitForTask(std::move(task));
        QCOMPARE(fx.coordinator->sends, 0);
    }

    void confirmationDialog_data()
    {
        // The environment travels as an int, a type QTest knows without a declaration, and is
        // turned back into the enum in the test.
        QTest::addColumn<int>("environment");
        QTest::addColumn<bool>("advance");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstLine");
        // For production the first line warns that this is no test environment; for demo it names
        // DEMO SEF, and so does the title.
        QTest::newRow("production invoice")
            << int(SefEnvironment::production) << false << QStringLiteral("Pošalji fakturu na SEF?")
            << QStringLiteral("Dokument će biti poslat na SEF. Ovo nije testno okruženje.");
        QTest::newRow("demo invoice") << int(SefEnvironment::demo) << false
                                      << QStringLiteral("Pošalji fakturu na DEMO SEF?") << QStringLiteral("DEMO SEF");
        QTest::newRow("demo advance") << int(SefEnvironment::demo) << true
                                      << QStringLiteral("Pošalji avansni račun na DEMO SEF?")
                                      << QStringLiteral("DEMO SEF");
    }

    void confirmationDialog()
    {
        QFETCH(int, environment);
        QFETCH(bool, advance);
        QFETCH(QString, title);
        QFETCH(QString, firstLine);
        SefFixture fx;
        InvoiceContent content = issuableContent(fx.clientId, day(2025, 6, 2), 150000);
        // The advance is received a day before the issue date. With equal dates, a line that
        // printed the wrong one of the two would go unnoticed.
        if (advance)
            content.advanceReceivedAt = day(2025, 6, 1);
        const qint64 id = fx.issue(content, advance ? InvoiceDocumentKind::advance : InvoiceDocumentKind::invoice);
        // The sizes check the rounding of the attachment lines at 1000 bytes to a kB: 12345 is
        // 12.345 and shows as 12.3, while 12350 is 12.35 and shows as 12.4.
        const QString attachments = QLatin1Char('[') + attachmentJson(QStringLiteral("a.pdf"), 12345, 'a') +
                                    QLatin1Char(',') + attachmentJson(QStringLiteral("b.pdf"), 12350, 'b') +
                                    QLatin1Char(']');
        fx.execute(QStringLiteral("UPDATE invoices SET sef_attachments_json = '%1'").arg(attachments));
        // Comes after the UPDATE, because the preflight's details must already contain the
        // attachments that the dialog lists.
        fx.ready(id, SefEnvironment::Value(environment));
        fx.coordinator->result.state = SefSendState::success;

        QCoro::Task<> task = fx.start(id, InvoiceAction::sendToSef);
        QVERIFY(fx.waitFor(QStringLiteral("sefSendDialog-confirm")));
        QCOMPARE(fx.host->find<QLabel>(QStringLiteral("sefSendDialog-title"))->text(), title);
        const database::Invoice row = fx.invoice(id);
        const QString number = numberLabel(row);
        // The whole list in order: an advance differs from an invoice in the label of its number
        // and in its last date, and the attachments come after the common lines.
        QCOMPARE(dialogLines(*fx.host),
                 QStringList(
                     {firstLine,
                      (advance ? QStringLiteral("Broj avansnog računa: ") : QStringLiteral("Broj fakture: ")) + number,
                      QStringLiteral("Kupac: Klijent d.o.o."),
                      QStringLiteral("Iznos: ") + formatters::formatCurrency(row.totalAmountMinor, row.currency),
                      QStringLiteral("Datum izdavanja: 02.06.2025."),
                      advance ? QStringLiteral("Datum prijema avansa: 01.06.2025.")
                              : QStringLiteral("Datum prometa: 02.06.2025."),
                      QStringLiteral("Prilog: a.pdf (12.3 kB)"), QStringLiteral("Prilog: b.pdf (12.4 kB)")}));
        QCOMPARE(fx.host->find<QPushButton>(QStringLiteral("sefSendDialog-cancel"))->text(),
                 QStringLiteral("Odustani"));
        // One row is enough for the picture, so the other rows do not overwrite the file.
        if (environment == int(SefEnvironment::production) && !advance) {
            // The copy in docs/screenshots/ comes from a run under Xvfb.
            design::testing::settle(fx.host->window());
            QVERIFY(fx.host->window()->grab().toImage().save(design::testing::screenshotFolder() +
                                                             QStringLiteral("/invoice-sef-send-dialog.png")));
        }
        fx.host->click(QStringLiteral("sefSendDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        QCOMPARE(fx.coordinator->sends, 1);
        // The attachments go to the coordinator as the very JSON that was stored. What is sent is
        // then what the dialog showed, not a list read again or rebuilt.
        QCOMPARE(fx.coordinator->sentAttachments, std::optional<QString>(attachments));
        // The environment confirmed in the dialog is the one sent to; choosing it anew after the
        // click could move a demo document to production.
        QCOMPARE(int(*fx.coordinator->sentEnvironment), environment);
        const QString sefName =
            environment == int(SefEnvironment::demo) ? QStringLiteral("DEMO SEF") : QStringLiteral("SEF");
        QTRY_COMPARE(fx.host->notice(), (advance ? QStringLiteral("Avansni račun je poslat na ")
                                                 : QStringLiteral("Faktura je poslata na ")) +
                                            sefName + QLatin1Char('.'));
        QCOMPARE(fx.noticeTitle(), forms::feedbackTitle(forms::FeedbackKind::Success));
        // The change callback ran once, so the screen reloads the row a single time after the
        // send.
        QCOMPARE(fx.changes, 1);
    }

    void cancellingTheConfirmationSendsNothing()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.ready(id, SefEnvironment::demo);
        QCoro::Task<> task = fx.start(id, InvoiceAction::sendToSef);
        QVERIFY(fx.waitFor(QStringLiteral("sefSendDialog-cancel")));
        fx.host->click(QStringLiteral("sefSendDialog-cancel"));
        // Cancelling lets the action end in the ordinary way: the task completes, nothing is sent
        // and no notice appears.
        testsupport::waitForTask(std::move(task));
        QCOMPARE(fx.coordinator->sends, 0);
        QCOMPARE(fx.host->notice(), QString());
    }

    void sendResults_data()
    {
        QTest::addColumn<SendResultCase>("c");
        const QString warning = forms::feedbackTitle(forms::FeedbackKind::Warning);
        // Makes a result with nothing but its state, so each row adds just the fields its text
        // depends on.
        auto result = [](SefSendState state) {
            SefSendResult r;
            r.state = state;
            return r;
        };
        QTest::newRow("configurationFailed") << SendResultCase{
            result(SefSendState::configurationFailed),
            QStringLiteral("SEF podešavanja nisu spremna. Proverite agenciju, okruženje i ključ."), warning};
        SefSendResult invalid = result(SefSendState::readinessValidationFailed);
        // The messages are shown without their field names, joined by a line break.
        invalid.validation = SefValidationResult();
        invalid.validation->errors = {{QStringLiteral("issuerTaxId"), QStringLiteral("PIB izdavaoca nije ispravan.")},
                                      {QStringLiteral("attachments"), QStringLiteral("Prilozi su promenjeni.")}};
        QTest::newRow("readinessValidationFailed with its errors")
            << SendResultCase{invalid, QStringLiteral("PIB izdavaoca nije ispravan.\nPrilozi su promenjeni."), warning};
        // With no validation to quote, the text falls back to a general one instead of an empty
        // notice.
        QTest::newRow("readinessValidationFailed without a validation") << SendResultCase{
            result(SefSendState::readinessValidationFailed), QStringLiteral("Faktura nije spremna za SEF."), warning};
        QTest::newRow("alreadySent") << SendResultCase{result(SefSendState::alreadySent),
                                                       QStringLiteral("Ova faktura je već poslata na SEF."), warning};
        QTest::newRow("authenticationFailed")
            << SendResultCase{result(SefSendState::authenticationFailed),
                              QStringLiteral("SEF API ključ nije prihvaćen. Proverite SEF podešavanja."), warning};
        SefSendResult issueDate = result(SefSendState::sefRejected);
        issueDate.httpStatus = 422;
        // The field name picks the sentence about the issue date. SEF's own message, "Bad date",
        // does not appear in the expected text.
        issueDate.detail =
            QStringLiteral(R"({"ErrorCode":"Invalid","Message":"Bad date","FieldName":"Invoice.IssueDate"})");
        QTest::newRow("sefRejected on the issue date")
            << SendResultCase{issueDate,
                              QStringLiteral("SEF je odbio dokument; nije kreiran na SEF-u. Datum izdavanja nije "
                                             "prihvaćen. Proverite datum izdavanja dokumenta. Ispravite podatke pre "
                                             "ponovnog slanja."),
                              warning};
        // With neither a status nor a detail the notice still says that the document was not
        // created, and asks in general terms for its data to be checked.
        QTest::newRow("sefRejected without a readable rejection")
            << SendResultCase{result(SefSendState::sefRejected),
                              QStringLiteral("SEF je odbio dokument; nije kreiran na SEF-u. Proverite podatke "
                                             "dokumenta. Ispravite podatke pre ponovnog slanja."),
                              warning};
        QTest::newRow("networkFailureBeforeSend")
            << SendResultCase{result(SefSendState::networkFailureBeforeSend),
                              QStringLiteral("Slanje nije započeto. Proverite lokalnu vezu i podešavanja."), warning};
        QTest::newRow("unknownOutcome") << SendResultCase{result(SefSendState::unknownOutcome), kUnknownOutcome,
                                                          warning};
        SefSendResult duplicate = result(SefSendState::unknownOutcome);
        // The state stays unknownOutcome, since a duplicate does not prove which earlier send
        // arrived. The code changes the explanation, but the text still tells the user not to send
        // again.
        duplicate.detail = QStringLiteral(R"({"ErrorCode":"DuplicateInvoice"})");
        QTest::newRow("unknownOutcome: SEF names a duplicate")
            << SendResultCase{duplicate,
                              QStringLiteral("SEF prijavljuje da dokument već postoji. Proverite prethodno slanje. "
                                             "Nemojte ga ponovo slati dok se status ne proveri."),
                              warning};
        QTest::newRow("success") << SendResultCase{result(SefSendState::success),
                                                   QStringLiteral("Faktura je poslata na DEMO SEF."),
                                                   forms::feedbackTitle(forms::FeedbackKind::Success)};
    }

    void sendResults()
    {
        QFETCH(SendResultCase, c);
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.ready(id, SefEnvironment::demo);
        // Set before the action starts, though it is used after the click: the preflight is ready
        // in every row, so the rows differ in the send alone.
        fx.coordinator->result = c.result;
        QCoro::Task<> task = fx.start(id, InvoiceAction::sendToSef);
        QVERIFY(fx.waitFor(QStringLiteral("sefSendDialog-confirm")));
        fx.host->click(QStringLiteral("sefSendDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        // One notice, not an error after it: every outcome of the send is a state.
        QTRY_COMPARE(fx.host->notice(), c.text);
        QCOMPARE(fx.noticeTitle(), c.kind);
        QCOMPARE(fx.errors, 0);
        // The change callback also runs when the send fails, because a failed attempt may have
        // changed the stored SEF state too.
        QCOMPARE(fx.changes, 1);
    }

    void refreshWithoutACheckTimeLeavesNoProof()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(kSent);
        fx.execute(kChecked);
        // A proof from an earlier refresh; this one must not leave it standing.
        fx.container->read(sefStornoRefreshProvider(id))->record(fx.invoice(id));
        // Plays a refresh that SEF answered but whose check time was not stored. This has to be an
        // error, since a storno may rest only on a status known to be fresh.
        fx.documents->sqlOnRefresh = QStringLiteral("UPDATE invoices SET sef_status_checked_at = NULL");
        fx.run(id, InvoiceAction::refreshSefStatus);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("SEF status nije pouzdano sačuvan. Storno nije dostupan."));
        QCOMPARE(fx.noticeTitle(), forms::feedbackTitle(forms::FeedbackKind::Error));
        // SEF was really asked, so the missing proof is due to the row and not to an action that
        // stopped early.
        QCOMPARE(fx.documents->refreshes, 1);
        QVERIFY(!fx.container->read(sefStornoRefreshProvider(id))->proof());
    }

    void refreshRecordsTheProofAndTheCardOffersTheSefStorno()
    {
        SefFixture fx;
        fx.switchSefOn();
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(kSent);
        // The card gets a host of its own over the same container, so a proof recorded by the
        // action on the other host is visible to it. It is declared after fx and so destroyed
        // before it, which the captured reference needs.
        testsupport::ScreenHost cards(fx.container.get(),
                                      [&fx, id] { return new InvoiceCard(listItem(fx.invoice(id))); });
        auto *card = cards.topAs<InvoiceCard>();
        // Without the refresh the menu has no storno of the exposed invoice.
        QTRY_VERIFY(menuActions(card->menuEntries()).contains(InvoiceAction::refreshSefStatus));
        // Checked after the menu is known to hold the refresh action; an empty menu that is still
        // loading would pass this line for the wrong reason.
        QVERIFY(!menuActions(card->menuEntries()).contains(InvoiceAction::cancel));

        fx.documents->sqlOnRefresh = kChecked;
        fx.run(id, InvoiceAction::refreshSefStatus);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("SEF status je osvežen."));
        QCOMPARE(fx.noticeTitle(), forms::feedbackTitle(forms::FeedbackKind::Success));
        QCOMPARE(fx.changes, 1);
        const std::optional<SefRefreshProof> proof = fx.container->read(sefStornoRefreshProvider(id))->proof();
        QVERIFY(proof);
        // The proof is compared with the row as read again now, so it must fit what the refresh
        // stored and not the state before it.
        QVERIFY(wasSefStatusExplicitlyRefreshed(fx.invoice(id), proof));
        QCOMPARE(fx.host->depth(), 1);

        // The card of the refreshed row, with the company's storno switch on.
        auto *fresh = new InvoiceCard(listItem(fx.invoice(id)));
        cards.navigator()->pushRoute(app::navigation::RouteSpec::page([fresh] { return fresh; }));
        QTRY_VERIFY(menuActions(fresh->menuEntries()).contains(InvoiceAction::cancel));
        QStringList labels;
        for (const design::DesignMenuEntry &entry : fresh->menuEntries())
            labels.append(entry.label);
        // The action is still cancel, but its label must name SEF, so the user sees that the
        // storno is not just local. A failure prints the labels that were found.
        QVERIFY2(labels.contains(QStringLiteral("Storniraj na SEF-u")), qPrintable(labels.join(u", ")));
    }

    void refreshFindingARemoteStornoOpensTheReconciliation()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(kSent);
        // Writes the remote storno, its confirmation and the check time together, while the local
        // status keeps its old value. That difference is what the reconciliation dialog is for.
        fx.documents->sqlOnRefresh =
            QStringLiteral("UPDATE invoices SET sef_remote_status = 'Storno', sef_storno_state = 'confirmed', "
                           "sef_status_checked_at = 1748000000");
        // start is used here because the action goes on after its notice: it stays open until the
        // dialog is answered.
        QCoro::Task<> task = fx.start(id, InvoiceAction::refreshSefStatus);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("SEF status je osvežen."));
        auto *title = fx.waitFor<QLabel>(QStringLiteral("stornoDialog-title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Uskladi lokalno stanje"));
        fx.host->click(QStringLiteral("stornoCancelButton"));
        testsupport::waitForTask(std::move(task));
        // Cancelling the dialog leaves the local status as it was; SEF's storno alone must not
        // cancel the document.
        QCOMPARE(fx.invoice(id).status, QStringLiteral("sent"));
    }

    void recoveryAsksForAPositiveSalesId()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(QStringLiteral("UPDATE invoices SET sef_status = 'unknown', sef_request_id = 'r1'"));
        // The first call, without an id, asks for one; the second confirms the document by the id
        // typed.
        fx.documents->recoveries = {SefRecoveryResult::needsSalesId, SefRecoveryResult::confirmed};
        QCoro::Task<> task = fx.start(id, InvoiceAction::recoverSef);
        auto *input = fx.waitFor<QLineEdit>(QStringLiteral("sefRecoverySalesId"));
        QVERIFY(input);
        QCOMPARE(fx.host->find<QLabel>(QStringLiteral("sefRecoveryDialog-title"))->text(),
                 QStringLiteral("Proveri dokument sa SEF-a"));
        // Zero is a number but not a positive one, so it tests the limit and not just the parsing.
        testsupport::typeInto(input, QStringLiteral("0"));
        fx.host->click(QStringLiteral("sefRecoveryDialog-confirm"));
        auto *field = fx.host->find<forms::FormField>(QStringLiteral("sefRecoverySalesIdField"));
        QVERIFY(field);
        QCOMPARE(field->errorText(), std::optional<QString>(QStringLiteral("Unesite pozitivan broj.")));
        // Still open, and nothing was asked of SEF with it.
        QVERIFY(fx.host->find(QStringLiteral("sefRecoveryDialog-confirm")));
        // The single entry is the first call without an id; the refused zero was stopped at the
        // field.
        QCOMPARE(fx.documents->candidates.size(), 1);
        fx.host->closeNotice();
        // The spaces around the number must be ignored, so that an id pasted with them arrives as
        // 77.
        testsupport::typeInto(input, QStringLiteral(" 77 "));
        fx.host->click(QStringLiteral("sefRecoveryDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        // Exactly two calls in this order, the first with no id and the second with 77.
        QCOMPARE(fx.documents->candidates, (QList<std::optional<qint64>>{std::nullopt, qint64(77)}));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Dokument je potvrđen na SEF-u. Nova faktura nije poslata."));
    }

    void recoveryResults_data()
    {
        QTest::addColumn<RecoveryCase>("c");
        const QString success = forms::feedbackTitle(forms::FeedbackKind::Success);
        const QString warning = forms::feedbackTitle(forms::FeedbackKind::Warning);
        const QString confirmed = QStringLiteral("Dokument je potvrđen na SEF-u. Nova faktura nije poslata.");
        const QString rejected = QStringLiteral("Prethodni zahtev je SEF izričito odbio. Dokument nije kreiran. "
                                                "Ispravite podatke, pa ga možete ponovo poslati.");
        const QString unresolved = QStringLiteral(
            "Trevalo - Korvik ne može pouzdano da potvrdi ishod prethodnog pokušaja. Proverite dokument na "
            "odgovarajućem SEF okruženju; slanje ostaje blokirano.");
        using R = SefRecoveryResult;
        QTest::newRow("confirmed at once") << RecoveryCase{{R::confirmed}, false, confirmed, success};
        QTest::newRow("rejected at once") << RecoveryCase{{R::rejected}, false, rejected, warning};
        QTest::newRow("unresolved at once") << RecoveryCase{{R::unresolved}, false, unresolved, warning};
        QTest::newRow("confirmed by the given id")
            << RecoveryCase{{R::needsSalesId, R::confirmed}, true, confirmed, success};
        QTest::newRow("unresolved by the given id")
            << RecoveryCase{{R::needsSalesId, R::unresolved}, true, unresolved, warning};
        // A second request for an id is not answered with another dialog. The action ends as
        // unresolved, and sending stays blocked.
        QTest::newRow("another id asked for")
            << RecoveryCase{{R::needsSalesId, R::needsSalesId}, true, unresolved, warning};
    }

    void recoveryResults()
    {
        QFETCH(RecoveryCase, c);
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        // Here the send is still pending, while recoveryAsksForAPositiveSalesId starts from an
        // unknown one: recovery has to work from both states.
        fx.execute(QStringLiteral("UPDATE invoices SET sef_status = 'pending', sef_request_id = 'r1'"));
        fx.documents->recoveries = c.answers;
        QCoro::Task<> task = fx.start(id, InvoiceAction::recoverSef);
        if (c.asksForId) {
            auto *input = fx.waitFor<QLineEdit>(QStringLiteral("sefRecoverySalesId"));
            QVERIFY(input);
            testsupport::typeInto(input, QStringLiteral("4321"));
            fx.host->click(QStringLiteral("sefRecoveryDialog-confirm"));
        }
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), c.text);
        QCOMPARE(fx.noticeTitle(), c.kind);
        // One call when the first answer settles it, two when an id was asked for. More would mean
        // that the action repeats the question by itself.
        QCOMPARE(fx.documents->candidates.size(), c.asksForId ? 2 : 1);
        // The row is reported as changed for every outcome, unresolved included, so the screen
        // does not keep an old SEF state.
        QCOMPARE(fx.changes, 1);
        QCOMPARE(fx.host->depth(), 1);
    }

    void xmlDownloadSavesSefsBytes()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(kSent);
        fx.execute(QStringLiteral("UPDATE invoices SET display_number = '12/2024'"));
        QTemporaryDir folder;
        // Filled by the dialog override below, which captures it and the folder by reference; both
        // are declared first and so outlive it.
        QString suggested;
        // The program's own sefDocumentFileSaveProvider, answered at its save dialog.
        files::ScopedSaveDialogOverride dialog(
            [&](files::SaveDialogRequest request) -> QCoro::Task<std::optional<QString>> {
                suggested = request.suggestedName;
                co_return folder.filePath(request.suggestedName);
            });
        fx.run(id, InvoiceAction::downloadSefXml);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Originalni SEF XML je sačuvan."));
        // The slash in 12/2024 would start a folder in a path, so it becomes a hyphen in the
        // suggested name.
        QCOMPARE(suggested, QStringLiteral("SEF_12-2024.xml"));
        QFile file(folder.filePath(suggested));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must equal the download byte for byte, zero byte included; a save through text
        // would already change it.
        QCOMPARE(file.readAll(), fx.documents->xml);
    }

    void downloadsWithAnUnusualAnswer_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("pdf");
        // A null answer means that the user closed the dialog, which is not the same as a blank
        // path. In the notice column an empty text means that nothing may be shown.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::newRow("closed save dialog")
            << QStringLiteral("12/2024") << true << QString() << QStringLiteral("SEF_12-2024.pdf") << QString();
        // Each character outside the plain set becomes one hyphen and neighbours are not merged:
        // in "Š-1/2025 č" the letters, the slash and the space are replaced and the hyphen stays,
        // giving "--1-2025--".
        QTest::newRow("letters with diacritics")
            << QStringLiteral("Š-1/2025 č") << true << QStringLiteral("/tmp/x.pdf")
            << QStringLiteral("SEF_--1-2025--.pdf") << QStringLiteral("Originalni SEF PDF je sačuvan.");
        // The save function answers with a sentence instead of a path. The action has to take this
        // for a failure and not announce that a file was saved.
        QTest::newRow("a path naming a failure")
            << QStringLiteral("7") << false << QStringLiteral("Something went wrong") << QStringLiteral("SEF_7.xml")
            << QStringLiteral("SEF dokument nije sačuvan.");
        QTest::newRow("a blank path") << QStringLiteral("7") << false << QStringLiteral("  ")
                                      << QStringLiteral("SEF_7.xml") << QStringLiteral("SEF dokument nije sačuvan.");
    }

    void downloadsWithAnUnusualAnswer()
    {
        QFETCH(QString, number);
        QFETCH(bool, pdf);
        QFETCH(QString, answer);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(kSent);
        fx.execute(QStringLiteral("UPDATE invoices SET display_number = '%1'").arg(number));
        QStringList saved;
        // The captures live in the lambda object and not in the coroutine frame. The FileSave made
        // from it holds a copy in the overrides, so they last through the call.
        auto save = [&saved, answer](QByteArray, QString base, QString extension,
                                     QString) -> QCoro::Task<std::optional<QString>> {
            saved.append(base + QLatin1Char('.') + extension);
            // isNull and not isEmpty: a blank or empty string has to go through as an answer,
            // because refusing it is what the action is tested for.
            if (answer.isNull())
                co_return std::nullopt;
            co_return answer;
        };
        fx.extraOverrides.push_back(
            app::sefDocumentFileSaveProvider.overrideWithValue(std::make_shared<const files::FileSave>(save)));
        // The container was already built in the fixture's constructor, so the added override
        // needs this second call before the action runs.
        fx.rewire();
        fx.run(id, pdf ? InvoiceAction::downloadSefPdf : InvoiceAction::downloadSefXml);
        QCOMPARE(saved, QStringList{name});
        if (notice.isEmpty()) {
            // A closed save dialog must leave no notice. The short wait gives a late one time to
            // appear before its absence is checked.
            QTest::qWait(100);
            QCOMPARE(fx.host->notice(), QString());
            QCOMPARE(fx.errors, 0);
        } else {
            QTRY_COMPARE(fx.host->notice(), notice);
        }
    }

    void importedDocumentShowsAndPrintsSefsPdf()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(QStringLiteral("UPDATE invoices SET source = 'sef_import', sef_status = 'sent', "
                                  "sef_sales_invoice_id = 4321, sef_invoice_id = 99, "
                                  "sef_import_environment = 'demo', sef_remote_status = 'Approved'"));
        // Makes sure that the UPDATE really produced an imported document; otherwise the preview
        // below would test the program's own PDF.
        QVERIFY(isSefImport(fx.invoice(id)));

        QCoro::Task<> task = fx.start(id, InvoiceAction::preview);
        auto *view = fx.waitFor<QPdfView>(QStringLiteral("invoicePdfPreview"));
        QVERIFY(view);
        auto *bar = fx.host->top()->findChild<design::DesignTopBar *>();
        QVERIFY(bar);
        QCOMPARE(bar->title(), QStringLiteral("Originalni SEF PDF"));
        // The one page of samplePdf, so the view holds a document that was really loaded and not
        // an empty one.
        QCOMPARE(view->document()->pageCount(), 1);
        fx.host->navigator()->pop();
        testsupport::waitForTask(std::move(task));

        fx.run(id, InvoiceAction::print);
        // The name is made from the sales invoice id, 4321, and not from the SEF invoice id, 99,
        // which the row also has. The wait in run means the print is over by now.
        QCOMPARE(fx.gateway->printed, QStringList{QStringLiteral("SEF-4321.pdf")});
        QCOMPARE(fx.errors, 0);
    }

    // The program's own providers register no SEF service: no screen offers the five actions.
    // With both registered they come in the rule's order.
    void screensOfferTheSefActionsOnlyWithBothServices()
    {
        SefFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        const database::Invoice row = fx.invoice(id);
        // The expected order is taken from the rule itself, so the test compares the screens with
        // it and need not repeat the list of actions.
        const QList<InvoiceAction> rule = availableInvoiceActions(row, false);
        // A newly issued invoice was not sent yet, so of the SEF actions just sending applies.
        // This also makes sure there is one to disappear when the services are absent.
        QCOMPARE(sefDocumentActions(rule), QList<InvoiceAction>{InvoiceAction::sendToSef});

        // The container of the workspace, without the fixture's overrides, so it shows what the
        // program registers by itself.
        app::providers::ProviderContainer &program = fx.workspace.container();
        QCOMPARE(testsupport::waitForTask(program.future(app::sefDocumentServicesPresentProvider)), false);
        QCOMPARE(testsupport::waitForTask(fx.container->future(app::sefDocumentServicesPresentProvider)), true);
        // One service alone is not enough.
        const std::shared_ptr<SefSendCoordinator> send = fx.coordinator;
        // A container with the send coordinator alone: the question must be answered with false
        // and not fail on the service that is not there.
        app::providers::ProviderContainer oneService({app::sefSendCoordinatorProvider.overrideWith(
            [send](app::providers::Ref) -> QCoro::Task<std::shared_ptr<SefSendCoordinator>> { co_return send; })});
        QCOMPARE(testsupport::waitForTask(oneService.future(app::sefDocumentServicesPresentProvider)), false);

        for (app::providers::ProviderContainer *container : {&program, fx.container.get()}) {
            const bool present = container != &program;
            testsupport::ScreenHost cards(container, [row] { return new InvoiceCard(listItem(row)); });
            auto *card = cards.topAs<InvoiceCard>();
            QList<InvoiceAction> expected = rule;
            // Without the services the rest of the rule must stay untouched and in order; the SEF
            // actions are taken out and nothing else.
            if (!present)
                expected.removeIf(isSefDocumentAction);
            // The presence of the services is found out asynchronously, so the menu may need a
            // moment to reach its final list.
            QTRY_COMPARE(menuActions(card->menuEntries()), expected);

            InvoiceEditorInputs inputs;
            inputs.invoiceId = id;
            testsupport::ScreenHost editors(container, [inputs] { return new InvoiceEditorPage(inputs); });
            auto *editor = editors.topAs<InvoiceEditorPage>();
            QVERIFY(editor);
            // The editor loads the document after it opens, and its overflow actions depend on it,
            // so the details are awaited first.
            QTRY_VERIFY(editor->state()->fields().details.has_value());
            QList<InvoiceAction> offered = expected;
            // The editor's menu leaves out viewing and editing, as the document is already open in
            // it. What remains must follow the same order as on the card.
            offered.removeIf([](InvoiceAction a) { return a == InvoiceAction::view || a == InvoiceAction::edit; });
            QTRY_COMPARE(editor->overflowActions(), offered);
        }
    }
};

KORVIK_TEST_MAIN(InvoiceSefActionsTest)
#include "invoice_sef_actions_test.moc"
