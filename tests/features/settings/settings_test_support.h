#pragma once

#include "core/database/app_database.h"
#include "core/errors/errors.h"
#include "core/platform/memory_credential_store.h"
#include "task_wait.h"

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace korvik::settings::testing {

template <typename T> QCoro::Task<T> awaited(QFuture<T> future)
{
    co_return co_await future;
}

// A fresh workspace database in a temporary folder, with synchronous helpers for checks.
struct TestWorkspace
{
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
        return rows.isEmpty() ? database::SqlValue() : rows.first().values().first();
    }

    qint64 count(const QString &table)
    {
        return std::get<qint64>(value(QStringLiteral("SELECT count(*) FROM ") + table));
    }
};

// The message of the Error an operation raised, or "(succeeded)".
inline QString messageOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const Error &error) {
        return error.message();
    }
    return QStringLiteral("(succeeded)");
}

// Secrets in memory whose reads pass through a hook: another page saving a key while an
// operation runs, a key that changes between two reads.
class HookedCredentialStore final : public platform::CredentialStore
{
public:
    // Gets the key and the stored value of each read; returns what the read gives.
    std::function<std::optional<QString>(const QString &key, std::optional<QString> stored)> onRead;
    platform::MemoryCredentialStore inner;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value = co_await inner.read(key);
        if (onRead)
            value = onRead(key, std::move(value));
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override { return inner.write(std::move(key), std::move(value)); }
    QCoro::Task<> remove(QString key) override { return inner.remove(std::move(key)); }
};

} // namespace korvik::settings::testing
