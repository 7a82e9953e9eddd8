/*
 * Checks how the turnover projected with an invoice, set against an annual and a rolling limit,
 * becomes a decision, a dialog and a preview text, and which invoice edits change the inputs of
 * that evaluation. The builders fill LimitFigures, limitCheck turns them into a check result, and
 * the decision, dialog and preview functions each read that result. Table-driven slots take their
 * rows from the slot with the same name plus _data. The decision slot puts a coroutine in place of
 * the dialog, which records the content and returns the answer scripted in the row. Amounts are in
 * minor units, and the invoice in these checks is worth 200,00.
 */
#include "limit_check_fixture.h"
#include "task_wait.h"
#include "test_main.h"

#include "features/invoices/application/invoice_limit_decision.h"

#include <QTest>

#include <limits>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::settings::LimitExceedBehavior;
using korvik::testsupport::waitForTask;

namespace {

// Rows fill this aggregate by position, so inserting or reordering a field shifts the meaning of
// every row in decision_data().
struct DecisionCase
{
    LimitFigures figures;
    // What the dialog answers when it is asked.
    bool answer = false;
    // Whether the dialog is expected at all. When it is false the slot stops before comparing
    // title and headings, so those rows leave both empty.
    bool asked = false;
    InvoiceLimitUiDecision expected;
    QString title;
    QStringList headings;
};

// Expected for a plain warning as well as for a confirmed and a dismissed dialog: the text follows
// from the figures, not from the answer.
const QString kWarnOnlyAnnual = QStringLiteral("Upozorenje: Korvik limit ") + rsd("6.000.000,00") +
                                QStringLiteral(", projektovani promet ") + rsd("6.000.100,00") + QLatin1Char('.');

// The rolling figures keep their defaults, which stay under that limit, so the expected texts name
// the annual limit alone.
LimitFigures annualOver(LimitExceedBehavior behavior)
{
    LimitFigures f;
    // 5.999.900,00 before the invoice; adding 200,00 gives 6.000.100,00, which is 100,00 over the
    // limit of 6.000.000,00.
    f.annualTurnoverMinor = 599'990'000;
    f.annualBehavior = behavior;
    return f;
}

// Takes the two behaviors separately so that a row can mix a milder one with a stricter one.
LimitFigures bothOver(LimitExceedBehavior annual, LimitExceedBehavior rolling)
{
    LimitFigures f = annualOver(annual);
    // This sum alone would not exceed: 7.990.000,00 plus 200,00 is 7.990.200,00, below
    // 8.000.000,00. The rolling exceedance comes from the breach day set next.
    f.rollingTurnoverMinor = 799'000'000;
    f.breachDate = QDate(2025, 6, 20);
    // Already includes the invoice: 8.000.500,00 is the projected turnover, so the dialog shows
    // 8.000.300,00 as the turnover before it.
    f.breachTurnoverMinor = 800'050'000;
    f.rollingBehavior = rolling;
    return f;
}

// Ends in two dots on purpose of the format: one closes the date, the other closes the sentence.
const QString kBothWarning = QStringLiteral("Upozorenje: Korvik limit ") + rsd("6.000.000,00") +
                             QStringLiteral(", projektovani promet ") + rsd("6.000.100,00") +
                             QStringLiteral("; Rolling/PDV limit ") + rsd("8.000.000,00") +
                             QStringLiteral(", projektovani promet ") + rsd("8.000.500,00") +
                             QStringLiteral(" na dan 20.06.2025.") + QLatin1Char('.');

} // namespace

// These stand outside the namespaces because the macro specializes a Qt template, and before the
// class because addColumn and QFETCH need the types registered.
Q_DECLARE_METATYPE(DecisionCase)
Q_DECLARE_METATYPE(LimitFigures)
Q_DECLARE_METATYPE(InvoiceLimitPreviewText)

class InvoiceLimitDecisionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<DecisionCase>("row");
        // The word "blokirana" matters beyond the text: decision() derives the expected blocking
        // flag from its presence in the title.
        const QString blockedTitle = QStringLiteral("Prekoračenje limita — akcija je blokirana");
        const QString confirmTitle = QStringLiteral("Potvrdite prekoračenje limita");
        const QStringList bothHeadings{QStringLiteral("Korvik limit · 2025."),
                                       QStringLiteral("Rolling/PDV limit · 12 meseci do 20.06.2025.")};

        QTest::newRow("nothing exceeded goes on silently") << DecisionCase{{}, false, false, {true, false, {}}, {}, {}};
        LimitFigures atLimit;
        // Leaves room for exactly the 200,00 of the invoice, so the projection equals the limit.
        // With block set, treating equality as an exceedance would open the dialog and fail the
        // row.
        atLimit.annualTurnoverMinor = kAnnualLimitMinor - 20'000;
        atLimit.annualBehavior = LimitExceedBehavior::block;
        QTest::newRow("a total exactly at the limit is not exceeded")
            << DecisionCase{atLimit, false, false, {true, false, {}}, {}, {}};
        QTest::newRow("warn and allow goes on with the warning, no dialog") << DecisionCase{
            annualOver(LimitExceedBehavior::warnAllow), false, false, {true, false, kWarnOnlyAnnual}, {}, {}};
        QTest::newRow("both exceeded, both only warn")
            << DecisionCase{bothOver(LimitExceedBehavior::warnAllow, LimitExceedBehavior::warnAllow),
                            false,
                            false,
                            {true, false, kBothWarning},
                            {},
                            {}};
        // The stricter behavior wins over the milder one, yet the dialog still lists both limits,
        // annual first.
        QTest::newRow("confirmation on the annual and block on the rolling blocks")
            << DecisionCase{bothOver(LimitExceedBehavior::requireConfirmation, LimitExceedBehavior::block),
                            false,
                            true,
                            {false, false, kBothWarning},
                            blockedTitle,
                            bothHeadings};
        QTest::newRow("a confirmed exceedance goes on, confirmed")
            << DecisionCase{annualOver(LimitExceedBehavior::requireConfirmation),
                            true,
                            true,
                            {true, true, kWarnOnlyAnnual},
                            confirmTitle,
                            {QStringLiteral("Korvik limit · 2025.")}};
        // Same figures as the row above with the opposite answer, so only proceed and confirmed
        // change; the warning is still returned.
        QTest::newRow("a dismissed confirmation stops")
            << DecisionCase{annualOver(LimitExceedBehavior::requireConfirmation),
                            false,
                            true,
                            {false, false, kWarnOnlyAnnual},
                            confirmTitle,
                            {QStringLiteral("Korvik limit · 2025.")}};
    }
    void decision()
    {
        QFETCH(DecisionCase, row);
        int asks = 0;
        std::optional<InvoiceLimitDialogContent> shown;
        // Captures the counter and the content by reference, which works because waitForTask
        // finishes the decision while both locals are alive.
        InvoiceLimitAsk ask = [&asks, &shown, answer = row.answer](InvoiceLimitDialogContent content) {
            ++asks;
            shown = std::move(content);
            // The answer is passed as a parameter and so copied into the coroutine frame. A
            // captured value would belong to the temporary lambda, which may be gone before the
            // coroutine ends.
            return [](bool value) -> QCoro::Task<bool> { co_return value; }(answer);
        };
        const InvoiceLimitUiDecision decision =
            waitForTask(decideInvoiceLimit(limitCheck(row.figures), QStringLiteral("izdate fakturu"), ask));
        QCOMPARE(decision.proceed, row.expected.proceed);
        QCOMPARE(decision.confirmed, row.expected.confirmed);
        QCOMPARE(decision.warning, row.expected.warning);
        // Catches a dialog that is skipped as well as one that is shown twice for two exceeded
        // limits.
        QCOMPARE(asks, row.asked ? 1 : 0);
        if (!row.asked)
            return;
        // Dereferencing is valid here because the count above has just proved that the callback
        // ran; QCOMPARE leaves the slot on a mismatch.
        QCOMPARE(shown->title, row.title);
        QStringList headings;
        for (const InvoiceLimitDialogSection &section : shown->sections)
            headings << section.heading;
        QCOMPARE(headings, row.headings);
        QCOMPARE(shown->blocking, row.title.contains(QStringLiteral("blokirana")));
    }

    // Calls the content builder directly, without the decision around it, to pin each line and its
    // order.
    void theBlockingDialogNamesEveryFigure()
    {
        const InvoiceLimitDialogContent content = invoiceLimitDialogContent(
            limitCheck(bothOver(LimitExceedBehavior::requireConfirmation, LimitExceedBehavior::block)),
            QStringLiteral("izdate fakturu"));
        // Must come before the at() calls, which need both sections to exist.
        QCOMPARE(content.sections.size(), 2);
        QCOMPARE(content.sections.at(0).lines,
                 (QStringList{QStringLiteral("Ponašanje: Traži potvrdu"),
                              QStringLiteral("Konfigurisani limit: ") + rsd("6.000.000,00"),
                              QStringLiteral("Promet pre fakture: ") + rsd("5.999.900,00"),
                              QStringLiteral("Iznos fakture: ") + rsd("200,00"),
                              QStringLiteral("Projektovani promet: ") + rsd("6.000.100,00"),
                              QStringLiteral("Prekoračenje: ") + rsd("100,00")}));
        // The rolling figures are those of the breach day, not of the issue day's window.
        QCOMPARE(content.sections.at(1).lines,
                 (QStringList{QStringLiteral("Ponašanje: Blokiraj"),
                              QStringLiteral("Konfigurisani limit: ") + rsd("8.000.000,00"),
                              QStringLiteral("Promet pre fakture: ") + rsd("8.000.300,00"),
                              QStringLiteral("Iznos fakture: ") + rsd("200,00"),
                              QStringLiteral("Projektovani promet: ") + rsd("8.000.500,00"),
                              QStringLiteral("Prekoračenje: ") + rsd("500,00")}));
        QCOMPARE(content.closing, QStringLiteral("Podešavanje „Blokiraj“ ne dozvoljava da izdate fakturu."));

        // With one limit that asks for confirmation, the closing becomes a question, and the
        // action phrase from the caller is inserted unchanged.
        const InvoiceLimitDialogContent asking = invoiceLimitDialogContent(
            limitCheck(annualOver(LimitExceedBehavior::requireConfirmation)), QStringLiteral("sačuvate fakturu"));
        QCOMPARE(asking.closing, QStringLiteral("Da li želite da sačuvate fakturu uprkos prekoračenju?"));
        QVERIFY(!asking.blocking);
    }

    void previewText_data()
    {
        QTest::addColumn<LimitFigures>("figures");
        QTest::addColumn<InvoiceLimitPreviewText>("expected");

        // Both limits are exceeded, the annual one by far, but neither counts. The preview must
        // then stay empty, without even a remainder.
        LimitFigures neither = bothOver(LimitExceedBehavior::block, LimitExceedBehavior::block);
        neither.countsAnnual = false;
        neither.countsRolling = false;
        neither.annualTurnoverMinor = 700'000'000;
        QTest::newRow("counts toward neither limit") << neither << InvoiceLimitPreviewText{};

        LimitFigures exactly;
        exactly.annualTurnoverMinor = kAnnualLimitMinor - 20'000;
        exactly.countsRolling = false;
        QTest::newRow("exactly at the annual limit")
            << exactly << InvoiceLimitPreviewText{QStringLiteral("Posle ove fakture ostaje ") + rsd("0,00"), {}, {}};

        LimitFigures under;
        under.annualTurnoverMinor = 100'000'000;
        // Leaves 8.000.000,00 - 7.900.000,00 - 200,00 = 99.800,00, against 4.999.800,00 on the
        // annual side, so the rolling remainder is shown.
        under.rollingTurnoverMinor = 790'000'000;
        QTest::newRow("the smaller of the two remainders")
            << under << InvoiceLimitPreviewText{QStringLiteral("Posle ove fakture ostaje ") + rsd("99.800,00"), {}, {}};

        // Once a limit is exceeded no remainder is given; each exceeded limit fills its own text.
        QTest::newRow("both exceeded") << bothOver(LimitExceedBehavior::block, LimitExceedBehavior::block)
                                       << InvoiceLimitPreviewText{
                                              {},
                                              QStringLiteral("6M: prekoračenje za ") + rsd("100,00"),
                                              QStringLiteral("8M: prekoračenje za ") + rsd("500,00")};

        // The annual figures are still over the limit here, so an empty annual text shows that the
        // flag suppresses it.
        LimitFigures rollingOnly = bothOver(LimitExceedBehavior::block, LimitExceedBehavior::block);
        rollingOnly.countsAnnual = false;
        QTest::newRow("only the rolling limit counts")
            << rollingOnly << InvoiceLimitPreviewText{{}, {}, QStringLiteral("8M: prekoračenje za ") + rsd("500,00")};
    }
    void previewText()
    {
        QFETCH(LimitFigures, figures);
        QFETCH(InvoiceLimitPreviewText, expected);
        const InvoiceLimitPreviewText text =
            invoiceLimitPreviewText(limitCheck(figures), figures.countsAnnual, figures.countsRolling);
        QCOMPARE(text.remaining, expected.remaining);
        QCOMPARE(text.annualExcess, expected.annualExcess);
        QCOMPARE(text.rollingExcess, expected.rollingExcess);
    }

    // Compares InvoiceLimitInputs values: equal inputs mean the edit left the limit result
    // untouched, different ones mean it has to be evaluated again.
    void onlyTheLimitFiguresAskForANewEvaluation()
    {
        const InvoiceContent base = limitContent(150'000);
        const InvoiceLimitInputs inputs = InvoiceLimitInputs::of(base, 7);

        InvoiceContent described = limitContent(150'000, QStringLiteral("Drugi opis"));
        described.note = QStringLiteral("Napomena");
        described.clientId = 3;
        QCOMPARE(InvoiceLimitInputs::of(described, 7), inputs);
        // The same day at another hour is the same issue day.
        described.issueDate = korvik::DateTime::local(2025, 6, 10, 15);
        QCOMPARE(InvoiceLimitInputs::of(described, 7), inputs);

        // From here each case changes one thing against the base: the amount by one minor unit,
        // the second argument, the issue day, and the rolling flag.
        QVERIFY(InvoiceLimitInputs::of(limitContent(150'001), 7) != inputs);
        QVERIFY(InvoiceLimitInputs::of(base, std::nullopt) != inputs);
        InvoiceContent later = base;
        later.issueDate = korvik::DateTime::local(2025, 6, 11);
        QVERIFY(InvoiceLimitInputs::of(later, 7) != inputs);
        InvoiceContent notCounted = base;
        notCounted.includeInRollingLimit = false;
        QVERIFY(InvoiceLimitInputs::of(notCounted, 7) != inputs);

        // An amount beyond 64 bits is no amount, not a wrapped one.
        InvoiceContent huge = limitContent(std::numeric_limits<qint64>::max());
        // The price is already the largest 64-bit value, so this quantity pushes the product past
        // the range and the amount must come back as nullopt.
        huge.items.first().quantityMilli = 2'000'000;
        QCOMPARE(InvoiceLimitInputs::of(huge, 7).accountingAmountRsdMinor, std::nullopt);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included here,
// after the class.
KORVIK_TEST_GUILESS_MAIN(InvoiceLimitDecisionTest)
#include "invoice_limit_decision_test.moc"
