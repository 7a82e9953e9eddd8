#include "features/account/application/operation_limit.h"

#include "core/errors/errors.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <memory>

namespace korvik::account {

namespace {

// The first of the body's end and the timer's.
class Race : public QObject
{
    Q_OBJECT

public:
    bool settled = false;
    bool timedOut = false;
    std::exception_ptr failure;

    void settle()
    {
        if (settled)
            return;
        settled = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

QCoro::Task<> runBody(std::shared_ptr<Race> race, std::function<QCoro::Task<>(QDeadlineTimer)> body,
                      QDeadlineTimer deadline)
{
    try {
        co_await body(deadline);
    } catch (...) {
        if (!race->settled)
            race->failure = std::current_exception();
    }
    race->settle();
}

} // namespace

QCoro::Task<> runWithin(std::chrono::milliseconds limit, std::function<QCoro::Task<>(QDeadlineTimer)> body)
{
    auto race = std::make_shared<Race>();
    const QDeadlineTimer deadline(limit);
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire 5 % early: the limit is a promise to the user, kept to the
    // millisecond.
    timer.setTimerType(Qt::PreciseTimer);
    Race *raw = race.get();
    QObject::connect(&timer, &QTimer::timeout, raw, [raw] {
        raw->timedOut = !raw->settled;
        raw->settle();
    });
    timer.start(limit);
    // Not awaited: when the timer wins, the body goes on by itself and ends unobserved.
    auto running = runBody(race, std::move(body), deadline);
    if (!race->settled)
        co_await qCoro(raw, &Race::done);
    timer.stop();
    if (race->timedOut)
        throw TimeoutError(TechnicalText(QStringLiteral("the operation did not finish in time")));
    if (race->failure)
        std::rethrow_exception(race->failure);
}

} // namespace korvik::account

#include "operation_limit.moc"
