/*
 * Runs the tax service against a workspace database and checks the stored rows after each
 * operation. Many tests create the running example and catch up to 05.06.2025, which leaves March,
 * April and May 2025 as the starting point. payMarch and changeAmount work as a pair: the first
 * fixes a paid amount, the second moves the assessed amount away from it, and the difference
 * becomes a correction. Expected failures go through messagesOf and are compared as texts, and the
 * last test forces database errors to check the rollback.
 */
#include "tax_service_fixture.h"

#include "core/errors/errors.h"
#include "test_main.h"

using namespace korvik;
using namespace korvik::taxes;
using namespace korvik::taxes::testing;
using korvik::testsupport::waitForTask;

namespace {

// Returns the full list of a validation error, the single message of another Error, and an empty
// list when nothing was thrown. A missing error therefore fails the comparison with the expected
// texts. Other exception types pass through to the caller.
QStringList messagesOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const TaxValidationException &error) {
        return error.messages();
    } catch (const Error &error) {
        return {error.message()};
    }
    return {};
}

// Pays the March period of the running example with amountMinor.
qint64 payMarch(TaxServiceFixture &f, qint64 obligationId, qint64 amountMinor)
{
    // The March period must already have been generated, as period ends the program otherwise. The
    // returned id serves to pay the correction later and to check that the row is still the same
    // one.
    const qint64 id = f.period(obligationId, 2025, 3).id;
    waitForTask(f.service->markPaid(id, amountMinor, DateTime::local(2025, 4, 10), std::nullopt));
    return id;
}

// Rewrites the decision that the details list first as the running 2025 decision with a new
// amount. The amount is absolute, not a change to the previous one, so successive calls do not add
// up.
void changeAmount(TaxServiceFixture &f, qint64 obligationId, qint64 amountMinor)
{
    const qint64 decisionId = f.details(obligationId).decisions.first().id;
    // No recurrence and no due fields are given, so the obligation keeps its stored ones and stays
    // monthly.
    TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
    waitForTask(f.service->updateDecision(decisionId, obligationId, runningDecision(2025, amountMinor), f.clock->now(),
                                          definition));
}

} // namespace

class TaxServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void catchUpGeneratesTheEndedMonths()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        // Creation alone stores no periods, because the running example has no initial payments.
        QCOMPARE(f.details(id).periods.size(), 0);
        // March counts although the validity starts on the 10th, April and May have ended too, and
        // June has not.
        QCOMPARE(f.catchUp(DateTime::local(2025, 6, 5, 10)), 3);

        const TaxObligationDetails details = f.details(id);
        QList<QDate> dues;
        QStringList labels;
        for (const database::TaxPeriod &period : details.periods) {
            dues << period.dueDate.date();
            labels << period.periodLabel;
            QCOMPARE(period.assessedAmountMinor, 1234567);
        }
        // The periods come newest first, and each is due on the 15th of the month after its own,
        // so May is due on 15.06.
        QCOMPARE(dues, (QList<QDate>{{2025, 6, 15}, {2025, 5, 15}, {2025, 4, 15}}));
        QCOMPARE(labels, (QStringList{QStringLiteral("Maj 2025."), QStringLiteral("April 2025."),
                                      QStringLiteral("Mart 2025.")}));
        // The account 840-4848-37 is written as 18 digits, with 4848 filled up with zeros to 13.
        // The amount 1234567 becomes 12345,67, {period} becomes the lower-case month with its
        // year, and RO is the model 97 followed by the reference 3120250001.
        QCOMPARE(f.period(id, 2025, 3).qrPayload,
                 std::optional<QString>(QStringLiteral(
                     "K:PR|V:01|C:1|R:840000000000484837|N:Poreska uprava|I:RSD12345,67|P:Agencija Primer Bulevar 1 "
                     "Beograd|SF:253|S:Porez mart 2025|RO:973120250001")));

        // A month is generated only once it is over: a minute before the end of June gives
        // nothing, the first moment of July gives one period, and repeating that call adds none.
        QCOMPARE(f.catchUp(DateTime::local(2025, 6, 30, 23, 59)), 0);
        QCOMPARE(f.catchUp(DateTime::local(2025, 7, 1)), 1);
        QCOMPARE(f.period(id, 2025, 6).dueDate, DateTime::local(2025, 7, 15));
        QCOMPARE(f.catchUp(DateTime::local(2025, 7, 1)), 0);
        f.verifyQrTexts();
    }

    void generationEdgeCases()
    {
        TaxServiceFixture f;
        // Quarterly from 15.05.2025: no first quarter, the second from 01.07.
        TaxObligationInput quarterly = runningObligation();
        quarterly.name = QStringLiteral("PIO");
        quarterly.recurrence = TaxRecurrence::quarterly;
        // The validity starts in the middle of the second quarter, which is still generated as a
        // whole, just as a month is.
        quarterly.validFrom = DateTime::local(2025, 5, 15);
        const qint64 quarterlyId = f.create(quarterly);
        // Monthly with an end date of 31.08.2025 and a deleted year through a second decision.
        TaxObligationInput ending = runningObligation();
        ending.name = QStringLiteral("Zdravstveno");
        ending.validFrom = DateTime::local(2025, 1, 1);
        ending.schedule = TaxSchedule().withEndDate(QDate(2025, 8, 31));
        const qint64 endingId = f.create(ending);
        // No reference: the period is stored without QR text.
        TaxObligationInput withoutReference = runningObligation();
        withoutReference.name = QStringLiteral("Bez poziva");
        // The reference and the account both differ from the running example here; the rest of the
        // decision is the same.
        withoutReference.decision.references = {{2025, QStringLiteral("12")}};
        withoutReference.decision.account = QStringLiteral("840-4848-38");
        const qint64 badAccountId = f.create(withoutReference);

        f.catchUp(DateTime::local(2026, 2, 1));
        const TaxObligationDetails quarters = f.details(quarterlyId);
        // These are the second, third and fourth quarter of 2025. The first quarter of 2026 has
        // not ended on 01.02.2026.
        QCOMPARE(quarters.periods.size(), 3);
        QCOMPARE(quarters.periods.last().periodLabel, QStringLiteral("II kvartal 2025"));
        QCOMPARE(quarters.periods.last().dueDate, DateTime::local(2025, 7, 15));
        // The fourth quarter is due in the next calendar year, on 15.01.2026.
        QCOMPARE(quarters.periods.first().dueDate, DateTime::local(2026, 1, 15));
        QCOMPARE(quarters.periods.last().purpose, QStringLiteral("Porez II kvartal 2025"));

        const TaxObligationDetails ended = f.details(endingId);
        // January to August make eight. The month that holds the end date is still generated, and
        // nothing after it, although the catch-up runs into 2026.
        QCOMPARE(ended.periods.size(), 8);
        QCOMPARE(ended.periods.first().obligationMonth, 8);

        // Only the QR text is absent. The row itself must exist, or period would end the program.
        QCOMPARE(f.period(badAccountId, 2025, 3).qrPayload, std::optional<QString>());
        f.verifyQrTexts();
    }

    void leapDayIsDueOnTheMonthsLastDayOnBothPaths()
    {
        TaxServiceFixture f;
        TaxObligationInput annual = runningObligation();
        annual.name = QStringLiteral("Godišnji porez");
        annual.recurrence = TaxRecurrence::annual;
        annual.validFrom = DateTime::local(2025, 1, 1);
        // 29 February is accepted as a setting, but 2025 has no such day, so the due date falls
        // back to the 28th.
        annual.annualDueMonth = 2;
        annual.annualDueDay = 29;
        const qint64 caughtUp = f.create(annual);
        // Initial payments make the creation generate the year itself.
        annual.name = QStringLiteral("Godišnji porez 2");
        // Month 0 stands for the annual period. No date is given, and the period still ends up as
        // paid.
        annual.initialPayments = {{0, std::nullopt}};
        const qint64 generated = f.create(annual);

        // The annual period of 2025 is generated although the year is not over, unlike a month or
        // a quarter.
        f.catchUp(DateTime::local(2025, 6, 5));
        QCOMPARE(f.period(caughtUp, 2025, 0).dueDate, DateTime::local(2025, 2, 28));
        QCOMPARE(f.period(generated, 2025, 0).dueDate, DateTime::local(2025, 2, 28));
        QCOMPARE(f.period(generated, 2025, 0).status, QStringLiteral("paid"));
        QCOMPARE(f.period(caughtUp, 2025, 0).periodLabel, QStringLiteral("2025."));
    }

    void validationListsEveryMessageInOrder()
    {
        TaxServiceFixture f;
        // The fields are broken all at once, so the expected list fixes both the completeness and
        // the order of the messages: end date, name, due date, then the decision's fields and its
        // references.
        TaxObligationInput input = runningObligation();
        input.name = QStringLiteral("  ");
        input.recurrence = TaxRecurrence::annual;
        // The end on 01.03.2025 lies before the start on 10.03.2025.
        input.schedule = TaxSchedule().withEndDate(QDate(2025, 3, 1));
        input.decision.year = 1999;
        input.decision.amountMinor = 0;
        input.decision.recipient = QStringLiteral(" ");
        input.decision.account.clear();
        input.decision.paymentCode.clear();
        input.decision.model.clear();
        input.decision.purpose.clear();
        // Only the blank reference of 1999 gets a message; the one for 2000 has a number and gets
        // none.
        input.decision.references = {{1999, QStringLiteral(" ")}, {2000, QStringLiteral("1")}};
        const QStringList expected{QStringLiteral("Kraj perioda je pre početka."),
                                   QStringLiteral("Naziv obaveze"),
                                   QStringLiteral("Datum dospeća godišnje obaveze"),
                                   QStringLiteral("Godina rešenja"),
                                   QStringLiteral("Iznos"),
                                   QStringLiteral("Primalac"),
                                   QStringLiteral("Račun primaoca"),
                                   QStringLiteral("Šifra plaćanja"),
                                   QStringLiteral("Model"),
                                   QStringLiteral("Svrha uplate"),
                                   QStringLiteral("Poziv na broj 1999")};
        QCOMPARE(validateTaxObligation(input), expected);
        QCOMPARE(messagesOf([&] { f.create(input); }), expected);
        // The refused creation has left no row in the four tables.
        QCOMPARE(f.snapshot(), QStringList());

        input = runningObligation();
        input.recurrence = TaxRecurrence::oneTime;
        // The year 2201 is too late, as 1999 was too early. The references still hold only 2025,
        // so the decision has none for its own year and a third message follows.
        input.decision.year = 2201;
        QCOMPARE(messagesOf([&] { f.create(input); }),
                 (QStringList{QStringLiteral("Datum dospeća jednokratne obaveze"), QStringLiteral("Godina rešenja"),
                              QStringLiteral("Poziv na broj 2201")}));
    }

    void decisionsApplyToTheirYearsAndLater()
    {
        TaxServiceFixture f;
        TaxObligationInput input = runningObligation();
        input.validFrom = DateTime::local(2024, 1, 1);
        // The decisions are for 2024 and 2026, with nothing entered for 2025. That year must take
        // the 2024 amount of 1000, while January 2026 takes the 3000 of its own decision.
        input.decision = runningDecision(2024, 1000);
        const qint64 id = f.create(input);
        TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        waitForTask(f.service->addDecision(id, runningDecision(2026, 3000), f.clock->now(), definition));
        // One year generated in 2025: twelve periods, none on a second run.
        QCOMPARE(waitForTask(f.service->generateDecisionYear(id, 2024, DateTime::local(2025, 6, 5))), 12);
        QCOMPARE(waitForTask(f.service->generateDecisionYear(id, 2024, DateTime::local(2025, 6, 5))), 0);
        // Fills in what is left after the single year: the months of 2025 and the first two of
        // 2026.
        f.catchUp(DateTime::local(2026, 3, 1));
        QCOMPARE(f.period(id, 2025, 7).assessedAmountMinor, 1000);
        QCOMPARE(f.period(id, 2026, 1).assessedAmountMinor, 3000);
        // 2025 has no reference of its own: its periods carry none and no QR text.
        QCOMPARE(f.period(id, 2025, 7).referenceNumber, std::optional<QString>());
        QCOMPARE(f.period(id, 2025, 7).qrPayload, std::optional<QString>());
        // Of two decisions of a year the one entered last wins.
        f.clock->advance(std::chrono::hours(1));
        waitForTask(f.service->addDecision(id, runningDecision(2026, 4000), f.clock->now(), definition));
        // No catch-up runs in between: adding the decision has itself reassessed the unpaid
        // January that was already stored with 3000.
        QCOMPARE(f.period(id, 2026, 1).assessedAmountMinor, 4000);
        f.verifyQrTexts();
    }

    void scheduleChangesMoveOnlyUnpaidDueDates()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        f.catchUp(DateTime::local(2025, 6, 5));
        // Pays one of the three periods, so that the new schedule meets both a paid and an unpaid
        // row.
        payMarch(f, id, 1234567);
        TaxSchedule later;
        // The due day counts in the month after the period's own, so unpaid April moves from
        // 15.05. to 31.05., while paid March keeps 15.04.
        later.monthlyDueDay = 31;
        // This list is sent along to show that updateSchedule does not take it over.
        later.deletedDecisionYears = {2030};
        waitForTask(f.service->updateSchedule(id, later, f.clock->now()));
        QCOMPARE(f.period(id, 2025, 3).dueDate, DateTime::local(2025, 4, 15));
        QCOMPARE(f.period(id, 2025, 4).dueDate, DateTime::local(2025, 5, 31));
        // Only adding and deleting decisions change the deleted years.
        QCOMPARE(TaxSchedule::decode(f.details(id).obligation.scheduleJson).deletedDecisionYears, QList<int>());
        TaxSchedule invalid;
        // Day 0 is outside the calendar, and the whole schedule is refused with one message.
        invalid.monthlyDueDay = 0;
        QCOMPARE(messagesOf([&] { waitForTask(f.service->updateSchedule(id, invalid, f.clock->now())); }),
                 QStringList{QStringLiteral("Neispravan raspored poreskih rokova.")});
    }

    void recurrenceChangesNeedTheirDueFields()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        // Switches to annual without a due month or day, and the monthly obligation has none
        // stored that could serve instead.
        TaxObligationDefinition annual{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), TaxRecurrence::annual};
        QCOMPARE(
            messagesOf([&] { waitForTask(f.service->addDecision(id, runningDecision(2026), f.clock->now(), annual)); }),
            QStringList{QStringLiteral("Datum dospeća godišnje obaveze")});
        // The same incomplete definition with an unknown id reports the missing obligation, so its
        // existence is checked before the due fields.
        QCOMPARE(
            messagesOf([&] { waitForTask(f.service->addDecision(77, runningDecision(2026), f.clock->now(), annual)); }),
            QStringList{QStringLiteral("Poreska obaveza ne postoji.")});
        annual.annualDueMonth = 3;
        annual.annualDueDay = 31;
        waitForTask(f.service->addDecision(id, runningDecision(2026), f.clock->now(), annual));
        const database::TaxObligation stored = f.details(id).obligation;
        QCOMPARE(stored.recurrenceType, QStringLiteral("annual"));
        QCOMPARE(stored.annualDueMonth, std::optional<qint64>(3));
        // Stored due fields serve when none are given.
        TaxObligationDefinition again{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        // Neither a recurrence nor due fields are given this time, and the stored 31 March must
        // survive the call.
        waitForTask(f.service->addDecision(id, runningDecision(2027), f.clock->now(), again));
        QCOMPARE(f.details(id).obligation.annualDueDay, std::optional<qint64>(31));
    }

    void unpaidPurposesFollowTheObligation()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        f.catchUp(DateTime::local(2025, 6, 5));
        const DateTime before = f.period(id, 2025, 4).updatedAt;
        // A purpose that is current is not written again.
        f.catchUp(DateTime::local(2025, 6, 5, 12));
        // The second run passed 12:00 as its time, so a needless write would show here as a
        // changed updatedAt.
        QCOMPARE(f.period(id, 2025, 4).updatedAt, before);
        // Written straight into the table, so no service call has adjusted the periods yet. The
        // next catch-up has to notice the change by itself; April lies in the second quarter,
        // which gives the new purpose text.
        f.workspace.execute(QStringLiteral("UPDATE tax_obligations SET recurrence_type = 'quarterly'"));
        f.catchUp(DateTime::local(2025, 6, 5, 12));
        const database::TaxPeriod april = f.period(id, 2025, 4);
        QCOMPARE(april.purpose, QStringLiteral("Porez II kvartal 2025"));
        // The QR text contains the purpose, so it has to be rebuilt together with it.
        QVERIFY(april.qrPayload && april.qrPayload->contains(QStringLiteral("S:Porez II kvartal 2025")));
        QCOMPARE(april.updatedAt, DateTime::local(2025, 6, 5, 12));
        f.verifyQrTexts();
    }

    void changingOnlyThePurposeKeepsPaidCorrections()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        f.catchUp(DateTime::local(2025, 6, 5));
        // Pays 10 000,00 of the assessed 12 345,67. The payment alone records no correction for
        // the missing 2 345,67.
        payMarch(f, id, 1000000);
        const database::TaxPeriod paid = f.period(id, 2025, 3);
        QCOMPARE(paid.correctionType, std::optional<QString>());
        TaxDecisionInput purposeOnly = runningDecision();
        purposeOnly.purpose = QStringLiteral("Akontacija {period}");
        const qint64 decisionId = f.details(id).decisions.first().id;
        TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        waitForTask(f.service->updateDecision(decisionId, id, purposeOnly, f.clock->now(), definition));
        // The whole row is compared. A reassessment would turn the missing 2 345,67 into an
        // additional payment, so a change of the purpose alone must not start one for paid
        // periods.
        QCOMPARE(f.period(id, 2025, 3), paid);
        // The unpaid April does take the new purpose, with {period} filled in for its own month.
        QCOMPARE(f.period(id, 2025, 4).purpose, QStringLiteral("Akontacija april 2025"));
        QCOMPARE(messagesOf([&] {
                     waitForTask(
                         f.service->updateDecision(decisionId + 100, id, purposeOnly, f.clock->now(), definition));
                 }),
                 QStringList{QStringLiteral("Poresko rešenje ne postoji.")});
    }

    void corrections()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        f.catchUp(DateTime::local(2025, 6, 5));
        const qint64 march = payMarch(f, id, 1234567);

        // The assessed amount is now 1236567 against 1234567 paid. The missing 2000 becomes an
        // additional payment of 20,00 with its own QR text.
        changeAmount(f, id, 1234567 + 2000);
        database::TaxPeriod period = f.period(id, 2025, 3);
        QCOMPARE(period.correctionType, std::optional<QString>(QStringLiteral("additional_payment")));
        QCOMPARE(period.differenceAmountMinor, std::optional<qint64>(2000));
        QVERIFY(period.correctionQrPayload);
        QVERIFY(period.correctionQrPayload->contains(QStringLiteral("I:RSD20,00")));
        // An unpaid period gets no correction; it simply takes the new amount.
        QCOMPARE(f.period(id, 2025, 4).assessedAmountMinor, 1234567 + 2000);
        f.verifyQrTexts();

        // Now 1234067 is assessed and 1234567 is paid, so 500 is too much. The difference is
        // stored as a positive number and the type gives its direction; there is nothing left to
        // pay, hence no correction QR text.
        changeAmount(f, id, 1234567 - 500);
        period = f.period(id, 2025, 3);
        QCOMPARE(period.correctionType, std::optional<QString>(QStringLiteral("overpayment")));
        QCOMPARE(period.differenceAmountMinor, std::optional<qint64>(500));
        QCOMPARE(period.correctionQrPayload, std::optional<QString>());

        // Back at the paid amount the difference is zero, so the correction disappears while the
        // payment and the row's id stay.
        changeAmount(f, id, 1234567);
        period = f.period(id, 2025, 3);
        QCOMPARE(period.correctionType, std::optional<QString>());
        QCOMPARE(period.differenceAmountMinor, std::optional<qint64>());
        QCOMPARE(period.status, QStringLiteral("paid"));
        QCOMPARE(period.id, march);
    }

    void aPaidAdditionalPaymentIsNeitherForgottenNorChargedTwice_data()
    {
        // In both rows 10000 was paid at first and 2000 later as a correction, so 12000 is the sum
        // to compare with. An amount of 11000 leaves 1000 too much, and 13000 leaves 1000 missing.
        QTest::addColumn<qint64>("newAmount");
        QTest::addColumn<qint64>("paidAfter");
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<std::optional<qint64>>("difference");
        QTest::newRow("then 110: overpayment of 10")
            << qint64(11000) << qint64(12000) << std::optional<QString>(QStringLiteral("overpayment"))
            << std::optional<qint64>(1000);
        QTest::newRow("then 130: additional 10 with 120 paid")
            << qint64(13000) << qint64(12000) << std::optional<QString>(QStringLiteral("additional_payment"))
            << std::optional<qint64>(1000);
    }

    void aPaidAdditionalPaymentIsNeitherForgottenNorChargedTwice()
    {
        QFETCH(qint64, newAmount);
        QFETCH(qint64, paidAfter);
        QFETCH(std::optional<QString>, type);
        QFETCH(std::optional<qint64>, difference);
        TaxServiceFixture f;
        TaxObligationInput input = runningObligation();
        input.decision.amountMinor = 10000;
        const qint64 id = f.create(input);
        f.catchUp(DateTime::local(2025, 6, 5));
        const qint64 march = payMarch(f, id, 10000);
        changeAmount(f, id, 12000);
        // Only the day of the payment is stored; the 18:30 is dropped, as the check on the date
        // below shows.
        waitForTask(f.service->markCorrectionPaid(march, DateTime::local(2025, 6, 6, 18, 30)));
        database::TaxPeriod period = f.period(id, 2025, 3);
        QCOMPARE(period.correctionPaid, true);
        QCOMPARE(period.correctionPaidAmountMinor, std::optional<qint64>(2000));
        QCOMPARE(period.correctionPaidDate, std::optional<DateTime>(DateTime::local(2025, 6, 6)));

        // An unrelated reassessment (a decision of a later year) keeps the paid correction.
        TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        waitForTask(f.service->addDecision(id, runningDecision(2026, 15000), f.clock->now(), definition));
        QCOMPARE(f.period(id, 2025, 3), period);

        changeAmount(f, id, newAmount);
        period = f.period(id, 2025, 3);
        // The paid correction has been added to the payment, 10000 + 2000 = 12000, and its own
        // fields are cleared so that the next correction starts as unpaid. Without that sum, an
        // assessed amount of 13000 would ask for 3000 instead of 1000.
        QCOMPARE(period.paidAmountMinor, std::optional<qint64>(paidAfter));
        QCOMPARE(period.correctionType, type);
        QCOMPARE(period.differenceAmountMinor, difference);
        QCOMPARE(period.correctionPaid, false);
        QCOMPARE(period.correctionPaidAmountMinor, std::optional<qint64>());
        f.verifyQrTexts();
    }

    void payments()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        f.catchUp(DateTime::local(2025, 6, 5));
        const qint64 april = f.period(id, 2025, 4).id;

        // An explicit zero is refused, whereas a missing amount, used further down, means the
        // whole assessed amount.
        QCOMPARE(messagesOf([&] { waitForTask(f.service->markPaid(april, 0, std::nullopt, std::nullopt)); }),
                 QStringList{QStringLiteral("Plaćeni iznos mora biti veći od nule.")});
        // The refused payment must not have changed the status.
        QCOMPARE(f.period(id, 2025, 4).status, QStringLiteral("unpaid"));
        QCOMPARE(messagesOf([&] { waitForTask(f.service->markPaid(9999, {}, {}, {})); }),
                 QStringList{QStringLiteral("Poreski period ne postoji.")});
        // April is unpaid and has no additional payment recorded, so there is no correction that
        // could be marked as paid.
        QCOMPARE(messagesOf([&] { waitForTask(f.service->markCorrectionPaid(april, f.clock->now())); }),
                 QStringList{QStringLiteral("Ne postoji doplata za ovaj period.")});

        // The amount is left out, the date has a time of day and the note is blank. Stored are the
        // assessed 1234567, the bare day and no note.
        waitForTask(
            f.service->markPaid(april, std::nullopt, DateTime::local(2025, 5, 2, 18, 30), QStringLiteral("  ")));
        database::TaxPeriod paid = f.period(id, 2025, 4);
        QCOMPARE(paid.paidAmountMinor, std::optional<qint64>(1234567));
        QCOMPARE(paid.paidDate, std::optional<DateTime>(DateTime::local(2025, 5, 2)));
        QCOMPARE(paid.paymentNote, std::optional<QString>());
        // markPaid is given no current time, so this value comes from the clock that the service
        // holds.
        QCOMPARE(paid.updatedAt, f.clock->now());

        // An already paid month without a date stays; the current month does not exist yet.
        waitForTask(f.service->applyInitialPayments(id, 2025, {{4, std::nullopt}}, f.clock->now()));
        QCOMPARE(f.period(id, 2025, 4), paid);
        QCOMPARE(messagesOf([&] {
                     waitForTask(f.service->applyInitialPayments(id, 2025, {{6, std::nullopt}}, f.clock->now()));
                 }),
                 QStringList{QStringLiteral("Izabrani plaćeni period nije dostupan.")});

        // Going back to unpaid clears the paid amount, and the period must have a QR text again,
        // as it is open for payment.
        waitForTask(f.service->markUnpaid(april, f.clock->now()));
        const database::TaxPeriod unpaid = f.period(id, 2025, 4);
        QCOMPARE(unpaid.status, QStringLiteral("unpaid"));
        QCOMPARE(unpaid.paidAmountMinor, std::optional<qint64>());
        QVERIFY(unpaid.qrPayload);
        f.verifyQrTexts();
    }

    void deletion()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        waitForTask(f.service->addDecision(id, runningDecision(2024, 1000), f.clock->now(), definition));
        f.catchUp(DateTime::local(2025, 6, 5));
        const TaxObligationDetails details = f.details(id);
        // The details list the 2025 decision first, although the 2024 one was added after it.
        const qint64 decision2025 = details.decisions.first().id;

        QCOMPARE(messagesOf([&] { waitForTask(f.service->deleteDecision(9999, 2025, id)); }),
                 QStringList{QStringLiteral("Izabrano poresko rešenje ne postoji.")});
        // The id exists, but its decision is for 2025. The year serves as a cross-check on the id,
        // and a mismatch is refused.
        QCOMPARE(messagesOf([&] { waitForTask(f.service->deleteDecision(decision2025, 2024, id)); }),
                 QStringList{QStringLiteral("Izabrano rešenje ne pripada označenoj godini.")});
        // With a second decision for 2025 the year's periods no longer belong to one decision
        // alone, so the deletion is refused.
        waitForTask(f.service->addDecision(id, runningDecision(2025, 2000), f.clock->now(), definition));
        const qint64 second2025 = f.details(id).decisions.first().id;
        QCOMPARE(messagesOf([&] { waitForTask(f.service->deleteDecision(second2025, 2025, id)); }),
                 QStringList{QStringLiteral("Više rešenja deli isti period. Brisanje nije bezbedno.")});
    }

    void deletingADecisionMarksItsYear()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        waitForTask(f.service->addDecision(id, runningDecision(2024, 1000), f.clock->now(), definition));
        f.catchUp(DateTime::local(2025, 6, 5));
        const qint64 decision2025 = f.details(id).decisions.first().id;
        waitForTask(f.service->deleteDecision(decision2025, 2025, id));
        TaxObligationDetails details = f.details(id);
        // The three periods of 2025 go with their decision. The 2024 decision has none of its own,
        // since the validity starts in March 2025.
        QCOMPARE(details.periods.size(), 0);
        // The deleted year is remembered in the obligation's schedule; without it the next
        // catch-up would fill 2025 again from the 2024 decision.
        QCOMPARE(TaxSchedule::decode(details.obligation.scheduleJson).deletedDecisionYears, QList<int>{2025});
        // The 2024 decision does not apply to the deleted year.
        QCOMPARE(f.catchUp(DateTime::local(2025, 6, 5)), 0);
        waitForTask(f.service->addDecision(id, runningDecision(2025, 3000), f.clock->now(), definition));
        QCOMPARE(TaxSchedule::decode(f.details(id).obligation.scheduleJson).deletedDecisionYears, QList<int>());
        // The new decision has taken the mark off 2025, so March, April and May are generated
        // afresh.
        QCOMPARE(f.catchUp(DateTime::local(2025, 6, 5)), 3);

        // The only decision of an obligation whose periods are all of its year removes it.
        TaxObligationInput single = runningObligation();
        single.name = QStringLiteral("Jedno rešenje");
        const qint64 singleId = f.create(single);
        f.catchUp(DateTime::local(2025, 6, 5));
        // This obligation has one decision, and its three periods are all of 2025, so the deletion
        // leaves nothing to keep it for.
        waitForTask(f.service->deleteDecision(f.details(singleId).decisions.first().id, 2025, singleId));
        QCOMPARE(testsupport::waitForFuture(f.repository->findObligation(singleId)),
                 std::optional<database::TaxObligation>());
    }

    void failuresRollBackAllFourTables_data()
    {
        // The trigger text says which write is aborted, and the number selects the operation in
        // the switch of the test below.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("operation");
        QTest::newRow("createObligation with initial payments") << QStringLiteral("UPDATE ON tax_periods") << 0;
        QTest::newRow("addDecision") << QStringLiteral("UPDATE ON tax_periods") << 1;
        // Deleting a decision also writes the deleted year into the obligation, and this is the
        // write that fails.
        QTest::newRow("deleteDecision") << QStringLiteral("UPDATE ON tax_obligations") << 2;
        // Only May matches the condition, so the inserts of March and April are not stopped by the
        // trigger and have to be undone with the rest.
        QTest::newRow("ensureGeneratedPeriods")
            << QStringLiteral("INSERT ON tax_periods WHEN NEW.obligation_month = 5") << 3;
    }

    void failuresRollBackAllFourTables()
    {
        QFETCH(QString, trigger);
        QFETCH(int, operation);
        TaxServiceFixture f;
        TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        const qint64 id = f.create(runningObligation());
        waitForTask(f.service->addDecision(id, runningDecision(2024, 1000), f.clock->now(), definition));
        // The catch-up case needs its periods still to be generated, or it would insert nothing
        // and the trigger would not fire. addDecision, in contrast, needs stored periods that it
        // can reassess.
        if (operation != 3)
            f.catchUp(DateTime::local(2025, 6, 5));
        const QStringList before = f.snapshot();
        f.workspace.execute(
            QStringLiteral("CREATE TRIGGER fail_last BEFORE %1 BEGIN SELECT RAISE(ABORT, 'forced'); END").arg(trigger));
        TaxObligationInput paidFromStart = runningObligation();
        // Creation generates the periods and then updates March and April to paid, which is what
        // fires the trigger in case 0.
        paidFromStart.initialPayments = {{3, DateTime::local(2025, 4, 1)}, {4, std::nullopt}};
        const qint64 decision2025 = f.details(id).decisions.first().id;
        QVERIFY_THROWS_EXCEPTION(Error, [&] {
            switch (operation) {
            case 0:
                f.create(paidFromStart);
                break;
            case 1:
                // The amount of 5000 differs from the stored 1234567, so the unpaid periods really
                // have to be updated.
                waitForTask(f.service->addDecision(id, runningDecision(2025, 5000), f.clock->now(), definition));
                break;
            case 2:
                waitForTask(f.service->deleteDecision(decision2025, 2025, id));
                break;
            default:
                f.catchUp(DateTime::local(2025, 6, 5));
            }
        }());
        f.workspace.execute(QStringLiteral("DROP TRIGGER fail_last"));
        // Equality with the earlier snapshot covers the writes made before the abort as well,
        // whichever of the four tables they went to.
        QCOMPARE(f.snapshot(), before);
    }
};

KORVIK_TEST_GUILESS_MAIN(TaxServiceTest)
#include "tax_service_test.moc"
