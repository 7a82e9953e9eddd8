#pragma once

#include <QDeadlineTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace korvik::account {

// Runs `body` within `limit`, measured by a timer of its own: when the limit passes first,
// whatever the body is waiting for (a request, the credential store), the call fails with
// TimeoutError at that moment. The body gets the deadline for its requests, which cut
// themselves off at the same instant; a body that is left behind finishes unobserved.
QCoro::Task<> runWithin(std::chrono::milliseconds limit, std::function<QCoro::Task<>(QDeadlineTimer)> body);

} // namespace korvik::account
