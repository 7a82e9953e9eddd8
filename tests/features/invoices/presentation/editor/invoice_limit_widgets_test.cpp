/*
 * Runs the dialog that asks about, or blocks, going over a turnover limit, and the preview that
 * shows under the editor how much of the limit is left. The checks are built from made-up figures,
 * so no stored invoices are involved. For the preview, each evaluation is held as an unfinished
 * promise that the test answers by index, which lets it look at the widget between question and
 * answer. The order matters there: an evaluation must have been started before it can be answered.
 */
#include "limit_check_fixture.h"
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/hooks/task_runner.h"
#include "core/errors/errors.h"
#include "core/formatters/currency_formatter.h"
#include "features/invoices/presentation/editor/invoice_limit_decision_dialog.h"
#include "features/invoices/presentation/editor/invoice_limit_preview.h"

#include <QLabel>
#include <QProgressBar>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::settings::LimitExceedBehavior;
using korvik::testsupport::ScreenHost;

namespace {

// Turns a future into the task type the preview expects. The future is taken by value, so the
// coroutine's frame keeps it for as long as the answer is pending.
QCoro::Task<InvoiceIssueLimitCheck> awaitCheck(QFuture<InvoiceIssueLimitCheck> future)
{
    co_return co_await future;
}

// An evaluator whose answers the test gives one by one; it counts the evaluations started.
// Its check puts the document's amount on an empty year, so the remaining line names it.
struct PendingEvaluations
{
    // Entry i here and entry i in `contents` belong to the same evaluation. The promises sit
    // behind shared pointers because a `QPromise` cannot be copied.
    QList<std::shared_ptr<QPromise<InvoiceIssueLimitCheck>>> promises;
    QList<InvoiceContent> contents;

    // The returned function holds a pointer to this struct, so the struct must stay in place and
    // outlive the widget that uses it. The promise is listed before the function returns, so
    // `started()` is right as soon as the call is made.
    InvoiceLimitPreview::Evaluate evaluate()
    {
        return [this](InvoiceContent content, std::optional<qint64>) {
            auto promise = std::make_shared<QPromise<InvoiceIssueLimitCheck>>();
            promise->start();
            promises << promise;
            contents << content;
            return awaitCheck(promise->future());
        };
    }

    int started() const { return int(promises.size()); }

    // Finishes evaluation `index`, once at most. The figures come from the content recorded at its
    // start, so the answer to an outdated price carries the outdated amount and would be
    // recognised on screen.
    void answer(int index)
    {
        LimitFigures figures;
        figures.amountMinor = contents.at(index).accountingAmountRsdMinor();
        // With the rolling limit left out, the preview has a single line to show, the annual one.
        figures.countsRolling = false;
        promises.at(index)->addResult(limitCheck(figures));
        promises.at(index)->finish();
    }
};

// The line expected for a document on an otherwise empty year. For 100'000, which is 1,000.00 RSD,
// the 6M limit leaves 5,999,000.00.
QString remainingAfter(qint64 amountMinor)
{
    return QStringLiteral("Posle ove fakture ostaje ") + korvik::formatters::formatRsd(kAnnualLimitMinor - amountMinor);
}

struct DialogRun
{
    // Empty while the dialog is open, so a test can tell "still waiting" from a refusal.
    std::optional<InvoiceLimitUiDecision> decision;
};

QCoro::Task<> decide(QWidget *context, InvoiceIssueLimitCheck check, DialogRun *run)
{
    // Written only when the dialog has closed. `run` must therefore outlive the task, and each
    // test waits for the decision before it leaves.
    run->decision = co_await resolveInvoiceLimitDecision(context, std::move(check), QStringLiteral("izdate fakturu"));
}

// Figures that are over on both limits, with the behaviour of each chosen by the test. The annual
// turnover stands at 5,999,900.00, only 100.00 short of 6M, and the rolling one reaches
// 8,000,500.00 on the breach date.
LimitFigures bothOver(LimitExceedBehavior annual, LimitExceedBehavior rolling)
{
    LimitFigures f;
    f.annualTurnoverMinor = 599'990'000;
    f.rollingTurnoverMinor = 799'000'000;
    f.breachDate = QDate(2025, 6, 20);
    f.breachTurnoverMinor = 800'050'000;
    f.annualBehavior = annual;
    f.rollingBehavior = rolling;
    return f;
}

} // namespace

class InvoiceLimitWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One limit asks and the other blocks, and the stricter one decides for the whole dialog: both
    // sections are listed, but there is no way to continue.
    void aBlockingDialogOffersOnlyNazad()
    {
        ScreenHost host(nullptr, [] { return new QWidget; });
        DialogRun run;
        korvik::app::startTask(
            decide(host.top(),
                   limitCheck(bothOver(LimitExceedBehavior::requireConfirmation, LimitExceedBehavior::block)), &run));
        QTRY_VERIFY(host.find(QStringLiteral("invoiceLimitDialog-back")));
        QCOMPARE(host.find<QLabel>(QStringLiteral("invoiceLimitDialog-title"))->text(),
                 QStringLiteral("Prekoračenje limita — akcija je blokirana"));
        QVERIFY(host.find(QStringLiteral("invoiceLimitDialog-section-0")));
        QVERIFY(host.find(QStringLiteral("invoiceLimitDialog-section-1")));
        QVERIFY(!host.find(QStringLiteral("invoiceLimitDialog-continue")));
        QVERIFY(!host.find(QStringLiteral("invoiceLimitDialog-cancel")));
        QCOMPARE(host.find<QLabel>(QStringLiteral("invoiceLimitDialog-closing"))->text(),
                 QStringLiteral("Podešavanje „Blokiraj“ ne dozvoljava da izdate fakturu."));
        // Showing the dialog decides nothing; the result comes with the click.
        QVERIFY(!run.decision);
        host.click(QStringLiteral("invoiceLimitDialog-back"));
        QTRY_VERIFY(run.decision);
        QCOMPARE(run.decision->proceed, false);
        QCOMPARE(run.decision->confirmed, false);
        // The warning is part of the decision even when the action was refused.
        QVERIFY(run.decision->warning);
    }

    // Runs the same check through two dialogs in one host, first accepted and then dismissed, so
    // the second also shows that the first one left nothing behind.
    void aConfirmationGoesOnWithNastaviAndStopsWhenDismissed()
    {
        ScreenHost host(nullptr, [] { return new QWidget; });
        const InvoiceIssueLimitCheck check =
            limitCheck(bothOver(LimitExceedBehavior::requireConfirmation, LimitExceedBehavior::requireConfirmation));
        DialogRun confirmed;
        korvik::app::startTask(decide(host.top(), check, &confirmed));
        QTRY_VERIFY(host.find(QStringLiteral("invoiceLimitDialog-continue")));
        QCOMPARE(host.find<QLabel>(QStringLiteral("invoiceLimitDialog-title"))->text(),
                 QStringLiteral("Potvrdite prekoračenje limita"));
        host.click(QStringLiteral("invoiceLimitDialog-continue"));
        QTRY_VERIFY(confirmed.decision);
        QCOMPARE(confirmed.decision->proceed, true);
        QCOMPARE(confirmed.decision->confirmed, true);

        // A fresh result, as the first one already holds a decision and would end the wait at
        // once.
        DialogRun dismissed;
        korvik::app::startTask(decide(host.top(), check, &dismissed));
        QTRY_VERIFY(host.find(QStringLiteral("invoiceLimitDialog-cancel")));
        // Escape has to count as a refusal even though the key goes to the continue button.
        QTest::keyClick(host.find(QStringLiteral("invoiceLimitDialog-continue")), Qt::Key_Escape);
        QTRY_VERIFY(dismissed.decision);
        QCOMPARE(dismissed.decision->proceed, false);
        QCOMPARE(dismissed.decision->confirmed, false);
        QCOMPARE(host.depth(), 1);
    }

    void thePreviewEvaluatesOnlyForItsInputs()
    {
        PendingEvaluations fake;
        // Made outside the host so that the test keeps a pointer to it; the layout then gives it a
        // parent, which owns it. `fake` is declared first and so outlives both.
        auto *preview = new InvoiceLimitPreview(fake.evaluate());
        ScreenHost host(nullptr, [preview] {
            auto *page = new QWidget;
            (new QVBoxLayout(page))->addWidget(preview);
            return page;
        });
        auto *progress = host.find<QProgressBar>(QStringLiteral("invoiceLimitPreviewProgress"));

        preview->setInputs(limitContent(100'000), 7);
        // Checked without waiting, because the evaluation starts within `setInputs` itself.
        QCOMPARE(fake.started(), 1);
        QVERIFY(progress->isVisible());
        fake.answer(0);
        QTRY_VERIFY(!preview->isEvaluating());
        QVERIFY(progress->isHidden());
        QCOMPARE(preview->shownLines(), QStringList{remainingAfter(100'000)});

        // A description edit starts nothing and keeps the result.
        preview->setInputs(limitContent(100'000, QStringLiteral("Drugi opis")), 7);
        // Only the description differs, which has no effect on the amounts, so the earlier answer
        // still holds.
        QCOMPARE(fake.started(), 1);
        QCOMPARE(preview->shownLines(), QStringList{remainingAfter(100'000)});

        // A price edit starts one.
        preview->setInputs(limitContent(120'000), 7);
        QCOMPARE(fake.started(), 2);
        // The old line goes as soon as the amount changes, so a remainder for the former price is
        // not left standing during the evaluation.
        QVERIFY(preview->shownLines().isEmpty());
        fake.answer(1);
        QTRY_COMPARE(preview->shownLines(), QStringList{remainingAfter(120'000)});

        // Five quick price edits: the running evaluation, then one for the last price.
        for (qint64 price : {130'000, 140'000, 150'000, 160'000, 170'000})
            preview->setInputs(limitContent(price), 7);
        // Only 130'000 has been started, as index 2. The four later prices wait, so at most one
        // evaluation runs at a time.
        QCOMPARE(fake.started(), 3);
        fake.answer(2);
        QTRY_COMPARE(fake.started(), 4);
        // The answer for 130'000 releases a single new evaluation, and it is for 170'000; the
        // prices from 140'000 to 160'000 are never evaluated.
        QCOMPARE(fake.contents.last().items.first().unitPriceMinor, 170'000);
        // The stale answer was not shown.
        QVERIFY(preview->shownLines().isEmpty());
        QVERIFY(progress->isVisible());
        fake.answer(3);
        QTRY_COMPARE(preview->shownLines(), QStringList{remainingAfter(170'000)});
        // With the last price answered there is nothing left to catch up on, so no fifth
        // evaluation follows.
        QCOMPARE(fake.started(), 4);
        QVERIFY(progress->isHidden());
    }

    void aFailedEvaluationSaysSo()
    {
        int calls = 0;
        // The first call throws before there is a task to await, so the preview has to catch
        // errors from the call itself. The second returns a future that is already finished.
        auto *preview = new InvoiceLimitPreview([&calls](InvoiceContent, std::optional<qint64>) {
            ++calls;
            if (calls == 1)
                throw korvik::StateError(QStringLiteral("Baza nije dostupna."));
            LimitFigures over;
            // The turnover already stands at the limit, so the whole amount in the figures is
            // excess, which gives the 200,00 expected below.
            over.annualTurnoverMinor = kAnnualLimitMinor;
            over.countsRolling = false;
            return awaitCheck(QtFuture::makeReadyFuture(limitCheck(over)));
        });
        ScreenHost host(nullptr, [preview] {
            auto *page = new QWidget;
            (new QVBoxLayout(page))->addWidget(preview);
            return page;
        });
        preview->setInputs(limitContent(100'000), std::nullopt);
        QTRY_COMPARE(preview->shownLines(), QStringList{QStringLiteral("Provera limita trenutno nije dostupna.")});
        LimitFigures over;
        // A new price makes the preview try again, and the failure text gives way to the result.
        preview->setInputs(limitContent(20'000), std::nullopt);
        QTRY_COMPARE(preview->shownLines(), QStringList{QStringLiteral("6M: prekoračenje za ") + rsd("200,00")});
        // Two inputs, two calls: the failed evaluation was not repeated by itself.
        QCOMPARE(calls, 2);
    }

    void aPreviewGoneBeforeItsAnswerIsLeftAlone()
    {
        PendingEvaluations fake;
        {
            // Lives on the stack without a host, so the end of the block destroys it while its
            // evaluation is still unanswered.
            InvoiceLimitPreview preview(fake.evaluate());
            preview.setInputs(limitContent(100'000), 7);
            QCOMPARE(fake.started(), 1);
        }
        // The answer resumes a coroutine whose widget is gone. The short wait lets the event loop
        // deliver it, so that any access to the dead preview would happen inside this test.
        fake.answer(0);
        QTest::qWait(20);
        QCOMPARE(fake.started(), 1);
    }
};

KORVIK_TEST_MAIN(InvoiceLimitWidgetsTest)
#include "invoice_limit_widgets_test.moc"
