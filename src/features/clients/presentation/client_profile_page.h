#pragma once

#include "core/database/rows/client.h"
#include "features/clients/presentation/client_document_page.h"
#include "features/invoices/domain/invoice_list_item.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvik::clients {

// The screen of one client, given its row: its contact data and, once the client's invoice
// list items are available (clientDocumentsProvider), the collection figures of its
// documents at today. It follows the partners' stream, so an edit shows at once. The pencil
// opens the form; the further actions hold "Obriši klijenta", which asks first and is refused
// while documents name the client.
//
// "Nova faktura" ("clientProfileNewDocument") pushes the page `newDocument` makes for the
// client. Left for the invoice workspace: the list of the client's documents.
class ClientProfilePage : public QWidget
{
    Q_OBJECT

public:
    explicit ClientProfilePage(database::Client client, QWidget *parent = nullptr);
    ClientProfilePage(database::Client client, ClientDocumentPage newDocument, QWidget *parent = nullptr);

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
    void openMoreMenu(QWidget *anchor);

    database::Client m_client;
    std::optional<QList<invoices::InvoiceListItem>> m_documents;
    QVBoxLayout *m_layout;
    bool m_following = false;
    bool m_gone = false;
    ClientDocumentPage m_newDocument;
};

} // namespace korvik::clients
