/*
 * Records named events as JSON lines in a local log and keeps the latest failure in memory. All
 * recording goes through event(), which adds the time and the current section and route, stores a
 * sanitized summary of a failure, and then queues the line. Until initializeIn() has opened the
 * log, event() can only update that summary. Reading goes the other way: the queue is flushed,
 * then the files are read and sanitized on a pool thread. Reports of failures and lifecycle
 * changes run the checkpoint callback first, then record, then flush.
 */
#include "core/diagnostics/navigation_diagnostics.h"

#include "core/diagnostics/diagnostic_log.h"
#include "core/diagnostics/diagnostic_sanitizer.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "core/platform/known_folders.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#ifndef KORVIK_SOURCE_ROOT
#error "KORVIK_SOURCE_ROOT must name the source tree (set by CMake)"
#endif

namespace korvik::diagnostics {

namespace {

// DiagnosticSanitizer keeps at most eight as well, so raising only this limit would not bring more
// locations through it.
constexpr qsizetype maxCodeLocations = 8;

// Turns "St13runtime_error" into "std::runtime_error"; a name that cannot be demangled is returned
// as it is. The buffer comes from malloc, hence free(), which also accepts the null of a failed
// call.
QString demangled(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    QString result = QString::fromLatin1(status == 0 && readable ? readable : name);
    std::free(readable);
    return result;
}

} // namespace

CodeFrame CodeFrame::from(const std::source_location &where)
{
    return CodeFrame{QString::fromUtf8(where.file_name()), where.line(), where.column()};
}

// An exception_ptr can be examined only by rethrowing it. The stack gets at most one frame, the
// place our own error recorded; a null error gives fields with no frames.
DiagnosticEventFields DiagnosticEventFields::failure(std::exception_ptr error)
{
    DiagnosticEventFields fields;
    fields.error = error;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const korvik::Error &ours) {
        fields.stack.append(CodeFrame::from(ours.where()));
    } catch (...) {
        // Foreign exceptions carry no place; the line then has no code locations.
    }
    return fields;
}

NavigationDiagnostics &NavigationDiagnostics::instance()
{
    static NavigationDiagnostics diagnostics;
    return diagnostics;
}

NavigationDiagnostics::NavigationDiagnostics(Clock clock) : m_clock(std::move(clock)) {}

// Defined here, where DiagnosticLog is complete, as destroying the owned log requires. Destroying
// it also writes the lines still queued.
NavigationDiagnostics::~NavigationDiagnostics() = default;

// The returned function holds a reference, so the clock must outlive every NavigationDiagnostics
// that uses it.
NavigationDiagnostics::Clock NavigationDiagnostics::fromPlatformClock(const platform::Clock &clock)
{
    return [&clock] { return DiagnosticTimePoint(std::chrono::microseconds(clock.now().microsecondsSinceEpoch())); };
}

QCoro::Task<> NavigationDiagnostics::initialize()
{
    initializeWith(platform::StandardKnownFolders());
    co_return;
}

void NavigationDiagnostics::initializeWith(const platform::KnownFolders &folders) noexcept
{
    try {
        initializeIn(folders.applicationSupport());
    } catch (...) {
        // No support folder: this run keeps no log.
    }
}

// An empty folder or one that cannot be created leaves the object without a new log, and event()
// then writes no line.
void NavigationDiagnostics::initializeIn(const QString &supportFolder) noexcept
{
    try {
        if (supportFolder.isEmpty())
            return;
        const QString folder = QDir(supportFolder).filePath(QStringLiteral("diagnostics"));
        if (!QDir().mkpath(folder))
            return;
        m_log = std::make_unique<DiagnosticLog>(QDir(folder).filePath(QStringLiteral("navigation.jsonl")));
        // Must follow the assignment of m_log, because event() queues nothing without it.
        event(QLatin1StringView("app.start"));
    } catch (...) {
        m_log.reset();
    }
}

std::optional<QString> NavigationDiagnostics::logFilePath() const
{
    if (!m_log)
        return std::nullopt;
    // Whoever opens the returned path then finds every line given so far, unless the disk refused
    // it.
    m_log->flush();
    return m_log->filePath();
}

void NavigationDiagnostics::flush() const noexcept
{
    if (m_log)
        m_log->flush();
}

void NavigationDiagnostics::event(QLatin1StringView name, DiagnosticEventFields fields) noexcept
{
    try {
        const QString time = formatDiagnosticTime(m_clock());
        const QString eventName = QString(name);
        // Done before the check of m_log, so that a run without a log still knows its last error.
        // The summary has no code locations; those go only into the line.
        if (fields.error) {
            const QJsonObject summary{
                {QStringLiteral("time"), time},
                {QStringLiteral("event"), eventName},
                {QStringLiteral("section"), m_currentSection},
                {QStringLiteral("route"), m_currentRoute},
                {QStringLiteral("errorType"), errorTypeOf(fields.error)},
            };
            m_lastError = DiagnosticSanitizer::log(summary);
        }
        if (!m_log)
            return;

        // The line takes the fields unfiltered; the sanitizer is applied when the log is read
        // back.
        DiagnosticEntry line;
        line.time = time;
        line.event = eventName;
        line.section = m_currentSection;
        line.route = m_currentRoute;
        line.from = fields.from;
        line.to = fields.to;
        if (!fields.reason.isEmpty())
            line.reason = QString(fields.reason);
        if (fields.error)
            line.errorType = errorTypeOf(fields.error);
        // Frames outside the source tree give no text and do not count towards the limit.
        for (const CodeFrame &where : fields.stack) {
            if (line.codeLocations.size() == maxCodeLocations)
                break;
            if (auto location = codeLocationText(where))
                line.codeLocations.append(*location);
        }
        // Only queues the line, so a caller that needs it on disk must call flush() afterwards.
        m_log->append(line.toJson());
    } catch (...) {
        // Diagnostics must never become the failure.
    }
}

QCoro::Task<QList<DiagnosticEntry>> NavigationDiagnostics::sanitizedEntries() const
{
    if (!m_log)
        co_return QList<DiagnosticEntry>();
    const QString path = *logFilePath();
    // The path is captured by value, so the pool thread touches no member of this object.
    // logFilePath() has already flushed the queue on the calling thread.
    auto read = [path] { return DiagnosticLog::readSanitized(path); };
    co_return co_await QtConcurrent::run(std::move(read));
}

// The failure of this run wins. Otherwise the log is searched from its newest entry back, which
// can find a failure from an earlier run.
QCoro::Task<std::optional<DiagnosticEntry>> NavigationDiagnostics::lastError() const
{
    if (m_lastError)
        co_return m_lastError;
    const QList<DiagnosticEntry> entries = co_await sanitizedEntries();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (it->errorType)
            co_return *it;
    }
    co_return std::nullopt;
}

void NavigationDiagnostics::flushCheckpoints() noexcept
{
    try {
        if (m_checkpointFlush)
            m_checkpointFlush();
    } catch (...) {
        // A failing editor callback must not keep the failure from being logged.
    }
}

// The callback runs before anything is recorded, so its work is done even if the process ends
// during logging.
void NavigationDiagnostics::reportToolkitError(std::exception_ptr error) noexcept
{
    flushCheckpoints();
    event(QLatin1StringView("ui.exception"), DiagnosticEventFields::failure(std::move(error)));
    // The process may end right after a failure: its event goes to disk first.
    flush();
}

void NavigationDiagnostics::reportAsyncError(std::exception_ptr error) noexcept
{
    flushCheckpoints();
    event(QLatin1StringView("async.exception"), DiagnosticEventFields::failure(std::move(error)));
    flush();
}

void NavigationDiagnostics::lifecycleChanged(const QString &stateName) noexcept
{
    flushCheckpoints();
    try {
        DiagnosticEventFields fields;
        // The state travels in "to", where the sanitizer's route() accepts lifecycle names.
        fields.to = stateName;
        event(QLatin1StringView("lifecycle"), std::move(fields));
    } catch (...) {
        // Copying the name can only fail for want of memory; the event is then lost.
    }
    // A "detached" or "paused" program may be ended next, as its checkpoints know.
    flush();
}

// Does not wait for the disk, unlike the reports above; the log's writer gets to the line in its
// own time.
void NavigationDiagnostics::memoryPressure() noexcept
{
    flushCheckpoints();
    DiagnosticEventFields fields;
    fields.reason = QLatin1StringView("preserve_navigation");
    event(QLatin1StringView("memory.pressure"), std::move(fields));
}

// Handlers are tried in order, so our own errors must come first to give their kind(). For other
// standard exceptions typeid gives the type actually thrown. A null pointer or a thrown
// non-exception gives "unknown".
QString NavigationDiagnostics::errorTypeOf(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const korvik::Error &ours) {
        return ours.kind();
    } catch (const std::exception &foreign) {
        return demangled(typeid(foreign).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

std::optional<QString> NavigationDiagnostics::codeLocationText(const CodeFrame &frame)
{
    QString path = QDir::cleanPath(frame.file);
    const QString root = QStringLiteral(KORVIK_SOURCE_ROOT);
    // The root must end in a slash for the rest to begin with "src/": with "/work/korvik/", the
    // path "/work/korvik/src/app/a.cpp" becomes "src/app/a.cpp". A relative "../../src/app/a.cpp"
    // ends up the same through the loop below.
    if (path.startsWith(root)) {
        path = path.mid(root.size());
    } else if (!path.startsWith(QLatin1Char('/'))) {
        // ccache's base_dir turns our own paths into ones relative to the build folder.
        while (path.startsWith(QLatin1String("../")))
            path = path.mid(3);
    } else {
        return std::nullopt;
    }
    if (!path.startsWith(QLatin1String("src/")) || frame.line == 0)
        return std::nullopt;
    return QStringLiteral("%1:%2:%3").arg(path).arg(frame.line).arg(frame.column);
}

} // namespace korvik::diagnostics
