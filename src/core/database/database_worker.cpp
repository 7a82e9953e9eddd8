/*
 * Runs queued jobs one at a time on its own thread against a single connection, opened when the
 * first job arrives. After each job it takes the committed changes and reruns or notifies the
 * watches whose tables they touch. Watches are added and removed by jobs, so only the worker
 * thread touches them; the mutex guards just the queue and the stop flag. setPath() and
 * setFailure() take no lock and must come before the first job is handled.
 */
#include "core/database/database_worker.h"

#include "core/database/connection.h"
#include "core/database/session.h"
#include "core/errors/errors.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWorker, "korvik.database.worker")

namespace korvik::database {

DatabaseWorker::DatabaseWorker(WorkspaceMigrator migrator, OpenedHandler opened)
    : m_migrator(std::move(migrator)), m_opened(std::move(opened))
{
    setObjectName(QStringLiteral("korvik-database"));
}

DatabaseWorker::~DatabaseWorker()
{
    stop();
}

void DatabaseWorker::setPath(const QString &path)
{
    m_path = path;
}
void DatabaseWorker::setFailure(std::exception_ptr failure)
{
    m_failure = std::move(failure);
}

void DatabaseWorker::enqueue(Job job)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_stopping) {
            m_jobs.push_back(std::move(job));
            m_wake.wakeOne();
            return;
        }
    }
    // Called after the lock is released, on the caller's thread, so the handler may call enqueue()
    // again without a deadlock.
    job.fail(std::make_exception_ptr(StateError(QStringLiteral("Baza radnog prostora je zatvorena."))));
}

void DatabaseWorker::addWatch(quint64 id, Rerun rerun, std::function<void(std::exception_ptr)> fail,
                              bool followsChanges)
{
    auto job = [this, id, rerun = std::move(rerun), followsChanges](Session &session) {
        // An id already in use has its entry updated in place.
        Watch &watch = m_watches[id];
        watch.rerun = rerun;
        watch.followsChanges = followsChanges;
        // With null changes this is a full read, and it teaches the watch which tables to listen
        // to.
        runWatch(session, watch, nullptr);
    };
    enqueue(Job{job, std::move(fail)});
}

void DatabaseWorker::addTableWatch(quint64 id, QSet<QString> tables, std::function<void()> notify)
{
    auto job = [this, id, tables = std::move(tables), notify = std::move(notify)](Session &) {
        Watch &watch = m_watches[id];
        watch.tableWatch = true;
        watch.tables = tables;
        watch.notify = notify;
    };
    // The failure handler is empty: if the database cannot be opened, this watch is not registered
    // and nobody is told.
    enqueue(Job{job, [](std::exception_ptr) {}});
}

void DatabaseWorker::removeWatch(quint64 id)
{
    enqueue(Job{[this, id](Session &) { m_watches.erase(id); }, [](std::exception_ptr) {}});
}

void DatabaseWorker::stop()
{
    std::deque<Job> dropped;
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        // Taken out under the lock, so next() cannot start these jobs. A job already running is
        // finished first; the dropped ones then fail on the thread that called stop().
        dropped.swap(m_jobs);
        m_wake.wakeAll();
    }
    if (isRunning())
        wait();
    const auto closed = std::make_exception_ptr(StateError(QStringLiteral("Baza radnog prostora je zatvorena.")));
    for (Job &job : dropped)
        job.fail(closed);
}

std::optional<DatabaseWorker::Job> DatabaseWorker::next()
{
    QMutexLocker lock(&m_mutex);
    // The loop guards against wake-ups without a job. Once stopping is set, it wins over jobs
    // still queued.
    while (m_jobs.empty() && !m_stopping)
        m_wake.wait(&m_mutex);
    if (m_stopping)
        return std::nullopt;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

void DatabaseWorker::ensureOpen()
{
    // There is one attempt per worker; after a failure every later job gets the same stored error.
    if (m_openAttempted)
        return;
    m_openAttempted = true;
    if (m_failure)
        return;
    try {
        auto connection = Connection::open(m_path, Connection::Mode::ReadWriteCreate);
        const OpenReport report = m_migrator.open(*connection);
        connection->takeCommittedChanges(); // creation is not a change anyone watches
        connection->takeCommittedRows();
        // Stored only after the migrator succeeded, so jobs never see a half-migrated file.
        m_connection = std::move(connection);
        if (m_opened)
            m_opened(report);
    } catch (...) {
        m_failure = std::current_exception();
        m_connection.reset();
    }
}

void DatabaseWorker::runWatch(Session &session, Watch &watch, const RowChanges *changes)
{
    Connection &connection = session.connection();
    // Collects the tables read during the rerun, so a watch whose query takes another path hears
    // about its new tables next time.
    connection.beginReadTracking();
    watch.rerun(session, changes); // delivers the value or the failure itself
    // A run that followed a change may have read only some of the tables; the watch keeps
    // hearing every table its full read read.
    if (changes && watch.followsChanges)
        watch.tables.unite(connection.endReadTracking());
    else
        watch.tables = connection.endReadTracking();
}

void DatabaseWorker::afterJob(Session &session)
{
    Connection &connection = session.connection();
    if (connection.inTransaction()) {
        // A request must not leave a transaction open: the next one would join it.
        qCWarning(lcWorker) << "a request left a transaction open; rolled back";
        connection.rollbackTransaction();
    }
    // Both are taken before the early return, so nothing is left over for the next job's watches.
    const QSet<QString> changed = connection.takeCommittedChanges();
    const RowChanges rows = connection.takeCommittedRows();
    if (changed.isEmpty())
        return;
    for (auto &[id, watch] : m_watches) {
        // For example, a watch on {a, b} runs when {b, c} changed, but not when only {c} did.
        if (!watch.tables.intersects(changed))
            continue;
        if (watch.tableWatch)
            watch.notify();
        else
            runWatch(session, watch, &rows);
    }
    // Watch queries only read; anything they wrote anyway is not announced again.
    connection.takeCommittedChanges();
    connection.takeCommittedRows();
}

void DatabaseWorker::run()
{
    while (std::optional<Job> job = next()) {
        ensureOpen();
        if (m_failure) {
            // The job is still answered, so its caller is not left waiting.
            job->fail(m_failure);
            continue;
        }
        Session session(*m_connection);
        try {
            job->run(session);
            afterJob(session);
        } catch (const std::exception &e) {
            // Jobs report their own failures; this only keeps the worker alive.
            qCWarning(lcWorker) << "request failed outside its handler:" << e.what();
        }
    }
    // Done on the worker thread: the watch callbacks are released first, then the connection
    // closes where it was used.
    m_watches.clear();
    m_connection.reset();
}

} // namespace korvik::database
