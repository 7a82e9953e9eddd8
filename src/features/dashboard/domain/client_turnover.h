#pragma once

#include "features/invoices/domain/invoice_list_item.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvik::dashboard {

// One document of a client's turnover, with its turnover-book amount.
struct ClientTurnoverInvoice
{
    invoices::InvoiceListItem invoice;
    qint64 amountMinor = 0;

    friend bool operator==(const ClientTurnoverInvoice &, const ClientTurnoverInvoice &) = default;
};

// One client's turnover in a period.
class ClientTurnover
{
public:
    // `invoices` are kept newest issue day first, equal days by document id descending.
    ClientTurnover(QString key, QString clientName, QList<ClientTurnoverInvoice> invoices, qint64 periodTotalMinor);

    // "client:" + client id, or "invoice:" + document id for a document without a client; the
    // screens remember the selected line by it.
    const QString &key() const { return m_key; }
    const QString &clientName() const { return m_clientName; }
    const QList<ClientTurnoverInvoice> &invoices() const { return m_invoices; }
    // The turnover of all clients together in the period (the same in every line of a result).
    qint64 periodTotalMinor() const { return m_periodTotalMinor; }

    qint64 amountMinor() const;
    // amountMinor as a percentage of the period total; 0 when the total is 0.
    double percentage() const;

    static QString clientKey(qint64 clientId);
    static QString invoiceKey(qint64 invoiceId);

    friend bool operator==(const ClientTurnover &, const ClientTurnover &) = default;

private:
    QString m_key;
    QString m_clientName;
    QList<ClientTurnoverInvoice> m_invoices;
    qint64 m_periodTotalMinor = 0;
};

} // namespace korvik::dashboard
