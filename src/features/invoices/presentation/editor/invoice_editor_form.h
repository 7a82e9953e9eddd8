#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvik::design {
class DesignLabel;
class DocumentWorkspace;
class FlowLayout;
class TrevaloSegmentedControl;
} // namespace korvik::design
namespace korvik::forms {
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::invoices {

class InvoiceAdvancesSection;
class InvoiceEditorPage;
class InvoiceForeignBankFields;
class InvoiceForeignSection;
class ServiceHistory;
class InvoiceEditorPageState;
class InvoiceItemEditor;
class InvoiceItemFields;
class InvoiceLimitPreview;
class InvoiceNotesEditor;
class InvoicePaymentTermsField;
class InvoiceLivePreview;
class InvoiceSettlementSummary;
class HistoricalYearWarning;
struct InvoiceDocumentData;

// The basic data in one, two or three columns by the width they get (three from 780, two
// from 520), in three groups: type, number and client; the dates and terms; the place.
class InvoiceBasicDataRows : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceBasicDataRows(QWidget *parent = nullptr);
    static int columnsFor(int width);

    // Every field of the groups, in order; the last one stands alone.
    void setFields(const QList<QWidget *> &first, const QList<QWidget *> &middle, QWidget *last);
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidths();

    QList<QWidget *> m_fields;
    int m_columns = 1;
};

// The editor's form: its widgets are made once, when it is first shown, and live until the
// page closes; refresh() pushes the state into them. A text is set only where it differs,
// every push runs under a signal blocker, and nothing takes the focus or is made again:
// drop-downs that change their items are refilled in place.
class InvoiceEditorForm : public QWidget
{
    Q_OBJECT

public:
    InvoiceEditorForm(InvoiceEditorPage *page, InvoiceEditorPageState *state, QWidget *parent = nullptr);
    ~InvoiceEditorForm() override;

    // `rowsOnly`: only rows changed since the last refresh; the sections that read none of
    // them (the notice, the basic data, the bank account and notes, the foreign bank fields)
    // stand as pushed.
    void refresh(bool rowsOnly = false);
    void setServiceHistory(const ServiceHistory &history);
    forms::Form *validationForm() const { return m_validation; }
    // The cards of the rows, in row order.
    QList<InvoiceItemEditor *> itemEditors() const;
    InvoiceBasicDataRows *basicData() const { return m_basicData; }
    QScrollArea *formScroll() const { return m_scroll; }
    // The first field whose validation fails, for the notice's close.
    void validateOnInteraction(forms::FormField *field);

private:
    void build();
    QWidget *buildBasicData();
    QWidget *buildItems();
    QWidget *buildPayment();
    QWidget *buildActionBar();
    void refreshLocked();
    void refreshBasicData();
    void refreshClients();
    void refreshItems();
    void refreshPayment();
    void refreshDiscountLines();
    void refreshAccounts();
    void refreshTotals();
    void refreshActions();
    void syncCards();

    // The preview card, the settlement summary and the historical entry's fields
    // (invoice_editor_form_extras.cpp).
    QWidget *buildPreviewCard();
    QWidget *buildSettlementCard();
    void prepareHistoricalNumber();
    QWidget *buildHistoricalBasics();
    QWidget *buildHistoricalRecord();
    void refreshPreview();
    void refreshHistorical();

    InvoiceEditorPage *m_page;
    InvoiceEditorPageState *m_state;
    forms::Form *m_validation;
    QScrollArea *m_scroll = nullptr;

    QWidget *m_lockedNotice = nullptr;
    QLabel *m_lockedTitle = nullptr;
    QLabel *m_lockedLine = nullptr;
    QLabel *m_lockedPaid = nullptr;
    QLabel *m_lockedCancelled = nullptr;
    QWidget *m_kpoCard = nullptr;
    QLabel *m_kpoState = nullptr;

    InvoiceBasicDataRows *m_basicData = nullptr;
    QPushButton *m_newClient = nullptr;
    QLineEdit *m_documentType = nullptr;
    QLineEdit *m_number = nullptr;
    forms::FormField *m_numberField = nullptr;
    QComboBox *m_client = nullptr;
    forms::FormField *m_clientField = nullptr;
    QString m_clientSignature;
    QPushButton *m_issueDate = nullptr;
    forms::FormField *m_issueDateField = nullptr;
    QPushButton *m_validUntil = nullptr;
    forms::FormField *m_validUntilField = nullptr;
    QPushButton *m_supplyDate = nullptr;
    forms::FormField *m_supplyDateField = nullptr;
    InvoicePaymentTermsField *m_termsField = nullptr;
    QLineEdit *m_issuePlace = nullptr;
    forms::FormField *m_issuePlaceField = nullptr;
    QWidget *m_partyCard = nullptr;
    QList<QLabel *> m_partyLines;

    design::TrevaloSegmentedControl *m_typeControl = nullptr;
    QWidget *m_itemToolbar = nullptr;
    QComboBox *m_itemKind = nullptr;
    QString m_itemKindSignature;
    QPushButton *m_addItem = nullptr;
    QPushButton *m_catalog = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QHash<InvoiceItemFields *, QPointer<InvoiceItemEditor>> m_cards;
    QList<InvoiceItemFields *> m_cardOrder;

    design::TrevaloSegmentedControl *m_discountMode = nullptr;
    QLineEdit *m_fixedDiscount = nullptr;
    forms::FormField *m_fixedDiscountField = nullptr;
    QLineEdit *m_discount = nullptr;
    forms::FormField *m_discountField = nullptr;
    QLabel *m_discountLine = nullptr;
    QLabel *m_afterDiscountLine = nullptr;
    QComboBox *m_bankAccount = nullptr;
    forms::FormField *m_bankAccountField = nullptr;
    QString m_accountSignature;
    design::DesignLabel *m_missingAccount = nullptr;
    InvoiceNotesEditor *m_notes = nullptr;
    QWidget *m_notesSlot = nullptr;
    QLabel *m_responsible = nullptr;

    QLabel *m_totalTitle = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_globalDiscount = nullptr;
    InvoiceLimitPreview *m_limitPreview = nullptr;

    QWidget *m_actionBar = nullptr;
    QPushButton *m_saveDraft = nullptr;
    QPushButton *m_primary = nullptr;
    QLabel *m_busy = nullptr;

    design::DocumentWorkspace *m_workspace = nullptr;
    InvoiceLivePreview *m_preview = nullptr;
    std::shared_ptr<const InvoiceDocumentData> m_previewData;
    quint64 m_previewChange = 0;
    QWidget *m_settlementCard = nullptr;
    InvoiceSettlementSummary *m_settlement = nullptr;
    QWidget *m_historicalCurrencyField = nullptr;
    QComboBox *m_historicalCurrency = nullptr;
    HistoricalYearWarning *m_yearWarning = nullptr;
    QWidget *m_historicalRecord = nullptr;
    QComboBox *m_historicalStatus = nullptr;
    QPushButton *m_historicalPaidOn = nullptr;
    forms::FormField *m_historicalPaidOnField = nullptr;

public:
    design::DocumentWorkspace *workspace() const { return m_workspace; }
    InvoiceLivePreview *preview() const { return m_preview; }
    InvoiceSettlementSummary *settlementSummary() const { return m_settlement; }
    HistoricalYearWarning *yearWarning() const { return m_yearWarning; }
    // Foreign documents, advances and the calculator (invoice_editor_foreign_sections.h).
    InvoiceForeignSection *m_foreign = nullptr;
    InvoiceAdvancesSection *m_advances = nullptr;
    InvoiceForeignBankFields *m_foreignBank = nullptr;
    QPushButton *m_calculator = nullptr;
    QPushButton *m_openCreatedInvoice = nullptr;

private:
    // Which icon the primary button shows (a draft's or an issued document's).
    std::optional<bool> m_primaryIconDraft;
};

} // namespace korvik::invoices
