/*
 * Both gateways fail every call through one shared helper, whatever arguments they get.
 */
#include "features/invoices/application/sef_storno_gateways.h"

#include "core/errors/errors.h"

namespace korvik::invoices {

namespace {

[[noreturn]] void unavailable()
{
    throw StateError(QStringLiteral("SEF storno još nije dostupan."));
}

} // namespace

QCoro::Task<> UnavailableSefStornoGateway::storno(qint64, QString)
{
    unavailable();
    // Never reached, but it makes the function a coroutine, so the error surfaces when the task is
    // awaited.
    co_return;
}

QCoro::Task<QString> UnavailableSefStatusGateway::refreshStatus(qint64)
{
    unavailable();
    co_return QString();
}

} // namespace korvik::invoices
