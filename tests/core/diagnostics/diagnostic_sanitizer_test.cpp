/*
 * Checks what DiagnosticSanitizer lets through by feeding it raw JSON and comparing what comes
 * out. Single values come first (routes, timestamps, code locations), then log(), which assembles
 * an entry from such values, and technical(), which can carry an error record of the same shape
 * under last_error. The tables set accepted values beside near misses, so a rule that grows looser
 * or tighter fails in a named row. Refusal shows as an empty optional for a single value or a
 * whole log line, and as a missing key inside a larger result. The cases share no state and can
 * run in any order.
 */
#include "core/diagnostics/diagnostic_sanitizer.h"
#include "core/diagnostics/diagnostic_time.h"

#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>

using korvik::diagnostics::DiagnosticEntry;
using korvik::diagnostics::DiagnosticSanitizer;

namespace {

// Text that does not parse as a JSON object gives an empty object here, not an error, so a typo in
// a literal shows up as missing keys in the case that uses it.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test pairs a slot ending in _data with the slot of the same name without it and runs the
// latter once per row. The sanitizer's functions are called statically, so there is no instance to
// build and no setup slot.
class DiagnosticSanitizerTest : public QObject
{
    Q_OBJECT

private slots:
    // Two forms get through: a bare listed word, or section/number:kind with an optional result
    // type in angle brackets. Several refused rows take root/3:PageRoute and change one part of
    // it, so the failing row names the part whose rule moved.
    void route_data()
    {
        // QJsonValue rather than QString, so that a number and an absent value can be rows too.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("passes");
        QTest::newRow("section name") << QJsonValue(QStringLiteral("invoices")) << true;
        QTest::newRow("access state") << QJsonValue(QStringLiteral("authRequired")) << true;
        QTest::newRow("lifecycle state") << QJsonValue(QStringLiteral("paused")) << true;
        QTest::newRow("none") << QJsonValue(QStringLiteral("none")) << true;
        QTest::newRow("root page route") << QJsonValue(QStringLiteral("root/3:PageRoute")) << true;
        QTest::newRow("dialog route with result") << QJsonValue(QStringLiteral("sef/12:DialogRoute<bool>")) << true;
        // The result type has angle brackets of its own, so matching must not stop at the first
        // closing one.
        QTest::newRow("optional result") << QJsonValue(QStringLiteral("more/1:PopupRoute<std::optional<QVariant>>"))
                                         << true;
        // Number and kind are both acceptable here; the section word alone gets it refused.
        QTest::newRow("payments is not a section") << QJsonValue(QStringLiteral("payments/3:PageRoute")) << false;
        QTest::newRow("unknown route kind") << QJsonValue(QStringLiteral("root/3:SheetRoute")) << false;
        QTest::newRow("unknown result type") << QJsonValue(QStringLiteral("root/3:PageRoute<Invoice>")) << false;
        QTest::newRow("no number") << QJsonValue(QStringLiteral("root/:PageRoute")) << false;
        QTest::newRow("free text") << QJsonValue(QStringLiteral("Faktura 12/2025 za Petra")) << false;
        QTest::newRow("state name in other case") << QJsonValue(QStringLiteral("Online")) << false;
        QTest::newRow("not text") << QJsonValue(3) << false;
        // QJsonObject::value() returns Undefined for a missing key, so the result of a lookup can
        // be passed on without a contains() check.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        // In a regular expression a plain $ also matches just before a final line break; a pattern
        // anchored that way would let this value through.
        QTest::newRow("trailing line break") << QJsonValue(QStringLiteral("root/3:PageRoute\n")) << false;
        // U+0663 counts as a digit for Unicode-aware checks such as QChar::isDigit(), but the
        // route number has to be ASCII.
        QTest::newRow("non-ASCII digits") << QJsonValue(QStringLiteral("root/\u0663:PageRoute")) << false;
    }

    void route()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, passes);
        const auto result = DiagnosticSanitizer::route(value);
        // A failing QCOMPARE leaves the slot, so the dereference below is reached only when a
        // value is present.
        QCOMPARE(result.has_value(), passes);
        // An accepted route must come back unchanged, neither trimmed nor rewritten.
        if (passes)
            QCOMPARE(*result, value.toString());
    }

    void routeLengthLimit()
    {
        // "root/" + digits + ":PageRoute": 100 characters pass, 101 do not.
        const auto identifier = [](qsizetype length) {
            // The fixed text is 15 characters long, so identifier(100) gets 85 digits and
            // identifier(101) gets 86. The number has no tighter limit of its own: 85 digits still
            // pass.
            const QString fixed = QStringLiteral("root/:PageRoute");
            // The outer QString fixes the lambda's return type. Where Qt's string builder is
            // enabled, + yields an expression object that refers to temporaries, and returning
            // that would leave it dangling.
            return QString(QStringLiteral("root/") + QString(length - fixed.size(), QLatin1Char('1')) +
                           QStringLiteral(":PageRoute"));
        };
        // Checks the helper first, since the two limits below mean nothing if its lengths are off.
        QCOMPARE(identifier(100).size(), 100);
        QVERIFY(DiagnosticSanitizer::route(identifier(100)).has_value());
        QVERIFY(!DiagnosticSanitizer::route(identifier(101)).has_value());
    }

    // Accepted times come out in UTC with exactly six fraction digits, whatever offset or
    // precision went in. The two rows without a zone are read as local time and expect a zone one
    // hour ahead of UTC in January and two in July, so they depend on the time zone the test
    // process runs in.
    void timestamp_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("utc with micros") << QJsonValue(QStringLiteral("2025-03-01T08:15:30.123456Z"))
                                         << std::optional<QString>(QStringLiteral("2025-03-01T08:15:30.123456Z"));
        // The offset is subtracted, 10:15:30 at +02:00 being 08:15:30 UTC, and the absent fraction
        // is filled with zeros.
        QTest::newRow("offset") << QJsonValue(QStringLiteral("2025-03-01T10:15:30+02:00"))
                                << std::optional<QString>(QStringLiteral("2025-03-01T08:15:30.000000Z"));
        // A space may stand in for the T, and the fraction is padded on the right: .5 becomes
        // .500000, not .000005.
        QTest::newRow("local winter time") << QJsonValue(QStringLiteral("2025-01-10 12:00:00.5"))
                                           << std::optional<QString>(QStringLiteral("2025-01-10T11:00:00.500000Z"));
        // Seconds may be left out and count as zero.
        QTest::newRow("local summer time") << QJsonValue(QStringLiteral("2025-07-10T12:00"))
                                           << std::optional<QString>(QStringLiteral("2025-07-10T10:00:00.000000Z"));
        QTest::newRow("not a date") << QJsonValue(QStringLiteral("juče u podne")) << std::optional<QString>();
        // April has 30 days; the date is refused, not rolled over to 1 May.
        QTest::newRow("impossible day") << QJsonValue(QStringLiteral("2025-04-31T10:00:00Z"))
                                        << std::optional<QString>();
        // Digits past the sixth are cut off, not rounded: the seventh is a 7, and rounding would
        // give .123457. Forty characters is the longest input accepted; the next row adds one
        // digit.
        QTest::newRow("40 characters") << QJsonValue(QStringLiteral("2025-03-01T08:15:30.1234567890123456789Z"))
                                       << std::optional<QString>(QStringLiteral("2025-03-01T08:15:30.123456Z"));
        QTest::newRow("41 characters") << QJsonValue(QStringLiteral("2025-03-01T08:15:30.12345678901234567890Z"))
                                       << std::optional<QString>();
        // These are the Unix seconds of 2025-03-01T08:15:30Z, so the instant is valid and the JSON
        // type alone gets it refused.
        QTest::newRow("number") << QJsonValue(1740816930) << std::optional<QString>();
        // The first character is U+0662, a two in another script; the ASCII digits after it do not
        // rescue the value.
        QTest::newRow("other digits") << QJsonValue(QStringLiteral("\u0662025-03-01T08:15:30Z"))
                                      << std::optional<QString>();
        QTest::newRow("trailing line break")
            << QJsonValue(QStringLiteral("2025-03-01T08:15:30Z\n")) << std::optional<QString>();
        // Six-digit years match the form; beyond the microsecond range they are no time at all.
        QTest::newRow("last representable second")
            << QJsonValue(QStringLiteral("294247-01-10T04:00:54Z"))
            << std::optional<QString>(QStringLiteral("294247-01-10T04:00:54.000000Z"));
        // A signed 64-bit count of microseconds since 1970 ends at 04:00:54.775807 on this day, so
        // :54 still fits and :55 would overflow.
        QTest::newRow("a second past the range")
            << QJsonValue(QStringLiteral("294247-01-10T04:00:55Z")) << std::optional<QString>();
        QTest::newRow("year 999999") << QJsonValue(QStringLiteral("+999999-12-31T23:59:59Z"))
                                     << std::optional<QString>();
        // Below the lower end of the range, and without a zone, so the local-time path has to
        // notice it as well.
        QTest::newRow("year -999999 local")
            << QJsonValue(QStringLiteral("-999999-01-01 00:00")) << std::optional<QString>();
        // The written time fits, but at -01:00 it means 05:00:54 UTC, which does not. The range
        // therefore has to hold for the converted time, not just for the text.
        QTest::newRow("offset pushes past")
            << QJsonValue(QStringLiteral("294247-01-10T04:00:54-01:00")) << std::optional<QString>();
    }

    void timestamp()
    {
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<QString>, expected);
        // Rows named "40 characters" and "41 characters" have their input measured against the
        // number at the start of their name, so an edited literal cannot drift off the limit. The
        // name must keep this form, with two digits in front.
        if (QByteArray(QTest::currentDataTag()).endsWith(" characters"))
            QCOMPARE(value.toString().size(), QByteArray(QTest::currentDataTag()).left(2).toInt());
        QCOMPARE(DiagnosticSanitizer::timestamp(value), expected);
    }

    // Mixes values that pass with ones that do not in a single line. Unknown keys go entirely,
    // known keys with an unlisted value go one by one, and neither costs the line its other
    // fields.
    void logKeepsOnlyListedValues()
    {
        // Here section, from and reason are known keys with refused values. Of the four code
        // locations, the absolute path and the number 7 drop out and the other two keep their
        // order.
        const QJsonObject line = object(R"({
            "customer": "Petar Petrović", "message": "Nije moguće sačuvati fakturu 12/2025",
            "time": "2025-03-01T08:15:30.123456Z", "event": "navigation.push",
            "section": "payments", "route": "invoices/2:PageRoute", "from": "Petar", "to": "invoices/3:DialogRoute<bool>",
            "reason": "because", "errorType": "SqliteError",
            "codeLocations": ["src/app/shell/app_shell.cpp:10:5", "/home/petar/app_shell.cpp:1:1", 7,
                              "src/features/invoices/presentation/invoice_editor_page.cpp:120:17"]
        })");
        const auto entry = DiagnosticSanitizer::log(line);
        QVERIFY(entry);
        DiagnosticEntry expected;
        expected.time = QStringLiteral("2025-03-01T08:15:30.123456Z");
        expected.event = QStringLiteral("navigation.push");
        expected.route = QStringLiteral("invoices/2:PageRoute");
        expected.to = QStringLiteral("invoices/3:DialogRoute<bool>");
        expected.errorType = QStringLiteral("SqliteError");
        expected.codeLocations = {QStringLiteral("src/app/shell/app_shell.cpp:10:5"),
                                  QStringLiteral("src/features/invoices/presentation/invoice_editor_page.cpp:120:17")};
        // Comparing the serialized form covers each field at once, including those that must be
        // absent.
        QCOMPARE(entry->toJson(), expected.toJson());
        // Repeats the point without relying on the expected entry: no piece of the name or the
        // message may appear anywhere in the output.
        QVERIFY(!entry->toJson().contains("Petar"));
        QVERIFY(!entry->toJson().contains("sačuvati"));
    }

    // Event and time are the two fields a line cannot do without; lacking either one, nothing of
    // it is returned.
    void logDropsLinesWithoutListedEventOrTime_data()
    {
        QTest::addColumn<QJsonValue>("value");
        // Time and error type are both acceptable here. The event name is refused because it is
        // meant for the local file and is not on the list of events that may be passed on.
        QTest::newRow("local-only event") << QJsonValue(object(
            R"({"time":"2025-03-01T08:15:30.123456Z","event":"account.startup.failed","errorType":"StateError"})"));
        QTest::newRow("event in other case")
            << QJsonValue(object(R"({"time":"2025-03-01T08:15:30.123456Z","event":"App.Start"})"));
        QTest::newRow("no time") << QJsonValue(object(R"({"event":"app.start"})"));
        QTest::newRow("time not a date") << QJsonValue(object(R"({"time":"yesterday","event":"app.start"})"));
        // log() takes any JSON value, so a line holding an array is a normal refusal and needs no
        // check by the caller.
        QTest::newRow("not an object") << QJsonValue(QJsonArray{QStringLiteral("app.start")});
    }

    void logDropsLinesWithoutListedEventOrTime()
    {
        QFETCH(QJsonValue, value);
        QVERIFY(!DiagnosticSanitizer::log(value).has_value());
    }

    void logKeepsAtMostEightCodeLocations()
    {
        QJsonArray locations;
        for (int i = 1; i <= 12; ++i)
            locations.append(QStringLiteral("src/core/diagnostics/navigation_diagnostics.cpp:%1:3").arg(i));
        // A location outside the allowed stems goes in front of twelve good ones. The limit counts
        // accepted locations: if it were applied to the raw array, seven would remain and the last
        // would be :7:3 instead of :8:3.
        locations.insert(0, QStringLiteral("src/core/database/app_database.cpp:1:1"));
        const QJsonObject line{{QStringLiteral("time"), QStringLiteral("2025-03-01T08:15:30Z")},
                               {QStringLiteral("event"), QStringLiteral("ui.exception")},
                               {QStringLiteral("codeLocations"), locations}};
        const auto entry = DiagnosticSanitizer::log(line);
        QVERIFY(entry);
        QCOMPARE(entry->codeLocations.size(), 8);
        QCOMPARE(entry->codeLocations.first(), QStringLiteral("src/core/diagnostics/navigation_diagnostics.cpp:1:3"));
        QCOMPARE(entry->codeLocations.last(), QStringLiteral("src/core/diagnostics/navigation_diagnostics.cpp:8:3"));
    }

    // A location passes on folder, stem, extension and the line:column tail together, so rows vary
    // these separately.
    void codeLocation_data()
    {
        // The rows stream plain literals; Qt Test turns them into QString for this column.
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("shell") << "src/app/shell/app_shell.cpp:120:9" << true;
        QTest::newRow("diagnostics") << "src/core/diagnostics/navigation_diagnostics.cpp:1:1" << true;
        QTest::newRow("account") << "src/features/account/application/account_access.cpp:44:12" << true;
        // Six digits are still accepted as a line number.
        QTest::newRow("editor") << "src/features/invoices/presentation/invoice_editor_page.cpp:999999:1" << true;
        // The stem is the one accepted in the row above, but under application instead of
        // presentation. A stem is bound to its area and is not enough alone.
        QTest::newRow("stem in another folder")
            << "src/features/invoices/application/invoice_editor_page.cpp:1:1" << false;
        // The reverse of the row before: an accepted folder with a stem that is not listed.
        QTest::newRow("other stem") << "src/app/shell/secret_notes.cpp:1:1" << false;
        QTest::newRow("absolute path") << "/home/petar/src/app/app_shell.cpp:1:1" << false;
        QTest::newRow("header") << "src/app/app_shell.h:1:1" << false;
        QTest::newRow("seven digit line") << "src/app/app_shell.cpp:1234567:1" << false;
        QTest::newRow("no column") << "src/app/app_shell.cpp:12" << false;
        QTest::newRow("text after") << "src/app/app_shell.cpp:12:3 Petar" << false;
        QTest::newRow("line break after") << "src/app/app_shell.cpp:12:3\n" << false;
    }

    void codeLocation()
    {
        QFETCH(QString, location);
        QFETCH(bool, allowed);
        QCOMPARE(DiagnosticSanitizer::isAllowedCodeLocation(location), allowed);
    }

    // In a log entry the error type is optional, so an unlisted one costs only itself. Under
    // last_error in technical() the same flaw removes the whole record.
    void unknownErrorTypeIsDroppedButEntryKept()
    {
        const auto entry = DiagnosticSanitizer::log(object(
            R"({"time":"2025-03-01T08:15:30.1Z","event":"async.exception","section":"invoices","route":"root","errorType":"std::bad_alloc"})"));
        QVERIFY(entry);
        QCOMPARE(entry->section, QStringLiteral("invoices"));
        QCOMPARE(entry->route, QStringLiteral("root"));
        QVERIFY(!entry->errorType);
        // Fields without a value are left out of the JSON, not written as null or empty text.
        QCOMPARE(
            entry->toJson(),
            QByteArray(
                R"({"time":"2025-03-01T08:15:30.100000Z","event":"async.exception","section":"invoices","route":"root"})"));
    }

    // Each row passes one key alone, so the outcome depends on that key's rule and not on its
    // neighbours.
    void technicalKeepsOnlyAcceptedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        // Only wraps UTF-8 text as an expected value. In the windows_version and reported_at rows
        // the wrapped text may differ from the input, because those values are rewritten.
        const auto same = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("version") << "version" << QJsonValue(QStringLiteral("1.1.0")) << same("1.1.0");
        QTest::newRow("pre-release version")
            << "version" << QJsonValue(QStringLiteral("1.2.3-beta.1")) << same("1.2.3-beta.1");
        QTest::newRow("two-part version") << "version" << QJsonValue(QStringLiteral("1.1")) << std::optional<QString>();
        QTest::newRow("leading letter") << "version" << QJsonValue(QStringLiteral("v1.1.0"))
                                        << std::optional<QString>();
        // Six fixed characters plus 35 letters make 41.
        QTest::newRow("41-character version")
            << "version" << QJsonValue(QString(QStringLiteral("1.1.0-") + QString(35, QLatin1Char('a'))))
            << std::optional<QString>();
        QTest::newRow("version as number") << "version" << QJsonValue(110) << std::optional<QString>();
        QTest::newRow("version with line break")
            << "version" << QJsonValue(QStringLiteral("1.1.0\n")) << std::optional<QString>();
        QTest::newRow("build") << "build" << QJsonValue(QStringLiteral("42")) << same("42");
        // Twenty nines exceed what an unsigned 64-bit integer holds, so the build has to be
        // checked as text; parsing it as a number would fail here.
        QTest::newRow("20-digit build") << "build" << QJsonValue(QString(20, QLatin1Char('9')))
                                        << std::optional<QString>(QString(20, QLatin1Char('9')));
        QTest::newRow("21-digit build") << "build" << QJsonValue(QString(21, QLatin1Char('9')))
                                        << std::optional<QString>();
        QTest::newRow("empty build") << "build" << QJsonValue(QString()) << std::optional<QString>();
        QTest::newRow("build in other digits")
            << "build" << QJsonValue(QStringLiteral("\u0664\u0662")) << std::optional<QString>();
        QTest::newRow("build with line break")
            << "build" << QJsonValue(QStringLiteral("42\n")) << std::optional<QString>();
        QTest::newRow("platform") << "platform" << QJsonValue(QStringLiteral("Linux")) << same("Linux");
        QTest::newRow("platform lower case")
            << "platform" << QJsonValue(QStringLiteral("linux")) << std::optional<QString>();
        // The result is rebuilt from the version and the main build number. Vendor, edition,
        // "10.0" and the ".3007" after the build do not survive.
        QTest::newRow("windows with build")
            << "windows_version" << QJsonValue(QStringLiteral("Microsoft Windows 10 Pro 10.0 (Build 22631.3007)"))
            << same("Windows 10 (Build 22631)");
        QTest::newRow("plain windows") << "windows_version" << QJsonValue(QStringLiteral("Windows 11"))
                                       << same("Windows 11");
        QTest::newRow("windows in other digits")
            << "windows_version" << QJsonValue(QStringLiteral("Windows \u0661\u0661")) << std::optional<QString>();
        QTest::newRow("plain windows with line break")
            << "windows_version" << QJsonValue(QStringLiteral("Windows 11\n")) << std::optional<QString>();
        // Without a version number nothing is left to rebuild, so the key goes rather than keeping
        // a bare "Windows".
        QTest::newRow("no version") << "windows_version" << QJsonValue(QStringLiteral("Microsoft Windows"))
                                    << std::optional<QString>();
        QTest::newRow("linux description")
            << "windows_version" << QJsonValue(QStringLiteral("Debian GNU/Linux 12 (bookworm)"))
            << std::optional<QString>();
        // The readable start is 18 characters and the filler 183, 201 together: a usable beginning
        // does not save an overlong text.
        QTest::newRow("201 characters") << "windows_version"
                                        << QJsonValue(QString(QStringLiteral("Windows 11 Build 1") +
                                                              QString(183, QLatin1Char('x'))))
                                        << std::optional<QString>();
        QTest::newRow("reported at") << "reported_at" << QJsonValue(QStringLiteral("2026-02-03T09:05:00+01:00"))
                                     << same("2026-02-03T08:05:00.000000Z");
        QTest::newRow("module") << "module" << QJsonValue(QStringLiteral("taxes")) << same("taxes");
        QTest::newRow("unknown module") << "module" << QJsonValue(QStringLiteral("payments"))
                                        << std::optional<QString>();
        QTest::newRow("screen") << "screen" << QJsonValue(QStringLiteral("taxes/4:PageRoute"))
                                << same("taxes/4:PageRoute");
        QTest::newRow("sef environment") << "sef_environment" << QJsonValue(QStringLiteral("nije podešeno"))
                                         << same("nije podešeno");
        // The accepted values are display labels, such as "DEMO SEF" in the key order case; the
        // short code is not one of them.
        QTest::newRow("stored environment code")
            << "sef_environment" << QJsonValue(QStringLiteral("demo")) << std::optional<QString>();
        QTest::newRow("access state") << "access_state" << QJsonValue(QStringLiteral("offline")) << same("offline");
        QTest::newRow("unknown access state")
            << "access_state" << QJsonValue(QStringLiteral("banned")) << std::optional<QString>();
    }

    void technicalKeepsOnlyAcceptedValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<QString>, expected);
        const QJsonObject filtered = DiagnosticSanitizer::technical(QJsonObject{{key, value}}).toJsonObject();
        // The application name is present in every row although the input never supplies it, even
        // when the tested key is dropped.
        QCOMPARE(filtered.value(QStringLiteral("app_name")).toString(), QStringLiteral("Trevalo - Korvik"));
        // A refused value must leave no key behind; comparing text alone would not tell a missing
        // key from an empty string.
        QCOMPARE(filtered.contains(key), expected.has_value());
        if (expected)
            QCOMPARE(filtered.value(key).toString(), *expected);
    }

    // The supplied app_name is overwritten and the foreign key removed. The last_error here has a
    // valid time and event, but its error type is not listed, so the record goes as a whole.
    void technicalDropsForeignKeysAndUntypedLastError()
    {
        const QJsonObject raw = object(R"({
            "app_name": "Other", "user_email": "petar@example.com", "platform": "Linux",
            "last_error": {"time": "2025-03-01T08:15:30Z", "event": "ui.exception", "errorType": "NoSuchMethodError"}
        })");
        const auto data = DiagnosticSanitizer::technical(raw);
        QCOMPARE(data.toJson(), QByteArray(R"({"app_name":"Trevalo - Korvik","platform":"Linux"})"));

        // The same input with only the error replaced by one of a listed type; insert() overwrites
        // the existing key.
        QJsonObject withKnownError = raw;
        withKnownError.insert(QStringLiteral("last_error"),
                              object(R"({"time":"2025-03-01T08:15:30Z","event":"ui.exception","errorType":"StateError",
                                        "message":"Petar"})"));
        // The nested record passes through the same filter as a log line: its time gains six
        // fraction digits and its message is gone.
        QCOMPARE(
            DiagnosticSanitizer::technical(withKnownError).toJson(),
            QByteArray(R"({"app_name":"Trevalo - Korvik","platform":"Linux","last_error":)"
                       R"({"time":"2025-03-01T08:15:30.000000Z","event":"ui.exception","errorType":"StateError"}})"));
    }

    void technicalKeyOrderIsFixed()
    {
        // The input lists its keys in the reverse of the expected order. QJsonObject does not keep
        // insertion order anyway, so the output order has to come from toJson() itself.
        const QJsonObject raw = object(R"({
            "last_error": {"time": "2025-03-01T08:15:30Z", "event": "ui.exception", "errorType": "StateError"},
            "access_state": "online", "sef_environment": "DEMO SEF", "screen": "root/1:PageRoute", "module": "root",
            "reported_at": "2025-03-01T08:15:30Z", "windows_version": "Windows 11", "platform": "Linux",
            "build": "7", "version": "1.0.0"
        })");
        const QByteArray json = DiagnosticSanitizer::technical(raw).toJson();
        const QList<QByteArray> keys{"app_name",        "version",      "build",     "platform",
                                     "windows_version", "reported_at",  "module",    "screen",
                                     "sef_environment", "access_state", "last_error"};
        // Starting at -1 makes a missing first key fail too, since indexOf() then returns -1,
        // which is not greater.
        qsizetype previous = -1;
        for (const QByteArray &key : keys) {
            // The quotes and the colon tie the match to a key, so a value with the same text is
            // not taken for one.
            const qsizetype at = json.indexOf(QByteArray("\"" + key + "\":"));
            QVERIFY2(at > previous, key.constData());
            previous = at;
        }
    }
};

KORVIK_TEST_GUILESS_MAIN(DiagnosticSanitizerTest)
#include "diagnostic_sanitizer_test.moc"
