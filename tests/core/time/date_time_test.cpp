/*
 * Tests korvik::DateTime, an instant in microseconds since the epoch with a UTC-or-local flag,
 * along the ways values enter and leave it: calendar fields, epoch counts, ISO text, JSON and
 * QDateTime. A test with a twin ending in _data runs once per row of that table; the others hold
 * their cases inline. Several expected values are written for the local zone of Belgrade, one hour
 * ahead of UTC in winter and two in summer, so they hold only when the process runs in that zone.
 */
#include "core/errors/errors.h"
#include "core/time/date_time.h"
#include "deep_json.h"
#include "test_main.h"

#include <limits>

using korvik::DateTime;
using Form = korvik::DateTime::JsonForm;

// Qt Test finds the slots through the meta-object; a table slot must bear the exact name of its
// test plus _data, or the test gets no rows.
class DateTimeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void databaseSecondsAreLocalAndDropTheFraction();
    void writesIsoText_data();
    void writesIsoText();
    void writesMillisecondsRoundedDown_data();
    void writesMillisecondsRoundedDown();
    void readsBothJsonForms_data();
    void readsBothJsonForms();
    void refusesUnreadableDates_data();
    void refusesUnreadableDates();
    void equalityNeedsSameInstantAndFlag();
    void calendarDateFollowsTheLocalZone();
    void refusesInstantsBeyondTheRange();
    void readsTextUpToTheEdgesOfTheRange_data();
    void readsTextUpToTheEdgesOfTheRange();
    void errorTextsQuoteOnlyAShortPrefix_data();
    void errorTextsQuoteOnlyAShortPrefix();
    void convertsToAndFromQDateTime();
};

void DateTimeTest::databaseSecondsAreLocalAndDropTheFraction()
{
    // A millisecond and a microsecond part are both set so that the loss on the way through whole
    // seconds shows: 14:07:09.123456 comes back as 14:07:09.
    const DateTime written = DateTime::local(2025, 3, 5, 14, 7, 9, 123, 456);
    const DateTime read = DateTime::fromSecondsSinceEpoch(written.secondsSinceEpoch());
    QVERIFY(!read.isUtc());
    QCOMPARE(read, DateTime::local(2025, 3, 5, 14, 7, 9));
    QVERIFY(read != written);
    // Seconds round towards minus infinity: -1 microsecond lies in second -1, where plain integer
    // division would give 0.
    QCOMPARE(DateTime::fromMicrosecondsSinceEpoch(-1).secondsSinceEpoch(), qint64(-1));
}

void DateTimeTest::writesIsoText_data()
{
    QTest::addColumn<DateTime>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("local with milliseconds") << DateTime::local(2025, 3, 5, 14, 7, 9, 123) << "2025-03-05T14:07:09.123";
    QTest::newRow("whole seconds keep .000") << DateTime::local(2025, 3, 1, 9, 30) << "2025-03-01T09:30:00.000";
    QTest::newRow("microseconds only when set")
        << DateTime::local(2025, 3, 1, 9, 30, 0, 5, 7) << "2025-03-01T09:30:00.005007";
    QTest::newRow("utc has Z") << DateTime::utc(2025, 7, 1, 22, 0) << "2025-07-01T22:00:00.000Z";
    // The fraction is counted forwards even for a negative instant: -1 is second -1 plus 999999
    // microseconds, hence 23:59:59.999999.
    QTest::newRow("before the epoch") << DateTime::fromMicrosecondsSinceEpoch(-1, true)
                                      << "1969-12-31T23:59:59.999999Z";
}

void DateTimeTest::writesIsoText()
{
    QFETCH(DateTime, value);
    QFETCH(QString, text);
    QCOMPARE(value.toIsoString(), text);
    QCOMPARE(korvik::json::toQString(value.toJson(Form::IsoText)), std::optional<QString>(text));
    QCOMPARE(DateTime::fromJson(value.toJson(Form::IsoText)), value);
}

void DateTimeTest::writesMillisecondsRoundedDown_data()
{
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<qint64>("millis");
    QTest::newRow("epoch") << qint64(0) << qint64(0);
    QTest::newRow("fraction dropped") << qint64(1999) << qint64(1);
    QTest::newRow("one microsecond before the epoch") << qint64(-1) << qint64(-1);
    QTest::newRow("exact negative") << qint64(-2000) << qint64(-2);
}

void DateTimeTest::writesMillisecondsRoundedDown()
{
    QFETCH(qint64, micros);
    QFETCH(qint64, millis);
    // Called without a form, toJson writes an integer of milliseconds, which cannot tell local
    // from UTC.
    const korvik::Json value = DateTime::fromMicrosecondsSinceEpoch(micros).toJson();
    QVERIFY(value.is_number_integer());
    QCOMPARE(korvik::json::toInt64(value), std::optional<qint64>(millis));
}

void DateTimeTest::readsBothJsonForms_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<DateTime>("value");
    const DateTime noon = DateTime::local(2025, 3, 5, 12, 0);
    // A bare number carries no zone and comes back with the local flag; taken as UTC, the instant
    // would be the same and the comparison would still fail.
    QTest::newRow("milliseconds are local") << QByteArray::number(noon.millisecondsSinceEpoch()) << noon;
    QTest::newRow("iso local") << QByteArrayLiteral("\"2025-03-05T12:00:00.000\"") << noon;
    QTest::newRow("iso date only") << QByteArrayLiteral("\"2025-03-05\"") << DateTime::local(2025, 3, 5);
    QTest::newRow("iso space, no fraction") << QByteArrayLiteral("\"2025-03-05 12:00:00\"") << noon;
    QTest::newRow("iso basic") << QByteArrayLiteral("\"20250305T120000\"") << noon;
    // Belgrade is at +01:00 on 5 March, so 11:00Z is local noon. The flag counts too, which is why
    // the expected value is noon.toUtc() and not noon.
    QTest::newRow("iso Z is utc") << QByteArrayLiteral("\"2025-03-05T11:00:00Z\"") << noon.toUtc();
    QTest::newRow("iso offset is utc") << QByteArrayLiteral("\"2025-03-05T12:00:00+01:00\"") << noon.toUtc();
    // Digits past the sixth are cut off, not rounded: .1234567 gives 123 milliseconds and 456
    // microseconds, where rounding would give 457.
    QTest::newRow("iso long fraction") << QByteArrayLiteral("\"2025-03-05T12:00:00.1234567\"")
                                       << DateTime::local(2025, 3, 5, 12, 0, 0, 123, 456);
}

void DateTimeTest::readsBothJsonForms()
{
    QFETCH(QByteArray, json);
    QFETCH(DateTime, value);
    QCOMPARE(DateTime::fromJson(korvik::json::parse(json)), value);
}

void DateTimeTest::refusesUnreadableDates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("garbage") << QByteArrayLiteral("\"yesterday\"");
    QTest::newRow("month 13") << QByteArrayLiteral("\"2025-13-01\"");
    QTest::newRow("hour 25") << QByteArrayLiteral("\"2025-03-05T25:00:00\"");
    QTest::newRow("trailing text") << QByteArrayLiteral("\"2025-03-05T12:00:00.000x\"");
    // The JSON escape becomes a real line break in the parsed string. A pattern ending in $ can
    // match before a final line break, so this case needs its own row.
    QTest::newRow("trailing line break") << QByteArrayLiteral("\"2025-03-05T12:00:00.000\\n\"");
    // Neither this nor the boolean below may be converted leniently: 1.5 would be cut to 1 and
    // true read as 1, both one millisecond after the epoch.
    QTest::newRow("fractional number") << QByteArrayLiteral("1.5");
    QTest::newRow("boolean") << QByteArrayLiteral("true");
}

void DateTimeTest::refusesUnreadableDates()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(korvik::FormatError, DateTime::fromJson(korvik::json::parse(json)));
}

void DateTimeTest::equalityNeedsSameInstantAndFlag()
{
    const DateTime local = DateTime::local(2025, 3, 5, 12, 0);
    QCOMPARE(local, DateTime::fromMillisecondsSinceEpoch(local.millisecondsSinceEpoch()));
    // toUtc keeps the instant and changes the flag, so the operators see two different values
    // where isAtSameMomentAs sees one moment.
    QVERIFY(local != local.toUtc());
    QVERIFY(local.isAtSameMomentAs(local.toUtc()));
    QVERIFY(local != local.addMicroseconds(1));
    // Equal values must hash alike, or a QHash would miss them; here one is made from fields and
    // the other from text.
    QCOMPARE(qHash(local), qHash(DateTime::parseIso(QStringLiteral("2025-03-05T12:00:00.000"))));
}

void DateTimeTest::calendarDateFollowsTheLocalZone()
{
    // 23:30 UTC on 31 December is already New Year's Day in Belgrade.
    const DateTime utc = DateTime::utc(2024, 12, 31, 23, 30);
    QCOMPARE(utc.date(), QDate(2024, 12, 31));
    QCOMPARE(utc.toLocal().date(), QDate(2025, 1, 1));
    QCOMPARE(utc.toLocal().time(), QTime(0, 30));
    QCOMPARE(DateTime::startOfDay(QDate(2025, 7, 1)).toIsoString(), QStringLiteral("2025-07-01T00:00:00.000"));
    // In summer time local midnight on 1 July is 22:00 UTC on 30 June, so the date changes as
    // well.
    QCOMPARE(DateTime::local(2025, 7, 1).toUtc().toString(), QStringLiteral("2025-06-30 22:00:00.000Z"));
}

void DateTimeTest::refusesInstantsBeyondTheRange()
{
    // Converted to microseconds, this count would be a million times larger than a qint64 can
    // hold.
    QVERIFY_THROWS_EXCEPTION(korvik::RangeError, DateTime::fromSecondsSinceEpoch(std::numeric_limits<qint64>::max()));
    // These milliseconds are -9223372036854776000 microseconds, just 192 below the smallest
    // qint64.
    QVERIFY_THROWS_EXCEPTION(korvik::RangeError,
                             DateTime::fromJson(korvik::json::parse(QByteArrayLiteral("-9223372036854776"))));
    // This is 2^64 - 1, which fits only an unsigned 64-bit number; cast to qint64 it would become
    // -1, a valid instant just before the epoch.
    QVERIFY_THROWS_EXCEPTION(korvik::RangeError,
                             DateTime::fromJson(korvik::json::parse(QByteArrayLiteral("18446744073709551615"))));
}

// Years of six digits are readable text, but most of them lie beyond the microseconds an
// instant is held in: those are unreadable, never a date wrapped around to another one.
void DateTimeTest::readsTextUpToTheEdgesOfTheRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("micros"); // absent: refused as unreadable
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    // The largest qint64, 9223372036854775807 microseconds, is exactly this instant, so the next
    // row goes past it by the smallest possible step.
    QTest::newRow("last microsecond") << "+294247-01-10T04:00:54.775807Z" << std::optional<qint64>(last);
    QTest::newRow("one microsecond past") << "+294247-01-10T04:00:54.775808Z" << std::optional<qint64>();
    QTest::newRow("next day") << "+294247-01-11T00:00:00Z" << std::optional<qint64>();
    QTest::newRow("last six-digit year") << "+999999-12-31T23:59:59.999999" << std::optional<qint64>();
    QTest::newRow("local date far ahead") << "+300000-01-01" << std::optional<qint64>();
    QTest::newRow("offset far ahead") << "+500000-06-01T12:00:00+01:00" << std::optional<qint64>();
    QTest::newRow("first six-digit year") << "-999999-01-01T00:00:00Z" << std::optional<qint64>();
    QTest::newRow("local date far before") << "-300000-01-01" << std::optional<qint64>();
    QTest::newRow("five-digit year inside")
        << "+010000-01-01T00:00:00Z" << std::optional<qint64>(253402300800LL * 1000000);
}

void DateTimeTest::readsTextUpToTheEdgesOfTheRange()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, micros);
    const korvik::Json json = korvik::json::string(text);
    // A row without a value expects a refusal, and parseIso and fromJson must agree on it, since
    // both read the same text.
    if (micros) {
        QCOMPARE(DateTime::parseIso(text).microsecondsSinceEpoch(), *micros);
        QCOMPARE(DateTime::fromJson(json).microsecondsSinceEpoch(), *micros);
    } else {
        QVERIFY_THROWS_EXCEPTION(korvik::FormatError, DateTime::parseIso(text));
        QVERIFY_THROWS_EXCEPTION(korvik::FormatError, DateTime::fromJson(json));
    }
}

void DateTimeTest::errorTextsQuoteOnlyAShortPrefix_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("long text") << QByteArray('"' + QByteArray(1'000'000, '7') + '"');
    QTest::newRow("deep array") << korvik::testsupport::deeplyNestedJson();
    QTest::newRow("deep object") << korvik::testsupport::deeplyNestedJson(korvik::testsupport::kHostileJsonDepth, true);
    QTest::newRow("wide object") << QByteArray("{" + QByteArray("\"k\":1,").repeated(100'000) + "\"k\":2}");
}

void DateTimeTest::errorTextsQuoteOnlyAShortPrefix()
{
    QFETCH(QByteArray, json);
    // nlohmann's own parse, not json::parse, which refuses the deep rows: the reader holds even
    // for a value that did not come through it.
    const korvik::Json value = korvik::Json::parse(std::string_view(json.constData(), std::size_t(json.size())));
    // QFAIL is reached only if nothing was thrown; it records the failure and returns. An
    // exception of another type is not caught here and fails the test as well.
    try {
        DateTime::fromJson(value);
        QFAIL("read a date-time from a value that is none");
    } catch (const korvik::FormatError &e) {
        // The message must stay short even for a text of a million digits; should it not,
        // left(200) keeps the failure report itself readable.
        QVERIFY2(e.message().size() < 100, qPrintable(e.message().left(200)));
        QVERIFY(e.message().startsWith(QStringLiteral("Neispravan datum")));
    }
    // Built from fields, year 300000 is a RangeError, although the text +300000-01-01 is refused
    // with a FormatError.
    QVERIFY_THROWS_EXCEPTION(korvik::RangeError, DateTime::local(300000, 1, 1));
}

void DateTimeTest::convertsToAndFromQDateTime()
{
    const QDateTime local(QDate(2025, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime);
    QCOMPARE(DateTime::fromQDateTime(local), DateTime::local(2025, 3, 5, 14, 7, 9, 123));
    QCOMPARE(DateTime::fromQDateTime(local.toUTC()), DateTime::local(2025, 3, 5, 14, 7, 9, 123).toUtc());
    // QDateTime stops at milliseconds, so the 999 microseconds are dropped and not rounded up to
    // .124.
    QCOMPARE(DateTime::local(2025, 3, 5, 14, 7, 9, 123, 999).toQDateTime(), local);
}

KORVIK_TEST_GUILESS_MAIN(DateTimeTest)
#include "date_time_test.moc"
