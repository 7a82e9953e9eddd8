/*
 * Keeps a process-wide list of callbacks in insertion order. Keys are only compared, never
 * dereferenced; an owner must remove its key before it dies, or a new object at the same address
 * would find it taken.
 */
#include "core/forms/recovery_checkpoint.h"

#include <QList>
#include <QLoggingCategory>

#include <utility>

namespace korvik::forms {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.forms.recovery")

struct Entry
{
    const void *key;
    std::function<void()> callback;
};

QList<Entry> &callbacks()
{
    static QList<Entry> list;
    return list;
}

} // namespace

void RecoveryCheckpoint::add(const void *key, std::function<void()> callback)
{
    for (const Entry &entry : std::as_const(callbacks())) {
        if (entry.key == key)
            return;
    }
    callbacks().append({key, std::move(callback)});
}

void RecoveryCheckpoint::remove(const void *key)
{
    callbacks().removeIf([key](const Entry &entry) { return entry.key == key; });
}

int RecoveryCheckpoint::count()
{
    return int(callbacks().size());
}

void RecoveryCheckpoint::flush()
{
    // Working on a copy lets a callback add or remove entries without upsetting the loop.
    const QList<Entry> snapshot = callbacks();
    for (const Entry &entry : snapshot) {
        try {
            // An empty callback throws std::bad_function_call and is caught here as well.
            entry.callback();
        } catch (...) {
            // Flushing runs on the way down after failures; one bad checkpoint must not
            // cost the others theirs.
            qCWarning(lc) << "a recovery checkpoint failed; continuing with the next";
        }
    }
}

} // namespace korvik::forms
