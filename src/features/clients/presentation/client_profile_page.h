#pragma once

#include "core/database/rows/client.h"
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvik::clients {

// The screen of one client, given its row: its contact data and, once the client's invoice
// list items are available (clientDocumentsProvider), the collection figures of its
// documents at today, and the documents themselves as invoice cards ("clientDocuments",
// newest first). It follows the partners' stream, so an edit shows at once. The pencil opens
// the form; the further actions hold "Obriši klijenta", which asks first and is refused while
// documents name the client.
//
// "Nova faktura" ("clientProfileNewDocument") opens the editor of a new invoice for the
// client, in the client's market, through the given pages.
class ClientProfilePage : public QWidget
{
    Q_OBJECT

public:
    explicit ClientProfilePage(database::Client client, invoices::InvoicePages invoicePages = {},
                               QWidget *parent = nullptr);

    const database::Client &client() const { return m_client; }
    // Whether the collection figures are shown (the documents are known).
    bool showsDossier() const { return m_documents.has_value(); }

    QCoro::Task<> edit();
    QCoro::Task<> deleteClient();
    QCoro::Task<> newDocument();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void rebuild();
    QWidget *contactCard() const;
    QWidget *dossierCard() const;
    QWidget *documentsList() const;
    void openMoreMenu(QWidget *anchor);
    QWidget *newDocumentButton();

    database::Client m_client;
    invoices::InvoicePages m_invoicePages;
    std::optional<QList<invoices::InvoiceListItem>> m_documents;
    QVBoxLayout *m_layout;
    bool m_following = false;
    bool m_gone = false;
};

} // namespace korvik::clients
