#pragma once

#include "core/diagnostics/diagnostic_entry.h"
#include "core/diagnostics/diagnostic_time.h"

#include <QCoro/QCoroTask>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>

namespace korvik::platform {
class Clock;
class KnownFolders;
} // namespace korvik::platform

namespace korvik::diagnostics {

class DiagnosticLog;

// One frame of a failure's stack: a place in a source file.
struct CodeFrame
{
    QString file;
    quint32 line = 0;
    quint32 column = 0;

    static CodeFrame from(const std::source_location &where);
};

// What an event may carry besides its name. There is deliberately no field for free text:
// "from"/"to" are route identifiers, section or state names, "reason" is a code literal, and
// of an error only its kind and the place it was raised are written, never its message.
struct DiagnosticEventFields
{
    std::optional<QString> from;
    std::optional<QString> to;
    QLatin1StringView reason; // empty: no reason
    std::exception_ptr error;
    QList<CodeFrame> stack;

    // The error with the place it was raised as its stack (korvik::Error::where()).
    static DiagnosticEventFields failure(std::exception_ptr error);
};

// The process-wide navigation log: a small JSON-lines file of what happened to navigation
// and which failures reached the global hooks, read back only through DiagnosticSanitizer.
// It is used on the UI thread; the lines go to disk on the log's own writer thread, in order
// (an event costs the caller no disk wait), and every line is on disk before the log closes at
// exit, before a failure report or a lifecycle change returns, and before the file's path is
// handed out. Writing never throws towards the caller.
class NavigationDiagnostics
{
public:
    using Clock = std::function<DiagnosticTimePoint()>;

    static NavigationDiagnostics &instance();

    explicit NavigationDiagnostics(Clock clock = diagnosticNow);
    // Reads the time from a platform clock, which must outlive this object.
    static Clock fromPlatformClock(const platform::Clock &clock);
    ~NavigationDiagnostics();
    NavigationDiagnostics(const NavigationDiagnostics &) = delete;
    NavigationDiagnostics &operator=(const NavigationDiagnostics &) = delete;

    // Opens "diagnostics/navigation.jsonl" in the application-support folder and writes
    // "app.start". A folder that cannot be made leaves the log closed, silently.
    QCoro::Task<> initialize();
    void initializeWith(const platform::KnownFolders &folders) noexcept;
    void initializeIn(const QString &supportFolder) noexcept;

    void event(QLatin1StringView name, DiagnosticEventFields fields = {}) noexcept;

    // The last failure of this run, else the last one in the log.
    QCoro::Task<std::optional<DiagnosticEntry>> lastError() const;
    // Both files' sanitized entries, oldest first, at most 1000; read off the UI thread.
    QCoro::Task<QList<DiagnosticEntry>> sanitizedEntries() const;

    const std::optional<DiagnosticEntry> &lastErrorOfThisRun() const noexcept { return m_lastError; }
    // Once every event so far is in the file, so a reader of the path sees them all.
    std::optional<QString> logFilePath() const;
    // Returns once every event so far is on disk.
    void flush() const noexcept;

    const QString &currentSection() const noexcept { return m_currentSection; }
    void setCurrentSection(QString section) { m_currentSection = std::move(section); }
    const QString &currentRoute() const noexcept { return m_currentRoute; }
    void setCurrentRoute(QString route) { m_currentRoute = std::move(route); }

    // The global hooks' side. Each first runs the checkpoint flush (open editors save their
    // crash-recovery state), then writes its event.
    void setCheckpointFlush(std::function<void()> flush) { m_checkpointFlush = std::move(flush); }
    void reportToolkitError(std::exception_ptr error) noexcept;
    void reportAsyncError(std::exception_ptr error) noexcept;
    // stateName: "resumed", "inactive", "hidden", "paused" or "detached", as the toolkit's
    // lifecycle names them.
    void lifecycleChanged(const QString &stateName) noexcept;
    // This platform sends no memory-pressure notice; a platform layer or a test calls this.
    void memoryPressure() noexcept;

    // "StateError", ... for our errors, the demangled type name for other exceptions.
    static QString errorTypeOf(const std::exception_ptr &error);
    // "src/<path>:<line>:<column>" for a place in our own sources, else absent.
    static std::optional<QString> codeLocationText(const CodeFrame &frame);

private:
    void flushCheckpoints() noexcept;

    Clock m_clock;
    std::unique_ptr<DiagnosticLog> m_log;
    std::optional<DiagnosticEntry> m_lastError;
    QString m_currentSection = QStringLiteral("startup");
    QString m_currentRoute = QStringLiteral("root");
    std::function<void()> m_checkpointFlush;
};

} // namespace korvik::diagnostics
