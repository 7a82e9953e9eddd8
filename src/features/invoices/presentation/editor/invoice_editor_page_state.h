#pragma once

#include "core/database/rows/bank_account.h"
#include "core/database/rows/client.h"
#include "core/errors/errors.h"
#include "core/time/date_time.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/invoice_advances.h"
#include "features/invoices/domain/invoice_content.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_number_format.h"
#include "features/invoices/domain/invoice_payment_term.h"
#include "features/invoices/presentation/editor/invoice_editor_recovery_state.h"
#include "features/invoices/presentation/editor/invoice_item_fields.h"
#include "features/settings/domain/invoice_note_library.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace korvik::database {
class Session;
}
namespace korvik::settings {
struct InvoiceSettings;
}

namespace korvik::invoices {

class InvoiceService;
struct InvoiceDefaults;
struct InvoiceDocumentData;

// What the editor is opened with; fixed for the life of the page.
struct InvoiceEditorInputs
{
    std::optional<qint64> invoiceId;
    std::optional<database::Client> client;
    InvoiceMarket market = InvoiceMarket::domestic;
    InvoiceDocumentKind documentKind = InvoiceDocumentKind::invoice;
    // The entry of an invoice issued before the program: always new, domestic, an invoice.
    bool historical = false;
    // Run once the form is first shown; only convert acts, on a draft pro-forma.
    std::optional<InvoiceAction> initialAction;
    // The agency settings page the document's SEF send may offer (the composition root's
    // AgencyPage); kept when the editor is replaced by another document's.
    std::function<QWidget *()> agencySettingsPage;
};

// Every plain field of the document being edited, with its value before loading. Dates are
// local calendar days.
struct InvoiceEditorFields
{
    std::optional<qint64> clientId;
    std::optional<database::Client> client;
    int clientFieldRevision = 0;
    std::optional<QDate> issueDate;
    std::optional<QDate> supplyDate;
    QDate dateFallback;
    QDate validUntil;
    InvoiceMarket market = InvoiceMarket::domestic;
    InvoiceDocumentKind documentKind = InvoiceDocumentKind::invoice;
    InvoiceType invoiceType = InvoiceType::detailed;
    InvoiceTurnoverKind turnoverKind = InvoiceTurnoverKind::service;
    InvoiceLanguage language = InvoiceLanguage::serbian;
    QString documentName = QStringLiteral("Faktura");
    int activeItem = 0;
    QString discountText = QStringLiteral("0");
    QString fixedDiscountText = QStringLiteral("0");
    bool fixedDiscountMode = false;
    QString termsText = QStringLiteral("15 dana");
    InvoicePaymentTerm paymentTerm = InvoicePaymentTerm::ofDays(15);
    QString currency = QStringLiteral("RSD");
    QString rateText = QStringLiteral("1");
    std::optional<QDate> rateDate;
    QString rateSource = QStringLiteral("domestic");
    bool includeInAnnualLimit = true;
    bool includeInRollingLimit = true;
    std::optional<QString> paymentAccount;
    std::optional<QString> paymentIban;
    std::optional<QString> paymentSwiftBic;
    std::optional<QString> paymentBankName;
    std::optional<QString> issuePlace;
    std::optional<QString> responsiblePerson;
    QString issuerName;
    std::optional<QString> issuerAddress;
    std::optional<QString> issuerCity;
    std::optional<QString> issuerTaxId;
    std::optional<QString> issuerRegistrationNumber;
    std::optional<QString> issuerPhone;
    std::optional<QString> issuerEmail;
    std::optional<QString> sefTaxCategory;
    std::optional<QString> sefTaxExemptionReasonCode;
    QList<settings::InvoiceNoteTemplate> noteTemplates;
    QStringList selectedNotes;
    QString notesText;
    QList<InvoiceDocumentAdvance> advances;
    std::optional<qint64> sourceProformaId;
    std::optional<qint64> linkedInvoiceId;
    std::optional<qint64> createdDraftId;
    std::optional<InvoiceDetails> details;
    std::optional<QString> nextNumberLabel;
    std::optional<InvoiceNumberFormat> numberFormat;
    std::optional<QString> brandingJson;
    bool loading = true;
    bool recoveryStarting = true;
    std::optional<QString> loadError;
    bool saving = false;
    bool submitting = false;
    bool actionRunning = false;
    bool issueAttempted = false;
    // The fingerprint as loaded or last saved; absent counts as a change.
    std::optional<QString> baseline;
    // The historical entry: the number it was issued with, and whether and when it was paid.
    QString historicalNumber;
    bool historicalPaid = false;
    std::optional<QDate> historicalPaidOn;
    // Draft recovery: shown in the error colour above the form.
    std::optional<QString> recoveryNotice;
    // The number of the latest rate request: an answer of an older one, or one that comes
    // after a rate was typed or dropped, is not applied.
    quint64 rateGeneration = 0;
    bool loadingRate = false;
};

// One lookup of the central bank's rate, as the state started it.
struct InvoiceRateRequest
{
    quint64 generation = 0;
    QString currency;
    QDate date;
};

// A row ticked for the catalog, as the save job writes it: its position from 1, the price
// text as typed and the item the catalog gets.
struct InvoiceEditorCatalogRow
{
    int number = 0;
    QString priceText;
    catalog::CatalogItemDraft draft;
};

// Everything the save transaction writes, built once on the UI thread and moved into the
// job as a plain value.
struct InvoiceEditorSaveJob
{
    QList<InvoiceEditorCatalogRow> catalogRows;
    InvoiceContent content;
    // The stored document or the draft an earlier save of this page created; absent makes
    // the job create the draft first.
    std::optional<qint64> documentId;
    InvoiceDocumentKind kind = InvoiceDocumentKind::invoice;
    InvoiceMarket market = InvoiceMarket::domestic;
    // sendInvoice, else saveDraft.
    bool send = false;
    bool allowLimitOverride = false;
    DateTime now;
    // A historical entry is imported instead (its content is the job's).
    std::optional<HistoricalInvoiceInput> historical;
};

// A row that the catalog refused: the text is final ("Stavka 2: ..."), and raising it inside
// the job rolls the whole save back.
class InvoiceCatalogSaveFailure : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// The save transaction's body, on the worker: the ticked rows into the catalog, the draft
// when there is none yet, then saveDraft or sendInvoice, all on one session. Returns the
// document's id.
qint64 runInvoiceEditorSave(database::Session &session, const InvoiceService &service, const InvoiceEditorSaveJob &job);

// The editor's one state object: every field of the document, the item rows, the page's
// flags and the getters the form reads. Every change goes through a setter that compares
// first; a real change raises changeCount() and emits changed(), on which the page
// schedules one refresh.
class InvoiceEditorPageState : public QObject
{
    Q_OBJECT

public:
    InvoiceEditorPageState(InvoiceEditorInputs inputs, QDate today, QObject *parent = nullptr);
    ~InvoiceEditorPageState() override;

    const InvoiceEditorInputs &inputs() const { return m_inputs; }
    const InvoiceEditorFields &fields() const { return m_fields; }
    quint64 changeCount() const { return m_changeCount; }
    // Counts the changes but those inside a row (its texts, its tick): while it stands, only
    // the rows, and what is worked out of them, can differ.
    quint64 fieldsChangeCount() const { return m_fieldsChangeCount; }

    template <typename T, typename U> void set(T InvoiceEditorFields::*member, U &&value)
    {
        T next(std::forward<U>(value));
        if (m_fields.*member == next)
            return;
        m_fields.*member = std::move(next);
        markChanged();
    }

    // Item rows, in order; the state owns them.
    QList<InvoiceItemFields *> items() const;
    InvoiceItemFields *activeItem() const;
    // The row's change number: new at every change of the row, never handed out twice.
    quint64 rowRevision(const InvoiceItemFields *row) const { return m_rowRevisions.value(row); }
    InvoiceItemFields *addItem(const InvoiceItemFields::Values &values = serviceRow());
    // Removes and deletes the row; the active row moves with the rows after it.
    void removeItem(InvoiceItemFields *item);
    void setActiveItem(InvoiceItemFields *item);
    void replaceItems(std::vector<std::unique_ptr<InvoiceItemFields>> items);
    static InvoiceItemFields::Values serviceRow();

    // Loading.
    void applyDefaults(const InvoiceDefaults &defaults);
    void applyPaymentAccount(const database::BankAccount &account);
    void applyStored(const InvoiceDetails &details, const settings::InvoiceSettings &settings,
                     std::optional<qint64> linkedInvoiceId, const std::optional<InvoiceDefaults> &defaults);
    // The baseline becomes the current fingerprint; loading ends (recovery starts next).
    void finishLoading();
    void failLoading();

    // Modes and labels.
    bool isNew() const { return !m_inputs.invoiceId; }
    bool isProforma() const { return m_fields.documentKind == InvoiceDocumentKind::proforma; }
    bool isAdvance() const { return m_fields.documentKind == InvoiceDocumentKind::advance; }
    bool isForeign() const { return m_fields.market == InvoiceMarket::foreign; }
    InvoiceStatus status() const;
    bool isDraft() const { return status() == InvoiceStatus::draft; }
    bool isSefContentLocked() const;
    bool isEditable() const;
    bool isBusy() const { return m_fields.saving || m_fields.submitting || m_fields.actionRunning; }
    QString numberLabel() const;
    QString title() const;
    QString primaryLabel() const;

    // The document as the invoicing core stores it, and its total (absent, with the core's
    // refusal, when an amount would leave 64 bits).
    InvoiceContent content() const;
    std::optional<qint64> total(QString *refusal = nullptr) const;
    // What the payment section shows: the whole discount and the amount before the fixed one.
    struct DiscountFigures
    {
        qint64 discountMinor = 0;
        qint64 totalMinor = 0;
        qint64 beforeFixedMinor = 0;
    };
    std::optional<DiscountFigures> discountFigures(QString *refusal = nullptr) const;
    // The content's totals, worked out once per change. Throws as InvoiceContent::amounts
    // does (then nothing is kept).
    const InvoiceContent::Amounts &amounts() const;

    // Unsaved changes: the fingerprint (the recovery state's compact text) against the baseline.
    QString fingerprint() const;
    bool hasUnsavedChanges() const;

    // The rules run at every refresh, before the widgets are pushed.
    QList<database::Client> clientEntries(const QList<database::Client> &customers) const;
    std::optional<database::Client> currentClient(const QList<database::Client> &customers) const;
    QList<database::BankAccount> accountList(const QList<database::BankAccount> &all) const;
    bool keepsStoredAccount(const QList<database::BankAccount> &all) const;
    void applyBankAccountRule(const QList<database::BankAccount> &all);
    void chooseAccount(const QString &number, const QList<database::BankAccount> &all);

    // Saving.
    bool discountsValid() const;
    // Missing dates first, then the core's list.
    QStringList issueProblems() const;
    bool isProformaIssue(bool issue) const;
    bool runsLimitCheck(bool issue) const;
    bool asksIssueConfirmation(bool issue) const;
    // Saving the edits of a stored historical invoice that is paid asks first.
    bool asksPaidHistoricalConfirmation(bool issue) const;
    QString successMessage(bool issue) const;
    InvoiceEditorSaveJob saveJob(bool issue, bool allowLimitOverride, const DateTime &now) const;
    // After the commit: the draft id is kept, the ticks are cleared, the baseline follows.
    void afterCommit(qint64 documentId);

    void applyGlobalDiscount(qint64 basisPoints);
    // A term the user chose: the term, and its stored label as the terms text.
    void choosePaymentTerm(const InvoicePaymentTerm &term);

    // The historical entry and the live preview.
    bool isHistorical() const { return m_inputs.historical; }
    // What the historical import gets: the typed number, the content, paid and its date.
    HistoricalInvoiceInput historicalInput() const;
    // The render model of the live preview for the current client (or none).
    InvoiceDocumentData previewData(const std::optional<database::Client> &client) const;
    // The switch of the item type asks first: a historical entry with a row that has a
    // description or a price.
    bool asksTypeSwitch(InvoiceType type) const;
    // Draft recovery. The recovery state in its key order, and its application (a failure
    // leaves every field as it was). A historical entry hands in its own part of the state
    // ("number", "paid", "payment"); without it the document is not a historical entry.
    struct HistoricalRecovery
    {
        std::function<InvoiceHistoricalRecoveryValues()> read;
        std::function<void(const InvoiceHistoricalRecoveryValues &)> apply;
    };
    void setHistoricalRecovery(HistoricalRecovery recovery) { m_historicalRecovery = std::move(recovery); }
    bool isHistoricalEntry() const { return bool(m_historicalRecovery.read); }
    Json recoveryState() const;
    void applyRecoveryState(const Json &stored);
    // Recovery has started (or stays off); the form may show.
    void finishRecoveryStart();
    // Foreign documents: the rate, its lookups and the currency.
    // Starts a lookup (raises the number, sets the loading flag); none unless the document
    // is foreign and has an issue date.
    std::optional<InvoiceRateRequest> beginRateLoad();
    // Whether `generation` is still the latest request.
    bool isLatestRate(quint64 generation) const { return m_fields.rateGeneration == generation; }
    // The quote of a request still the latest for an unchanged currency; false when dropped.
    bool applyRateQuote(const InvoiceRateRequest &request, const QString &rateText, QDate date, const QString &source);
    // Ends the loading state of the latest request only.
    void endRateLoad(const InvoiceRateRequest &request);
    // A rate typed by hand: source "manual", dated the issue day; a lookup in flight is dropped.
    void typeRate(const QString &text);
    // Forgets the rate (a new currency or issue date); a lookup in flight is dropped.
    void invalidateExchangeRate();
    void chooseCurrency(const QString &currency);
    // The rate field's check once an issue was attempted: six decimals, at least 0,000001,
    // an issue date, and a rate of that day.
    bool rateValid() const;
    // What the calculator hands back on a foreign document, applied as one change.
    void applyCalculatedRate(const QString &rateText, const QString &source, QDate date);
    // The most the advances may cover: the total less the stored payments, within 0..total.
    qint64 advancesMaxAmount() const;
    // The bank-account rule of every refresh. The account it fills into an untouched new
    // document is no change of the user's: the baseline follows it. Whether the document was
    // untouched is asked only when the rule changed something, as it costs a fingerprint.
    void applyBankAccountRuleToBaseline(const QList<database::BankAccount> &all);

Q_SIGNALS:
    void changed();

private:
    void markChanged();
    void markRowChanged();
    void adopt(InvoiceItemFields *item);
    InvoiceItemDraft itemDraft(qsizetype index, const InvoiceItemFields &row) const;

    InvoiceEditorInputs m_inputs;
    InvoiceEditorFields m_fields;
    std::vector<std::unique_ptr<InvoiceItemFields>> m_items;
    quint64 m_changeCount = 0;
    quint64 m_fieldsChangeCount = 0;
    HistoricalRecovery m_historicalRecovery;

    // One refresh reads the content and the fingerprint several times (totals, preview,
    // buttons, the leave guard); each is built once per change, as every change of a field,
    // a row or a description raises the change counter.
    InvoiceContent buildContent() const;
    QString buildFingerprint() const;
    mutable std::optional<std::pair<quint64, InvoiceContent>> m_contentCache;
    std::optional<DiscountFigures> computeDiscountFigures(QString *refusal) const;
    struct FiguresCache
    {
        quint64 change = 0;
        std::optional<DiscountFigures> figures;
        QString refusal;
    };
    mutable std::optional<FiguresCache> m_figuresCache;
    mutable std::optional<std::pair<quint64, InvoiceContent::Amounts>> m_amountsCache;
    mutable std::optional<std::pair<quint64, QString>> m_fingerprintCache;

    // A row's part of the content is built again only after that row changed: a keystroke
    // in one row of twenty reads one row's numbers and description. Every change of a row,
    // and every row taken in, gets a number never given before, so a row made at the address
    // of a removed one never meets the removed one's draft.
    struct RowDraft
    {
        quint64 revision = 0;
        bool simple = false;
        bool fixedDiscountMode = false;
        quint64 descriptionRevision = 0;
        InvoiceItemDraft draft;
    };
    InvoiceItemDraft rowDraft(const InvoiceItemFields &row) const;
    DateTime dayStart(QDate day) const;
    // A number read from a field's text, read again only when the text changes: the
    // content is built at every keystroke in another field.
    template <std::optional<qint64> (*Parse)(const QString &)> struct ParsedText
    {
        const std::optional<qint64> &of(const QString &text)
        {
            if (!value || text != source) {
                source = text;
                value.emplace(Parse(text));
            }
            return *value;
        }
        QString source;
        std::optional<std::optional<qint64>> value;
    };
    static std::optional<qint64> parseFixedDiscount(const QString &text);
    static std::optional<qint64> parseRate(const QString &text);
    mutable ParsedText<&InvoiceDiscount::parse> m_discountParse;
    mutable ParsedText<&parseFixedDiscount> m_fixedDiscountParse;
    mutable ParsedText<&parseRate> m_rateParse;
    mutable QHash<QDate, DateTime> m_dayStarts;
    QHash<const InvoiceItemFields *, quint64> m_rowRevisions;
    quint64 m_lastRowRevision = 0;
    mutable QHash<const InvoiceItemFields *, RowDraft> m_rowDrafts;
};

} // namespace korvik::invoices
