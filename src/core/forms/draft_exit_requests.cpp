/*
 * Keeps one process-wide list of leave questions in order of registration, which confirm awaits
 * one at a time from the newest back. The list has no lock, so calls must stay on one thread.
 */
#include "core/forms/draft_exit_requests.h"

#include <QList>

#include <utility>

namespace korvik::forms {

namespace {

struct Registration
{
    DraftExitRequests::Handle handle;
    DraftExitRequests::LeaveQuestion question;
};

QList<Registration> &guards()
{
    static QList<Registration> list;
    return list;
}

DraftExitRequests::Handle nextHandle = 0;

} // namespace

DraftExitRequests::Handle DraftExitRequests::add(LeaveQuestion question)
{
    // Numbering starts at 1, so 0 can stand for "not registered".
    const Handle handle = ++nextHandle;
    guards().append({handle, std::move(question)});
    return handle;
}

void DraftExitRequests::remove(Handle handle)
{
    guards().removeIf([handle](const Registration &r) { return r.handle == handle; });
}

int DraftExitRequests::count()
{
    return int(guards().size());
}

QCoro::Task<bool> DraftExitRequests::confirm()
{
    // A copy: guards may come and go while their questions are open.
    const QList<Registration> snapshot = guards();
    // The snapshot lives in the coroutine frame, so the iterator stays valid while a question is
    // suspended.
    for (auto it = snapshot.crbegin(); it != snapshot.crend(); ++it) {
        if (!co_await it->question())
            co_return false;
    }
    co_return true;
}

} // namespace korvik::forms
