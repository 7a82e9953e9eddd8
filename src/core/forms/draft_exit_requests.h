#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace korvik::forms {

// The leave questions of every open editor, asked before the user signs out. Each guard
// registers while it lives; confirm asks the most recently registered first and stops at
// the first that refuses.
class DraftExitRequests
{
public:
    using LeaveQuestion = std::function<QCoro::Task<bool>()>;
    using Handle = quint64;

    static Handle add(LeaveQuestion question);
    static void remove(Handle handle);
    static int count();

    // True when every registered guard agrees to leave (or none is registered).
    static QCoro::Task<bool> confirm();
};

} // namespace korvik::forms
