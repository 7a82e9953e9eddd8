#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/company.h"
#include "core/database/rows/invoice.h"
#include "core/time/date_time.h"
#include "features/dashboard/domain/turnover_projection.h"
#include "features/invoices/application/invoice_limit_check.h"
#include "features/invoices/domain/invoice_content.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_outcomes.h"
#include "features/settings/domain/invoice_settings.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::invoices {

class InvoiceRepository;

// What a new document of a date starts from: the next number of that date's year and the
// company's settings, in which the issue place is the company's city.
struct InvoiceDefaults
{
    qint64 nextInvoiceNumber = 1;
    int year = 0;
    settings::InvoiceSettings settings;

    QString displayNumber() const;
};

// An invoice issued before the program was used, entered with its own number.
struct HistoricalInvoiceInput
{
    QString numberText;
    InvoiceContent content;
    bool paid = false;
    std::optional<DateTime> paidOn;
};

// The document against both limits on its issue day (DashboardRepository::projectInvoiceTurnover
// with the company's limits unless a test gives its own), run on the operation's session.
using TurnoverProjector = std::function<dashboard::TurnoverProjection(
    database::Session &session, qint64 annualAmountMinor, std::optional<qint64> excludingInvoiceId,
    qint64 invoiceAmountMinor, qint64 rollingAmountMinor, const DateTime &turnoverDate)>;

// The one writer of invoice content and numbering. Every operation is one transaction; the
// forms over a Session join a transaction the caller already runs on the database's worker
// (the editor saves catalog items, creates the draft and issues it in one). Failures are
// typed and keep their type across the worker: StateError with its user text,
// InvoiceIssueValidationException with its list, InvoiceLimitExceededException with its check.
class InvoiceService
{
public:
    explicit InvoiceService(std::shared_ptr<database::AppDatabase> database,
                            std::shared_ptr<const platform::Clock> clock = {}, TurnoverProjector projector = {});

    // The problems that keep the content from being issued, as user texts in this order:
    // client, issue place, payment terms, due date (required only), currency, the foreign
    // currency, IBAN, SWIFT/BIC, rate and rate date of a foreign document, payment account,
    // at least one item (the list ends there), per item its description, kind, quantity,
    // unit (detailed) and price, the discount range, the fixed discount. Never throws.
    static QStringList validateForIssue(const InvoiceContent &content, bool requirePaymentDeadline = true);

    // The service for a caller's own transaction job (its session forms only): it holds no
    // database, so the job never drops the database's last reference on the worker.
    InvoiceService forCallerTransaction() const { return forWorker(); }

    // The single company row, created when there is none.
    QCoro::Task<database::Company> ensureCompany() const;
    static database::Company ensureCompany(database::Session &session);

    QCoro::Task<InvoiceDefaults> getDefaults(DateTime date) const;
    InvoiceDefaults getDefaults(database::Session &session, const DateTime &date) const;
    // One more than the highest number among the company's invoices of the year: issued ones
    // by number year and number, historical ones by their issue date's year and their number
    // or, without one, the sequence read from their display number.
    static qint64 nextInvoiceNumber(database::Session &session, qint64 companyId, int year);

    QCoro::Task<std::optional<database::Invoice>> linkedInvoiceForProforma(qint64 proformaId) const;

    QCoro::Task<InvoiceIssueLimitCheck> evaluateIssueLimits(InvoiceContent content,
                                                            std::optional<qint64> invoiceId = std::nullopt) const;
    InvoiceIssueLimitCheck evaluateIssueLimits(database::Session &session, const InvoiceContent &content,
                                               std::optional<qint64> invoiceId) const;
    QCoro::Task<InvoiceIssueLimitCheck> evaluateStoredInvoiceLimits(qint64 invoiceId) const;
    InvoiceIssueLimitCheck evaluateStoredInvoiceLimits(database::Session &session, qint64 invoiceId) const;

    // A draft with the company's defaults, dated today; returns its id.
    QCoro::Task<qint64> createDraft(std::optional<qint64> clientId, InvoiceDocumentKind kind, InvoiceMarket market,
                                    DateTime now) const;
    qint64 createDraft(database::Session &session, std::optional<qint64> clientId, InvoiceDocumentKind kind,
                       InvoiceMarket market, const DateTime &now) const;

    QCoro::Task<> saveDraft(bool allowLimitOverride, InvoiceContent content, qint64 id, DateTime now) const;
    void saveDraft(database::Session &session, bool allowLimitOverride, const InvoiceContent &content, qint64 id,
                   const DateTime &now) const;

    // Issues a draft (number, status, turnover-book entry, source pro-forma invoiced; an
    // advance as paid with its receipt payment) or saves an issued document again.
    QCoro::Task<> sendInvoice(bool allowLimitOverride, InvoiceContent content, qint64 id, DateTime now) const;
    void sendInvoice(database::Session &session, bool allowLimitOverride, const InvoiceContent &content, qint64 id,
                     const DateTime &now) const;

    QCoro::Task<qint64> importHistoricalInvoice(bool allowLimitOverride, HistoricalInvoiceInput input,
                                                DateTime now) const;
    qint64 importHistoricalInvoice(database::Session &session, bool allowLimitOverride,
                                   const HistoricalInvoiceInput &input, const DateTime &now) const;

    QCoro::Task<> updateHistoricalInvoiceNumber(qint64 invoiceId, DateTime now, QString numberText) const;
    void updateHistoricalInvoiceNumber(database::Session &session, qint64 invoiceId, const DateTime &now,
                                       const QString &numberText) const;

    QCoro::Task<> confirmSmallTaxpayerSefTreatment(qint64 invoiceId, DateTime now) const;
    static void confirmSmallTaxpayerSefTreatment(database::Session &session, qint64 invoiceId, const DateTime &now);

    // One payment of what is left (total less applied advances less payments so far), under
    // PaymentService's rules; returns its id.
    QCoro::Task<qint64> recordFullPayment(qint64 invoiceId, std::optional<DateTime> paidOn) const;
    qint64 recordFullPayment(database::Session &session, qint64 invoiceId, const std::optional<DateTime> &paidOn) const;

    // The paid date of a paid invoice without advances that has at most one payment: that
    // payment's date and the invoice's paid date, with "payment_date_edited".
    QCoro::Task<> updatePaymentDate(qint64 invoiceId, DateTime now, std::optional<DateTime> paidOn) const;
    void updatePaymentDate(database::Session &session, qint64 invoiceId, const DateTime &now,
                           const std::optional<DateTime> &paidOn) const;

    // The local storno: the turnover-book entry voided, the document's advance allocations
    // released, status "cancelled", locked, with its storno date and the "cancelled" entry. A
    // document SEF has seen is cancelled here only once SEF confirmed its storno.
    QCoro::Task<LocalStornoResult> cancelSentInvoice(qint64 invoiceId, DateTime stornoDate) const;
    LocalStornoResult cancelSentInvoice(database::Session &session, qint64 invoiceId, const DateTime &stornoDate) const;

    // Undoes a local storno: a fresh limit check, the released allocations applied again, the
    // entry counted again, the status from the payments, "restored_from_cancelled".
    QCoro::Task<> restoreCancelledInvoice(qint64 invoiceId, DateTime now, bool allowLimitOverride = false) const;
    void restoreCancelledInvoice(database::Session &session, qint64 invoiceId, const DateTime &now,
                                 bool allowLimitOverride = false) const;

    // An unlocked draft with its items, audit entries and advance allocations.
    QCoro::Task<> deleteDraft(qint64 invoiceId) const;
    void deleteDraft(database::Session &session, qint64 invoiceId) const;
    // Any document for good (a draft through deleteDraft): payments, audit entries,
    // turnover-book entry (the book keeps the gap of its number), items and row; a source
    // pro-forma becomes a draft again.
    QCoro::Task<> deleteInvoice(qint64 invoiceId) const;
    void deleteInvoice(database::Session &session, qint64 invoiceId) const;

    // A pro-forma that no longer reserves turnover: "cancelled" at `now`.
    QCoro::Task<> cancelProforma(qint64 invoiceId, DateTime now) const;
    void cancelProforma(database::Session &session, qint64 invoiceId, const DateTime &now) const;

    // The invoice made from the pro-forma: the one already made, else a new draft copy dated
    // today, linked to it, with the exchange rate reset.
    QCoro::Task<qint64> createInvoiceFromProforma(DateTime now, qint64 proformaId) const;
    qint64 createInvoiceFromProforma(database::Session &session, const DateTime &now, qint64 proformaId) const;

    // A new draft of the same kind with the document's content, dated today; returns its id.
    QCoro::Task<qint64> repeatInvoice(qint64 invoiceId, DateTime now) const;
    qint64 repeatInvoice(database::Session &session, qint64 invoiceId, const DateTime &now) const;

private:
    // The copy that a Task form hands the worker: without the database, whose last reference
    // must never be dropped on its own worker thread.
    InvoiceService forWorker() const;
    // The given projector, else the turnover book's with the limits of `company`.
    dashboard::TurnoverProjection projectTurnover(database::Session &session, const database::Company &company,
                                                  qint64 annualAmountMinor, std::optional<qint64> excludingInvoiceId,
                                                  qint64 invoiceAmountMinor, qint64 rollingAmountMinor,
                                                  const DateTime &turnoverDate) const;
    InvoiceIssueLimitCheck evaluateIssueLimits(database::Session &session, const InvoiceContent &content,
                                               std::optional<qint64> invoiceId, bool advance,
                                               const database::Company &company) const;
    database::Invoice requireInvoice(database::Session &session, qint64 id) const;
    void writeContent(database::Session &session, const database::Invoice &stored, const InvoiceContent &content,
                      const DateTime &now, database::InvoicesCompanion extra) const;
    void writeKpoEntry(database::Session &session, const database::Invoice &invoice, const InvoiceContent &content,
                       const DateTime &now) const;
    void checkPaymentsAllow(database::Session &session, const database::Invoice &stored,
                            const InvoiceContent &content) const;

    std::shared_ptr<database::AppDatabase> m_database;
    // Its own, not the one the invoice list watches through.
    std::shared_ptr<InvoiceRepository> m_repository;
    std::shared_ptr<const platform::Clock> m_clock;
    TurnoverProjector m_projectTurnover;
};

} // namespace korvik::invoices
