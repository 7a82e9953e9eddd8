#pragma once

#include "app/design/design_menu_entry.h"
#include "app/providers/async_value.h"
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/sef_refresh_proof.h"
#include "features/invoices/presentation/invoice_pages.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvik::design {
class DesignMenuPanel;
}

namespace korvik::invoices {

// One outgoing document (an invoice or an advance invoice), by id: its state, dates, client,
// amount, advance links, descriptions, SEF state, attachments and payment state, and the
// actions it allows now: a primary row (payment, edit), the overflow menu
// "invoiceDetailOverflow" and the SEF panel "invoiceSefPanel". It follows invoiceDetailProvider,
// so every write to any document redraws it; a document gone meanwhile shows
// "Dokument više nije dostupan.".
//
// Every action runs through InvoiceActionController, one at a time: while one runs the page is
// busy (cards do not react, menu and buttons are disabled).
class InvoiceDetailPage : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceDetailPage(qint64 invoiceId, InvoicePages pages = {}, QWidget *parent = nullptr);
    ~InvoiceDetailPage() override;

    qint64 invoiceId() const { return m_invoiceId; }
    // The details as last read; none while loading, after a failure or when the document is gone.
    std::optional<InvoiceDetails> details() const;
    bool isBusy() const { return m_busy; }
    bool isSending() const { return m_sending; }

    // The actions the document allows now.
    QList<InvoiceAction> actions() const;
    // The overflow menu's entries in their fixed order, with the dividers.
    QList<design::DesignMenuEntry> overflowEntries() const;
    // Opens the overflow menu below its button; null while busy or without a document.
    design::DesignMenuPanel *openOverflow();

    // Runs one action through the action controller; ignored while another runs.
    QCoro::Task<> run(InvoiceAction action);
    // Pushes the editor of the document and reloads when it closes.
    QCoro::Task<> edit();
    // Opens the SEF panel and runs the action it was closed with.
    QCoro::Task<> openSefPanel();
    // The detail page of another document (an advance or its final invoice).
    QCoro::Task<> openDocument(qint64 invoiceId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    void followCompany(const InvoiceDetails &details);
    void scheduleRebuild();
    void rebuild();
    QWidget *unavailable(const QString &text);
    QWidget *header(const InvoiceDetails &details);
    QWidget *body(const InvoiceDetails &details);
    QWidget *summaryGrid(const InvoiceDetails &details);
    QWidget *primaryActions(const InvoiceDetails &details);
    QWidget *sefPanelContent(const InvoiceDetails &details, const std::optional<bool> &sefEnabled);
    // The SEF flag once it has loaded; none while it loads, failed or is not read (foreign).
    std::optional<bool> loadedSefEnabled() const;
    bool isShown() const;
    void setFlags(bool busy, bool sending);
    void invalidateDetails();
    QCoro::Task<> pushEditor(qint64 invoiceId, bool reloadAfter);
    QCoro::Task<> openAgency();
    QCoro::Task<> openClient();
    QCoro::Task<> pushAndReload(std::function<QWidget *()> build);

    qint64 m_invoiceId;
    InvoicePages m_pages;
    app::providers::AsyncValue<std::optional<InvoiceDetails>> m_state;
    app::providers::AsyncValue<bool> m_sefEnabled;
    std::optional<QString> m_documentName;
    bool m_stornoEnabled = false;
    // Both SEF services are registered (sefDocumentServicesPresentProvider).
    bool m_sefServicesPresent = false;
    std::optional<SefRefreshProof> m_proof;
    bool m_busy = false;
    bool m_sending = false;
    bool m_following = false;
    bool m_rebuildPending = false;
    std::optional<qint64> m_followedCompany;
    bool m_followsSef = false;
    QPointer<QObject> m_companySubscription;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_overflow;
};

} // namespace korvik::invoices
