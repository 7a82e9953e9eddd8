/*
 * Fronts one DatabaseWorker: requests and watches are handed to it, and watch notifications and
 * diagnostics come back as queued calls on a relay object. The constructor creates the worker, but
 * it starts only after a coroutine, launched from the event loop, has produced a path or a
 * failure. Each watch shares a State between its subscription and its callbacks, and clearing the
 * flag in it silences the watch even when calls are already queued. Closing is final and also
 * stops a preparation still under way from starting the worker.
 */
#include "core/database/app_database.h"

#include "core/database/connection.h"
#include "core/database/database_worker.h"
#include "core/database/migrations/workspace_upgrade.h"

#include <QLoggingCategory>
#include <QTimer>

#include <atomic>

Q_LOGGING_CATEGORY(lcDatabase, "korvik.database")

namespace korvik::database {

namespace {
// Shared by all databases in the process. Counting starts at 1, so the default id 0 in State marks
// a watch not yet registered.
std::atomic<quint64> g_nextWatchId{1};
}

WatchSubscription::WatchSubscription(std::shared_ptr<State> state, std::function<void(quint64)> remove)
    : m_state(std::move(state)), m_remove(std::move(remove))
{
}

WatchSubscription::WatchSubscription(WatchSubscription &&other) noexcept
    : m_state(std::move(other.m_state)), m_remove(std::move(other.m_remove))
{
}

WatchSubscription &WatchSubscription::operator=(WatchSubscription &&other) noexcept
{
    if (this != &other) {
        // The watch held so far must be cancelled before its state is replaced; otherwise its flag
        // would stay true and it would keep delivering with no handle left to stop it.
        cancel();
        m_state = std::move(other.m_state);
        m_remove = std::move(other.m_remove);
    }
    return *this;
}

WatchSubscription::~WatchSubscription()
{
    cancel();
}

void WatchSubscription::cancel()
{
    if (!m_state)
        return;
    // The flag is cleared before removal, so a rerun or delivery already queued sees it and does
    // nothing.
    m_state->active = false;
    if (m_remove)
        m_remove(m_state->id);
    // Without a state, a second cancel(), such as the one from the destructor, returns at once.
    m_state.reset();
    m_remove = nullptr;
}

AppDatabase::AppDatabase(PathPreparer preparer, DiagnosticsSink diagnostics, QObject *parent)
    : QObject(parent), m_relay(new QObject(this)), m_diagnostics(std::move(diagnostics))
{
    QPointer<QObject> relay(m_relay);
    DiagnosticsSink sink = m_diagnostics;
    auto opened = [relay, sink](const OpenReport &report) {
        // Only KeptOld is reported. The failure text is copied into the queued call, because
        // report is a reference that need not outlive this callback.
        if (report.kpoIndex != schema::KpoIndexMend::KeptOld)
            return;
        // The workspace stays usable with the old index; the event tells support why.
        QMetaObject::invokeMethod(
            relay,
            [relay, sink, failure = report.kpoIndexFailure]() {
                if (relay && sink)
                    sink(QStringLiteral("database.kpo_index_not_mended"), failure);
            },
            Qt::QueuedConnection);
    };
    m_worker = std::make_unique<DatabaseWorker>(WorkspaceMigrator{migrations::workspaceUpgradeSteps()}, opened);
    // Preparation starts on the next turn of this thread's loop, whether or not a request came.
    QTimer::singleShot(0, this, [this, preparer = std::move(preparer)]() mutable {
        // prepare() is static and gets a QPointer because its coroutine may still be waiting when
        // this object is destroyed.
        prepare(QPointer<AppDatabase>(this), std::move(preparer));
    });
}

AppDatabase::~AppDatabase()
{
    // Stops the worker while m_relay still exists: the relay is a child, deleted only later by the
    // QObject destructor, and worker callbacks post to it.
    close();
}

std::unique_ptr<AppDatabase> AppDatabase::atPath(const QString &path, DiagnosticsSink diagnostics)
{
    // The coroutine reads path from the lambda's own capture, so the lambda must outlive the task;
    // prepare() keeps it as a parameter while awaiting.
    auto preparer = [path]() -> QCoro::Task<QString> { co_return path; };
    return std::make_unique<AppDatabase>(preparer, std::move(diagnostics));
}

std::unique_ptr<AppDatabase> AppDatabase::forAccount(const QString &authority, const QString &userId,
                                                     const std::optional<QString> &path,
                                                     AccountDatabasePreparer prepareAccount,
                                                     DiagnosticsSink diagnostics)
{
    auto preparer = [authority, userId, path, prepareAccount]() { return prepareAccount(userId, authority, path); };
    return std::make_unique<AppDatabase>(preparer, std::move(diagnostics));
}

QCoro::Task<> AppDatabase::prepare(QPointer<AppDatabase> self, PathPreparer preparer)
{
    // Before the first workspace is prepared, and on this thread, where the other short-lived
    // handles of the program live: SQLite wants the folder set before connections use it.
    configureSqliteTemporaryDirectory();
    QString path;
    std::exception_ptr failure;
    try {
        path = co_await preparer();
    } catch (...) {
        // The exception is kept so that it can be handed to the worker instead of being lost in a
        // task nobody awaits.
        failure = std::current_exception();
    }
    // The event loop may have run during the await, so the object can be gone or closed by now.
    // The members are touched only after this check.
    if (!self || self->m_closed)
        co_return;
    // The outcome is set before start(), so the worker has its path or failure from the beginning.
    if (failure)
        self->m_worker->setFailure(failure);
    else
        self->m_worker->setPath(path);
    self->m_started = true;
    self->m_worker->start();
}

void AppDatabase::enqueue(std::function<void(Session &)> run, std::function<void(std::exception_ptr)> fail)
{
    // Neither m_started nor m_closed is checked here; early and late requests are both left to the
    // worker.
    m_worker->enqueue(DatabaseWorker::Job{std::move(run), std::move(fail)});
}

WatchSubscription AppDatabase::subscription(std::shared_ptr<WatchSubscription::State> state)
{
    // A subscription may outlive the database. Cancelling then only clears the flag, and after
    // close() the removal is skipped too.
    QPointer<AppDatabase> self(this);
    auto remove = [self](quint64 id) {
        if (self && !self->m_closed)
            self->m_worker->removeWatch(id);
    };
    return WatchSubscription(std::move(state), remove);
}

WatchSubscription AppDatabase::addWatch(std::shared_ptr<WatchSubscription::State> state,
                                        std::function<void(Session &, const RowChanges *)> rerun,
                                        std::function<void(std::exception_ptr)> fail, bool followsChanges)
{
    state->id = g_nextWatchId.fetch_add(1);
    // Checked on the worker, so a cancelled watch skips its query. The delivery built in
    // watchWith() checks again, since cancel() may come while the query runs.
    auto guarded = [state, rerun = std::move(rerun)](Session &session, const RowChanges *changes) {
        if (state->active)
            rerun(session, changes);
    };
    m_worker->addWatch(state->id, guarded, std::move(fail), followsChanges);
    return subscription(std::move(state));
}

WatchSubscription AppDatabase::watchTables(QObject *context, const QStringList &tables, std::function<void()> onChange)
{
    for (const QString &table : tables)
        schema::workspaceTable(table); // an unknown name is a programming error, found here
    auto state = std::make_shared<WatchSubscription::State>();
    state->id = g_nextWatchId.fetch_add(1);
    // If context is destroyed first, the guard turns null and pending notifications are dropped.
    QPointer<QObject> guard(context);
    QObject *relay = m_relay;
    auto notify = [relay, state, guard, onChange = std::move(onChange)]() {
        // The call is queued to the relay's thread and tests the flag only when it runs there, so
        // a cancel() made in between still suppresses it.
        QMetaObject::invokeMethod(
            relay,
            [state, guard, onChange]() {
                if (state->active && guard)
                    onChange();
            },
            Qt::QueuedConnection);
    };
    // The set merges repeated table names.
    m_worker->addTableWatch(state->id, QSet<QString>(tables.begin(), tables.end()), notify);
    return subscription(std::move(state));
}

void AppDatabase::close()
{
    if (m_closed)
        return;
    // Set before stopping, so a prepare() that resumes later returns without starting the worker
    // and subscriptions no longer call removeWatch.
    m_closed = true;
    m_worker->stop();
}

bool AppDatabase::isClosed() const
{
    return m_closed;
}

} // namespace korvik::database
