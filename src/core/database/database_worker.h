#pragma once

#include "core/database/connection.h"
#include "core/database/workspace_migrator.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace korvik::database {

class Session;

// The one thread of one AppDatabase. It owns the connection, opens it at the first
// request, runs requests one at a time in the order they came, and after every request
// whose writes were committed re-runs the watches that read a changed table.
class DatabaseWorker : public QThread
{
public:
    struct Job
    {
        std::function<void(Session &)> run;
        std::function<void(std::exception_ptr)> fail;
    };
    // Called on the worker after an opening (the report) and after each commit (the tables).
    using OpenedHandler = std::function<void(const OpenReport &)>;
    using ChangeHandler = std::function<void(const QSet<QString> &)>;

    DatabaseWorker(WorkspaceMigrator migrator, OpenedHandler opened);
    ~DatabaseWorker() override;

    // Before start(): the resolved path, or the failure of the path step.
    void setPath(const QString &path);
    void setFailure(std::exception_ptr failure);

    void enqueue(Job job);
    // rerun gets the rows the commit touched, null on the first run.
    using Rerun = std::function<void(Session &, const RowChanges *)>;
    // followsChanges: a run after a change may read only some tables, so the watch keeps the
    // tables of every run; otherwise each run's tables replace the last run's.
    void addWatch(quint64 id, Rerun rerun, std::function<void(std::exception_ptr)> fail, bool followsChanges);
    void addTableWatch(quint64 id, QSet<QString> tables, std::function<void()> notify);
    void removeWatch(quint64 id);

    // Finishes the running request, fails the waiting ones with a state error, closes the
    // connection and ends the thread.
    void stop();

protected:
    void run() override;

private:
    struct Watch
    {
        Rerun rerun;
        QSet<QString> tables;
        bool followsChanges = false;
        bool tableWatch = false;
        std::function<void()> notify;
    };

    std::optional<Job> next();
    void ensureOpen();
    void runWatch(Session &session, Watch &watch, const RowChanges *changes);
    void afterJob(Session &session);

    WorkspaceMigrator m_migrator;
    OpenedHandler m_opened;
    QString m_path;
    std::exception_ptr m_failure;
    std::unique_ptr<Connection> m_connection;
    bool m_openAttempted = false;

    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;

    std::map<quint64, Watch> m_watches; // touched on the worker only
};

} // namespace korvik::database
