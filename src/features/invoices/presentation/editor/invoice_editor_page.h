#pragma once

#include "core/database/rows/bank_account.h"
#include "core/database/rows/client.h"
#include "features/invoices/domain/service_suggestions.h"
#include "features/invoices/presentation/editor/invoice_editor_backend.h"
#include "features/invoices/presentation/editor/invoice_editor_dialogs.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvik::forms {
class DraftBackGuard;
}

namespace korvik::invoices {

class InvoiceEditorForm;
class InvoiceEditorRecovery;

// The two dates that the date picker of the basic data changes.
enum class InvoiceEditorDateKind { issue, supply };

// The screen in which invoices, pro-formas and advance invoices are written and changed.
// It loads the document into its state, shows the form once both watched lists (customers,
// bank accounts) have a value, and refreshes the form at most once per turn of the event
// loop after any change of the state. Every coroutine holds a QPointer to the page and stops
// without touching anything when the page went away meanwhile.
class InvoiceEditorPage : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceEditorPage(InvoiceEditorInputs inputs, QWidget *parent = nullptr);
    // Tests give their own backend (absent: the workspace's) and dialogs.
    InvoiceEditorPage(InvoiceEditorInputs inputs, std::optional<InvoiceEditorBackend> backend,
                      InvoiceEditorDialogs dialogs, QWidget *parent = nullptr);
    ~InvoiceEditorPage() override;

    InvoiceEditorPageState *state() const { return m_state; }
    InvoiceEditorForm *form() const;
    quint64 refreshCount() const { return m_refreshCount; }
    const QList<database::Client> &customers() const { return m_customers; }
    const QList<database::BankAccount> &bankAccounts() const { return m_accounts; }

    // The save buttons' handler: the discount check, then save.
    QCoro::Task<> submit(bool issue);
    // True when the document was saved; popOnSuccess closes the page afterwards.
    QCoro::Task<bool> save(bool issue, bool popOnSuccess = true);

    void selectClient(const database::Client &client);
    QCoro::Task<> addClient();
    void changeType(InvoiceType type);
    QCoro::Task<> chooseCatalogItem(QPointer<InvoiceItemFields> row = nullptr);
    QCoro::Task<> pickDate(InvoiceEditorDateKind kind);
    QCoro::Task<> pickProformaValidity();
    QCoro::Task<> applyGlobalDiscount();

    // The limit evaluation of the backend, for the preview.
    std::function<QCoro::Task<InvoiceIssueLimitCheck>(InvoiceContent, std::optional<qint64>)> limitEvaluation() const;
    const ServiceHistory &serviceHistory() const { return m_history; }

    // The refresh a change schedules, run now (the benchmark's baseline calls the form's).
    void refresh();

    // The historical entry. Its draft lives only in the page's recovery slot: "Sačuvaj kao
    // nacrt" writes the recovery state into it, refused while the page holds no slot. A test
    // may take the state through a writer of its own instead.
    using RecoveryStateWriter = std::function<void(const QString &state)>;
    void setRecoveryStateWriter(RecoveryStateWriter writer) { m_recoveryStateWriter = std::move(writer); }
    QCoro::Task<bool> saveHistoricalDraft(bool popOnSuccess);
    QCoro::Task<> pickHistoricalPaidOn();
    void setHistoricalPaid(bool paid);
    // The live preview's PDF builder of the backend (empty: the program's).
    std::function<QCoro::Task<QByteArray>(InvoiceDocumentData)> previewBuilder() const
    {
        return m_backend.buildPreview;
    }
    // Draft recovery of this page.
    InvoiceEditorRecovery *recovery() const { return m_recovery; }
    // The overflow menu "invoiceEditorOverflow" and what it runs (invoice_editor_overflow.cpp).
    // Its entries: "Pregled PDF-a" alone for a new document; for a stored one the actions
    // it offers now, without those of the open editor (view, edit, complete, convert).
    QList<InvoiceAction> overflowActions() const;
    // One action: the preview of the form as it stands, any other through the action
    // controller for the stored document, with the form's unsaved-changes flag.
    QCoro::Task<> runAction(InvoiceAction action);
    // Makes or opens the invoice of the stored pro-forma and puts its editor in this page's
    // place.
    QCoro::Task<> convertToInvoice();
    // Foreign documents, advances, the pro-forma link and the calculator
    // (invoice_editor_foreign.cpp). Only the latest rate lookup, for an unchanged currency,
    // writes the rate or ends the loading.
    QCoro::Task<> loadExchangeRate(bool showSuccess = true);
    void chooseCurrency(const QString &currency);
    QCoro::Task<> addForeignAccount();
    QCoro::Task<> selectProforma();
    QCoro::Task<> selectAdvances();
    void removeAdvance(qint64 advanceInvoiceId);
    QCoro::Task<> openExchangeCalculator();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> start();
    QCoro::Task<> load();
    void follow();
    // `full`: something besides the state changed (loaded lists, a question declined), so
    // every section is pushed; after a change of the state alone, sections that read no row
    // are skipped while no field changed.
    void scheduleRefresh(bool full = true);
    void refresh(bool rowsOnly);
    void showPhase();
    QCoro::Task<bool> confirmIssue();
    QCoro::Task<bool> confirmAnnualSafetyWarning(InvoiceIssueLimitCheck check);
    void showIssueValidation(const QStringList &messages);
    QString limitVerb(bool issue) const;
    QCoro::Task<bool> runSaveTransaction(bool issue, bool popOnSuccess, InvoiceContent content, bool allowOverride,
                                         QString warning);
    // After loading: offers a stored draft and starts the checkpoints of an editable document.
    QCoro::Task<> startRecovery();

    QWidget *makeOverflowButton();
    void refreshOverflow();
    void handleInitialAction();
    QCoro::Task<> previewForm();
    QCoro::Task<> reloadDetails();
    // This page's route, replaced by the editor of another document.
    void replaceBy(qint64 invoiceId);

    InvoiceEditorPageState *m_state;
    std::optional<InvoiceEditorBackend> m_givenBackend;
    InvoiceEditorBackend m_backend;
    InvoiceEditorDialogs m_dialogs;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_phaseView;
    QPointer<InvoiceEditorForm> m_form;
    forms::DraftBackGuard *m_guard = nullptr;
    QList<database::Client> m_customers;
    QList<database::BankAccount> m_accounts;
    ServiceHistory m_history;
    std::optional<QString> m_customersProblem;
    std::optional<QString> m_accountsProblem;
    bool m_customersLoaded = false;
    bool m_accountsLoaded = false;
    bool m_started = false;
    bool m_refreshPending = false;
    bool m_fullRefreshPending = true;
    std::optional<quint64> m_refreshedFields;
    quint64 m_refreshCount = 0;
    RecoveryStateWriter m_recoveryStateWriter;
    QCoro::Task<> confirmTypeSwitch(InvoiceType type);
    InvoiceEditorRecovery *m_recovery = nullptr;
    // The overflow menu's inputs: the company's storno switch (false until it has a value).
    QPointer<QWidget> m_overflow;
    QObject *m_companySubscription = nullptr;
    std::optional<qint64> m_followedCompany;
    bool m_stornoEnabled = false;
    // Both SEF services are registered (sefDocumentServicesPresentProvider).
    bool m_sefServicesPresent = false;
    QObject *m_sefServicesSubscription = nullptr;
    bool m_initialActionHandled = false;
};

} // namespace korvik::invoices
