/*
 * Checks the arithmetic that compares turnover with the annual and the rolling limit. The annual
 * side runs through a table of boundary cases covering the warning band, the excess and the
 * remaining room. The rolling tests start from the same projection() helper and then overwrite the
 * rolling fields, because that limit follows a rule of its own: a recorded breach decides, not the
 * sum. The last test covers what the dashboard summary shows as still available. Amounts are whole
 * para, so a boundary can be tested one unit to either side.
 */
#include "features/dashboard/domain/dashboard_summary.h"
#include "features/dashboard/domain/turnover_projection.h"

#include "test_main.h"

using namespace korvik::dashboard;

namespace {

// Six and eight million dinars, counted in para.
constexpr qint64 annualLimitValue = 600'000'000;
constexpr qint64 rollingLimitValue = 800'000'000;

// The annual figures also fill the rolling fields, and no breach date is set. The rolling side
// therefore reports no breach until a test sets one.
TurnoverProjection projection(qint64 annualTurnover, qint64 annualAmount, qint64 limit = annualLimitValue)
{
    return TurnoverProjection{.turnoverDate = QDate(2025, 6, 2),
                              .annualTurnoverMinor = annualTurnover,
                              .rollingTurnoverMinor = annualTurnover,
                              .invoiceAmountMinor = annualAmount,
                              .annualAmountMinor = annualAmount,
                              .rollingAmountMinor = annualAmount,
                              .annualLimitMinor = limit,
                              .rollingLimitMinor = rollingLimitValue};
}

// The projected total is turnover plus amount. The excess is the part above the limit and the
// remaining amount the part below it, neither going under zero; exactly at the limit both are
// zero.
struct AnnualCase
{
    const char *name;
    qint64 turnover;
    qint64 amount;
    qint64 limit;
    bool warns;
    bool exceeds;
    qint64 excess;
    qint64 remaining;
};

// The warning band starts when 10'000'000 or less remains: 580'000'000 + 9'999'999 leaves
// 10'000'001 and stays quiet, one para more warns. It ends at the limit itself, since past it the
// warning gives way to the exceeded state. A limit no larger than the band warns from zero
// turnover.
const QList<AnnualCase> &annualCases()
{
    static const QList<AnnualCase> cases{
        {"well below the band", 400'000'000, 50'000'000, annualLimitValue, false, false, 0, 150'000'000},
        {"one para below the band", 580'000'000, 9'999'999, annualLimitValue, false, false, 0, 10'000'001},
        {"first para of the band", 580'000'000, 10'000'000, annualLimitValue, true, false, 0, 10'000'000},
        {"exactly at the limit", 590'000'000, 10'000'000, annualLimitValue, true, false, 0, 0},
        {"one para over the limit", 590'000'000, 10'000'001, annualLimitValue, false, true, 1, 0},
        {"the document alone is over", 0, 600'000'001, annualLimitValue, false, true, 1, 0},
        {"a small limit warns from zero", 0, 0, 10'000'000, true, false, 0, 10'000'000},
        {"a small limit warns up to itself", 9'000'000, 1'000'000, 10'000'000, true, false, 0, 0},
        {"a small limit, exceeded", 9'000'000, 1'000'001, 10'000'000, false, true, 1, 0},
        {"one para above the small-limit margin", 0, 0, 10'000'001, false, false, 0, 10'000'001},
        {"not counted, year already over", 600'000'500, 0, annualLimitValue, false, true, 500, 0},
        {"not counted, year at the limit", 600'000'000, 0, annualLimitValue, true, false, 0, 0},
    };
    return cases;
}

} // namespace

class TurnoverProjectionTest : public QObject
{
    Q_OBJECT

private slots:
    void annualLimit_data()
    {
        QTest::addColumn<int>("index");
        // Passing an index keeps AnnualCase out of the meta-type system, while a failure is still
        // reported under the case's name.
        for (int i = 0; i < annualCases().size(); ++i)
            QTest::newRow(annualCases()[i].name) << i;
    }

    void annualLimit()
    {
        QFETCH(int, index);
        const AnnualCase &c = annualCases().at(index);
        const TurnoverProjection p = projection(c.turnover, c.amount, c.limit);
        QCOMPARE(p.projectedAnnualTurnoverMinor(), c.turnover + c.amount);
        QCOMPARE(p.showsAnnualSafetyWarning(), c.warns);
        QCOMPARE(p.exceedsAnnualLimit(), c.exceeds);
        QCOMPARE(p.annualExcessMinor(), c.excess);
        QCOMPARE(p.annualRemainingMinor(), c.remaining);
        // The rolling side has no breach here, so the combined answer must equal the annual one.
        QCOMPARE(p.exceedsAnyLimit(), c.exceeds);
    }

    void rollingLimitWithoutBreach()
    {
        TurnoverProjection p = projection(100'000'000, 0);
        // 790'000'000 + 20'000'000 = 810'000'000, ten million above the rolling limit.
        p.rollingTurnoverMinor = 790'000'000;
        p.rollingAmountMinor = 20'000'000;
        // Over the rolling limit in its own window, yet no breach was found: the breach decides.
        QVERIFY(!p.exceedsRollingLimit());
        QCOMPARE(p.rollingExcessMinor(), qint64(0));
        QCOMPARE(p.rollingDecisionTurnoverMinor(), qint64(810'000'000));
        QVERIFY(!p.exceedsAnyLimit());
    }

    void rollingLimitWithBreach()
    {
        TurnoverProjection p = projection(100'000'000, 1'000'000);
        p.rollingBreachDate = QDate(2025, 9, 1);
        p.rollingBreachTurnoverMinor = 800'000'500;
        QVERIFY(p.exceedsRollingLimit());
        // Counted from the breach turnover, 800'000'500 - 800'000'000 = 500. The projection's own
        // rolling sum is only 101'000'000 and plays no part once a breach is set.
        QCOMPARE(p.rollingExcessMinor(), qint64(500));
        QCOMPARE(p.rollingDecisionTurnoverMinor(), qint64(800'000'500));
        QVERIFY(!p.exceedsAnnualLimit());
        QVERIFY(p.exceedsAnyLimit());
        // The rolling limit has no warning band of its own.
        QVERIFY(!p.showsAnnualSafetyWarning());
    }

    // 600'000'000 - 250'000'000 leaves 350'000'000, and 800'000'000 - 810'000'000 gives
    // -10'000'000. Unlike annualRemainingMinor(), which stops at zero, the summary keeps the sign.
    void summaryAvailability()
    {
        DashboardSummary summary;
        summary.annualLimitMinor = annualLimitValue;
        summary.rollingLimitMinor = rollingLimitValue;
        summary.annualYearToDateMinor = 250'000'000;
        summary.rollingTurnoverMinor = 810'000'000;
        QCOMPARE(summary.annualAvailableMinor(), qint64(350'000'000));
        // Over the limit: shown as it is, negative.
        QCOMPARE(summary.rollingAvailableMinor(), qint64(-10'000'000));
    }
};

KORVIK_TEST_GUILESS_MAIN(TurnoverProjectionTest)
#include "turnover_projection_test.moc"
