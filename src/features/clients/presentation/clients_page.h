#pragma once

#include "core/database/rows/client.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvik::app::providers {
template <typename T> class AsyncValue;
}

namespace korvik::clients {

// The root page of "Klijenti": every business partner by name, with figures, a search over
// name, tax and registration numbers, city and e-mail, and the list in pages of `pageSize`
// rows ("Prikaži još" shows the next). A row opens the client's profile; "Novi klijent" opens
// the form. It follows the partners' stream, so every change shows at once.
class ClientsPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pageSize = 100;

    // `invoicePages` opens the documents of a profile's invoice cards.
    explicit ClientsPage(invoices::InvoicePages invoicePages = {}, QWidget *parent = nullptr);

    // The ids of the rows shown, in order (for tests).
    QList<qint64> shownClientIds() const { return m_shownIds; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void take(const app::providers::AsyncValue<QList<database::Client>> &state);
    void rebuild();
    QWidget *listView(const QList<database::Client> &matches);
    QCoro::Task<> openProfile(database::Client client);
    QCoro::Task<> createClient();

    invoices::InvoicePages m_invoicePages;
    QLineEdit *m_search;
    QVBoxLayout *m_figuresHolder;
    QVBoxLayout *m_listHolder;
    QList<database::Client> m_clients;
    QList<qint64> m_shownIds;
    QString m_message;
    bool m_following = false;
    bool m_loaded = false;
    int m_limit = pageSize;
};

} // namespace korvik::clients
