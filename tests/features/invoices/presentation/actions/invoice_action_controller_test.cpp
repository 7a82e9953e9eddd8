/*
 * Checks what invoice actions do from the user's side and in the database: which notice appears,
 * which dialogs open, which rows change and which callbacks fire. Each controller test builds its
 * own ActionsFixture, brings an invoice into the needed state through the service or by direct
 * SQL, and runs an action on it. Where dialogs appear, the test starts the task, waits for a
 * widget by name, clicks it and then waits for the task, because the action is suspended until its
 * dialog is answered. Notices are mostly compared with QTRY_COMPARE, which keeps the event loop
 * running until the text shows. The failure text tests need no fixture and call the text function
 * directly.
 */
#include "action_test_support.h"

#include "core/documents/pdf_theme.h"
#include "core/files/file_save_native.h"
#include "core/files/pdf_print_native.h"
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/application/local_advance_deletion.h"
#include "features/invoices/application/payment_service.h"
#include "features/invoices/application/sef_storno_refresh.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/invoices/domain/sef_read_failure.h"
#include "features/invoices/domain/sef_storno_exception.h"
#include "features/invoices/presentation/actions/action_dialog.h"

#include "design_test_support.h"
#include "test_main.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// Local time, so that seconds written to the database can be compared with a date picked in the
// dialog.
DateTime day(int y, int m, int d)
{
    return DateTime::local(y, m, d);
}

} // namespace

class InvoiceActionControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The PDF data directory comes from the environment; with
    // KORVIK_DATA_DIR unset, an empty path is passed on. The bundled font and sample theme keep
    // the look of the saved screenshot independent of the machine's own fonts and settings.
    void initTestCase()
    {
        documents::setPdfDataDirectory(qEnvironmentVariable("KORVIK_DATA_DIR"));
        files::installNativePdfOutputDialogs();
        design::testing::useBundledFont();
        design::testing::applySampleTheme(false);
    }

    // The details are taken before the deletion, so the controller starts from a row that is gone.
    // fx.start cannot be used here because it would read the invoice again. The failure must reach
    // onError once and leave onChanged alone.
    void deletedDocumentCallsNothing()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        InvoiceDetails details;
        details.invoice = fx.invoice(id);
        testsupport::waitForTask(fx.service->deleteInvoice(id));
        auto controller = std::make_shared<InvoiceActionController>(fx.screen, details, fx.callbacks());
        testsupport::waitForTask(ActionsFixture::runHeld(controller, InvoiceAction::pay));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Dokument više nije dostupan."));
        QCOMPARE(fx.changes, 0);
        QCOMPARE(fx.errors, 1);
        // A depth of 1 is the screen alone, so no dialog was opened for the missing document.
        QCOMPARE(fx.host->depth(), 1);
    }

    // Each row gives SQL that puts the issued invoice in a state, the action to run, and the
    // refusal expected. The updates need no WHERE because the fixture holds a single invoice at
    // that point. Actions travel as int, the column type used for the enum.
    void guardsAndAvailability_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("notice");
        QTest::newRow("send: already has a SEF invoice id")
            << QStringLiteral("UPDATE invoices SET sef_invoice_id = 5") << int(InvoiceAction::sendToSef)
            << QStringLiteral("Ova faktura je već poslata na SEF.");
        QTest::newRow("send: outcome uncertain")
            << QStringLiteral("UPDATE invoices SET sef_status = 'pending', sef_request_id = 'r1'")
            << int(InvoiceAction::sendToSef)
            << QStringLiteral("Nije moguće potvrditi da li je SEF primio fakturu. Nemojte je ponovo slati dok se "
                              "status ne proveri.");
        // The row itself looks approved and checked, but no refresh has been recorded for it in
        // the provider. sefStorno uses the same SEF values, records the refresh first, and gets
        // its dialog.
        QTest::newRow("cancel of an exposed document without proof")
            << QStringLiteral(
                   "UPDATE invoices SET sef_status = 'sent', sef_sales_invoice_id = 12, sef_invoice_id = 88, "
                   "sef_import_environment = 'demo', sef_remote_status = 'Approved', "
                   "sef_status_checked_at = 1748000000")
            << int(InvoiceAction::cancel)
            << QStringLiteral("Prvo uspešno osvežite SEF status dokumenta, pa ponovo otvorite akcije.");
        QTest::newRow("pay on a paid document")
            << QStringLiteral("UPDATE invoices SET status = 'paid'") << int(InvoiceAction::pay)
            << QStringLiteral("Akcija više nije dostupna za trenutni status dokumenta.");
        // The null SQL leaves the invoice as issued, so the refusal comes from the action itself
        // and not from the document's state.
        QTest::newRow("date actions are never listed")
            << QString() << int(InvoiceAction::addPaymentDate)
            << QStringLiteral("Akcija više nije dostupna za trenutni status dokumenta.");
    }

    // run reads the invoice after the SQL, so the controller is given the current state and still
    // has to refuse the action on its own, without a menu having filtered it.
    void guardsAndAvailability()
    {
        QFETCH(QString, sql);
        QFETCH(int, action);
        QFETCH(QString, notice);
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        if (!sql.isEmpty())
            fx.execute(sql);
        fx.run(id, InvoiceAction(action));
        QTRY_COMPARE(fx.host->notice(), notice);
        QCOMPARE(fx.host->depth(), 1);
        // The cancel row is the one case here that also has to refresh what the user sees, so it
        // alone checks the change callback.
        if (InvoiceAction(action) == InvoiceAction::cancel) {
            // The proof is cleared, the list invalidated and the screen reloaded.
            QCOMPARE(fx.changes, 1);
            QVERIFY(!fx.container->read(sefStornoRefreshProvider(id))->proof());
        }
        // Issuing leaves the status at "sent", and a refusal must not move it. The one row
        // expecting "paid" is the one whose SQL wrote that value.
        QCOMPARE(fx.invoice(id).status, sql.contains(u"'paid'") ? QStringLiteral("paid") : QStringLiteral("sent"));
    }

    // With unsaved edits, actions that would work from the saved document or remove it are
    // refused, while payment actions and cancelling go ahead.
    void unsavedChangesMatrix_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("refused");
        QTest::newRow("download refused") << int(InvoiceAction::download) << true;
        QTest::newRow("email refused") << int(InvoiceAction::email) << true;
        QTest::newRow("repeat refused") << int(InvoiceAction::repeat) << true;
        QTest::newRow("delete refused") << int(InvoiceAction::deleteDocument) << true;
        QTest::newRow("pay runs") << int(InvoiceAction::pay) << false;
        QTest::newRow("payments runs") << int(InvoiceAction::payments) << false;
        QTest::newRow("add payment runs") << int(InvoiceAction::addPayment) << false;
        QTest::newRow("cancel runs") << int(InvoiceAction::cancel) << false;
    }

    void unsavedChangesMatrix()
    {
        QFETCH(int, action);
        QFETCH(bool, refused);
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        // The last argument marks the screen as having unsaved changes.
        QCoro::Task<> task = fx.start(id, InvoiceAction(action), true);
        if (refused) {
            // A refused action opens nothing, so its task can be waited for at once. An action
            // that runs would hang here, since its dialog is still waiting for an answer.
            testsupport::waitForTask(std::move(task));
            QTRY_COMPARE(fx.host->notice(), QStringLiteral("Prvo sačuvajte izmene fakture."));
            QCOMPARE(fx.host->depth(), 1);
            return;
        }
        // The action runs: its dialog or page is on the stack; leave it without a change.
        QTRY_VERIFY(fx.host->depth() >= 2);
        // addPayment opens its dialog over the page, once the page has loaded.
        QTest::qWait(50);
        // Popping down to the screen alone dismisses the dialogs and pages without an answer,
        // which lets the suspended action finish. For addPayment that can mean a dialog as well as
        // the page beneath it.
        while (fx.host->depth() > 1)
            fx.host->navigator()->pop();
        testsupport::waitForTask(std::move(task));
        // Leaving the dialogs may produce no notice at all, so the check is just that the refusal
        // did not appear.
        QVERIFY(fx.host->notice() != QStringLiteral("Prvo sačuvajte izmene fakture."));
    }

    void repeatFailingUnexpectedly()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        // The trigger is created after the invoice is issued, so that invoice's own items go in
        // normally. From here on, inserting an item aborts, which makes the repeat fail inside the
        // database.
        fx.execute(QStringLiteral("CREATE TRIGGER forced BEFORE INSERT ON invoice_items BEGIN SELECT RAISE(ABORT, "
                                  "'forced'); END"));
        fx.run(id, InvoiceAction::repeat);
        // The forced database message must not reach the user; the notice names the action and
        // gives general advice.
        QTRY_COMPARE(fx.host->notice(),
                     QStringLiteral("Akcija „Ponovi“ nije uspela. Proverite dokument i pokušajte ponovo."));
        // No new invoice may be opened when the copy failed.
        QVERIFY(fx.opened.isEmpty());
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("text");
        // Rows come from the enumeration itself, so a failure added to values() is covered without
        // a change here.
        for (SefReadFailure failure : SefReadFailure::values())
            QTest::newRow(qPrintable(failure.name())) << int(SefReadFailure::Value(failure)) << failure.text();
    }

    // The same read failure is worded in two ways. For the SEF PDF download the text stands as it
    // is; for recoverSef a sentence is added that the earlier attempt is unconfirmed and repeating
    // stays blocked.
    void failureTexts()
    {
        QFETCH(int, failure);
        QFETCH(QString, text);
        const auto error = std::make_exception_ptr(SefReadException(SefReadFailure::Value(failure)));
        QCOMPARE(invoiceActionFailureText(InvoiceAction::downloadSefPdf, error), text);
        QCOMPARE(invoiceActionFailureText(InvoiceAction::recoverSef, error),
                 text + QStringLiteral(" Ishod prethodnog pokušaja nije potvrđen; ponavljanje ostaje blokirano."));
    }

    // Covers how the kind of exception decides the wording. A local storno recovery failure has
    // its own text, and a StateError message is shown word for word. An Error holding
    // TechnicalText and a plain standard exception both fall back to the general text with the
    // action's label, so "sqlite" and "x" stay hidden.
    void otherFailureTexts()
    {
        QCOMPARE(
            invoiceActionFailureText(InvoiceAction::cancel, std::make_exception_ptr(LocalStornoRecoveryException())),
            QStringLiteral("SEF storno je potvrđen, ali lokalno stanje nije usklađeno. Koristite „Uskladi "
                           "lokalno stanje“. Novi SEF storno zahtev neće biti poslat."));
        QCOMPARE(
            invoiceActionFailureText(InvoiceAction::pay, std::make_exception_ptr(StateError(QStringLiteral("X.")))),
            QStringLiteral("X."));
        QCOMPARE(invoiceActionFailureText(InvoiceAction::pay,
                                          std::make_exception_ptr(Error(TechnicalText(QStringLiteral("sqlite"))))),
                 QStringLiteral("Akcija „Označi plaćenom“ nije uspela. Proverite dokument i pokušajte ponovo."));
        QCOMPARE(
            invoiceActionFailureText(InvoiceAction::deleteDocument, std::make_exception_ptr(std::runtime_error("x"))),
            QStringLiteral("Akcija „Obriši“ nije uspela. Proverite dokument i pokušajte ponovo."));
    }

    void paidMarkWritesTheRemainder_data()
    {
        QTest::addColumn<bool>("withDate");
        QTest::newRow("without a date") << false;
        QTest::newRow("with a date") << true;
    }

    // An invoice of 100000 with 30000 already paid must get a second payment of 70000, not one for
    // the full total. The date is optional, and both rows of the data table lead to the same
    // amount, method and final status.
    void paidMarkWritesTheRemainder()
    {
        QFETCH(bool, withDate);
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2), 100000));
        // The first payment goes straight to the service and bypasses the callbacks, which is why
        // changes is expected to be 1 at the end.
        testsupport::waitForTask(PaymentService(fx.database).add(30000, id, std::nullopt, day(2025, 6, 3)));
        QCoro::Task<> task = fx.start(id, InvoiceAction::pay);
        QVERIFY(fx.waitFor(QStringLiteral("paidMarkDialog-confirm")));
        if (withDate) {
            fx.host->click(QStringLiteral("paidMarkDateRow"));
            QVERIFY(ActionsFixture::pickDay(QDate(2025, 6, 7)));
            // The row's text changes after the picker has closed, so the test waits for the date
            // before confirming.
            QTRY_VERIFY(fx.host->find<QPushButton>(QStringLiteral("paidMarkDateRow"))->text().contains(u"07.06.2025."));
        }
        fx.host->click(QStringLiteral("paidMarkDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Uplata je evidentirana; faktura je zaključana."));
        const auto rows =
            fx.rows(QStringLiteral("SELECT amount_minor, paid_on, method FROM payments WHERE invoice_id = ? "
                                   "ORDER BY id"),
                    {database::sqlInteger(id)});
        QCOMPARE(rows.size(), 2);
        // Sorting by id puts the earlier payment at index 0 and the one made by the action at
        // index 1.
        QCOMPARE(rows.at(1).requireInteger(QStringLiteral("amount_minor")), 70000);
        QCOMPARE(rows.at(1).requireText(QStringLiteral("method")), QStringLiteral("bank_transfer"));
        // The picked day is stored as seconds of that local date; without a pick, paid_on has to
        // be NULL and not today's date.
        if (withDate)
            QCOMPARE(rows.at(1).requireInteger(QStringLiteral("paid_on")), day(2025, 6, 7).secondsSinceEpoch());
        else
            QVERIFY(std::holds_alternative<std::monostate>(rows.at(1).value(QStringLiteral("paid_on"))));
        QCOMPARE(fx.invoice(id).status, QStringLiteral("paid"));
        QCOMPARE(fx.changes, 1);
    }

    // The remainder leaves out both the payment so far and the advance the invoice applies.
    void paidMarkWithAnAppliedAdvance()
    {
        ActionsFixture fx;
        InvoiceContent advanceContent = issuableContent(fx.clientId, day(2025, 6, 1), 30000);
        // The advance is for 30000, of which the invoice below applies 20000.
        advanceContent.advanceReceivedAt = day(2025, 6, 1);
        const qint64 advance = fx.issue(advanceContent, InvoiceDocumentKind::advance);
        InvoiceContent content = issuableContent(fx.clientId, day(2025, 6, 2), 100000);
        content.advanceApplications = {AdvanceApplication{advance, 20000}};
        const qint64 id = fx.issue(content);
        testsupport::waitForTask(PaymentService(fx.database).add(30000, id, std::nullopt, day(2025, 6, 3)));
        // The advance and the payment cover 50000 of 100000, so the invoice is still open and can
        // be marked as paid.
        QCOMPARE(fx.invoice(id).status, QStringLiteral("sent"));

        QCoro::Task<> task = fx.start(id, InvoiceAction::pay);
        QVERIFY(fx.waitFor(QStringLiteral("paidMarkDialog-confirm")));
        fx.host->click(QStringLiteral("paidMarkDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Uplata je evidentirana; faktura je zaključana."));
        const auto rows =
            fx.rows(QStringLiteral("SELECT amount_minor, paid_on, method FROM payments WHERE invoice_id = ? "
                                   "ORDER BY id"),
                    {database::sqlInteger(id)});
        QCOMPARE(rows.size(), 2);
        // 100000 less the 20000 applied and the 30000 paid leaves 50000. Using the advance's whole
        // 30000 would give 40000, and ignoring it would give 70000.
        QCOMPARE(rows.at(1).requireInteger(QStringLiteral("amount_minor")), 50000);
        QVERIFY(std::holds_alternative<std::monostate>(rows.at(1).value(QStringLiteral("paid_on"))));
        QCOMPARE(rows.at(1).requireText(QStringLiteral("method")), QStringLiteral("bank_transfer"));
        QCOMPARE(fx.invoice(id).status, QStringLiteral("paid"));
        QCOMPARE(fx.changes, 1);
    }

    // Two old invoices share the year, so renaming the second to the first one's number collides,
    // while a free number is accepted.
    void historicalNumber()
    {
        ActionsFixture fx;
        HistoricalInvoiceInput first;
        first.content = issuableContent(fx.clientId, day(2024, 3, 1));
        first.numberText = QStringLiteral("7/2024");
        testsupport::waitForTask(fx.service->importHistoricalInvoice(false, first, fx.now()));
        // Copies the first input, so the two imports differ in their number text alone.
        HistoricalInvoiceInput second = first;
        second.numberText = QStringLiteral("8/2024");
        const qint64 id = testsupport::waitForTask(fx.service->importHistoricalInvoice(false, second, fx.now()));

        // Opens the dialog, checks the number it offers, types the new one and saves. Both calls
        // expect the field to start at "8/2024", so the second call also proves that the rejected
        // rename left the number unchanged.
        auto rename = [&](const QString &text) {
            QCoro::Task<> task = fx.start(id, InvoiceAction::number);
            auto *field = fx.waitFor<QLineEdit>(QStringLiteral("historicalNumberField"));
            QVERIFY(field);
            QCOMPARE(field->text(), QStringLiteral("8/2024"));
            testsupport::typeInto(field, text);
            fx.host->click(QStringLiteral("historicalNumberDialog-save"));
            testsupport::waitForTask(std::move(task));
        };
        rename(QStringLiteral("7/2024"));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Faktura sa brojem „7/2024“ već postoji."));
        // Clears the rejection, so the next notice belongs to the second rename.
        fx.host->closeNotice();
        rename(QStringLiteral("9/2024"));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Broj stare fakture je izmenjen."));
        QCOMPARE(fx.invoice(id).displayNumber, std::optional<QString>(QStringLiteral("9/2024")));
    }

    // The id passed to onOpenInvoice must be that of a new draft; the issued source invoice has
    // the status "sent" and would fail the check.
    void repeatOpensTheNewDraft()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.run(id, InvoiceAction::repeat);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Faktura je uspešno ponovljena."));
        QCOMPARE(fx.opened.size(), 1);
        QCOMPARE(fx.invoice(fx.opened.first()).status, QStringLiteral("draft"));
    }

    void downloadWritesThePdf()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        QTemporaryDir folder;
        QString suggested;
        // Stands in for the save dialog while this object lives, so it has to stay in scope until
        // run returns. The lambda keeps the suggested name for a later check and answers with a
        // path in the temporary folder, which is removed at the end of the test.
        files::ScopedSaveDialogOverride dialog(
            [&](files::SaveDialogRequest request) -> QCoro::Task<std::optional<QString>> {
                suggested = request.suggestedName;
                co_return folder.filePath(request.suggestedName);
            });
        fx.run(id, InvoiceAction::download);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("PDF fakture je sačuvan."));
        QCOMPARE(suggested, invoicePdfFileName(numberLabel(fx.invoice(id)), QStringLiteral("Faktura")));
        QFile file(folder.filePath(suggested));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, which shows that a document was written and not
        // just an empty file.
        QVERIFY(file.read(5) == "%PDF-");
    }

    // An empty optional is how the dialog reports that no path was chosen. The action then shows
    // the download failure notice and does not end silently.
    void closedSaveDialog()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        files::ScopedSaveDialogOverride dialog(
            [](files::SaveDialogRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        fx.run(id, InvoiceAction::download);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Preuzimanje PDF-a fakture nije uspelo. Pokušajte ponovo."));
    }

    // The invoice was not sent to SEF, so cancelling stays local and asks for a date. Full payment
    // comes first because the dialog then also shows the payment details.
    void localStornoWithAPickedDate()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        // Paying the exact total is what moves the status to "paid"; no separate action is needed.
        testsupport::waitForTask(
            PaymentService(fx.database).add(fx.invoice(id).totalAmountMinor, id, std::nullopt, day(2025, 6, 4)));
        QCOMPARE(fx.invoice(id).status, QStringLiteral("paid"));

        QCoro::Task<> task = fx.start(id, InvoiceAction::cancel);
        QVERIFY(fx.waitFor(QStringLiteral("stornoConfirmButton")));
        const QString details = fx.host->find<QLabel>(QStringLiteral("stornoPaidDetails"))->text();
        QVERIFY2(details.contains(u"Broj fakture: ") && details.contains(u"Klijent: Klijent d.o.o.") &&
                     details.contains(u"Iznos: ") && details.contains(u"Datum plaćanja: 04.06.2025."),
                 qPrintable(details));
        // The copy in docs/screenshots/ comes from a run under Xvfb.
        design::testing::settle(fx.host->window());
        // The image is part of the test: if the screenshot folder cannot be written, the test
        // fails here.
        QVERIFY(fx.host->window()->grab().toImage().save(design::testing::screenshotFolder() +
                                                         QStringLiteral("/invoice-storno-dialog.png")));
        fx.host->click(QStringLiteral("stornoDateRow"));
        QVERIFY(ActionsFixture::pickDay(QDate(2025, 6, 5)));
        QTRY_VERIFY(fx.host->find<QPushButton>(QStringLiteral("stornoDateRow"))->text().contains(u"05.06.2025."));
        fx.host->click(QStringLiteral("stornoConfirmButton"));
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Faktura je stornirana."));
        const database::Invoice row = fx.invoice(id);
        QCOMPARE(row.status, QStringLiteral("cancelled"));
        // The stored moment is turned back into local time before its date is taken, otherwise the
        // day could differ from the picked one in zones away from UTC.
        QCOMPARE(row.cancelledAt->toLocal().date(), QDate(2025, 6, 5));
        // The KPO entry is kept and marked as voided, so the row must still be there with
        // voided_at set.
        QCOMPARE(fx.rows(QStringLiteral("SELECT COUNT(*) AS n FROM kpo_entries WHERE invoice_id = ? AND "
                                        "voided_at IS NOT NULL"),
                         {database::sqlInteger(id)})
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 1);
        // Exactly one audit entry is expected, so a cancellation logged twice fails as well.
        QCOMPARE(fx.rows(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_audit_entries WHERE invoice_id = ? AND "
                                        "action = 'cancelled'"),
                         {database::sqlInteger(id)})
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 1);
    }

    // The invoice is issued and cancelled while the turnover leaves room, and the limit is made to
    // block afterwards. With the blocking turnover from the start, issuing could run into the same
    // limit.
    void restoreOverABlockingLimit()
    {
        FakeTurnover turnover;
        ActionsFixture fx(turnover);
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        testsupport::waitForTask(fx.service->cancelSentInvoice(id, day(2025, 6, 3)));
        // The turnover now stands above the limit, which blocks.
        FakeTurnover full;
        // Turnover equal to the limit leaves no room for the restored invoice.
        full.annualTurnoverMinor = full.annualLimitMinor;
        fx.service = std::make_shared<InvoiceService>(fx.database, fx.clock, full.projector());
        // The container and the storno service still hold the previous service. The database is
        // unchanged, so the cancelled invoice is still found.
        fx.rewire();
        QCoro::Task<> task = fx.start(id, InvoiceAction::restore);
        QVERIFY(fx.waitFor(QStringLiteral("restoreDialog-confirm")));
        fx.host->click(QStringLiteral("restoreDialog-confirm"));
        // Confirming the restore is not enough here: the limit dialog follows, and going back from
        // it must leave the invoice cancelled and show no notice.
        QVERIFY(fx.waitFor(QStringLiteral("invoiceLimitDialog-back")));
        fx.host->click(QStringLiteral("invoiceLimitDialog-back"));
        testsupport::waitForTask(std::move(task));
        QCOMPARE(fx.invoice(id).status, QStringLiteral("cancelled"));
        QCOMPARE(fx.host->notice(), QString());
    }

    // A draft and an issued invoice are confirmed in different dialogs but end with the same
    // notice. The second half checks that dependent records go along with the invoice.
    void deletion()
    {
        ActionsFixture fx;
        const qint64 draft = testsupport::waitForTask(
            fx.service->createDraft(fx.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, fx.now()));
        QCoro::Task<> task = fx.start(draft, InvoiceAction::deleteDocument);
        QVERIFY(fx.waitFor(QStringLiteral("deleteDraftDialog-confirm")));
        fx.host->click(QStringLiteral("deleteDraftDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Dokument je obrisan."));
        QCOMPARE(fx.deletions, 1);
        QCOMPARE(fx.count(QStringLiteral("invoices")), 0);
        // Both deletions end with the same text, so the first notice must be closed or the later
        // check would pass on the old one.
        fx.host->closeNotice();

        const qint64 issued = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        // A payment of 1000 without a date gives the deletion a dependent row to remove.
        testsupport::waitForTask(PaymentService(fx.database).add(1000, issued, std::nullopt, std::nullopt));
        task = fx.start(issued, InvoiceAction::deleteDocument);
        QVERIFY(fx.waitFor(QStringLiteral("deleteInvoiceDialog-confirm")));
        fx.host->click(QStringLiteral("deleteInvoiceDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Dokument je obrisan."));
        QCOMPARE(fx.count(QStringLiteral("invoices")), 0);
        QCOMPARE(fx.count(QStringLiteral("payments")), 0);
        QCOMPARE(fx.count(QStringLiteral("kpo_entries")), 0);
    }

    // Follows two advances through deletion: one that a final invoice relies on, which cannot be
    // deleted, and one recorded on SEF, where the user can remove the local copy.
    void advanceDeletion()
    {
        ActionsFixture fx;
        const auto advance = [&fx] {
            InvoiceContent content = issuableContent(fx.clientId, day(2025, 6, 1), 30000);
            content.advanceReceivedAt = day(2025, 6, 1);
            return fx.issue(content, InvoiceDocumentKind::advance);
        };

        // In use by a final invoice: the blocked dialog can only be closed.
        const qint64 inUse = advance();
        InvoiceContent final = issuableContent(fx.clientId, day(2025, 6, 3));
        // Applying 10000 of the advance's 30000 is enough to block it; it need not be used up.
        final.advanceApplications = {AdvanceApplication{inUse, 10000}};
        fx.issue(final);
        QCoro::Task<> task = fx.start(inUse, InvoiceAction::deleteDocument);
        QVERIFY(fx.waitFor(QStringLiteral("advanceDeletionDialog-cancel")));
        QVERIFY(fx.host->find<QLabel>(QStringLiteral("advanceDeletionText"))
                    ->text()
                    .contains(u"Brisanje je blokirano jer bi uklonilo osnov za njihove avansne obračune."));
        QVERIFY(!fx.host->find(QStringLiteral("advanceDeletionDialog-confirm")));
        // Comparing the full list of button texts also catches a confirming button under another
        // object name.
        QStringList buttons;
        for (auto *button : fx.host->top()->findChildren<QPushButton *>())
            buttons.append(button->text());
        QCOMPARE(buttons, QStringList{QStringLiteral("Otkaži")});
        fx.host->click(QStringLiteral("advanceDeletionDialog-cancel"));
        testsupport::waitForTask(std::move(task));
        QCOMPARE(fx.deletions, 0);
        // The text continues into a WHERE clause, so the count covers this advance alone and not
        // the final invoice beside it.
        QCOMPARE(fx.count(QStringLiteral("invoices WHERE id = ") + QString::number(inUse)), 1);

        // A SEF record that must stay: only the local copy goes.
        const qint64 preserved = advance();
        // Other invoices exist by now, so the update is limited to this advance; without the WHERE
        // it would mark them as sent to SEF too.
        fx.execute(
            QStringLiteral("UPDATE invoices SET sef_status = 'sent', sef_sales_invoice_id = 55, sef_invoice_id = "
                           "77, sef_import_environment = 'demo', sef_remote_status = 'Approved', "
                           "sef_status_checked_at = 1749540000 WHERE id = %1")
                .arg(preserved));
        task = fx.start(preserved, InvoiceAction::deleteDocument);
        auto *confirm = fx.waitFor<QPushButton>(QStringLiteral("advanceDeletionDialog-confirm"));
        QVERIFY(confirm);
        // The button names the narrower effect, since nothing is deleted on SEF.
        QCOMPARE(confirm->text(), QStringLiteral("Ukloni lokalnu kopiju"));
        QVERIFY(fx.host->find<QLabel>(QStringLiteral("advanceDeletionText"))
                    ->text()
                    .endsWith(u"Dokument ostaje na SEF-u. Ne šalje se SEF zahtev za brisanje ili storno. Lokalnu "
                              u"kopiju možete ponovo uvesti kroz postojeći SEF pregled i uvoz."));
        confirm->click();
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Lokalna kopija je uklonjena. Dokument ostaje na SEF-u."));
        // Still 1 after two attempts, because the blocked advance did not report a deletion.
        QCOMPARE(fx.deletions, 1);
        QCOMPARE(fx.count(QStringLiteral("invoices WHERE id = ") + QString::number(preserved)), 0);
    }

    // A proforma can be cancelled straight from its draft state, so nothing is issued first. The
    // change callback must fire once so that the screen reloads.
    void cancelProforma()
    {
        ActionsFixture fx;
        const qint64 id = testsupport::waitForTask(
            fx.service->createDraft(fx.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, fx.now()));
        QCoro::Task<> task = fx.start(id, InvoiceAction::cancelProforma);
        QVERIFY(fx.waitFor(QStringLiteral("cancelProformaDialog-confirm")));
        fx.host->click(QStringLiteral("cancelProformaDialog-confirm"));
        testsupport::waitForTask(std::move(task));
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Predračun je otkazan. Rezervacija je oslobođena."));
        QCOMPARE(fx.changes, 1);
    }

    // Takes one invoice through three SEF situations in turn: a storno dialog that is abandoned, a
    // reconciliation that SEF no longer supports, and a cancellation that turns out to be done
    // already. The steps share the row, so their order matters.
    void sefStorno()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, day(2025, 6, 2)));
        fx.execute(QStringLiteral("UPDATE invoices SET sef_status = 'sent', sef_sales_invoice_id = 12, sef_invoice_id "
                                  "= 88, sef_import_environment = 'demo', sef_remote_status = 'Approved', "
                                  "sef_status_checked_at = 1748000000"));
        // Records a successful refresh of this row. Without it the cancel action stops at the
        // notice asking for a fresh SEF status, as in guardsAndAvailability.
        fx.container->read(sefStornoRefreshProvider(id))->record(fx.invoice(id));

        // A blank reason keeps the confirming button disabled.
        QCoro::Task<> task = fx.start(id, InvoiceAction::cancel);
        auto *confirm = fx.waitFor<QPushButton>(QStringLiteral("stornoConfirmButton"));
        QVERIFY(confirm);
        QCOMPARE(confirm->text(), QStringLiteral("Storniraj na SEF-u"));
        QVERIFY(!confirm->isEnabled());
        // Three spaces are not empty text, so this checks that blanks do not count as a reason.
        fx.host->find<QPlainTextEdit>(QStringLiteral("stornoReasonField"))->setPlainText(QStringLiteral("   "));
        QVERIFY(!confirm->isEnabled());
        fx.host->find<QPlainTextEdit>(QStringLiteral("stornoReasonField"))->setPlainText(QStringLiteral("Greška"));
        QVERIFY(confirm->isEnabled());
        fx.host->click(QStringLiteral("stornoCancelButton"));
        testsupport::waitForTask(std::move(task));
        // Typing a valid reason and then leaving must not send a storno request.
        QCOMPARE(fx.stornoGateway->calls, 0);

        // Reconciliation whose route is no longer reconcile.
        const int before = fx.changes;
        // The row starts as a confirmed storno, which is what makes reconciliation available. The
        // SQL given to the gateway next undoes that during the refresh, so the action must decide
        // again from the new state and not from the one it started with.
        fx.execute(QStringLiteral("UPDATE invoices SET sef_remote_status = 'Storno', sef_storno_state = 'confirmed'"));
        fx.statusGateway->sqlOnRefresh =
            QStringLiteral("UPDATE invoices SET sef_remote_status = 'Approved', sef_storno_state = NULL");
        fx.run(id, InvoiceAction::reconcileSefStorno);
        // The refresh answers "Approved" again: SEF no longer confirms the storno.
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("SEF trenutno ne potvrđuje storno. Osvežite SEF status."));
        QVERIFY(fx.changes > before);
        fx.host->closeNotice();

        // alreadyCancelled opens no dialog: the refresh finds the document cancelled meanwhile.
        fx.container->read(sefStornoRefreshProvider(id))->record(fx.invoice(id));
        // The local status changes during the refresh itself, so the controller starts with an
        // invoice that is not cancelled and finds out on the way.
        fx.statusGateway->sqlOnRefresh = QStringLiteral("UPDATE invoices SET status = 'cancelled'");
        fx.run(id, InvoiceAction::cancel);
        QTRY_COMPARE(fx.host->notice(), QStringLiteral("Faktura je već stornirana."));
        // No dialog may be left on the stack, or the user would be asked to confirm a storno that
        // has already happened.
        QCOMPARE(fx.host->depth(), 1);
    }
};

// The test class with Q_OBJECT is declared in this source file, so its moc code has to be included
// here, after the class.
KORVIK_TEST_MAIN(InvoiceActionControllerTest)
#include "invoice_action_controller_test.moc"
