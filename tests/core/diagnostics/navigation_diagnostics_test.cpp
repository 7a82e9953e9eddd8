/*
 * Runs NavigationDiagnostics against a temporary folder and compares both the raw bytes of its log
 * and the entries read back from it. Before each case init() empties the folder and builds a
 * fresh, unopened log with a clock that starts at a fixed time; most cases then call open(), which
 * puts "app.start" on disk. Events are written in the background, so the file may be read only
 * after a flush or after the log has been closed. The file keeps events that reading back filters
 * out, which is why some cases look at both sides.
 */
#include "core/diagnostics/diagnostic_log.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"

#include "deep_json.h"
#include "test_main.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace korvik::diagnostics;
using std::chrono::microseconds;

namespace {

// 2025-03-01T08:15:30.123456Z, advancing one microsecond per reading.
struct FakeClock
{
    // The first reading ends in .123456 and the next in .123457, so expected lines also pin how
    // often the clock is read: one extra reading in the log would shift the stamps that follow.
    qint64 micros = 1740816930123456;
    DiagnosticTimePoint operator()() { return DiagnosticTimePoint(microseconds(micros++)); }
};

// A file that is missing or cannot be opened gives the same empty result as an empty one, so cases
// about absence ask QFile::exists() instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The file closes when the function returns, so the bytes are on disk
// before the caller's next step.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // By default a failed check leaves just this helper: the case is marked as failed but carries
    // on in its caller.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The number sets both time and route: 700 gives 08:11:40 and root/700:PageRoute. Times repeat
// after 3600 lines but the route does not, so cases identify a line by its route.
QByteArray logLine(int n, const char *event = "navigation.push")
{
    return QStringLiteral(R"({"time":"2025-03-01T08:%1:%2.000000Z","event":"%3","route":"root/%4:PageRoute"})")
        .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(n % 60, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(event))
        .arg(n)
        .toUtf8();
}

// A stack frame with an absolute path, as opposed to the form the log writes: ownFrame(10) is
// expected there as src/core/diagnostics/navigation_diagnostics.cpp:10:5. The root comes from the
// environment, so KORVIK_SOURCE_DIR has to be set.
CodeFrame ownFrame(int line)
{
    const QString root = qEnvironmentVariable("KORVIK_SOURCE_DIR");
    return CodeFrame{root + QStringLiteral("/src/core/diagnostics/navigation_diagnostics.cpp"), quint32(line), 5};
}

} // namespace

// The folder and the log are shared by all cases, so a case may rely only on what init() leaves
// behind and not on an earlier case.
class NavigationDiagnosticsTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the log so that it is destroyed after it: the last log closes before the
    // folder is deleted.
    QTemporaryDir m_dir;
    // A pointer, so that a case can close the log by resetting it. After that written() must not
    // be called, as it flushes through this pointer.
    std::unique_ptr<NavigationDiagnostics> m_diagnostics;

    // Spelled out here rather than asked of the log, so that a changed location fails a case
    // instead of being followed.
    QString logPath() const { return m_dir.path() + QStringLiteral("/diagnostics/navigation.jsonl"); }
    // The file once the writer has written every event so far.
    QByteArray written(const QString &path) const
    {
        m_diagnostics->flush();
        return readFile(path);
    }
    // The log opened, its "app.start" on disk (the cases then write the file themselves).
    void open()
    {
        // "app.start" takes the first clock reading, so the first event of a case is stamped
        // .123457. Without the flush it could still be queued and land in a file the case has just
        // written.
        m_diagnostics->initializeIn(m_dir.path());
        m_diagnostics->flush();
    }

private slots:
    // Qt Test calls this before each data row as well, so the rows of a table do not see each
    // other's files.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The last case's log closes (its writer done) before its folder goes.
        m_diagnostics.reset();
        // This removes the folder itself along with its content, hence the mkpath() after it.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_diagnostics = std::make_unique<NavigationDiagnostics>(FakeClock());
    }

    // With no folder given there is nowhere to write, yet the error is remembered in memory.
    // Section and route fall back to "startup" and "root", and the exception's message does not
    // enter the record.
    void beforeInitializeOnlyTheLastErrorChanges()
    {
        m_diagnostics->event(QLatin1StringView("ui.exception"), DiagnosticEventFields::failure(std::make_exception_ptr(
                                                                    korvik::StateError(QStringLiteral("Petar")))));
        QVERIFY(!QFile::exists(logPath()));
        QVERIFY(!m_diagnostics->logFilePath());
        const auto last = m_diagnostics->lastErrorOfThisRun();
        QVERIFY(last);
        QCOMPARE(last->toJson(),
                 QByteArray(R"({"time":"2025-03-01T08:15:30.123456Z","event":"ui.exception","section":"startup",)"
                            R"("route":"root","errorType":"StateError"})"));
        // waitFor() runs the event loop until the coroutine is done, which lets a plain test slot
        // check its result.
        QVERIFY(QCoro::waitFor(m_diagnostics->sanitizedEntries()).isEmpty());
    }

    // Sets all optional fields in one event and compares the line byte by byte, so key order and
    // separators count too.
    void lineHasItsKeysInOrder()
    {
        open();
        QCOMPARE(m_diagnostics->logFilePath(), logPath());
        m_diagnostics->setCurrentSection(QStringLiteral("invoices"));
        m_diagnostics->setCurrentRoute(QStringLiteral("invoices/2:PageRoute"));
        // Only the type of the exception reaches the line; its message and its path must not.
        DiagnosticEventFields fields = DiagnosticEventFields::failure(std::make_exception_ptr(
            korvik::FileSystemError(QStringLiteral("Nije moguće sačuvati"), QStringLiteral("/home/petar/f.pdf"))));
        fields.from = QStringLiteral("invoices/1:PageRoute");
        fields.to = QStringLiteral("invoices/2:PageRoute");
        fields.reason = QLatin1StringView("navigator_observer");
        // The library frame sits between two own frames to show that it is dropped from the middle
        // while the others keep their order.
        fields.stack = {ownFrame(10), CodeFrame{QStringLiteral("/usr/include/c++/12/bits/move.h"), 3, 1}, ownFrame(20)};
        m_diagnostics->event(QLatin1StringView("navigation.push"), fields);

        const QList<QByteArray> lines = written(logPath()).split('\n');
        // Two lines that each end in a line break split into three pieces, the last one empty.
        // That piece is checked below, so a missing final break is noticed.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(
            lines.at(0),
            QByteArray(
                R"({"time":"2025-03-01T08:15:30.123456Z","event":"app.start","section":"startup","route":"root"})"));
        QCOMPARE(
            lines.at(1),
            QByteArray(R"({"time":"2025-03-01T08:15:30.123457Z","event":"navigation.push","section":"invoices",)"
                       R"("route":"invoices/2:PageRoute","from":"invoices/1:PageRoute","to":"invoices/2:PageRoute",)"
                       R"("reason":"navigator_observer","errorType":"FileSystemError","codeLocations":)"
                       R"(["src/core/diagnostics/navigation_diagnostics.cpp:10:5",)"
                       R"("src/core/diagnostics/navigation_diagnostics.cpp:20:5"]})"));
        QCOMPARE(lines.at(2), QByteArray());
    }

    void writesAtMostEightCodeLocations()
    {
        open();
        DiagnosticEventFields fields;
        for (int i = 1; i <= 12; ++i)
            fields.stack.append(ownFrame(i));
        m_diagnostics->event(QLatin1StringView("draft.storage_error"), fields);
        const auto entries = QCoro::waitFor(m_diagnostics->sanitizedEntries());
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.last().codeLocations.size(), 8);
        QCOMPARE(entries.last().codeLocations.last(),
                 QStringLiteral("src/core/diagnostics/navigation_diagnostics.cpp:8:5"));
    }

    // The comparison is strict: a file exactly at the limit still takes one more line and may end
    // up above it.
    void rotatesOnlyAboveTheLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("524,288 bytes stays") << qint64(524288) << false;
        QTest::newRow("524,289 bytes rotates") << qint64(524289) << true;
    }

    void rotatesOnlyAboveTheLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        open();
        const QByteArray filler(size, 'x');
        // Overwrites "app.start", so the size of the file is exactly the size under test.
        writeFile(logPath(), filler);
        // Clears any earlier generation, so that one found afterwards can only come from this
        // event.
        QFile::remove(logPath() + QStringLiteral(".previous"));

        // The fields are given by position; the second is "to", as the expected line shows, and
        // the empty ones leave no key.
        m_diagnostics->event(QLatin1StringView("lifecycle"),
                             DiagnosticEventFields{std::nullopt, QStringLiteral("paused"), {}, {}, {}});
        const QByteArray line =
            R"({"time":"2025-03-01T08:15:30.123457Z","event":"lifecycle","section":"startup","route":"root","to":"paused"})"
            "\n";
        if (rotated) {
            // The old content moves over whole and the event that triggered the rotation opens the
            // new file, so no line is split between the two.
            QCOMPARE(written(logPath() + QStringLiteral(".previous")), filler);
            QCOMPARE(written(logPath()), line);
        } else {
            QVERIFY(!QFile::exists(logPath() + QStringLiteral(".previous")));
            QCOMPARE(written(logPath()), filler + line);
        }
    }

    // One older generation is kept. The size matches the rotated file exactly, so the earlier text
    // was replaced and not added to.
    void rotationReplacesTheEarlierGeneration()
    {
        open();
        writeFile(logPath() + QStringLiteral(".previous"), "old generation\n");
        writeFile(logPath(), QByteArray(DiagnosticLog::rotationLimit + 10, 'y'));
        m_diagnostics->event(QLatin1StringView("memory.pressure"));
        QCOMPARE(written(logPath() + QStringLiteral(".previous")).size(), DiagnosticLog::rotationLimit + 10);
    }

    void readsTheLastThousandEntriesOfBothFiles()
    {
        open();
        QByteArray previous;
        for (int i = 0; i < 700; ++i)
            previous += logLine(i) + '\n';
        QByteArray current;
        for (int i = 700; i < 1300; ++i)
            current += logLine(i) + '\n';
        // Both files are overwritten, so "app.start" is not among the entries counted.
        writeFile(logPath() + QStringLiteral(".previous"), previous);
        writeFile(logPath(), current);

        const QList<DiagnosticEntry> entries = QCoro::waitFor(m_diagnostics->sanitizedEntries());
        QCOMPARE(entries.size(), 1000);
        QCOMPARE(entries.first().route, QStringLiteral("root/300:PageRoute"));
        QCOMPARE(entries.at(399).route, QStringLiteral("root/699:PageRoute"));
        QCOMPARE(entries.at(400).route, QStringLiteral("root/700:PageRoute"));
        QCOMPARE(entries.last().route, QStringLiteral("root/1299:PageRoute"));
    }

    void readingSkipsForeignLinesAndOversizedFiles()
    {
        open();
        // This file is 193 bytes over the limit. Its valid line lies within both the first and the
        // last readLimit bytes, so reading just a part from either end would return it; its
        // absence shows that the file is skipped as a whole.
        writeFile(logPath() + QStringLiteral(".previous"),
                  QByteArray(DiagnosticLog::readLimit - 100, ' ') + '\n' + logLine(1) + '\n' + QByteArray(200, ' '));
        // Between the two good lines stand broken JSON, an event kept local, an array, and a time
        // of 46 characters where 40 are allowed. Each is passed over without ending the read.
        writeFile(logPath(), logLine(2) + "\n{broken\n" + logLine(3, "account.startup.failed") + "\n[1,2]\n" +
                                 R"({"time":"2025-03-01T08:15:30.1234567890123456789012345Z","event":"app.start"})" +
                                 "\n" + logLine(4) + "\n");
        const QList<DiagnosticEntry> entries = QCoro::waitFor(m_diagnostics->sanitizedEntries());
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).route, QStringLiteral("root/2:PageRoute"));
        QCOMPARE(entries.at(1).route, QStringLiteral("root/4:PageRoute"));
        // Filtering happens on the way out; reading does not rewrite the file or remove lines from
        // it.
        QVERIFY(written(logPath()).contains("account.startup.failed"));
    }

    // Excessive nesting must cost no more than the line it is in, whether it is the line itself or
    // the value of one key.
    void deeplyNestedLinesAreSkipped_data()
    {
        using korvik::testsupport::deeplyNestedJson;
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("routes"); // of the entries read, "-" for none
        // Left without its closing brace, so that a row can add a key and then close the object.
        const QByteArray valid = R"({"time":"2025-03-01T08:15:30Z","event":"navigation.push")";
        const QStringList kept{QStringLiteral("root/1:PageRoute"), QStringLiteral("root/2:PageRoute")};
        QTest::newRow("deep array line") << deeplyNestedJson() << kept;
        QTest::newRow("deep object line") << deeplyNestedJson(korvik::testsupport::kHostileJsonDepth, true) << kept;
        QTest::newRow("deep route") << valid + R"(,"route":)" + deeplyNestedJson() + "}" << kept;
        QTest::newRow("deep time") << R"({"event":"app.start","time":)" + deeplyNestedJson() + "}" << kept;
        QTest::newRow("deep code locations") << valid + R"(,"codeLocations":)" + deeplyNestedJson() + "}" << kept;
        // JSON is read at most 64 levels deep: a line nested 65 is skipped whole.
        QTest::newRow("route nested 1000 deep") << valid + R"(,"route":)" + deeplyNestedJson(1000) + "}" << kept;
        // The line's own object is one level, so 64 levels inside it make 65. The rows further
        // down use 63 for the same reason.
        QTest::newRow("route nested 65 deep") << valid + R"(,"route":)" + deeplyNestedJson(64) + "}" << kept;
        // Within the limit the line is read, and the nested value dropped.
        QTest::newRow("route nested 64 deep")
            << valid + R"(,"route":)" + deeplyNestedJson(63) + "}"
            << QStringList{QStringLiteral("root/1:PageRoute"), QStringLiteral("-"), QStringLiteral("root/2:PageRoute")};
        // A usable route beside the nested value shows that just the value is lost and the entry
        // keeps its other fields.
        QTest::newRow("code locations nested 64 deep")
            << valid + R"(,"route":"root/9:PageRoute","codeLocations":)" + deeplyNestedJson(63) + "}"
            << QStringList{QStringLiteral("root/1:PageRoute"), QStringLiteral("root/9:PageRoute"),
                           QStringLiteral("root/2:PageRoute")};
    }

    void deeplyNestedLinesAreSkipped()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, routes);
        // Parses bytes directly, without a file or an open log. The good lines on both sides show
        // that reading goes on after the bad one.
        const QList<DiagnosticEntry> entries =
            DiagnosticLog::sanitizedEntries(logLine(1) + '\n' + line + '\n' + logLine(2) + '\n');
        QStringList seen;
        for (const DiagnosticEntry &entry : entries) {
            seen.append(entry.route.value_or(QStringLiteral("-")));
            // Holds for the code locations row too: the nested array must not yield a location.
            QVERIFY(entry.codeLocations.isEmpty());
        }
        QCOMPARE(seen, routes);
    }

    // The event is written like any other but filtered out when entries are read, leaving
    // "app.start" alone.
    void localOnlyEventsStayInTheFile()
    {
        open();
        m_diagnostics->event(
            QLatin1StringView("account.startup.failed"),
            DiagnosticEventFields::failure(std::make_exception_ptr(korvik::StateError(QStringLiteral("x")))));
        QVERIFY(written(logPath()).contains(R"("event":"account.startup.failed")"));
        const auto entries = QCoro::waitFor(m_diagnostics->sanitizedEntries());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().event, QStringLiteral("app.start"));
        // Its error is not on the event list either, so it is no "last error".
        QVERIFY(!m_diagnostics->lastErrorOfThisRun());
    }

    // The later of the two logged errors has an unlisted type, so the search has to go past it to
    // the older one.
    void lastErrorFallsBackToTheLogButIgnoresUnknownKinds()
    {
        open();
        writeFile(logPath(), R"({"time":"2025-03-01T08:00:00Z","event":"ui.exception","errorType":"SqliteError"})"
                             "\n"
                             R"({"time":"2025-03-01T08:01:00Z","event":"async.exception","errorType":"std::bad_alloc"})"
                             "\n");
        // No error has been raised in this run yet, so the answer can only come from the file.
        const auto fromLog = QCoro::waitFor(m_diagnostics->lastError());
        QVERIFY(fromLog);
        QCOMPARE(fromLog->errorType, QStringLiteral("SqliteError"));

        m_diagnostics->event(QLatin1StringView("async.exception"),
                             DiagnosticEventFields::failure(std::make_exception_ptr(std::bad_alloc())));
        const auto entries = QCoro::waitFor(m_diagnostics->sanitizedEntries());
        QCOMPARE(entries.last().event, QStringLiteral("async.exception"));
        // The event itself is kept, without the type.
        QVERIFY(!entries.last().errorType);
        QCOMPARE(entries.last().section, QStringLiteral("startup"));
        // The type is recognized correctly from the exception; it is the list of accepted types
        // that removes it, not a failure to name it.
        QCOMPARE(NavigationDiagnostics::errorTypeOf(std::make_exception_ptr(std::bad_alloc())),
                 QStringLiteral("std::bad_alloc"));

        // A listed type raised in this run replaces the one found in the log.
        m_diagnostics->event(QLatin1StringView("ui.exception"), DiagnosticEventFields::failure(std::make_exception_ptr(
                                                                    korvik::TimeoutError(QStringLiteral("x")))));
        QCOMPARE(QCoro::waitFor(m_diagnostics->lastError())->errorType, QStringLiteral("TimeoutError"));
    }

    // Each of the four hooks must run the checkpoint flush before its own event is logged, and an
    // exception from the flush must stop neither the event nor later flushes.
    void hooksFlushCheckpointsBeforeLogging()
    {
        open();
        QStringList seen;
        m_diagnostics->setCheckpointFlush([&] {
            // One line break means that only "app.start" is on disk, so the hook's own event has
            // not been written yet.
            seen.append(QString::fromUtf8(readFile(logPath())).count(QLatin1Char('\n')) == 1
                            ? QStringLiteral("flush-before")
                            : QStringLiteral("flush-after"));
            throw korvik::StateError(QStringLiteral("editor failed"));
        });
        m_diagnostics->reportToolkitError(
            std::make_exception_ptr(korvik::ArgumentError(QStringLiteral("a"), QStringLiteral("b"))));
        // Compared here because the three calls below add to the list as well.
        QCOMPARE(seen, QStringList{QStringLiteral("flush-before")});
        m_diagnostics->lifecycleChanged(QStringLiteral("paused"));
        m_diagnostics->memoryPressure();
        m_diagnostics->reportAsyncError(std::make_exception_ptr(korvik::FormatError(QStringLiteral("c"))));

        const auto entries = QCoro::waitFor(m_diagnostics->sanitizedEntries());
        // "app.start" plus one event for each of the four hooks.
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.at(1).event, QStringLiteral("ui.exception"));
        QCOMPARE(entries.at(1).errorType, QStringLiteral("ArgumentError"));
        QCOMPARE(entries.at(2).event, QStringLiteral("lifecycle"));
        QCOMPARE(entries.at(2).to, QStringLiteral("paused"));
        // The caller passes no reason; memoryPressure() supplies this one itself.
        QCOMPARE(entries.at(3).reason, QStringLiteral("preserve_navigation"));
        QCOMPARE(entries.at(4).event, QStringLiteral("async.exception"));
        // Four flushes for four hooks: having thrown once does not disable the callback.
        QCOMPARE(seen.size(), 4);
    }

    // Queues far more lines than are likely to be written at once, then closes without a flush, so
    // the destructor has to wait until the queue is empty.
    void eventsReachTheFileInOrderNoneLostAtClose()
    {
        open();
        constexpr int events = 300;
        for (int i = 0; i < events; ++i) {
            DiagnosticEventFields fields;
            fields.to = QStringLiteral("invoices/%1:PageRoute").arg(i);
            m_diagnostics->event(QLatin1StringView("navigation.push"), std::move(fields));
        }
        // Closed as at exit, straight after the last event: the writer still had lines queued.
        m_diagnostics.reset();
        // Read directly, since the log that written() would flush no longer exists.
        const QList<QByteArray> lines = readFile(logPath()).split('\n');
        QCOMPARE(lines.size(), events + 2); // "app.start", the events, the empty tail
        // Index 0 is "app.start", so event i is expected on line i + 1. Its number in the route
        // shows both loss and reordering.
        for (int i = 0; i < events; ++i)
            QVERIFY2(lines.at(i + 1).contains(QStringLiteral(R"("to":"invoices/%1:PageRoute")").arg(i).toUtf8()),
                     lines.at(i + 1).constData());
    }

    // A plain file stands where the folder should be, so no subfolder can be created in it.
    // Opening must fail quietly and leave no path.
    void unwritableFolderLeavesTheLogClosed()
    {
        const QString blocker = m_dir.path() + QStringLiteral("/file");
        writeFile(blocker, "not a folder");
        m_diagnostics->initializeIn(blocker);
        QVERIFY(!m_diagnostics->logFilePath());
        // Nothing is compared after this: the point is that logging to a log that did not open
        // returns normally.
        m_diagnostics->event(QLatin1StringView("app.start"));
    }
};

KORVIK_TEST_GUILESS_MAIN(NavigationDiagnosticsTest)
#include "navigation_diagnostics_test.moc"
