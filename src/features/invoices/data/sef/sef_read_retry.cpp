/*
 * Carries out the waits of a retry: a wait function given for the call goes before the stored one,
 * and either gets the clamped duration.
 */
#include "features/invoices/data/sef/sef_read_retry.h"

#include <QCoro/QCoroTimer>

#include <algorithm>

namespace korvik::invoices {

namespace {

QCoro::Task<> timerWait(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

} // namespace

SefReadRetry::SefReadRetry(SefWait wait) : m_wait(wait ? std::move(wait) : SefWait(&timerWait)) {}

QCoro::Task<> SefReadRetry::wait(std::chrono::milliseconds duration) const
{
    co_await waitWith({}, duration);
}

QCoro::Task<> SefReadRetry::waitWith(SefWait chosen, std::chrono::milliseconds duration) const
{
    // m_wait is never empty, as the constructor falls back to timerWait.
    const SefWait &wait = chosen ? chosen : m_wait;
    co_await wait(std::clamp(duration, std::chrono::milliseconds(0), longestWait));
}

} // namespace korvik::invoices
