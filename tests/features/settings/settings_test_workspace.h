/*
 * Gives tests without a page a database of their own and lets them use it as if it were
 * synchronous. Each query is handed to the database, turned into a task by awaited() and waited
 * for.
 */
#pragma once

#include "core/database/app_database.h"
#include "task_wait.h"

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

#include <memory>

namespace korvik::settings::testing {

template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

// A fresh workspace database in a temporary folder, with synchronous helpers for checks.
struct TestWorkspace
{
    // Declared before the database, which lives in this folder and must be gone before the folder
    // is removed.
    QTemporaryDir dir;
    std::shared_ptr<database::AppDatabase> db{database::AppDatabase::atPath(dir.filePath("korvik_app.sqlite"))};

    template <typename T> T wait(QCoro::Task<T> task) { return testsupport::waitForTask(std::move(task)); }

    qint64 execute(const QString &sql, const QList<database::SqlValue> &params = {})
    {
        auto work = [sql, params](database::Session &s) { return s.execute(sql, params); };
        return wait(awaited(db->run(std::move(work))));
    }

    QList<database::SqlRow> select(const QString &sql, const QList<database::SqlValue> &params = {})
    {
        auto work = [sql, params](database::Session &s) { return s.rawSelect(sql, params); };
        return wait(awaited(db->run(std::move(work))));
    }

    database::SqlValue value(const QString &sql, const QList<database::SqlValue> &params = {})
    {
        const auto rows = select(sql, params);
        // No rows give a default SqlValue and not an error.
        return rows.isEmpty() ? database::SqlValue() : rows.first().values().first();
    }

    qint64 count(const QString &table)
    {
        // The table name is joined into the SQL as it stands, so it must be a name written in the
        // test.
        return std::get<qint64>(value(QStringLiteral("SELECT count(*) FROM ") + table));
    }
};

} // namespace korvik::settings::testing
