// InvoiceService after issue: payments by the document's own actions, storno and restore,
// deletion, pro-forma cancellation and conversion, repetition.

#include "features/invoices/application/invoice_service.h"

#include "core/database/filter.h"
#include "core/database/rows/invoice_advance_allocation.h"
#include "core/database/rows/invoice_item.h"
#include "core/database/rows/kpo_entry.h"
#include "core/database/rows/payment.h"
#include "core/database/select_query.h"
#include "core/json/json.h"
#include "core/platform/clock.h"
#include "features/invoices/application/invoice_issue_rules.h"
#include "features/invoices/application/payment_service.h"
#include "features/invoices/data/invoice_advance_repository.h"
#include "features/invoices/data/invoice_audit_writer.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/settings/data/bank_account_repository.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

using database::Filter;
using database::Invoice;
using database::InvoicesCompanion;
using database::SelectQuery;
using database::Session;
using database::sqlInteger;
using database::SqlRow;

namespace {

// Shared by deleteDraft, deleteInvoice and cancelProforma: each of them refuses with this text
// once an invoice points back to the proforma.
const QString kConvertedProforma = QStringLiteral("Predračun je povezan sa fakturom i ne može se menjati.");

Filter byId(qint64 id)
{
    return Filter::eq(QStringLiteral("id"), sqlInteger(id));
}

Filter byInvoice(qint64 id)
{
    return Filter::eq(QStringLiteral("invoice_id"), sqlInteger(id));
}

QString statusRefusal(const Invoice &invoice)
{
    return QStringLiteral("Ova operacija nije dozvoljena za status ") + invoice.status + QLatin1Char('.');
}

bool isKind(const Invoice &invoice, InvoiceDocumentKind kind)
{
    return InvoiceDocumentKind::fromDatabase(invoice.documentKind) == kind;
}

// Finds the invoice made from a proforma by its back link, in whatever status that invoice is. A
// cancelled invoice therefore still counts as the link; the proforma is free again only when no
// row carries its id in source_proforma_id.
std::optional<qint64> linkedInvoiceId(Session &session, qint64 proformaId)
{
    const std::optional<SqlRow> row =
        session.selectOne(SelectQuery::from(QStringLiteral("invoices"))
                              .where(Filter::eq(QStringLiteral("source_proforma_id"), sqlInteger(proformaId))));
    if (!row)
        return std::nullopt;
    return row->requireInteger(QStringLiteral("id"));
}

// The query must name its count n and take a single bound value. Reading the first row without a
// check relies on COUNT without GROUP BY, which gives one row even when nothing matches, so no
// match comes back as 0.
qint64 countOf(Session &session, const QString &sql, qint64 id)
{
    return session.rawSelect(sql, {sqlInteger(id)}).first().requireInteger(QStringLiteral("n"));
}

// Takes the local calendar day of the moment, not its UTC day, and drops the time. Around midnight
// the two days can differ, and a due date counted from the wrong one would be a day off.
DateTime today(const DateTime &now)
{
    return DateTime::startOfDay(localDate(now));
}

void updateInvoice(Session &session, qint64 id, const InvoicesCompanion &c)
{
    session.update(database::schema::invoicesTable(), c.toColumns(), byId(id));
}

// The turnover-book entry of a storno and of its restore: the entry stays in the book, only
// counted or not.
void setKpoVoided(Session &session, qint64 invoiceId, bool voided, const DateTime &now)
{
    // The flag and its time change together, so a voided entry carries the time of its storno and
    // a restored one carries none. The row is found by invoice id alone; nothing is inserted here,
    // which is why restoreCancelledInvoice first checks that a non-advance invoice has an entry.
    database::KpoEntriesCompanion c;
    c.isVoided = voided;
    c.voidedAt = voided ? std::optional<DateTime>(now) : std::nullopt;
    c.updatedAt = now;
    session.update(database::schema::kpoEntriesTable(), c.toColumns(), byInvoice(invoiceId));
}

// Copies the items in their order. A repetition drops their SEF tax codes: the new document
// takes its SEF treatment afresh.
void copyItems(Session &session, qint64 fromId, qint64 toId, bool keepSefTaxCodes)
{
    // Items that share a sort_order fall back to their id, so the copy comes out in a fixed order.
    // Prices and totals are taken over as stored, not computed again; callers copy the invoice
    // total in the same transaction so that header and items agree.
    for (const SqlRow &row : session.select(SelectQuery::from(QStringLiteral("invoice_items"))
                                                .where(byInvoice(fromId))
                                                .orderBy(QStringLiteral("sort_order"))
                                                .orderBy(QStringLiteral("id")))) {
        database::InvoiceItem item = database::InvoiceItem::fromSqlRow(row);
        database::InvoiceItemsCompanion::InsertOptions o;
        o.turnoverKind = item.turnoverKind;
        o.discountBasisPoints = item.discountBasisPoints;
        o.descriptionJson = item.descriptionJson;
        o.quantityMilli = item.quantityMilli;
        o.unit = item.unit;
        o.sefUnitCode = item.sefUnitCode;
        o.unitPriceTenThousandths = item.unitPriceTenThousandths;
        o.sortOrder = item.sortOrder;
        // Conversion of a proforma passes true, because it copies the SEF tax fields of the header
        // too; repetition passes false, and the two options then stay at their defaults.
        if (keepSefTaxCodes) {
            o.sefTaxCategory = item.sefTaxCategory;
            o.sefTaxExemptionReasonCode = item.sefTaxExemptionReasonCode;
        }
        session.insert(database::schema::invoiceItemsTable(),
                       database::InvoiceItemsCompanion::insert(toId, item.description, item.unitPriceMinor,
                                                               item.totalAmountMinor, o)
                           .toColumns());
    }
}

// What the paid-date change records: the invoice's paid date and its payments.
QString paymentDateState(Session &session, qint64 invoiceId, const Invoice &invoice)
{
    // The two halves come from different places: the paid date from the invoice passed in, the
    // payments from the database at the time of the call. To describe the state after a change,
    // the caller has to pass an invoice read again after that change.
    InvoiceAuditWriter audit(session);
    json::Json state = json::Json::object();
    state["paidAt"] = invoice.toJson()["paidAt"];
    state["payments"] = json::parse(audit.paymentsState(invoiceId).toUtf8())["payments"];
    return QString::fromUtf8(json::toCompact(state));
}

} // namespace

QCoro::Task<qint64> InvoiceService::recordFullPayment(qint64 invoiceId, std::optional<DateTime> paidOn) const
{
    // The asynchronous methods here share this shape: the work runs on a service obtained from
    // forWorker and holds its arguments by value, so it refers neither to this object nor to the
    // caller's variables. The rules themselves sit in the overload that takes a Session.
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId, paidOn](Session &session) {
        return service.recordFullPayment(session, invoiceId, paidOn);
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Pays whatever is still open. With a total of 120000, applied advances of 20000 and earlier
// payments of 30000, the new payment is 120000 - 20000 - 30000 = 70000 minor units. Reading the
// sums and adding the payment share one transaction, so the amount matches the rows it was
// computed from.
qint64 InvoiceService::recordFullPayment(Session &session, qint64 invoiceId,
                                         const std::optional<DateTime> &paidOn) const
{
    return session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        PaymentService::requireEligible(invoice);
        // Has to run before the sums below: an older invoice may have a paid date without a
        // payment row, and paymentsMinor would miss that amount.
        PaymentService::ensureLegacyPayment(s, invoice);
        const qint64 remaining = invoice.totalAmountMinor - PaymentService::appliedAdvancesMinor(s, invoiceId) -
                                 PaymentService::paymentsMinor(s, invoiceId);
        return PaymentService::add(s, remaining, invoiceId, std::nullopt, paidOn, m_clock->now());
    });
}

QCoro::Task<> InvoiceService::updatePaymentDate(qint64 invoiceId, DateTime now, std::optional<DateTime> paidOn) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId, now, paidOn](Session &session) {
        service.updatePaymentDate(session, invoiceId, now, paidOn);
    };
    co_await m_database->transaction(std::move(work));
}

// Moves the paid date without touching amounts or status. Accepted is a plain invoice that is
// paid, has no confirmed SEF storno and no applied advance; its date must also come from at most
// one payment, since a single new date cannot stand for several payments.
void InvoiceService::updatePaymentDate(Session &session, qint64 invoiceId, const DateTime &now,
                                       const std::optional<DateTime> &paidOn) const
{
    session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        if (!isKind(invoice, InvoiceDocumentKind::invoice) || isSefStornoConfirmed(invoice) ||
            invoice.status != QStringLiteral("paid") || PaymentService::appliedAdvancesMinor(s, invoiceId) != 0)
            throw StateError(QStringLiteral("Datum uplate menja se samo za plaćenu fakturu."));
        const qint64 payments =
            countOf(s, QStringLiteral("SELECT COUNT(*) AS n FROM payments WHERE invoice_id = ?"), invoiceId);
        if (payments > 1)
            throw StateError(QStringLiteral("Datume više pojedinačnih uplata nije moguće menjati ovom akcijom."));
        const QString before = paymentDateState(s, invoiceId, invoice);
        // With no payment row the date lives on the invoice alone, and only that is changed below.
        // The update selects by invoice id and would hit each payment of the invoice, which is
        // right only because the count was checked to be one.
        if (payments == 1) {
            database::PaymentsCompanion payment;
            payment.paidOn = paidOn;
            s.update(database::schema::paymentsTable(), payment.toColumns(), byInvoice(invoiceId));
        }
        InvoicesCompanion c;
        c.paidAt = paidOn;
        c.updatedAt = now;
        updateInvoice(s, invoiceId, c);
        // The invoice is read again for the second state, because the local copy still holds the
        // old paid date and the audit entry would show it unchanged.
        InvoiceAuditWriter(s).recordChange(invoiceId, InvoiceAuditAction::paymentDateEdited, before,
                                           paymentDateState(s, invoiceId, requireInvoice(s, invoiceId)), now);
    });
}

QCoro::Task<LocalStornoResult> InvoiceService::cancelSentInvoice(qint64 invoiceId, DateTime stornoDate) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId, stornoDate](Session &session) {
        return service.cancelSentInvoice(session, invoiceId, stornoDate);
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Local storno of an issued document. Nothing is deleted: the turnover-book entry is voided, the
// advances are released and the invoice is marked cancelled and locked, all in one transaction, so
// restoreCancelledInvoice can later rebuild the document from the same rows.
LocalStornoResult InvoiceService::cancelSentInvoice(Session &session, qint64 invoiceId,
                                                    const DateTime &stornoDate) const
{
    return session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        // Comes before the other checks so that a second call reports the earlier storno instead
        // of failing on the status, and leaves the first storno date as it was.
        if (invoice.status == QStringLiteral("cancelled"))
            return LocalStornoResult::alreadyCancelled;
        // A document with SEF exposure may be cancelled here only when its local state is what
        // still has to catch up. InvoiceStornoService gets the SEF side done before it calls this
        // method.
        if (hasSefExposure(invoice) && !needsLocalStornoReconciliation(invoice))
            throw StateError(QStringLiteral("Pre lokalnog storna potrebno je potvrditi storno na SEF-u."));
        if (isKind(invoice, InvoiceDocumentKind::proforma) ||
            (invoice.status != QStringLiteral("sent") && invoice.status != QStringLiteral("paid")))
            throw StateError(statusRefusal(invoice));
        // A cancelled advance that a final invoice still applies would leave that invoice paid
        // by nothing.
        if (isKind(invoice, InvoiceDocumentKind::advance) &&
            countOf(s,
                    QStringLiteral("SELECT COUNT(*) AS n FROM invoice_advance_allocations WHERE advance_invoice_id = "
                                   "? AND released_at IS NULL"),
                    invoiceId) > 0)
            throw StateError(QStringLiteral("Avansni račun je iskorišćen na fakturi. Prvo stornirajte tu fakturu."));
        const DateTime now = m_clock->now();
        InvoiceAuditWriter audit(s);
        // The snapshot must be taken before the first write below, otherwise the audit entry would
        // show voided or released rows as the earlier state.
        const QString before = audit.documentState(invoiceId);
        setKpoVoided(s, invoiceId, true, now);
        // Gives the applied advances back. Rows released earlier keep their own time, and the
        // released rows keep their amounts. Example: while invoice 7 applies advance 5, the count
        // above is 1 and the storno of 5 is refused; once 7 is cancelled, its row has a release
        // time, the count is 0 and 5 can be cancelled.
        s.update(database::schema::invoiceAdvanceAllocationsTable(),
                 {{QStringLiteral("released_at"), database::sqlDateTime(now.toQDateTime())}},
                 Filter::eq(QStringLiteral("final_invoice_id"), sqlInteger(invoiceId)) &&
                     Filter::isNull(QStringLiteral("released_at")));
        InvoicesCompanion c;
        c.status = InvoiceStatus(InvoiceStatus::cancelled).code();
        c.isLocked = true;
        // The storno carries the date the caller chose, while the voided entry, the released
        // advances and updatedAt carry the clock time. The two can lie on different days.
        c.cancelledAt = stornoDate;
        c.updatedAt = now;
        updateInvoice(s, invoiceId, c);
        audit.recordChange(invoiceId, InvoiceAuditAction::cancelled, before, audit.documentState(invoiceId), now);
        return LocalStornoResult::cancelled;
    });
}

QCoro::Task<> InvoiceService::restoreCancelledInvoice(qint64 invoiceId, DateTime now, bool allowLimitOverride) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId, now, allowLimitOverride](Session &session) {
        service.restoreCancelledInvoice(session, invoiceId, now, allowLimitOverride);
    };
    co_await m_database->transaction(std::move(work));
}

// Reverses cancelSentInvoice. The refusals and the limit check come before the first write, and
// the later steps depend on their order: allocations, book entry, status, payments, then the
// reconcile that settles the final status.
void InvoiceService::restoreCancelledInvoice(Session &session, qint64 invoiceId, const DateTime &now,
                                             bool allowLimitOverride) const
{
    session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        if (invoice.status != QStringLiteral("cancelled") || isKind(invoice, InvoiceDocumentKind::proforma))
            throw StateError(QStringLiteral("Samo stornirana faktura može biti vraćena."));
        // SEF keeps its storno: the local books must not show the document as active again.
        if (isSefImport(invoice) || isSefStornoConfirmed(invoice))
            throw StateError(QStringLiteral("Faktura stornirana na SEF-u ne može biti vraćena."));
        const bool advance = isKind(invoice, InvoiceDocumentKind::advance);
        // A restore only clears the voided flag of an existing entry. Without this check an
        // invoice with no entry would become active again while the turnover book knows nothing of
        // it. Advances are exempt.
        if (!advance &&
            countOf(s, QStringLiteral("SELECT COUNT(*) AS n FROM kpo_entries WHERE invoice_id = ?"), invoiceId) == 0)
            throw StateError(QStringLiteral("Stornirana faktura mora imati KPO stavku."));
        // The limits are evaluated against the stored invoice before anything is written; the
        // override flag is handed on to the enforcement and has no other effect here.
        evaluateStoredInvoiceLimits(s, invoiceId).enforce(allowLimitOverride);

        InvoiceAuditWriter audit(s);
        const QString before = audit.documentState(invoiceId);
        // The released allocations come back through the advance rules, so an advance that
        // another invoice used up in the meantime, or that is no longer paid, refuses.
        QList<AdvanceApplication> released;
        for (const SqlRow &row : s.select(SelectQuery::from(QStringLiteral("invoice_advance_allocations"))
                                              .where(Filter::eq(QStringLiteral("final_invoice_id"), invoiceId))
                                              .orderBy(QStringLiteral("id")))) {
            const auto allocation = database::InvoiceAdvanceAllocation::fromSqlRow(row);
            released.append(AdvanceApplication{allocation.advanceInvoiceId, allocation.appliedAmountMinor});
        }
        if (!released.isEmpty())
            InvoiceAdvanceRepository::replace(s, invoice, released, now);
        setKpoVoided(s, invoiceId, false, now);
        // The storno keeps the paid date: an invoice paid before payments were recorded comes
        // back paid, its paid date kept as a payment, since the reconcile counts payments alone.
        const bool paidBefore = advance || invoice.paidAt.has_value();
        InvoicesCompanion c;
        c.status = paidBefore ? InvoiceStatus(InvoiceStatus::paid).code() : InvoiceStatus(InvoiceStatus::sent).code();
        // The storno locked the document whatever its kind. Only an advance stays locked after the
        // restore.
        c.isLocked = advance;
        c.cancelledAt = std::nullopt;
        c.updatedAt = now;
        updateInvoice(s, invoiceId, c);
        if (!advance)
            PaymentService::ensureLegacyPayment(s, invoice);
        // Needs the row as just written: the local copy still says cancelled. It also runs before
        // the second audit snapshot, so the entry records the status the invoice ends up with.
        PaymentService::reconcile(s, requireInvoice(s, invoiceId), now);
        audit.recordChange(invoiceId, InvoiceAuditAction::restoredFromCancelled, before, audit.documentState(invoiceId),
                           now);
    });
}

QCoro::Task<> InvoiceService::deleteDraft(qint64 invoiceId) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId](Session &session) { service.deleteDraft(session, invoiceId); };
    co_await m_database->transaction(std::move(work));
}

// Removes a draft that is not locked. A draft made from a proforma needs no further step:
// conversion left the proforma in draft, and with the invoice row gone linkedInvoiceId finds
// nothing, so the proforma can be converted again.
void InvoiceService::deleteDraft(Session &session, qint64 invoiceId) const
{
    session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        requireSefRecordDeletable(invoice);
        if (invoice.status != QStringLiteral("draft") || invoice.isLocked)
            throw StateError(statusRefusal(invoice));
        if (isKind(invoice, InvoiceDocumentKind::proforma) && linkedInvoiceId(s, invoiceId))
            throw StateError(kConvertedProforma);
        // The rows that refer to the invoice go first and the invoice last, so at no point does a
        // row point to an invoice that is gone.
        s.remove(database::schema::invoiceItemsTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoiceAuditEntriesTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoiceAdvanceAllocationsTable(),
                 Filter::eq(QStringLiteral("final_invoice_id"), sqlInteger(invoiceId)));
        s.remove(database::schema::invoicesTable(), byId(invoiceId));
    });
}

QCoro::Task<> InvoiceService::deleteInvoice(qint64 invoiceId) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId](Session &session) { service.deleteInvoice(session, invoiceId); };
    co_await m_database->transaction(std::move(work));
}

// Permanent deletion. Drafts are handed to deleteDraft, which applies its own checks within this
// transaction. Any other status arrives below, where payments and the turnover-book entry are
// removed as well.
void InvoiceService::deleteInvoice(Session &session, qint64 invoiceId) const
{
    session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        if (invoice.status == QStringLiteral("draft")) {
            deleteDraft(s, invoiceId);
            return;
        }
        requireSefRecordDeletable(invoice);
        // Counts the document on both sides, as the invoice that uses an advance and as the
        // advance itself; ?1 lets one bound id serve twice. Released rows count too, so an invoice
        // that once applied an advance stays undeletable even after its storno.
        const qint64 links = countOf(s,
                                     QStringLiteral("SELECT COUNT(*) AS n FROM invoice_advance_allocations WHERE "
                                                    "final_invoice_id = ?1 OR advance_invoice_id = ?1"),
                                     invoiceId);
        if (isKind(invoice, InvoiceDocumentKind::advance) || links > 0)
            throw StateError(QStringLiteral("Dokument sa avansnom evidencijom se ne briše trajno. Koristite storno "
                                            "radi očuvanja istorije."));
        if (isKind(invoice, InvoiceDocumentKind::proforma) && linkedInvoiceId(s, invoiceId))
            throw StateError(kConvertedProforma);
        s.remove(database::schema::paymentsTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoiceAuditEntriesTable(), byInvoice(invoiceId));
        s.remove(database::schema::kpoEntriesTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoiceItemsTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoicesTable(), byId(invoiceId));
        // Puts the source proforma back to draft, the one status createInvoiceFromProforma
        // accepts. The link itself vanished with the deleted row. The filter on the document kind
        // keeps the update from touching a row that is not a proforma.
        if (invoice.sourceProformaId) {
            InvoicesCompanion proforma;
            proforma.status = InvoiceStatus(InvoiceStatus::draft).code();
            proforma.updatedAt = m_clock->now();
            s.update(database::schema::invoicesTable(), proforma.toColumns(),
                     byId(*invoice.sourceProformaId) &&
                         Filter::eq(QStringLiteral("document_kind"), database::sqlText(QStringLiteral("proforma"))));
        }
    });
}

QCoro::Task<> InvoiceService::cancelProforma(qint64 invoiceId, DateTime now) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId, now](Session &session) { service.cancelProforma(session, invoiceId, now); };
    co_await m_database->transaction(std::move(work));
}

// A proforma is cancelled by status and date alone: this method touches no turnover-book entry,
// advance or lock.
void InvoiceService::cancelProforma(Session &session, qint64 invoiceId, const DateTime &now) const
{
    session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        if (!isKind(invoice, InvoiceDocumentKind::proforma))
            throw StateError(QStringLiteral("Dokument nije predračun."));
        // The status is not enough, since createInvoiceFromProforma leaves the proforma in draft;
        // the link reveals an invoice that exists but has not changed the proforma's status.
        if (invoice.status == QStringLiteral("invoiced") || linkedInvoiceId(s, invoiceId))
            throw StateError(kConvertedProforma);
        InvoicesCompanion c;
        c.status = InvoiceStatus(InvoiceStatus::cancelled).code();
        c.cancelledAt = now;
        c.updatedAt = now;
        updateInvoice(s, invoiceId, c);
    });
}

QCoro::Task<qint64> InvoiceService::createInvoiceFromProforma(DateTime now, qint64 proformaId) const
{
    const InvoiceService service = forWorker();
    auto work = [service, now, proformaId](Session &session) {
        return service.createInvoiceFromProforma(session, now, proformaId);
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Turns a draft proforma into a draft invoice and returns the invoice id. Calling it again is
// allowed: the link is looked up first, so a second call returns the id of the first invoice
// instead of making a duplicate, even if the proforma has since left draft.
qint64 InvoiceService::createInvoiceFromProforma(Session &session, const DateTime &now, qint64 proformaId) const
{
    return session.transaction([&](Session &s) {
        if (const std::optional<qint64> linked = linkedInvoiceId(s, proformaId))
            return *linked;
        const std::optional<SqlRow> row =
            s.selectOne(SelectQuery::from(QStringLiteral("invoices")).where(byId(proformaId)));
        const std::optional<Invoice> proforma =
            row ? std::optional<Invoice>(Invoice::fromSqlRow(*row)) : std::optional<Invoice>();
        if (!proforma || !isKind(*proforma, InvoiceDocumentKind::proforma) ||
            proforma->status != QStringLiteral("draft"))
            throw StateError(QStringLiteral("Predračun nije dostupan za fakturisanje."));
        const Invoice &source = *proforma;
        const InvoiceMarket market = InvoiceMarket::fromDatabase(source.market);
        const qint64 id = createDraft(s, source.clientId, InvoiceDocumentKind::invoice, market, now);
        const DateTime day = today(now);
        // The payment terms are the proforma's, but the due date is counted from today, the day of
        // conversion, not from the day the proforma was made.
        const InvoiceDue due = invoiceDue(source.paymentTerms, day, std::nullopt);
        const bool foreign = market == InvoiceMarket::foreign;
        InvoicesCompanion c;
        // This back link is what linkedInvoiceId searches for. It makes a repeated conversion
        // return this invoice and blocks deletion and cancellation of the proforma.
        c.sourceProformaId = proformaId;
        c.currency = source.currency;
        c.language = source.language;
        c.invoiceType = source.invoiceType;
        c.turnoverKind = source.turnoverKind;
        c.simpleDiscountBasisPoints = source.simpleDiscountBasisPoints;
        c.fixedDiscountRsdMinor = source.fixedDiscountRsdMinor;
        c.descriptionJson = source.descriptionJson;
        c.note = source.note;
        c.paymentTerms = source.paymentTerms;
        c.dueDate = due.dueDate;
        c.dueDays = due.dueDays;
        c.issuePlace = source.issuePlace;
        c.paymentAccount = source.paymentAccount;
        c.paymentIban = source.paymentIban;
        c.paymentSwiftBic = source.paymentSwiftBic;
        c.paymentBankName = source.paymentBankName;
        c.responsiblePerson = source.responsiblePerson;
        c.sefTaxCategory = source.sefTaxCategory;
        c.sefTaxExemptionReasonCode = source.sefTaxExemptionReasonCode;
        c.sefOrderReference = source.sefOrderReference;
        c.includeInAnnualLimit = source.includeInAnnualLimit;
        c.includeInRollingLimit = source.includeInRollingLimit;
        c.proformaValidUntil = std::nullopt;
        // A foreign invoice starts without a rate, as 0 with source "pending", and has no rate
        // date. The accounting amount below starts at 0 in both markets.
        c.exchangeRateScaled = foreign ? qint64(0) : qint64(1000000);
        c.exchangeRateSource = foreign ? QStringLiteral("pending") : QStringLiteral("domestic");
        c.exchangeRateDate = std::nullopt;
        c.totalAmountMinor = source.totalAmountMinor;
        c.accountingAmountRsdMinor = qint64(0);
        c.updatedAt = now;
        updateInvoice(s, id, c);
        copyItems(s, proformaId, id, true);
        return id;
    });
}

QCoro::Task<qint64> InvoiceService::repeatInvoice(qint64 invoiceId, DateTime now) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId, now](Session &session) { return service.repeatInvoice(session, invoiceId, now); };
    co_return co_await m_database->transaction(std::move(work));
}

// Makes a new draft of the same kind, client and market from a document in any status. Unlike a
// conversion it writes no link to its source, so each call creates another draft, and it leaves
// out the SEF tax fields and the order reference of the header.
qint64 InvoiceService::repeatInvoice(Session &session, qint64 invoiceId, const DateTime &now) const
{
    return session.transaction([&](Session &s) {
        const Invoice source = requireInvoice(s, invoiceId);
        const InvoiceDocumentKind kind = InvoiceDocumentKind::fromDatabase(source.documentKind);
        const InvoiceMarket market = InvoiceMarket::fromDatabase(source.market);
        const qint64 id = createDraft(s, source.clientId, kind, market, now);
        // Read back because createDraft decides the issue date and the company, and both are
        // needed below for the due date and the bank account.
        const Invoice draft = requireInvoice(s, id);
        const bool foreign = market == InvoiceMarket::foreign;
        InvoicesCompanion c;
        c.currency = source.currency;
        c.language = source.language;
        c.invoiceType = source.invoiceType;
        c.turnoverKind = source.turnoverKind;
        c.simpleDiscountBasisPoints = source.simpleDiscountBasisPoints;
        c.fixedDiscountRsdMinor = source.fixedDiscountRsdMinor;
        c.descriptionJson = source.descriptionJson;
        c.note = source.note;
        // Terms and due date are set only for documents other than advances; an advance keeps what
        // createDraft gave it. The due date runs from the new draft's issue date, not from the
        // source's.
        if (kind != InvoiceDocumentKind::advance) {
            const InvoiceDue due = invoiceDue(source.paymentTerms, draft.issueDate, std::nullopt);
            c.paymentTerms = source.paymentTerms;
            c.dueDate = due.dueDate;
            c.dueDays = due.dueDays;
        }
        // The source's rate belonged to its own date, so a foreign repetition starts again at 0,
        // and its accounting amount is reset with it. A domestic one keeps the rate fields of the
        // draft and takes over the source's accounting amount.
        if (foreign) {
            c.exchangeRateScaled = qint64(0);
            c.exchangeRateSource = QStringLiteral("manual");
            c.exchangeRateDate = std::nullopt;
        }
        // The account is resolved for the draft's company instead of being copied as in a
        // conversion, since the source may name an account from an earlier time.
        c.paymentAccount = settings::BankAccountRepository::resolveForRepeat(s, draft.companyId, source.paymentAccount);
        c.totalAmountMinor = source.totalAmountMinor;
        c.accountingAmountRsdMinor = foreign ? qint64(0) : source.accountingAmountRsdMinor;
        c.updatedAt = now;
        updateInvoice(s, id, c);
        copyItems(s, invoiceId, id, false);
        return id;
    });
}

} // namespace korvik::invoices
