#pragma once

#include <QCoro/QCoroTask>

#include <QString>
#include <QtGlobal>

namespace korvik::invoices {

// The SEF side of a storno as the storno orchestration needs it: the storno request, which
// completes once SEF confirmed it and the confirmation is stored on the invoice row, failing
// with SefStornoException otherwise.
class SefStornoGateway
{
public:
    virtual ~SefStornoGateway() = default;
    virtual QCoro::Task<> storno(qint64 invoiceId, QString reason) = 0;
};

// A fresh SEF status of an invoice's sales document, stored on the invoice row with the time
// of the check; returns the status text.
class SefStatusGateway
{
public:
    virtual ~SefStatusGateway() = default;
    virtual QCoro::Task<QString> refreshStatus(qint64 invoiceId) = 0;
};

// STAND-IN until the SEF clients exist: both fail with the state error "SEF storno još nije
// dostupan.", so a document that needs the SEF route is never cancelled locally.
class UnavailableSefStornoGateway final : public SefStornoGateway
{
public:
    QCoro::Task<> storno(qint64 invoiceId, QString reason) override;
};

class UnavailableSefStatusGateway final : public SefStatusGateway
{
public:
    QCoro::Task<QString> refreshStatus(qint64 invoiceId) override;
};

} // namespace korvik::invoices
