#pragma once

#include <functional>

namespace korvik::forms {

// Callbacks that write the crash-recovery checkpoints of open editors. Diagnostics flushes
// them on every lifecycle change, under memory pressure and in the global error handlers;
// the account state flushes them before the user's access changes.
class RecoveryCheckpoint
{
public:
    // One entry per key: adding a key again keeps its place and replaces nothing.
    static void add(const void *key, std::function<void()> callback);
    static void remove(const void *key);
    static int count();

    // Runs every callback in insertion order; a failing one does not stop the others.
    static void flush();
};

} // namespace korvik::forms
