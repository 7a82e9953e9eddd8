/*
 * Checks the tax rules that need no database: reading stored codes and schedules, computing due
 * dates and labels, expanding payment purposes, gating generation, building the payment QR text
 * and correcting paid periods. The functions get the current time as an argument, so results do
 * not depend on when the tests run. Most rules are table-driven: a slot ending in _data fills the
 * rows and the slot of the same name runs once per row. The helpers build one obligation and one
 * March 2025 period with matching ids, and rows that need a broken period change a copy of it.
 */
#include "features/taxes/domain/tax_correction.h"
#include "features/taxes/domain/tax_labels.h"
#include "features/taxes/domain/tax_payment_data.h"
#include "features/taxes/domain/tax_recurrence.h"
#include "features/taxes/domain/tax_schedule.h"

#include "core/errors/errors.h"
#include "ips_qr_rules.h"
#include "test_main.h"

using namespace korvik;
using namespace korvik::taxes;

namespace {

// Sets just the fields that the generation and QR checks vary, plus an id that marchPeriod()
// refers to. The recurrence is passed as its stored text, so rows can also carry codes that the
// enum does not know.
database::TaxObligation obligation(const QString &recurrence, DateTime validFrom, bool active = true)
{
    database::TaxObligation row;
    row.id = 1;
    row.name = QStringLiteral("Porez");
    row.recurrenceType = recurrence;
    row.active = active;
    row.validFrom = validFrom;
    return row;
}

// March 2025 of the running example: monthly "Porez", 12 345,67 RSD to "Poreska uprava".
database::TaxPeriod marchPeriod()
{
    database::TaxPeriod row;
    row.id = 1;
    row.obligationId = 1;
    row.obligationYear = 2025;
    row.obligationMonth = 3;
    row.periodLabel = QStringLiteral("Mart 2025.");
    row.dueDate = DateTime::local(2025, 4, 15);
    // Amounts are whole minor units: 1234567 stands for 12 345,67 RSD. The original and the
    // current assessment are equal here, as in a period that was never reassessed.
    row.originalAssessedAmountMinor = 1234567;
    row.assessedAmountMinor = 1234567;
    row.payer = QStringLiteral("Agencija Primer Bulevar 1 Beograd");
    row.recipient = QStringLiteral("Poreska uprava");
    row.recipientAccount = QStringLiteral("840-4848-37");
    row.paymentCode = QStringLiteral("253");
    row.model = QStringLiteral("97");
    row.referenceNumber = QStringLiteral("3120250001");
    row.purpose = QStringLiteral("Porez mart 2025");
    row.status = QStringLiteral("unpaid");
    return row;
}

// One row of the correction table. The first four fields are the arguments of correctPaidPeriod in
// their order, the last four the expected result.
struct CorrectionCase
{
    qint64 decision;
    qint64 paid;
    // Tells whether an earlier correction of this period has itself been paid; the amount below is
    // filled in just for those rows.
    bool correctionPaid;
    std::optional<qint64> correctionPaidAmount;
    bool unchanged;
    // The paid total after the call. It can exceed paid, because a settled correction may be
    // merged into it.
    qint64 paidAfter;
    std::optional<QString> type;
    // Holds a size without a sign; the direction is in type. Both are empty when nothing is owed
    // either way.
    std::optional<qint64> difference;
};

} // namespace

// addColumn and QFETCH look column types up in Qt's meta-type system. The macro specialises a
// global template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(CorrectionCase)

class TaxDomainTest : public QObject
{
    Q_OBJECT

private slots:
    void recurrenceCodes()
    {
        QCOMPARE(taxRecurrenceFromDatabase(QStringLiteral("quarterly")), TaxRecurrence::quarterly);
        QCOMPARE(taxRecurrenceFromDatabase(QStringLiteral("one_time")), TaxRecurrence::oneTime);
        // Matching is case-sensitive, and whatever is not recognised, a null string included,
        // becomes monthly. The generation gate below relies on the same fallback for "weekly".
        QCOMPARE(taxRecurrenceFromDatabase(QStringLiteral("Annual")), TaxRecurrence::monthly);
        QCOMPARE(taxRecurrenceFromDatabase(QString()), TaxRecurrence::monthly);
        QCOMPARE(taxRecurrenceCode(TaxRecurrence::oneTime), QStringLiteral("one_time"));
        QCOMPARE(taxRecurrenceLabel(TaxRecurrence::annual), QStringLiteral("Godišnje"));
    }

    // A schedule is accepted or dropped as a whole: one bad value gives the complete default
    // schedule, never a mix of stored and default fields.
    void decodeFallsBackToDefaults_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("not json") << std::optional<QString>(QStringLiteral("{\"monthlyDueDay\":"));
        QTest::newRow("json null") << std::optional<QString>(QStringLiteral("null"));
        QTest::newRow("array") << std::optional<QString>(QStringLiteral("[15]"));
        // This row and the next sit just outside the accepted range of 1 to 31.
        QTest::newRow("due day 0") << std::optional<QString>(QStringLiteral("{\"monthlyDueDay\":0}"));
        QTest::newRow("due day 32") << std::optional<QString>(QStringLiteral("{\"monthlyDueDay\":32}"));
        QTest::newRow("due day as text") << std::optional<QString>(QStringLiteral("{\"monthlyDueDay\":\"15\"}"));
        // As a number 15.0 equals 15, so the decoder has to tell an integer from a fraction by how
        // it is written.
        QTest::newRow("due day fractional") << std::optional<QString>(QStringLiteral("{\"monthlyDueDay\":15.0}"));
        QTest::newRow("three quarter months") << std::optional<QString>(QStringLiteral("{\"quarterMonths\":[4,7,10]}"));
        // Quarter months count on into the following year, which makes 24 the last valid one and
        // 25 the first to be refused.
        QTest::newRow("quarter month 25") << std::optional<QString>(QStringLiteral("{\"quarterMonths\":[4,7,10,25]}"));
        // The due day of 20 is valid by itself. It must still be lost, because the list of years
        // beside it is not.
        QTest::newRow("years not integers")
            << std::optional<QString>(QStringLiteral("{\"deletedDecisionYears\":[\"2025\"],\"monthlyDueDay\":20}"));
        QTest::newRow("taxpayer a number") << std::optional<QString>(QStringLiteral("{\"taxpayer\":7}"));
        QTest::newRow("end date a number") << std::optional<QString>(QStringLiteral("{\"endDate\":20250831}"));
        QTest::newRow("unparsable end date")
            << std::optional<QString>(QStringLiteral("{\"endDate\":\"kraj avgusta\"}"));
        // Builds 200 objects nested in each other with matching braces. The text is well formed,
        // so this row is about depth and not about a syntax error.
        QString deep;
        for (int i = 0; i < 200; ++i)
            deep += QStringLiteral("{\"a\":");
        deep += QStringLiteral("1") + QString(200, QLatin1Char('}'));
        QTest::newRow("deep nesting") << std::optional<QString>(deep);
    }

    void decodeFallsBackToDefaults()
    {
        QFETCH(std::optional<QString>, text);
        QCOMPARE(TaxSchedule::decode(text), TaxSchedule());
    }

    void decodeReadsEveryKey()
    {
        // The scalar values differ from the defaults, so a key that was skipped would show. The
        // unknown key "other" must not cause the fallback, and the years keep their stored order
        // instead of being sorted.
        const TaxSchedule schedule = TaxSchedule::decode(QStringLiteral(
            "{\"deletedDecisionYears\":[2024,2022],\"endDate\":\"2025-08-31\",\"taxpayer\":\"Petar\","
            "\"monthlyDueDay\":20,\"quarterMonths\":[4,7,10,24],\"quarterDays\":[1,2,3,31],\"other\":true}"));
        QCOMPARE(schedule.deletedDecisionYears, (QList<int>{2024, 2022}));
        QCOMPARE(schedule.endDate, std::optional<QDate>(QDate(2025, 8, 31)));
        QCOMPARE(schedule.taxpayer, std::optional<QString>(QStringLiteral("Petar")));
        QCOMPARE(schedule.monthlyDueDay, 20);
        QCOMPARE(schedule.quarterMonths, (QList<int>{4, 7, 10, 24}));
        QCOMPARE(schedule.quarterDays, (QList<int>{1, 2, 3, 31}));
        // A date-time reads as its calendar day, and what it writes reads back the same.
        const TaxSchedule fromDateTime =
            TaxSchedule::decode(QStringLiteral("{\"endDate\":\"2025-08-31T18:30:00.000\"}"));
        QCOMPARE(fromDateTime.endDate, std::optional<QDate>(QDate(2025, 8, 31)));
        QCOMPARE(TaxSchedule::decode(schedule.encode()), schedule);
    }

    void encodeWritesTheFixedKeyOrder()
    {
        // The stored text is compared character by character, so key order and spacing are part of
        // the contract. An absent end date or taxpayer is written as null, whereas an empty list
        // of deleted years leaves its key out.
        QCOMPARE(TaxSchedule().encode(),
                 QStringLiteral("{\"endDate\":null,\"taxpayer\":null,\"monthlyDueDay\":15,"
                                "\"quarterMonths\":[4,7,10,13],\"quarterDays\":[15,15,15,15]}"));
        const TaxSchedule changed = TaxSchedule()
                                        .withDeletedDecisionYears({2025})
                                        .withEndDate(QDate(2025, 8, 31))
                                        .withTaxpayer(QStringLiteral("Petar \"P\""));
        // The end date is written as midnight with milliseconds and no zone. Decoding takes the
        // calendar day back out of it, which keeps the round trip exact.
        QCOMPARE(changed.encode(),
                 QStringLiteral("{\"deletedDecisionYears\":[2025],\"endDate\":\"2025-08-31T00:00:00.000\","
                                "\"taxpayer\":\"Petar \\\"P\\\"\",\"monthlyDueDay\":15,"
                                "\"quarterMonths\":[4,7,10,13],\"quarterDays\":[15,15,15,15]}"));
        TaxSchedule invalid;
        // Three days for four quarters is refused on writing; otherwise text could be stored that
        // decode would later replace with defaults. The explicit try block allows the message to
        // be checked as well as the type.
        invalid.quarterDays = {15, 15, 15};
        try {
            invalid.encode();
            QFAIL("an invalid schedule was encoded");
        } catch (const FormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("Neispravan raspored poreskih rokova."));
        }
    }

    void due_data()
    {
        QTest::addColumn<int>("dueDay");
        QTest::addColumn<QList<int>>("quarterMonths");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("quarterly");
        QTest::addColumn<QDate>("expected");
        // Entries are months counted from January of the obligation year, one per quarter. 13 is
        // therefore January of the next year.
        const QList<int> defaults{4, 7, 10, 13};
        QTest::newRow("March, defaults") << 15 << defaults << 2025 << 3 << false << QDate(2025, 4, 15);
        QTest::newRow("December into January") << 15 << defaults << 2025 << 12 << false << QDate(2026, 1, 15);
        // A monthly obligation falls due in the following month, and the day is cut to that
        // month's length: January 2024 with day 31 gives 29.02.2024.
        QTest::newRow("31 in a leap February") << 31 << defaults << 2024 << 1 << false << QDate(2024, 2, 29);
        QTest::newRow("31 in a common February") << 31 << defaults << 2025 << 1 << false << QDate(2025, 2, 28);
        QTest::newRow("31 in a 30-day month") << 31 << defaults << 2025 << 3 << false << QDate(2025, 4, 30);
        QTest::newRow("fourth quarter") << 15 << defaults << 2025 << 12 << true << QDate(2026, 1, 15);
        QTest::newRow("second quarter") << 15 << defaults << 2025 << 6 << true << QDate(2025, 7, 15);
        // October lies in the fourth quarter, so the fourth entry applies. 24 is 12 months past
        // December 2025, which gives December 2026.
        QTest::newRow("quarter month 24")
            << 15 << QList<int>{4, 7, 10, 24} << 2025 << 10 << true << QDate(2026, 12, 15);
    }

    void due()
    {
        QFETCH(int, dueDay);
        QFETCH(QList<int>, quarterMonths);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(bool, quarterly);
        QFETCH(QDate, expected);
        TaxSchedule schedule;
        // quarterDays is left at its default of four 15s, so quarterly rows expect the 15th.
        schedule.monthlyDueDay = dueDay;
        schedule.quarterMonths = quarterMonths;
        QCOMPARE(schedule.due(year, month, quarterly), expected);
    }

    void labels()
    {
        QCOMPARE(taxPeriodLabel(2025, 3), QStringLiteral("Mart 2025."));
        QCOMPARE(taxPeriodLabel(2025, 12), QStringLiteral("Decembar 2025."));
        // Month 0 marks a period that covers a whole year, so the label is the year alone. Month
        // and year labels end in a full stop, quarter labels do not.
        QCOMPARE(taxPeriodLabel(2025, 0), QStringLiteral("2025."));
        QCOMPARE(taxQuarterLabel(2025, 6), QStringLiteral("II kvartal 2025"));
        QCOMPARE(taxQuarterLabel(2025, 12), QStringLiteral("IV kvartal 2025"));
    }

    // The distance is counted in calendar days, not in elapsed hours. Rows place the time of day
    // near midnight, where dividing hours by 24 would give a different number.
    void dueLabels_data()
    {
        QTest::addColumn<DateTime>("due");
        QTest::addColumn<DateTime>("today");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today, late in the day")
            << DateTime::local(2025, 3, 30) << DateTime::local(2025, 3, 30, 23, 59) << QStringLiteral("Dospeva danas");
        QTest::newRow("yesterday") << DateTime::local(2025, 3, 29) << DateTime::local(2025, 3, 30, 0, 30)
                                   << QStringLiteral("Kasni 1 dana");
        // From 23:30 on the 29th to midnight of the 31st the clock shows 24.5 hours, and one hour
        // less passes where clocks go forward on 30.03. Either way two dates lie ahead, so the
        // label must say 2.
        QTest::newRow("over the spring change, late evening")
            << DateTime::local(2025, 3, 31) << DateTime::local(2025, 3, 29, 23, 30)
            << QStringLiteral("Dospeva za 2 dana");
        // The same change in the other direction: noon on the 29th to 00:10 on the 31st is about a
        // day and a half, yet it counts as 2 days late.
        QTest::newRow("back over the spring change")
            << DateTime::local(2025, 3, 29, 12) << DateTime::local(2025, 3, 31, 0, 10)
            << QStringLiteral("Kasni 2 dana");
        QTest::newRow("one day ahead") << DateTime::local(2025, 3, 31) << DateTime::local(2025, 3, 30, 1)
                                       << QStringLiteral("Dospeva za 1 dana");
    }

    void dueLabels()
    {
        QFETCH(DateTime, due);
        QFETCH(DateTime, today);
        QFETCH(QString, expected);
        QCOMPARE(taxDueLabel(due, today), expected);
    }

    void purposes_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("quarterly");
        QTest::addColumn<QString>("expected");
        QTest::newRow("period placeholder")
            << QStringLiteral("Porez {period}") << 3 << false << QStringLiteral("Porez mart 2025");
        // The text already closes with the period, so nothing is appended and the month does not
        // appear twice.
        QTest::newRow("already ends with the period")
            << QStringLiteral("Porez mart 2025") << 3 << false << QStringLiteral("Porez mart 2025");
        // {year} is filled in, but "Porez za 2025" does not end with "mart 2025", so the period is
        // still added after a dash.
        QTest::newRow("period appended") << QStringLiteral("Porez za {year}") << 3 << false
                                         << QStringLiteral("Porez za 2025 - mart 2025");
        QTest::newRow("quarter") << QStringLiteral("PIO {period}") << 6 << true
                                 << QStringLiteral("PIO II kvartal 2025");
        QTest::newRow("year alone") << QStringLiteral("Porez {period}") << 0 << false << QStringLiteral("Porez 2025");
        // 40 units without placeholders: cut to 32 - 9 = 23 units, then " - mart 2025".
        QTest::newRow("40 units cut") << QStringLiteral("Doprinos za obavezno zdravstveno osig---") << 3 << false
                                      << QStringLiteral("Doprinos za obavezno zd - mart 2025");
        // In UTF-8 this letter takes two bytes. The cut must count QString units, or the text
        // would come out at about half the length.
        QTest::newRow("č counts as one") << QStringLiteral("Čččččččččččččččččččččččččččččččččččččč") << 3 << false
                                         << QStringLiteral("Ččččččččččččččččččččččč - mart 2025");
        // The 23rd and 24th units are one emoji: it goes whole.
        QTest::newRow("emoji at the cut")
            << QString(QString(22, QLatin1Char('a')) + QString::fromUtf8("😀") + QString(16, QLatin1Char('b'))) << 3
            << false << QString(QString(22, QLatin1Char('a')) + QStringLiteral(" - mart 2025"));
        // With the placeholder filled in, the text ends with the period but is 51 units long.
        // Cutting its tail would lose the month, so the first 23 units are kept and the period is
        // put back after a dash.
        QTest::newRow("long with the placeholder")
            << QStringLiteral("Porez na prihode od samostalne delatnosti {period}") << 3 << false
            << QStringLiteral("Porez na prihode od sam - mart 2025");
    }

    void purposes()
    {
        QFETCH(QString, templateText);
        QFETCH(int, month);
        QFETCH(bool, quarterly);
        QFETCH(QString, expected);
        const QString purpose = expandTaxPurpose(templateText, month, quarterly, 2025);
        QCOMPARE(purpose, expected);
        // 35 is the limit of the purpose field in the IPS QR code. A cut text normally fills it,
        // as 23 + 12 units. The emoji row gives 22 + 12 = 34, because half a surrogate pair may
        // not remain.
        QVERIFY(purpose.size() <= 35);
    }

    void previousMonth()
    {
        // January steps back into December of the year before, and the result is midnight on the
        // first of the month.
        QCOMPARE(previousCalendarMonth(DateTime::local(2025, 1, 10, 8)), DateTime::local(2024, 12, 1));
        // Starting from the 31st must not overflow: there is no 31.02., so the day has to be reset
        // to 1 along with the month change.
        QCOMPARE(previousCalendarMonth(DateTime::local(2025, 3, 31, 23, 59)), DateTime::local(2025, 2, 1));
    }

    // A monthly or quarterly period may be created only once its last month is over. Pairs of rows
    // test the minute before midnight and the midnight itself.
    void generationGate_data()
    {
        QTest::addColumn<QString>("recurrence");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<bool>("expected");
        const DateTime lastOfMarch = DateTime::local(2025, 3, 31, 23, 59);
        const DateTime firstOfApril = DateTime::local(2025, 4, 1);
        QTest::newRow("March on 31.03") << QStringLiteral("monthly") << 2025 << 3 << lastOfMarch << false;
        // The obligation starts on 10.03., in the middle of the month, and March is still
        // generated.
        QTest::newRow("March on 01.04") << QStringLiteral("monthly") << 2025 << 3 << firstOfApril << true;
        QTest::newRow("unknown code is monthly") << QStringLiteral("weekly") << 2025 << 3 << lastOfMarch << false;
        QTest::newRow("unknown code on 01.04") << QStringLiteral("weekly") << 2025 << 3 << firstOfApril << true;
        // A quarter is addressed by its last month, so 3 means January to March.
        QTest::newRow("first quarter on 31.03") << QStringLiteral("quarterly") << 2025 << 3 << lastOfMarch << false;
        QTest::newRow("first quarter on 01.04") << QStringLiteral("quarterly") << 2025 << 3 << firstOfApril << true;
        QTest::newRow("December on 01.01")
            << QStringLiteral("monthly") << 2025 << 12 << DateTime::local(2026, 1, 1) << true;
        // Yearly periods use month 0 and open when their own year begins, unlike months and
        // quarters, which wait for their end.
        QTest::newRow("annual 2026 in 2025")
            << QStringLiteral("annual") << 2026 << 0 << DateTime::local(2025, 12, 31, 23) << false;
        QTest::newRow("annual 2026 on 01.01.2026")
            << QStringLiteral("annual") << 2026 << 0 << DateTime::local(2026, 1, 1) << true;
        // The period's year, 2024, lies before the start of validity on 01.01.2025. It passes all
        // the same, since the current time is past that start.
        QTest::newRow("one-time of an earlier year") << QStringLiteral("one_time") << 2024 << 0 << firstOfApril << true;
        // February is already over on 09.03., so the month rule alone would allow it. The refusal
        // comes from validFrom, which is one day later.
        QTest::newRow("before validFrom")
            << QStringLiteral("monthly") << 2025 << 2 << DateTime::local(2025, 3, 9) << false;
    }

    void generationGate()
    {
        QFETCH(QString, recurrence);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(DateTime, now);
        QFETCH(bool, expected);
        // Valid from 10.03.2025, but an annual one since 01.01.2025.
        const DateTime validFrom = recurrence == QLatin1String("annual") || recurrence == QLatin1String("one_time")
                                       ? DateTime::local(2025, 1, 1)
                                       : DateTime::local(2025, 3, 10);
        QCOMPARE(taxPeriodCanGenerate(obligation(recurrence, validFrom), year, month, now), expected);
    }

    void paymentDataBuildsTheRunningExample()
    {
        const database::TaxPeriod period = marchPeriod();
        const QString qr = TaxPaymentData::fromPeriod(period).qr();
        // The account is padded to 18 digits by filling its middle part with zeros: 840-4848-37
        // becomes 840, 0000000004848 and 37. The amount has a decimal comma and no grouping, and
        // RO joins model 97 to the reference number.
        QCOMPARE(qr, QStringLiteral("K:PR|V:01|C:1|R:840000000000484837|N:Poreska uprava|I:RSD12345,67|"
                                    "P:Agencija Primer Bulevar 1 Beograd|SF:253|S:Porez mart 2025|RO:973120250001"));
        // Compares the text with a separate statement of the QR rules. An empty list means that no
        // rule was broken.
        QCOMPARE(testsupport::ipsQrRuleViolations(qr), QStringList());
    }

    void qrReadiness_data()
    {
        QTest::addColumn<database::TaxPeriod>("period");
        QTest::addColumn<bool>("active");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<bool>("expected");
        // By this date the March period, due on 15.04., is overdue. The first row expects it to be
        // ready, so lateness does not block the code.
        const DateTime june = DateTime::local(2025, 6, 5);
        database::TaxPeriod paid = marchPeriod();
        paid.status = QStringLiteral("paid");
        database::TaxPeriod badAccount = marchPeriod();
        // The last two digits of the account are its control number. Changing 37 to 38 leaves the
        // format intact but makes the check fail.
        badAccount.recipientAccount = QStringLiteral("840-4848-38");
        database::TaxPeriod noReference = marchPeriod();
        noReference.referenceNumber.reset();
        QTest::newRow("ready") << marchPeriod() << true << june << true;
        QTest::newRow("paid") << paid << true << june << false;
        QTest::newRow("inactive obligation") << marchPeriod() << false << june << false;
        // March is not over at noon on 31.03., so its period may not be offered for payment yet,
        // even though the row exists.
        QTest::newRow("not yet visible") << marchPeriod() << true << DateTime::local(2025, 3, 31, 12) << false;
        QTest::newRow("account fails the control") << badAccount << true << june << false;
        QTest::newRow("no reference") << noReference << true << june << false;
    }

    void qrReadiness()
    {
        QFETCH(database::TaxPeriod, period);
        QFETCH(bool, active);
        QFETCH(DateTime, now);
        QFETCH(bool, expected);
        const database::TaxObligation row = obligation(QStringLiteral("monthly"), DateTime::local(2025, 3, 10), active);
        QCOMPARE(taxQrReady(row, period, now), expected);
    }

    // The new decision is compared with what has really been paid, which is the period's amount
    // plus its correction if that was paid too. A higher decision leaves an additional payment, a
    // lower one an overpayment.
    void paidCorrections_data()
    {
        QTest::addColumn<CorrectionCase>("row");
        const auto additional = std::optional<QString>(QStringLiteral("additional_payment"));
        const auto over = std::optional<QString>(QStringLiteral("overpayment"));
        QTest::newRow("raise") << CorrectionCase{120, 100, false, {}, false, 100, additional, 20};
        QTest::newRow("lower") << CorrectionCase{90, 100, false, {}, false, 100, over, 10};
        // The decision is back at the paid amount. The result has no correction but is not marked
        // unchanged, which sets it apart from the paid-correction row below.
        QTest::newRow("restore") << CorrectionCase{100, 100, false, {}, false, 100, {}, {}};
        // The earlier correction was not paid, so it does not count: 130 - 100 = 30, measured from
        // the original payment.
        QTest::newRow("unpaid correction recomputed")
            << CorrectionCase{130, 100, false, {}, false, 100, additional, 30};
        // 100 + 20 already equals the decision of 120. The result is flagged unchanged and the
        // paid amount stays at 100, so the settled correction is not merged into it.
        QTest::newRow("unrelated reassessment keeps a paid correction")
            << CorrectionCase{120, 100, true, 20, true, 100, {}, {}};
        // Here the settled 20 is merged first, giving 120 paid. 110 - 120 = -10 is then reported
        // as an overpayment of 10.
        QTest::newRow("100 + 20 paid, then 110") << CorrectionCase{110, 100, true, 20, false, 120, over, 10};
        QTest::newRow("100 + 20 paid, then 130") << CorrectionCase{130, 100, true, 20, false, 120, additional, 10};
        QTest::newRow("100 + 20 paid, then 100") << CorrectionCase{100, 100, true, 20, false, 120, over, 20};
    }

    void paidCorrections()
    {
        QFETCH(CorrectionCase, row);
        const PaidPeriodCorrection result =
            correctPaidPeriod(row.decision, row.paid, row.correctionPaid, row.correctionPaidAmount);
        QCOMPARE(result.unchanged, row.unchanged);
        QCOMPARE(result.paidAmountMinor, row.paidAfter);
        QCOMPARE(result.correctionType, row.type);
        QCOMPARE(result.differenceAmountMinor, row.difference);
    }

    void correctionOutside64BitsIsRefused()
    {
        const qint64 most = std::numeric_limits<qint64>::max();
        // The largest value minus -1 would be one above the range. Signed overflow is undefined in
        // C++, so it has to be detected before the arithmetic is done.
        QVERIFY_THROWS_EXCEPTION(RangeError, correctPaidPeriod(most, -1, false, {}));
        // This one fails a step earlier, when the paid correction of 1 is added to an amount
        // already at the maximum.
        QVERIFY_THROWS_EXCEPTION(RangeError, correctPaidPeriod(1, most, true, 1));
        // The lower end: -2 minus the maximum is one below the smallest 64-bit value.
        QVERIFY_THROWS_EXCEPTION(RangeError, correctPaidPeriod(-2, most, false, {}));
    }
};

KORVIK_TEST_GUILESS_MAIN(TaxDomainTest)
#include "tax_domain_test.moc"
