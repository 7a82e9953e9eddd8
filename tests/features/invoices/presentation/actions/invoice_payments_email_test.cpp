/*
 * Drives the payments page and the e-mail dialog of an invoice through their widgets, and checks
 * the texts shown against the rows stored or the messages passed on. The payment tests issue an
 * invoice in a fixture database, open the page as a task, act on it by object name, then pop the
 * page and wait for that task to end. The e-mail tests need no database: a message loader and a
 * recording gateway stand in for the document and the mail program. Where a dialog needs clicks,
 * its task is started first and awaited after them.
 */
#include "action_test_support.h"

#include "core/files/file_save_native.h"
#include "core/files/pdf_output_gateway.h"
#include "core/files/pdf_print_native.h"
#include "features/invoices/application/payment_service.h"
#include "features/invoices/presentation/actions/invoice_email_dialog.h"
#include "features/invoices/presentation/actions/invoice_payments_page.h"

#include "app/hooks/completer.h"
#include "design_test_support.h"
#include "test_main.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

// Has both the PDF header and the closing %%EOF, which is what the dialog needs to pass a message
// on; pdfWithoutItsEndMarker shows the refusal when the marker is absent.
const QByteArray wholePdf = QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n");

// Answers with the result a test has set beforehand and keeps each message, so a test can prove
// that the mail program was asked once or not at all.
struct RecordingGateway : InvoiceEmailGateway
{
    InvoiceEmailResult result;
    QList<InvoiceEmailMessage> composed;
    QCoro::Task<InvoiceEmailResult> compose(InvoiceEmailMessage message) override
    {
        composed.append(message);
        co_return result;
    }
};

// The bytes come by value because the coroutine frame then owns them, whatever becomes of the
// caller's array.
QCoro::Task<InvoiceEmailMessage> messageWith(QByteArray bytes)
{
    InvoiceEmailMessage message;
    message.recipient = QStringLiteral("kupac@example.com");
    message.subject = QStringLiteral("Faktura 1/2025");
    message.pdfBytes = bytes;
    message.pdfFileName = QStringLiteral("Faktura_1-2025.pdf");
    co_return message;
}

// Into build/<preset>/screenshots/; the copies in docs/screenshots/ come from a run under Xvfb
// (xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/invoice_payments_email_test), since the
// offscreen platform renders fonts differently.
void saveScreenshot(QWidget *window, const QString &name)
{
    design::testing::settle(window);
    QVERIFY(window->grab().toImage().save(design::testing::screenshotFolder() + QLatin1Char('/') + name));
}

} // namespace

class InvoicePaymentsEmailTest : public QObject
{
    Q_OBJECT

    QCoro::Task<> openPayments(ActionsFixture &fx, qint64 id, bool add)
    {
        // The builder is moved into the route, so it holds its own copies of id and add instead of
        // references to the parameters.
        auto build = [id, add]() { return new InvoicePaymentsPage(id, add); };
        co_await fx.host->navigator()->push(app::navigation::RouteSpec::page(std::move(build)));
    }

    // Searches the whole route stack, not just its top, so the page is also found while a dialog
    // lies over it. Gives null when no payments page is open, which is why waiting callers test
    // the pointer first.
    InvoicePaymentsPage *page(ActionsFixture &fx)
    {
        for (auto *route : fx.host->navigator()->routes()) {
            if (auto *p = qobject_cast<InvoicePaymentsPage *>(route->page()))
                return p;
        }
        return nullptr;
    }

    void startDelete(ActionsFixture &fx, qint64 paymentId)
    {
        // The deletion stops at its confirmation dialog, so the task is held while the button is
        // clicked and awaited afterwards; waiting for it before the click would block. A failed
        // QVERIFY here leaves this helper alone, not the calling test.
        QCoro::Task<> deletion = page(fx)->deletePayment(paymentId);
        QVERIFY(fx.waitFor(QStringLiteral("deletePaymentDialog-confirm")));
        fx.host->click(QStringLiteral("deletePaymentDialog-confirm"));
        testsupport::waitForTask(std::move(deletion));
    }

    // The shared pointer is a by-value parameter so that the coroutine frame keeps the completer
    // alive for as long as it is awaited.
    static QCoro::Task<InvoiceEmailMessage> waitFor(std::shared_ptr<app::Completer<InvoiceEmailMessage>> pending)
    {
        co_return co_await pending->future();
    }

private slots:
    void initTestCase()
    {
        files::installNativePdfOutputDialogs();
        design::testing::useBundledFont();
        design::testing::applySampleTheme(false);
    }

    void legacyPaymentOnFirstOpening()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, DateTime::local(2025, 6, 2)));
        // Marks the invoice paid without any row in payments, the state of a document paid before
        // payments were kept one by one. Opening the page is then expected to add one payment of
        // 100000 minor units, the whole amount.
        fx.execute(QStringLiteral("UPDATE invoices SET status = 'paid', paid_at = 1748900000"));
        QCoro::Task<> task = openPayments(fx, id, false);
        QTRY_VERIFY(fx.host->find<QLabel>(QStringLiteral("paymentsStatusLine")));
        QCOMPARE(fx.host->find<QLabel>(QStringLiteral("paymentsStatusLine"))->text(), QStringLiteral("Plaćena"));
        QCOMPARE(fx.count(QStringLiteral("payments")), 1);
        QCOMPARE(fx.rows(QStringLiteral("SELECT amount_minor FROM payments"))
                     .first()
                     .requireInteger(QStringLiteral("amount_minor")),
                 100000);
        // Nothing is left to pay after the payment of the whole amount, so the page must not offer
        // another one.
        QVERIFY(!fx.host->find(QStringLiteral("addPaymentButton"))->isEnabled());

        // Deleting the only payment: "Plaćena" becomes "Neplaćena".
        const qint64 paymentId = page(fx)->loaded()->payments.first().id;
        startDelete(fx, paymentId);
        QTRY_COMPARE(fx.host->find<QLabel>(QStringLiteral("paymentsStatusLine"))->text(), QStringLiteral("Neplaćena"));
        // Still zero after the page has shown the new status: the reload must not create the
        // payment for the whole amount again.
        QCOMPARE(fx.count(QStringLiteral("payments")), 0);
        // The task from openPayments ends when its route is popped, so the pop has to come before
        // the wait.
        fx.host->navigator()->pop();
        testsupport::waitForTask(std::move(task));
    }

    void addDialogAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        // Amounts are in minor units, 123450 for 1.234,50; -1 marks input that must be refused and
        // store nothing.
        QTest::addColumn<qint64>("stored");
        QTest::newRow("comma decimals with a grouping point") << QStringLiteral("1.234,50") << qint64(123450);
        QTest::newRow("three decimals are refused") << QStringLiteral("12,345") << qint64(-1);
        QTest::newRow("letters are refused") << QStringLiteral("abc") << qint64(-1);
        // The invoice is for 200000 minor units, so 2.000,01 gives 200001, one above the limit,
        // while the next row hits it exactly.
        QTest::newRow("one para above the remainder") << QStringLiteral("2.000,01") << qint64(-1);
        QTest::newRow("exactly the remainder") << QStringLiteral("2000.00") << qint64(200000);
    }

    void addDialogAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, stored);
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, DateTime::local(2025, 6, 2), 200000));
        // For addPayment the dialog opens by itself once the document is loaded.
        QCoro::Task<> task = openPayments(fx, id, true);
        auto *amount = fx.waitFor<QLineEdit>(QStringLiteral("paymentAmount"));
        QVERIFY(amount);
        QVERIFY(page(fx)->loaded().has_value());
        // The field starts with the whole remaining debt: 200000 minor units shown as 2000.00.
        QCOMPARE(amount->text(), QStringLiteral("2000.00"));
        testsupport::typeInto(amount, typed);
        fx.host->click(QStringLiteral("paymentDialog-save"));
        // A refusal keeps the dialog open with its error, so it has to be cancelled here before
        // the page can be reached again.
        if (stored < 0) {
            QCOMPARE(fx.host->find<QLabel>(QStringLiteral("paymentDialogError"))->text(),
                     QStringLiteral("Unesite iznos u okviru preostalog duga."));
            QCOMPARE(fx.count(QStringLiteral("payments")), 0);
            fx.host->click(QStringLiteral("paymentDialog-cancel"));
        } else {
            QTRY_COMPARE(fx.host->notice(), QStringLiteral("Uplate su sačuvane."));
            QCOMPARE(fx.rows(QStringLiteral("SELECT amount_minor FROM payments"))
                         .first()
                         .requireInteger(QStringLiteral("amount_minor")),
                     stored);
        }
        // Waits until the dialog is gone from the stack; popping earlier would take away the
        // dialog instead of the page and leave the task waiting.
        QTRY_VERIFY(page(fx) && fx.host->top() == page(fx));
        fx.host->navigator()->pop();
        testsupport::waitForTask(std::move(task));
    }

    void editUpToTheRemainderPlusItsOwnAmount()
    {
        ActionsFixture fx;
        // The limit for an edit is the remainder plus the payment's own amount: 100000 - 40000
        // leaves 60000, and the 40000 being replaced brings it back to 100000. So 1000.01 is
        // refused and 1000.00 settles the invoice.
        const qint64 id = fx.issue(issuableContent(fx.clientId, DateTime::local(2025, 6, 2), 100000));
        const qint64 paymentId =
            testsupport::waitForTask(PaymentService(fx.database).add(40000, id, std::nullopt, std::nullopt));
        QCoro::Task<> task = openPayments(fx, id, false);
        QTRY_VERIFY(page(fx) && page(fx)->loaded());
        QCoro::Task<> edit = page(fx)->openPaymentDialog(paymentId);
        auto *amount = fx.waitFor<QLineEdit>(QStringLiteral("paymentAmount"));
        QCOMPARE(amount->text(), QStringLiteral("400.00"));
        testsupport::typeInto(amount, QStringLiteral("1000.01"));
        fx.host->click(QStringLiteral("paymentDialog-save"));
        QCOMPARE(fx.host->find<QLabel>(QStringLiteral("paymentDialogError"))->text(),
                 QStringLiteral("Unesite iznos u okviru preostalog duga."));
        testsupport::typeInto(amount, QStringLiteral("1000.00"));
        fx.host->click(QStringLiteral("paymentDialog-save"));
        testsupport::waitForTask(std::move(edit));
        QTRY_COMPARE(fx.host->find<QLabel>(QStringLiteral("paymentsStatusLine"))->text(), QStringLiteral("Plaćena"));
        saveScreenshot(fx.host->window(), QStringLiteral("invoice-payments-page.png"));
        fx.host->navigator()->pop();
        testsupport::waitForTask(std::move(task));
    }

    void committedAddWithAFailingReload()
    {
        ActionsFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, DateTime::local(2025, 6, 2), 100000));
        QCoro::Task<> task = openPayments(fx, id, false);
        // The first load must be over before the trigger is created, because the page has to hold
        // a good document when the add begins.
        QTRY_VERIFY(page(fx) && page(fx)->loaded());
        // The add commits; its last write makes the stored document unreadable for the re-read.
        fx.execute(QStringLiteral("CREATE TRIGGER forced AFTER INSERT ON invoice_audit_entries BEGIN UPDATE invoices "
                                  "SET issue_date = 'unreadable' WHERE id = NEW.invoice_id; END"));
        QCoro::Task<> add = page(fx)->openPaymentDialog(std::nullopt);
        QVERIFY(fx.waitFor(QStringLiteral("paymentAmount")));
        testsupport::typeInto(fx.host->find<QLineEdit>(QStringLiteral("paymentAmount")), QStringLiteral("100.00"));
        fx.host->click(QStringLiteral("paymentDialog-save"));
        testsupport::waitForTask(std::move(add));
        // Counted straight from the table, which does not depend on the invoice's issue date being
        // readable.
        QCOMPARE(fx.count(QStringLiteral("payments")), 1);
        // The write went in but the page still shows the figures from before it. It marks itself
        // stale and disables adding, since a further payment would be measured against an outdated
        // remainder.
        QVERIFY(page(fx)->isStale());
        QVERIFY(!fx.host->find(QStringLiteral("addPaymentButton"))->isEnabled());
        QTRY_COMPARE(fx.host->notice(),
                     QStringLiteral("Uplata je sačuvana, ali prikaz uplata nije osvežen. Otvorite stranu ponovo."));
        // The add is committed by now, so a message saying it was not saved would invite the user
        // to enter the payment twice.
        QVERIFY(fx.host->notice() != QStringLiteral("Uplata nije sačuvana."));
        fx.host->navigator()->pop();
        testsupport::waitForTask(std::move(task));
    }

    void emailOutcomes_data()
    {
        QTest::addColumn<int>("outcome");
        // True when the dialog ends by itself and hands its text back as the result; false when it
        // stays open and shows the text as an explanation.
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("text");
        QTest::newRow("cancelled") << int(InvoiceEmailOutcome::cancelled) << true << QString();
        QTest::newRow("with attachment") << int(InvoiceEmailOutcome::composerOpenedWithAttachment) << true
                                         << QStringLiteral("PDF je prosleđen email programu. Proverite poruku i "
                                                           "prilog pre slanja.");
        QTest::newRow("without attachment") << int(InvoiceEmailOutcome::composerOpenedWithoutAttachment) << false
                                            << QStringLiteral("Vaš email program ne podržava automatsko dodavanje "
                                                              "priloga. PDF je sačuvan i spreman za ručno dodavanje.");
        QTest::newRow("unavailable") << int(InvoiceEmailOutcome::unavailable) << false
                                     << QStringLiteral("Na računaru nije pronađen podrazumevani email program. PDF je "
                                                       "sačuvan i možete ga poslati ručno.");
    }

    void emailOutcomes()
    {
        QFETCH(int, outcome);
        QFETCH(bool, closes);
        QFETCH(QString, text);
        testsupport::ScreenHost host(nullptr, [] { return new QWidget; });
        auto gateway = std::make_shared<RecordingGateway>();
        gateway->result.outcome = InvoiceEmailOutcome(outcome);
        gateway->result.attachmentPath = QStringLiteral("/tmp/Trevalo-email/x/Faktura_1-2025.pdf");
        auto load = [] { return messageWith(wholePdf); };
        QCoro::Task<std::optional<QString>> dialog =
            showInvoiceEmailDialog(host.top(), load, gateway, std::make_shared<files::PlatformPdfOutputGateway>());
        if (closes) {
            const std::optional<QString> result = testsupport::waitForTask(std::move(dialog));
            // An absent result and an empty one count as the same here, so the cancelled row
            // expects an empty text.
            QCOMPARE(result.value_or(QString()), text);
            QCOMPARE(gateway->composed.size(), 1);
            return;
        }
        QTRY_VERIFY(host.find<QLabel>(QStringLiteral("invoiceEmailExplanation")) &&
                    host.find<QLabel>(QStringLiteral("invoiceEmailExplanation"))->isVisible());
        QCOMPARE(host.find<QLabel>(QStringLiteral("invoiceEmailExplanation"))->text(), text);
        QCOMPARE(host.find<QPushButton>(QStringLiteral("invoiceEmailSave"))->text(),
                 QStringLiteral("Sačuvaj kopiju PDF-a"));
        host.click(QStringLiteral("invoiceEmailCopyPath"));
        // The path copied is the one the gateway reported for its attachment, not one the dialog
        // makes up.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("/tmp/Trevalo-email/x/Faktura_1-2025.pdf"));
        if (InvoiceEmailOutcome(outcome) == InvoiceEmailOutcome::unavailable)
            saveScreenshot(host.window(), QStringLiteral("invoice-email-explanation.png"));

        // A cancelled save leaves the dialog open with its buttons enabled.
        files::ScopedSaveDialogOverride save(
            [](files::SaveDialogRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // The override answers the save dialog for as long as the object lives, so it is declared
        // before this click and lasts to the end of the test.
        host.click(QStringLiteral("invoiceEmailSave"));
        QTRY_VERIFY(host.find<QPushButton>(QStringLiteral("invoiceEmailClose"))->isEnabled());
        QTRY_COMPARE(host.notice(), QStringLiteral("Čuvanje PDF-a je otkazano."));
        QVERIFY(host.find<QPushButton>(QStringLiteral("invoiceEmailSave"))->isVisible());
        host.click(QStringLiteral("invoiceEmailClose"));
        // Closing by hand gives no text, so the caller has nothing left to announce.
        QVERIFY(!testsupport::waitForTask(std::move(dialog)));
    }

    void pdfWithoutItsEndMarker()
    {
        testsupport::ScreenHost host(nullptr, [] { return new QWidget; });
        auto gateway = std::make_shared<RecordingGateway>();
        auto load = [] { return messageWith(QByteArrayLiteral("%PDF-1.4\nno end marker here\n")); };
        const std::optional<QString> text = testsupport::waitForTask(
            showInvoiceEmailDialog(host.top(), load, gateway, std::make_shared<files::PlatformPdfOutputGateway>()));
        // The refusal comes back as the dialog's result, and the gateway is not called: damaged
        // bytes must not reach a mail program.
        QCOMPARE(text.value_or(QString()), QStringLiteral("PDF fakture nije moguće pripremiti. Pokušajte ponovo."));
        QVERIFY(gateway->composed.isEmpty());
    }

    void escapeWhileBusy()
    {
        testsupport::ScreenHost host(nullptr, [] { return new QWidget; });
        auto gateway = std::make_shared<RecordingGateway>();
        // The message never arrives: the dialog stays busy.
        auto pending = std::make_shared<app::Completer<InvoiceEmailMessage>>();
        auto load = [pending] { return waitFor(pending); };
        QCoro::Task<std::optional<QString>> dialog =
            showInvoiceEmailDialog(host.top(), load, gateway, std::make_shared<files::PlatformPdfOutputGateway>());
        InvoiceEmailDialog *email = nullptr;
        // The assignment sits inside the condition on purpose: the macro evaluates it again until
        // the dialog is on top, and email then points to it.
        QTRY_VERIFY((email = qobject_cast<InvoiceEmailDialog *>(host.top())));
        QVERIFY(email->isBusy());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(email, &escape);
        // Proving that nothing happens needs a fixed wait; it lets the event loop run, so a close
        // that was merely queued would show in the depth below.
        QTest::qWait(50);
        // The root widget and the dialog: Escape has not removed it.
        QCOMPARE(host.depth(), 2);
        QVERIFY(!host.find<QPushButton>(QStringLiteral("invoiceEmailClose"))->isEnabled());
        // Completing the message releases the waiting dialog. Bytes that are no PDF make it end by
        // itself with the error text, so the test finishes without another click.
        pending->complete(testsupport::waitForTask(messageWith(QByteArrayLiteral("broken"))));
        QCOMPARE(testsupport::waitForTask(std::move(dialog)).value_or(QString()),
                 QStringLiteral("PDF fakture nije moguće pripremiti. Pokušajte ponovo."));
    }
};

KORVIK_TEST_MAIN(InvoicePaymentsEmailTest)
#include "invoice_payments_email_test.moc"
