#pragma once

#include "core/database/connection.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace korvik::database {

class DatabaseWorker;

// A live watch. Dropping it (or cancel()) stops the deliveries; nothing arrives afterwards.
class WatchSubscription
{
public:
    struct State
    {
        std::atomic<bool> active{true};
        quint64 id = 0;
    };

    WatchSubscription() = default;
    WatchSubscription(std::shared_ptr<State> state, std::function<void(quint64)> remove);
    WatchSubscription(WatchSubscription &&other) noexcept;
    WatchSubscription &operator=(WatchSubscription &&other) noexcept;
    WatchSubscription(const WatchSubscription &) = delete;
    WatchSubscription &operator=(const WatchSubscription &) = delete;
    ~WatchSubscription();

    bool isActive() const { return m_state && m_state->active; }
    void cancel();

private:
    std::shared_ptr<State> m_state;
    std::function<void(quint64)> m_remove;
};

// The database of one workspace: one SQLite file, one worker thread with its one
// connection. Every statement runs on the worker, one request at a time, in the order the
// requests were made; results come back as futures (co_await them with QCoro) and watch
// values arrive on the thread that made this object.
//
// The functions given to run(), transaction() and watch() run on the worker against a
// Session: they touch only the session and plain values. Bind such a function to a named
// local before co_await-ing its future (GCC 12 destroys by-value captures twice otherwise):
//     auto work = [id](Session &s) { return s.selectOne(...); };
//     auto row = co_await db.run(std::move(work));
class AppDatabase : public QObject
{
    Q_OBJECT

public:
    static constexpr int schemaVersion = schema::kSchemaVersion;

    // Resolves the file path on this object's thread before the worker starts (for a
    // workspace: the account binding check). Its failure fails every request.
    using PathPreparer = std::function<QCoro::Task<QString>()>;
    // The account side: (user id, authority, optional path) -> resolved path.
    using AccountDatabasePreparer =
        std::function<QCoro::Task<QString>(QString userId, QString authority, std::optional<QString> path)>;
    // Receives the diagnostics events of the opening (name, detail); called on this
    // object's thread.
    using DiagnosticsSink = std::function<void(QString name, QString detail)>;

    explicit AppDatabase(PathPreparer preparer, DiagnosticsSink diagnostics = {}, QObject *parent = nullptr);
    ~AppDatabase() override;

    static std::unique_ptr<AppDatabase> atPath(const QString &path, DiagnosticsSink diagnostics = {});
    static std::unique_ptr<AppDatabase> forAccount(const QString &authority, const QString &userId,
                                                   const std::optional<QString> &path, AccountDatabasePreparer prepare,
                                                   DiagnosticsSink diagnostics = {});

    // The seventeen tables, each the same descriptor on every call.
    const schema::TableDescriptor &catalogItems() const { return schema::catalogItemsTable(); }
    const schema::TableDescriptor &companies() const { return schema::companiesTable(); }
    const schema::TableDescriptor &clients() const { return schema::clientsTable(); }
    const schema::TableDescriptor &bankAccounts() const { return schema::bankAccountsTable(); }
    const schema::TableDescriptor &invoices() const { return schema::invoicesTable(); }
    const schema::TableDescriptor &invoiceItems() const { return schema::invoiceItemsTable(); }
    const schema::TableDescriptor &incomingInvoices() const { return schema::incomingInvoicesTable(); }
    const schema::TableDescriptor &kpoEntries() const { return schema::kpoEntriesTable(); }
    const schema::TableDescriptor &payments() const { return schema::paymentsTable(); }
    const schema::TableDescriptor &invoiceAdvanceAllocations() const
    {
        return schema::invoiceAdvanceAllocationsTable();
    }
    const schema::TableDescriptor &invoiceAuditEntries() const { return schema::invoiceAuditEntriesTable(); }
    const schema::TableDescriptor &taxObligations() const { return schema::taxObligationsTable(); }
    const schema::TableDescriptor &taxDecisions() const { return schema::taxDecisionsTable(); }
    const schema::TableDescriptor &taxReferences() const { return schema::taxReferencesTable(); }
    const schema::TableDescriptor &taxPeriods() const { return schema::taxPeriodsTable(); }
    const schema::TableDescriptor &backupPreferences() const { return schema::backupPreferencesTable(); }
    const schema::TableDescriptor &sefSyncLedgers() const { return schema::sefSyncLedgersTable(); }
    const QList<schema::TableDescriptor> &allSchemaEntities() const { return schema::workspaceTables(); }

    // Runs fn(Session&) on the worker outside an explicit transaction.
    template <typename Fn> auto run(Fn fn) -> QFuture<std::invoke_result_t<Fn &, Session &>>
    {
        using Result = std::invoke_result_t<Fn &, Session &>;
        auto promise = std::make_shared<QPromise<Result>>();
        auto body = std::make_shared<Fn>(std::move(fn));
        QFuture<Result> future = promise->future();
        promise->start();
        enqueue(
            [promise, body](Session &session) {
                try {
                    if constexpr (std::is_void_v<Result>)
                        (*body)(session);
                    else
                        promise->addResult((*body)(session));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            },
            [promise](std::exception_ptr error) {
                promise->setException(error);
                promise->finish();
            });
        return future;
    }

    // Runs fn(Session&) in one immediate transaction: committed when fn returns, rolled
    // back when it throws (the future then carries the exception).
    template <typename Fn> auto transaction(Fn fn) -> QFuture<std::invoke_result_t<Fn &, Session &>>
    {
        auto body = std::make_shared<Fn>(std::move(fn));
        auto work = [body](Session &session) { return session.transaction(*body); };
        return run(std::move(work));
    }

    // Watches query(Session&): the first value at once, then a new value after every
    // committed write that touched one of the tables the query read. Values (and failures)
    // are delivered on this object's thread, in commit order, while context lives.
    template <typename Query, typename OnValue>
    WatchSubscription watch(QObject *context, Query query, OnValue onValue,
                            std::function<void(std::exception_ptr)> onError = {})
    {
        auto body = std::make_shared<Query>(std::move(query));
        auto whole = [body](Session &session, const RowChanges *) { return (*body)(session); };
        return watchWith(context, std::move(whole), std::move(onValue), std::move(onError), false);
    }

    // watch() for a query that can follow a change instead of reading everything again:
    // query(Session&, const RowChanges *changes) gets null on the first run and, after a
    // commit, the rows it touched (a table the query read may be in changes->whole). The
    // same rule decides when it runs: once per committed write that touched a table it read,
    // never after a rollback. The query runs on the worker only, one run at a time, so it may
    // keep what it read between runs.
    template <typename Query, typename OnValue>
    WatchSubscription watchChanges(QObject *context, Query query, OnValue onValue,
                                   std::function<void(std::exception_ptr)> onError = {})
    {
        return watchWith(context, std::move(query), std::move(onValue), std::move(onError), true);
    }

    // Calls onChange (on this object's thread) after every committed write that touched
    // one of the tables.
    WatchSubscription watchTables(QObject *context, const QStringList &tables, std::function<void()> onChange);

    // Stops the worker; later requests fail with a state error. Called by the destructor.
    void close();
    bool isClosed() const;

private:
    template <typename Query, typename OnValue>
    WatchSubscription watchWith(QObject *context, Query query, OnValue onValue,
                                std::function<void(std::exception_ptr)> onError, bool followsChanges)
    {
        using Result = std::invoke_result_t<Query &, Session &, const RowChanges *>;
        auto body = std::make_shared<Query>(std::move(query));
        auto deliver = std::make_shared<OnValue>(std::move(onValue));
        auto state = std::make_shared<WatchSubscription::State>();
        QPointer<QObject> guard(context);
        QObject *relay = m_relay;
        auto rerun = [body, deliver, state, guard, relay, onError](Session &session, const RowChanges *changes) {
            std::optional<Result> value;
            std::exception_ptr failure;
            try {
                value.emplace((*body)(session, changes));
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                relay,
                [deliver, state, guard, onError, value = std::move(value), failure]() {
                    if (!state->active || !guard)
                        return;
                    if (failure) {
                        if (onError)
                            onError(failure);
                    } else {
                        (*deliver)(*value);
                    }
                },
                Qt::QueuedConnection);
        };
        auto fail = [relay, state, guard, onError](std::exception_ptr error) {
            QMetaObject::invokeMethod(
                relay,
                [state, guard, onError, error]() {
                    if (state->active && guard && onError)
                        onError(error);
                },
                Qt::QueuedConnection);
        };
        return addWatch(state, std::move(rerun), std::move(fail), followsChanges);
    }

    void enqueue(std::function<void(Session &)> run, std::function<void(std::exception_ptr)> fail);
    WatchSubscription addWatch(std::shared_ptr<WatchSubscription::State> state,
                               std::function<void(Session &, const RowChanges *)> rerun,
                               std::function<void(std::exception_ptr)> fail, bool followsChanges);
    static QCoro::Task<> prepare(QPointer<AppDatabase> self, PathPreparer preparer);
    WatchSubscription subscription(std::shared_ptr<WatchSubscription::State> state);

    QObject *m_relay = nullptr; // lives on this object's thread until the worker is gone
    std::unique_ptr<DatabaseWorker> m_worker;
    DiagnosticsSink m_diagnostics;
    bool m_closed = false;
    bool m_started = false;
};

} // namespace korvik::database
