/*
 * Checks what a support package contains and how it is handed to the user. The package tests build
 * a SupportDiagnostics from small coroutines that supply technical data, log entries and a save
 * step, then run createPackage or exportPackage to the end with QCoro::waitFor. They judge the zip
 * by unpacking it again, so what counts is the bytes a reader would get and not the objects that
 * went in. Two tests use a real NavigationDiagnostics log in a temporary folder, which they
 * initialise before reading entries from it. The tests at the end cover version, build and
 * environment labels and need no package.
 */
#include "core/diagnostics/app_build_info.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/diagnostics/support_diagnostics.h"
#include "core/diagnostics/technical_data_collector.h"
#include "core/errors/errors.h"
#include "core/files/file_save.h"
#include "core/platform/clock.h"
#include "core/platform/known_folders.h"

#include "test_main.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>

using namespace korvik::diagnostics;
using std::chrono::microseconds;

namespace {

// The lists grow together in unzip, so one index means the same archive entry in each of them.
// Their order is the order stored in the archive, which the name comparisons rely on.
struct ZipContent
{
    QStringList names;
    QList<QByteArray> contents;
    QList<QuaZipFileInfo64> infos;
};

// Takes the bytes by value because QBuffer works on a non-const array that must outlive it. Bytes
// that do not open as a zip give empty lists instead of a failure here, so a test compares the
// names or the count before it calls at(0).
ZipContent unzip(QByteArray bytes)
{
    ZipContent content;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return content;
    // QuaZip keeps one current entry, and the name, the info and the QuaZipFile all refer to it.
    // An entry is therefore read and closed before goToNextFile moves on.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        content.names.append(zip.getCurrentFileName());
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        content.infos.append(info);
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        content.contents.append(file.readAll());
        file.close();
    }
    return content;
}

// Gives the collector a fixed version and build, so the expected "311" does not depend on how the
// test program itself was built. It is a coroutine because the collector's build source hands back
// a task.
QCoro::Task<AppBuildInfo> fixedBuild()
{
    co_return AppBuildInfo::fromPackage(QStringLiteral("1.4.2"), QStringLiteral("311"));
}

// Sets only the event and the time; the other fields keep their defaults until a test fills them
// in. The time is stored as text, so a test can pass any notation, including one with an offset
// from UTC.
DiagnosticEntry entry(const char *event, const char *time)
{
    DiagnosticEntry e;
    e.event = QString::fromLatin1(event);
    e.time = QString::fromLatin1(time);
    return e;
}

} // namespace

class SupportDiagnosticsTest : public QObject
{
    Q_OBJECT

private slots:
    // Feeds in three log entries and expects two. "account.startup.failed" disappears as a whole,
    // while the lifecycle entry stays but loses its reason. The technical data is filtered in the
    // same run, so this test fixes the exact bytes of both files in the zip.
    void packageHoldsTwoSanitizedEntriesInOrder()
    {
        TechnicalData technical;
        technical.version = QStringLiteral("1.4.2");
        technical.platform = QStringLiteral("linux"); // not on the list: must not reach the package
        technical.module = QStringLiteral("invoices");
        technical.sefEnvironment = QStringLiteral("DEMO SEF");
        // The last time is written with an offset on purpose: 09:15:31+01:00 is 08:15:31 UTC, and
        // it must come out as "2025-03-01T08:15:31.000000Z". The first two are already in that
        // form.
        QList<DiagnosticEntry> log{entry("app.start", "2025-03-01T08:15:30.123456Z"),
                                   entry("account.startup.failed", "2025-03-01T08:15:31.000000Z"),
                                   entry("lifecycle", "2025-03-01T09:15:31+01:00")};
        // The two fields of this entry have different fates: the state "paused" is expected in the
        // package, and the reason, which holds a person's name, is not.
        log[2].to = QStringLiteral("paused");
        log[2].reason = QStringLiteral("Petar Petrović");

        const SupportDiagnostics support(
            [technical]() -> QCoro::Task<TechnicalData> { co_return technical; },
            [log]() -> QCoro::Task<QList<DiagnosticEntry>> { co_return log; },
            [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        const ZipContent zip = unzip(QCoro::waitFor(support.createPackage()));

        QCOMPARE(zip.names, (QStringList{QStringLiteral("technical.json"), QStringLiteral("application.jsonl")}));
        // The comparison is byte for byte, so it also fixes the key order, the two-space indent
        // and the missing newline at the end. Fields left unset above, such as the build or the
        // screen, give no key at all, neither null nor an empty string.
        QCOMPARE(zip.contents.at(0), QByteArray("{\n"
                                                "  \"app_name\": \"Trevalo - Korvik\",\n"
                                                "  \"version\": \"1.4.2\",\n"
                                                "  \"module\": \"invoices\",\n"
                                                "  \"sef_environment\": \"DEMO SEF\"\n"
                                                "}"));
        // One compact object per line, in log order, with a newline between entries and none after
        // the last.
        QCOMPARE(zip.contents.at(1),
                 QByteArray(R"({"time":"2025-03-01T08:15:30.123456Z","event":"app.start"})"
                            "\n"
                            R"({"time":"2025-03-01T08:15:31.000000Z","event":"lifecycle","to":"paused"})"));
    }

    // An unzipped entry is the user's to read: rw-r--r--, recorded as made on Unix (the
    // host whose modes unzip applies).
    void entriesAreStoredWithMode0644()
    {
        const SupportDiagnostics support(
            []() -> QCoro::Task<TechnicalData> { co_return TechnicalData(); },
            []() -> QCoro::Task<QList<DiagnosticEntry>> { co_return {}; },
            [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        const ZipContent zip = unzip(QCoro::waitFor(support.createPackage()));
        // Checked first, because with no entries the loop below would pass without testing
        // anything.
        QCOMPARE(zip.infos.size(), 2);
        for (const QuaZipFileInfo64 &info : zip.infos) {
            // In the zip format the high byte of this field names the host system, and 3 is Unix.
            // The low byte is the format version, so it is shifted out.
            QCOMPARE(info.versionCreated >> 8, 3);
            // For Unix entries the upper 16 bits hold the file mode. The mask 07777 drops the file
            // type bits and leaves the permissions, so a regular file stored as 0100644 compares
            // as 0644.
            QCOMPARE((info.externalAttr >> 16) & 07777, 0644U);
        }
    }

    // Runs the real collector and the real log together. A private word is planted in an
    // exception, and the test then looks for it in both files of the zip, besides holding the JSON
    // keys to a fixed list.
    void technicalJsonHasNoKeyOutsideTheList()
    {
        QTemporaryDir dir;
        // This clock differs from the collector's clock below only in its microseconds, .123456
        // against .000000. The later check of reported_at therefore shows which of the two was
        // used.
        NavigationDiagnostics diagnostics([] { return DiagnosticTimePoint(microseconds(1740816930123456)); });
        diagnostics.initializeIn(dir.path());
        diagnostics.setCurrentSection(QStringLiteral("taxes"));
        diagnostics.setCurrentRoute(QStringLiteral("taxes/2:PageRoute"));
        // The word "Petar" exists only in the exception's message, so finding it in the package
        // would mean that what() had been copied into the log or into the technical data.
        diagnostics.event(QLatin1StringView("ui.exception"),
                          DiagnosticEventFields::failure(std::make_exception_ptr(std::runtime_error("Petar"))));

        TechnicalDataCollector::Sources sources;
        // The collector gets a plain pointer and the lambdas further down hold references, so the
        // log, the collector and the package builder are declared in the order in which they
        // depend on each other.
        sources.diagnostics = &diagnostics;
        sources.buildInfo = &fixedBuild;
        sources.clock = [] { return DiagnosticTimePoint(microseconds(1740816930000000)); };
        sources.osVersion = [] { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); };
        sources.accessState = [] { return std::optional<QString>(QStringLiteral("online")); };
        const TechnicalDataCollector collector(sources);

        const SupportDiagnostics support(
            [&collector] { return collector.collect(); }, [&diagnostics] { return diagnostics.sanitizedEntries(); },
            [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        const ZipContent zip = unzip(QCoro::waitFor(support.createPackage()));
        // Guards the at(0) and at(1) calls below, which must not run on an archive that failed to
        // open.
        QCOMPARE(zip.names.size(), 2);

        const QJsonObject technical = QJsonDocument::fromJson(zip.contents.at(0)).object();
        // The complete set of permitted keys. A key may be absent, as windows_version is here, but
        // a new key in technical.json fails the test until it is added to this list.
        const QStringList allowed{
            QStringLiteral("app_name"),     QStringLiteral("version"),         QStringLiteral("build"),
            QStringLiteral("platform"),     QStringLiteral("windows_version"), QStringLiteral("reported_at"),
            QStringLiteral("module"),       QStringLiteral("screen"),          QStringLiteral("sef_environment"),
            QStringLiteral("access_state"), QStringLiteral("last_error")};
        for (const QString &key : technical.keys())
            QVERIFY2(allowed.contains(key), qPrintable(key));
        // This spelling passes, whereas the lower-case "linux" in the first test is dropped.
        QCOMPARE(technical.value(QStringLiteral("platform")).toString(), QStringLiteral("Linux"));
        QCOMPARE(technical.value(QStringLiteral("build")).toString(), QStringLiteral("311"));
        QCOMPARE(technical.value(QStringLiteral("screen")).toString(), QStringLiteral("taxes/2:PageRoute"));
        QCOMPARE(technical.value(QStringLiteral("access_state")).toString(), QStringLiteral("online"));
        // The time comes from the collector's own clock, and the six decimals are written even
        // when they are zero.
        QCOMPARE(technical.value(QStringLiteral("reported_at")).toString(),
                 QStringLiteral("2025-03-01T08:15:30.000000Z"));
        // A Linux description is no Windows version, and a foreign exception type is no known kind.
        QVERIFY(!technical.contains(QStringLiteral("windows_version")));
        QVERIFY(!technical.contains(QStringLiteral("last_error")));
        QVERIFY(!zip.contents.at(0).contains("Petar"));
        QVERIFY(!zip.contents.at(1).contains("Petar"));
        // Entries are joined without a final newline, so one newline means two entries.
        QCOMPARE(zip.contents.at(1).count('\n'), 1);
    }

    // Nothing to report must still give a complete package: the technical file shrinks to the
    // application name, and the log file is present with zero bytes.
    void emptyLogStillGivesBothEntries()
    {
        const SupportDiagnostics support(
            []() -> QCoro::Task<TechnicalData> { co_return TechnicalData(); },
            []() -> QCoro::Task<QList<DiagnosticEntry>> { co_return QList<DiagnosticEntry>(); },
            [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        const ZipContent zip = unzip(QCoro::waitFor(support.createPackage()));
        QCOMPARE(zip.names, (QStringList{QStringLiteral("technical.json"), QStringLiteral("application.jsonl")}));
        QCOMPARE(zip.contents.at(0), QByteArray("{\n  \"app_name\": \"Trevalo - Korvik\"\n}"));
        QCOMPARE(zip.contents.at(1), QByteArray());
    }

    // Follows an export up to the save step: the name comes from the injected time, and the path
    // returned by the save function comes back unchanged from exportPackage.
    void exportOffersTheNamedZip()
    {
        QByteArray savedBytes;
        QString savedName;
        QString savedMime;
        const SupportDiagnostics support(
            []() -> QCoro::Task<TechnicalData> { co_return TechnicalData(); },
            []() -> QCoro::Task<QList<DiagnosticEntry>> { co_return QList<DiagnosticEntry>(); },
            [&](QByteArray bytes, QString name, QString mime) -> QCoro::Task<std::optional<QString>> {
                // The arguments are copied out because they end with the coroutine, while the
                // checks run after it has finished.
                savedBytes = bytes;
                savedName = name;
                savedMime = mime;
                co_return QStringLiteral("/chosen/") + name;
            },
            [] { return QDateTime(QDate(2026, 2, 3), QTime(9, 5, 59)); });
        const auto path = QCoro::waitFor(support.exportPackage());
        // Only hours and minutes enter the name, and the seconds are cut off, not rounded:
        // 09:05:59 gives 0905.
        QCOMPARE(savedName, QStringLiteral("Trevalo-Korvik-Dijagnostika-2026-02-03-0905.zip"));
        QCOMPARE(path, QStringLiteral("/chosen/Trevalo-Korvik-Dijagnostika-2026-02-03-0905.zip"));
        QCOMPARE(savedMime, QStringLiteral("application/zip"));
        QCOMPARE(unzip(savedBytes).names.size(), 2);
    }

    // Passes a FileSave object as the save step, and lets one fake clock drive both the log times
    // and the file name. The dialog function declines the save, so the test can look at what was
    // offered without writing a package.
    void exportGoesThroughFileSaveWithPlatformSeams()
    {
        QTemporaryDir dir;
        const korvik::platform::RootedKnownFolders folders(dir.path());
        korvik::platform::FakeClock clock(korvik::DateTime::local(2026, 2, 3, 9, 5, 30));
        NavigationDiagnostics diagnostics(NavigationDiagnostics::fromPlatformClock(clock));
        diagnostics.initializeWith(folders);
        QVERIFY(diagnostics.logFilePath()->startsWith(folders.applicationSupport()));

        QStringList offered;
        const korvik::files::FileSave fileSave(
            [&offered](QByteArray, QString base, QString extension, QString) -> QCoro::Task<std::optional<QString>> {
                // FileSave hands over the base name and the extension separately, although the
                // save step receives one full name, as the previous test shows.
                offered << base << extension;
                co_return std::nullopt;
            });
        const SupportDiagnostics support([]() -> QCoro::Task<TechnicalData> { co_return TechnicalData(); },
                                         [&diagnostics] { return diagnostics.sanitizedEntries(); }, fileSave,
                                         [&clock] { return clock.now().toQDateTime(); });
        QVERIFY(!QCoro::waitFor(support.exportPackage()).has_value());
        QCOMPARE(offered,
                 (QStringList{QStringLiteral("Trevalo-Korvik-Dijagnostika-2026-02-03-0905"), QStringLiteral("zip")}));
        const auto entries = QCoro::waitFor(diagnostics.sanitizedEntries());
        // No event is logged by the test, so the single entry comes from initialising the log.
        QCOMPARE(entries.size(), 1);
        // The log writes UTC while the file name uses local time: 09:05 local is 08:05 UTC, which
        // holds where the local zone is one hour ahead in February.
        QCOMPARE(entries.first().time, QStringLiteral("2026-02-03T08:05:30.000000Z"));
    }

    // The save step's empty optional means that no file was chosen. It must come back as an empty
    // result and not as an exception.
    void cancelledExportGivesNothing()
    {
        const SupportDiagnostics support(
            []() -> QCoro::Task<TechnicalData> { co_return TechnicalData(); },
            []() -> QCoro::Task<QList<DiagnosticEntry>> { co_return QList<DiagnosticEntry>(); },
            [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        QVERIFY(!QCoro::waitFor(support.exportPackage()).has_value());
    }

    void collectorFailurePropagates()
    {
        const SupportDiagnostics support(
            []() -> QCoro::Task<TechnicalData> {
                // The co_return after the throw is never reached, but it makes the lambda a
                // coroutine. Without it the exception would leave the call itself instead of being
                // stored in the task and raised again at co_await.
                throw korvik::StateError(QStringLiteral("Nema podataka."));
                co_return TechnicalData();
            },
            []() -> QCoro::Task<QList<DiagnosticEntry>> { co_return QList<DiagnosticEntry>(); },
            [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // QCoro 0.8's waitFor hangs on a task that throws, so the failure is caught inside.
        auto outcome = [&support]() -> QCoro::Task<QString> {
            try {
                co_await support.exportPackage();
            } catch (const korvik::StateError &error) {
                co_return error.message();
            }
            co_return QString();
        };
        // outcome is a named variable because a coroutine lambda reads its captures from the
        // closure object, which has to live until the task ends.
        QCOMPARE(QCoro::waitFor(outcome()), QStringLiteral("Nema podataka."));
    }

    // Version and build are judged strictly: "1.1" has too few parts and "17a" is no number, so
    // both fall back to the text for unavailable data. Build "0" is a valid value and must not be
    // taken for a missing one.
    void buildInformation_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("versionLabel");
        QTest::addColumn<QString>("buildLabel");
        QTest::newRow("both") << "1.1.0"
                              << "17"
                              << "Verzija 1.1.0"
                              << "Build 17";
        QTest::newRow("pre-release") << "1.2.3-beta.1"
                                     << "0"
                                     << "Verzija 1.2.3-beta.1"
                                     << "Build 0";
        QTest::newRow("malformed") << "1.1"
                                   << "17a"
                                   << "Verzija nije dostupna"
                                   << "Build nije dostupan";
        QTest::newRow("missing") << ""
                                 << ""
                                 << "Verzija nije dostupna"
                                 << "Build nije dostupan";
    }

    void buildInformation()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, versionLabel);
        QFETCH(QString, buildLabel);
        const AppBuildInfo info = AppBuildInfo::fromPackage(version, build);
        QCOMPARE(info.versionLabel(), versionLabel);
        QCOMPARE(info.buildLabel(), buildLabel);
    }

    // Uses load() where the other tests pass strings in. The expected values are macros that must
    // expand to string literals, because QStringLiteral is applied to them directly. Presence is
    // checked before the values are dereferenced.
    void buildInformationComesFromTheBuild()
    {
        const AppBuildInfo info = QCoro::waitFor(AppBuildInfo::load());
        QVERIFY(info.version());
        QVERIFY(info.build());
        QCOMPARE(*info.version(), QStringLiteral(KORVIK_EXPECTED_VERSION));
        QCOMPARE(*info.build(), QStringLiteral(KORVIK_EXPECTED_BUILD));
    }

    // The first argument decides alone when it is false: the label is then "nije podešeno" even
    // though the second is true. Only when the first is true does the second choose between the
    // two environments.
    void sefEnvironmentLabels()
    {
        QCOMPARE(TechnicalDataCollector::sefEnvironmentLabel(false, true), QStringLiteral("nije podešeno"));
        QCOMPARE(TechnicalDataCollector::sefEnvironmentLabel(true, true), QStringLiteral("DEMO SEF"));
        QCOMPARE(TechnicalDataCollector::sefEnvironmentLabel(true, false), QStringLiteral("SEF"));
    }
};

KORVIK_TEST_GUILESS_MAIN(SupportDiagnosticsTest)
#include "support_diagnostics_test.moc"
