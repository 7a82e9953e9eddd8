/*
 * Takes an invoice, advance or pro-forma from draft to issued document and keeps the rows that
 * depend on it in step: items, KPO entry, payments, advance allocations and the company's counter.
 * The overloads returning a task only copy their arguments and hand them to a session overload,
 * which does the work on the session the database supplies. A document starts in createDraft,
 * changes in saveDraft and gets its number and snapshots in sendInvoice; importHistoricalInvoice
 * runs a shortened form of the same path. Checks come before the writes they guard, and a throw
 * leaves the transaction unfinished.
 */
#include "features/invoices/application/invoice_service.h"

#include "core/database/filter.h"
#include "core/database/rows/invoice_item.h"
#include "core/database/rows/kpo_entry.h"
#include "core/database/rows/payment.h"
#include "core/database/schema/kpo_year.h"
#include "core/database/select_query.h"
#include "core/platform/clock.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/invoices/application/invoice_issue_rules.h"
#include "features/invoices/application/payment_service.h"
#include "features/invoices/data/invoice_advance_repository.h"
#include "features/invoices/data/invoice_audit_writer.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_number_format.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/single_company.h"

#include <QCoro/QCoroFuture>

#include <QSet>

namespace korvik::invoices {

using database::Filter;
using database::Invoice;
using database::InvoicesCompanion;
using database::SelectQuery;
using database::Session;
using database::sqlInteger;
using database::SqlRow;
using database::sqlText;

namespace {

const QString kInvoices = QStringLiteral("invoices");

// Drops the time of day by going through the local calendar date, so an invoice issued at 23:50
// and one issued at 08:00 on the same local day get the same value.
DateTime localMidnight(const DateTime &value)
{
    return DateTime::startOfDay(localDate(value));
}

// Start of 1 January in local time, in seconds. nextInvoiceNumber uses it for both ends of a
// half-open range: the start of `year` is included and the start of `year + 1` is not, so no day
// falls into two years.
qint64 yearStartSeconds(int year)
{
    return DateTime::startOfDay(QDate(year, 1, 1)).secondsSinceEpoch();
}

// Blank text counts as missing: "  " gives no value and " Beograd " gives "Beograd". The optional
// columns of the invoice go through here so that a later check for a value does not have to test
// for blanks as well.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// An id without a row gives an empty result and not an error; requireInvoice is the variant that
// throws.
std::optional<Invoice> findInvoice(Session &session, qint64 id)
{
    const std::optional<SqlRow> row =
        session.selectOne(SelectQuery::from(kInvoices).where(Filter::eq(QStringLiteral("id"), sqlInteger(id))));
    if (!row)
        return std::nullopt;
    return Invoice::fromSqlRow(*row);
}

// The number as the document shows it. A display number that isn't blank wins; otherwise number 7
// of year 2024 gives "7/2024", and a document lacking either part, such as a fresh draft, gives an
// empty string. numberTaken repeats this rule on raw rows, so the two have to change together.
QString documentNumberOf(const Invoice &invoice)
{
    if (invoice.displayNumber && !invoice.displayNumber->trimmed().isEmpty())
        return invoice.displayNumber->trimmed();
    if (invoice.invoiceNumber && invoice.invoiceYear)
        return QString::number(*invoice.invoiceNumber) + QLatin1Char('/') + QString::number(*invoice.invoiceYear);
    return QString();
}

struct PaymentsTotal
{
    // The count is kept beside the sum because checkPaymentsAllow decides on both: any payment at
    // all fixes the currency, whatever its amount.
    qint64 count = 0;
    qint64 sumMinor = 0;
};

PaymentsTotal paymentsTotal(Session &session, qint64 invoiceId)
{
    // An aggregate without GROUP BY returns one row even when no payment matches, so first() has
    // something to read, and COALESCE turns the NULL sum of an empty set into 0.
    const SqlRow row =
        session
            .rawSelect(
                QStringLiteral(
                    "SELECT COALESCE(SUM(amount_minor), 0) AS s, COUNT(*) AS n FROM payments WHERE invoice_id = ?"),
                {sqlInteger(invoiceId)})
            .first();
    return {row.requireInteger(QStringLiteral("n")), row.requireInteger(QStringLiteral("s"))};
}

// The row as it reads back after `c` was written over `stored`: issuing passes it down
// instead of reading the row again after each step.
Invoice withWritten(const Invoice &stored, const InvoicesCompanion &c)
{
    // Starts from the full stored row and lays the written columns over it by name, so a column
    // that `c` does not carry keeps its stored value. If 40 columns are stored and 3 are written,
    // the result has those 3 new values and the 37 old ones.
    QList<database::ColumnValue> columns = stored.toColumns();
    QHash<QString, qsizetype> at;
    // Maps the column name to its position, so the overlay below replaces a value in place.
    // Appending it instead would leave two entries with the same name in the row that is built at
    // the end.
    for (qsizetype i = 0; i < columns.size(); ++i)
        at.insert(columns.at(i).column, i);
    for (const database::ColumnValue &value : c.toColumns()) {
        const auto found = at.constFind(value.column);
        if (found != at.cend())
            columns[*found].value = value.value;
        else
            columns.append(value);
    }
    QStringList keys;
    QList<database::SqlValue> values;
    keys.reserve(columns.size());
    values.reserve(columns.size());
    for (const database::ColumnValue &value : std::as_const(columns)) {
        keys.append(value.column);
        values.append(value.value);
    }
    // Goes through SqlRow so that the result is built by the same conversion as a row read from
    // the database.
    return Invoice::fromSqlRow(SqlRow(keys, values));
}

// The company's next advance number of the year: advances have their own sequence.
qint64 nextAdvanceNumber(Session &session, qint64 companyId, int year)
{
    // MAX over no rows is NULL, which COALESCE makes 0, so the first advance of a year gets number
    // 1. The value is only read, not reserved: the caller has to write it in the same transaction.
    const QList<SqlRow> rows = session.rawSelect(
        QStringLiteral("SELECT COALESCE(MAX(invoice_number), 0) AS n FROM invoices WHERE company_id = ? AND "
                       "document_kind = 'advance' AND invoice_year = ? AND invoice_number IS NOT NULL"),
        {sqlInteger(companyId), sqlInteger(year)});
    return rows.first().requireInteger(QStringLiteral("n")) + 1;
}

// The next entry number in the KPO year, found as the highest number in use plus one. The entry of
// `leavingOutInvoiceId` is not counted, so an entry about to be renumbered does not push its own
// number up.
qint64 nextKpoNumber(Session &session, int year, std::optional<qint64> leavingOutInvoiceId)
{
    // The year comes from the shared SQL expression of the schema, not from a stored column. IS
    // NOT also compares NULL, so when an invoice id is given, an entry without an invoice still
    // takes part in the maximum, which a plain <> would drop.
    const QString sql = QStringLiteral("SELECT COALESCE(MAX(entry_number), 0) AS n FROM kpo_entries WHERE ") +
                        database::schema::kpoYearSql() + QStringLiteral(" = ? AND invoice_id IS NOT ?");
    const QList<SqlRow> rows = session.rawSelect(
        sql, {sqlInteger(year), leavingOutInvoiceId ? sqlInteger(*leavingOutInvoiceId) : database::SqlValue{}});
    return rows.first().requireInteger(QStringLiteral("n")) + 1;
}

// The columns of the content, as every save and issue writes them.
InvoicesCompanion contentColumns(const Invoice &stored, const InvoiceContent &content, const DateTime &now)
{
    // The kind comes from the stored row, because the content has none. An advance has no payment
    // terms: its text is cleared, it is due on the issue date with 0 days, and both limit flags
    // below are forced off whatever the content says.
    const bool advance = InvoiceDocumentKind::fromDatabase(stored.documentKind) == InvoiceDocumentKind::advance;
    const QString terms = advance ? QString() : content.paymentTerms.trimmed();
    const InvoiceDue due =
        advance ? InvoiceDue{content.issueDate, 0} : invoiceDue(terms, content.issueDate, content.dueDate);
    InvoicesCompanion c;
    c.clientId = content.clientId;
    c.descriptionJson = content.descriptionJson;
    c.proformaValidUntil = content.proformaValidUntil;
    // A pro-forma without a validity of its own would never expire in the badges and the
    // projections: it is valid for the usual 15 days from the day it is saved.
    if (!content.proformaValidUntil &&
        InvoiceDocumentKind::fromDatabase(stored.documentKind) == InvoiceDocumentKind::proforma)
        c.proformaValidUntil = DateTime::startOfDay(localDate(now).addDays(15));
    c.issueDate = content.issueDate;
    c.supplyDate = content.supplyDate;
    c.invoiceType = content.invoiceType.code();
    c.turnoverKind = content.turnoverKind.code();
    c.simpleDiscountBasisPoints = content.simpleDiscountBasisPoints;
    c.fixedDiscountRsdMinor = content.fixedDiscountRsdMinor;
    // Normalised on writing, so " eur " is stored as "EUR".
    c.currency = content.currency.trimmed().toUpper();
    c.paymentTerms = terms;
    c.dueDate = due.dueDate;
    c.dueDays = due.dueDays;
    c.issuePlace = trimmedOrNone(content.issuePlace);
    c.paymentAccount = trimmedOrNone(content.paymentAccount);
    c.responsiblePerson = trimmedOrNone(content.responsiblePerson);
    c.note = content.note;
    c.market = content.market.code();
    c.language = content.language.code();
    c.exchangeRateScaled = content.exchangeRateScaled;
    c.exchangeRateDate = content.exchangeRateDate;
    c.exchangeRateSource = content.exchangeRateSource;
    c.includeInAnnualLimit = advance ? false : content.includeInAnnualLimit;
    c.includeInRollingLimit = advance ? false : content.includeInRollingLimit;
    c.paymentIban = trimmedOrNone(content.paymentIban);
    c.paymentSwiftBic = trimmedOrNone(content.paymentSwiftBic);
    c.paymentBankName = trimmedOrNone(content.paymentBankName);
    c.sefTaxCategory = content.sefTaxCategory;
    c.sefTaxExemptionReasonCode = content.sefTaxExemptionReasonCode;
    c.sefOrderReference = content.sefOrderReference;
    c.advanceReceivedAt = content.advanceReceivedAt;
    // Written only when the content states something about the source. Otherwise the column stays
    // out of the update and the link already stored survives the save.
    if (content.sourceProformaId.isPresent())
        c.sourceProformaId = content.sourceProformaId.value();
    // Totals are calculated from the content on each write and stored with it; later steps such as
    // the KPO entry and the limit check of a stored invoice read these columns instead of adding
    // up the items again.
    c.totalAmountMinor = content.totalAmountMinor();
    c.accountingAmountRsdMinor = content.accountingAmountRsdMinor();
    c.updatedAt = now;
    return c;
}

// Rewrites the items in place, position by position: an unchanged save keeps every item row
// as it was (ids included), so the audit trail sees no change.
void writeItems(Session &session, qint64 invoiceId, const InvoiceContent &content)
{
    // Stored ids in display order, with the id as a tie-breaker so that equal sort orders still
    // give a stable pairing with the new items.
    QList<qint64> existing;
    for (const SqlRow &row :
         session.rawSelect(QStringLiteral("SELECT id FROM invoice_items WHERE invoice_id = ? ORDER BY sort_order, id"),
                           {sqlInteger(invoiceId)}))
        existing.append(row.requireInteger(QStringLiteral("id")));
    // Calculated once for the whole document and then read by item position, so the list has to
    // keep the order of content.items.
    const QList<qint64> totals = content.lineTotalsMinor();
    for (qsizetype i = 0; i < content.items.size(); ++i) {
        const InvoiceItemDraft &item = content.items.at(i);
        database::InvoiceItemsCompanion::InsertOptions options;
        options.turnoverKind = item.turnoverKind ? std::optional<QString>(item.turnoverKind->code()) : std::nullopt;
        options.discountBasisPoints = item.discountBasisPoints;
        options.descriptionJson = item.descriptionJson;
        options.quantityMilli = item.quantityMilli;
        options.unit = item.unit;
        options.sefUnitCode = item.sefUnitCode;
        // An item without codes of its own carries the document's, as SEF reads them per line.
        options.sefTaxCategory = item.sefTaxCategory ? item.sefTaxCategory : content.sefTaxCategory;
        options.sefTaxExemptionReasonCode =
            item.sefTaxExemptionReasonCode ? item.sefTaxExemptionReasonCode : content.sefTaxExemptionReasonCode;
        options.unitPriceTenThousandths = item.unitPriceTenThousandths;
        // The position becomes the sort order. It is also what the next save pairs by, so moving
        // an item up rewrites the contents of the rows at both positions and does not move their
        // ids.
        options.sortOrder = qint64(i);
        const database::InvoiceItemsCompanion row = database::InvoiceItemsCompanion::insert(
            invoiceId, item.description, item.unitPriceMinor, totals.at(i), options);
        // With 3 stored rows and 5 new items, the first 3 rows are updated and 2 are inserted.
        if (i < existing.size())
            session.update(database::schema::invoiceItemsTable(), row.toColumns(),
                           Filter::eq(QStringLiteral("id"), sqlInteger(existing.at(i))));
        else
            session.insert(database::schema::invoiceItemsTable(), row.toColumns());
    }
    // The opposite case: with 3 stored rows and 2 new items, the third id ends up here and its row
    // is removed. When nothing is left over the delete is skipped altogether.
    QList<database::SqlValue> surplus;
    for (qsizetype i = content.items.size(); i < existing.size(); ++i)
        surplus.append(sqlInteger(existing.at(i)));
    if (!surplus.isEmpty())
        session.remove(database::schema::invoiceItemsTable(), Filter::in(QStringLiteral("id"), surplus));
}

// The issuer's and the client's data as the document shows them from now on.
void addSnapshots(Session &session, InvoicesCompanion &c, const database::Company &company,
                  const std::optional<qint64> &clientId)
{
    // Values are copied into the invoice row rather than looked up through the company, so
    // changing the company's address later leaves issued documents as they were. Issuing or saving
    // an issued invoice again takes a fresh copy.
    c.issuerName = trimmedOrNone(std::optional<QString>(company.name));
    c.issuerAddress = trimmedOrNone(company.address);
    c.issuerCity = trimmedOrNone(company.city);
    c.issuerPostalCode = trimmedOrNone(company.postalCode);
    c.issuerTaxId = trimmedOrNone(company.taxId);
    c.issuerRegistrationNumber = trimmedOrNone(company.registrationNumber);
    c.issuerPhone = trimmedOrNone(company.phone);
    c.issuerEmail = trimmedOrNone(company.email);
    // Stays empty both when no client is chosen and when the id matches no row; the client fields
    // below are then all without a value.
    std::optional<SqlRow> client;
    if (clientId)
        client = session.selectOne(SelectQuery::from(QStringLiteral("clients"))
                                       .where(Filter::eq(QStringLiteral("id"), sqlInteger(*clientId))));
    const auto text = [&client](const char *column) -> std::optional<QString> {
        if (!client)
            return std::nullopt;
        return trimmedOrNone(client->text(QString::fromLatin1(column)));
    };
    c.clientName = text("name");
    c.clientAddress = text("address");
    c.clientCity = text("city");
    c.clientPostalCode = text("postal_code");
    c.clientTaxId = text("tax_id");
    c.clientRegistrationNumber = text("registration_number");
    c.clientCountry = text("country");
    c.clientEmail = text("email");
}

// Writes just the columns that `c` carries; the others keep what is stored.
void updateInvoice(Session &session, qint64 id, const InvoicesCompanion &c)
{
    session.update(database::schema::invoicesTable(), c.toColumns(), Filter::eq(QStringLiteral("id"), sqlInteger(id)));
}

// The sum of advances currently set against this final invoice. An allocation with a release time
// no longer counts, and an invoice without allocations gives 0.
qint64 appliedAdvancesOf(Session &session, qint64 invoiceId)
{
    return session
        .rawSelect(QStringLiteral("SELECT COALESCE(SUM(applied_amount_minor), 0) AS s FROM "
                                  "invoice_advance_allocations WHERE final_invoice_id = ? AND released_at IS NULL"),
                   {sqlInteger(invoiceId)})
        .first()
        .requireInteger(QStringLiteral("s"));
}

// The company's counter after `number` of `year` was given out.
void writeCompanyCounter(Session &session, qint64 companyId, qint64 number, int year, const DateTime &now)
{
    // Records where the sequence stands: after number 12 the counter holds 13. nextInvoiceNumber
    // works from the invoice rows and does not read this value, so writing it does not by itself
    // change which number is given next.
    database::CompaniesCompanion counter;
    counter.nextInvoiceNumber = number + 1;
    counter.invoiceNumberYear = qint64(year);
    counter.updatedAt = now;
    session.update(database::schema::companiesTable(), counter.toColumns(),
                   Filter::eq(QStringLiteral("id"), sqlInteger(companyId)));
}

QString issuedDocumentNumber(const QString &text)
{
    return text.trimmed();
}

// Tells whether another invoice of the company already shows this number. Only rows of kind
// 'invoice' are compared, so an advance or a pro-forma may carry the same text. The comparison is
// exact and case-sensitive, and `number` has to be trimmed by the caller.
bool numberTaken(Session &session, qint64 companyId, const QString &number, std::optional<qint64> leavingOut)
{
    // With no id to leave out, the parameter is NULL and `id IS NOT NULL` holds for the rows, so
    // they all take part. With an id, that invoice is skipped and does not collide with itself.
    const QList<SqlRow> rows = session.rawSelect(
        QStringLiteral("SELECT id, display_number, invoice_number, invoice_year FROM invoices WHERE company_id = ? AND "
                       "document_kind = 'invoice' AND id IS NOT ?"),
        {sqlInteger(companyId), leavingOut ? sqlInteger(*leavingOut) : database::SqlValue{}});
    for (const SqlRow &row : rows) {
        // The shown number can come from the display text or be put together from two columns, so
        // the comparison is made here and not in SQL. A row with blank display text, number 7 and
        // year 2024 blocks "7/2024".
        const std::optional<QString> display = row.text(QStringLiteral("display_number"));
        QString shown = display ? display->trimmed() : QString();
        if (shown.isEmpty()) {
            const std::optional<qint64> n = row.integer(QStringLiteral("invoice_number"));
            const std::optional<qint64> y = row.integer(QStringLiteral("invoice_year"));
            if (n && y)
                shown = QString::number(*n) + QLatin1Char('/') + QString::number(*y);
        }
        // Drafts without a number have an empty text and must not match anything, hence the first
        // condition.
        if (!shown.isEmpty() && shown == number)
            return true;
    }
    return false;
}

QString duplicateNumberText(const QString &number)
{
    return QStringLiteral("Faktura sa brojem „") + number + QStringLiteral("“ već postoji.");
}

} // namespace

// A preview only: nothing is reserved, so two open drafts can show the same number. sendInvoice
// works the number out again when the document is issued.
QString InvoiceDefaults::displayNumber() const
{
    return settings.numberFormat.format(nextInvoiceNumber, year);
}

// The shared pointer is copied into m_database and then moved into the repository, so m_database
// has to be declared before m_repository; in the other order it would receive an emptied pointer.
// A null clock is replaced by the system clock, and an empty projector makes projectTurnover use
// the dashboard's own calculation.
InvoiceService::InvoiceService(std::shared_ptr<database::AppDatabase> database,
                               std::shared_ptr<const platform::Clock> clock, TurnoverProjector projector)
    : m_database(database), m_repository(std::make_shared<InvoiceRepository>(std::move(database))),
      m_clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()),
      m_projectTurnover(std::move(projector))
{
}

// A copy for use inside a database job. It keeps the clock and the projector but drops the
// database and the repository, so the job holds no reference to the database that runs it. Only
// the overloads that take a session may be called on the copy, since the others dereference
// m_database.
InvoiceService InvoiceService::forWorker() const
{
    InvoiceService copy = *this;
    copy.m_database.reset();
    copy.m_repository.reset();
    return copy;
}

QStringList InvoiceService::validateForIssue(const InvoiceContent &content, bool requirePaymentDeadline)
{
    return validateInvoiceForIssue(content, requirePaymentDeadline);
}

// The lambda needs no captures because the session overload is static. The work runs as a
// transaction and not as a plain read.
QCoro::Task<database::Company> InvoiceService::ensureCompany() const
{
    auto work = [](Session &session) { return ensureCompany(session); };
    co_return co_await m_database->transaction(std::move(work));
}

database::Company InvoiceService::ensureCompany(Session &session)
{
    return settings::ensureSingleCompany(session);
}

// One above the highest number used in the year, with regular and historical invoices looked at
// separately. Gaps are not filled: with 1, 2 and 5 in use the next is 6. Call it in the
// transaction that writes the number, or a second caller could be given the same one.
qint64 InvoiceService::nextInvoiceNumber(Session &session, qint64 companyId, int year)
{
    // Regular invoices are selected by the year stored with their number. An invoice being moved
    // to another year still carries its old year here, so it does not count towards the new one.
    const QList<SqlRow> issued = session.rawSelect(
        QStringLiteral("SELECT COALESCE(MAX(invoice_number), 0) AS n FROM invoices WHERE company_id = ? AND "
                       "document_kind = 'invoice' AND is_historical = 0 AND invoice_year = ? AND "
                       "invoice_number IS NOT NULL"),
        {sqlInteger(companyId), sqlInteger(year)});
    qint64 highest = issued.first().requireInteger(QStringLiteral("n"));
    // Historical invoices are selected by issue date instead, since importHistoricalInvoice takes
    // their stored year from the number text where it can. It also leaves invoice_number empty, so
    // the sequence has to be read out of the display number.
    const QList<SqlRow> historical = session.rawSelect(
        QStringLiteral("SELECT invoice_number, display_number FROM invoices WHERE company_id = ? AND "
                       "document_kind = 'invoice' AND is_historical = 1 AND issue_date >= ? AND issue_date < ?"),
        {sqlInteger(companyId), sqlInteger(yearStartSeconds(year)), sqlInteger(yearStartSeconds(year + 1))});
    for (const SqlRow &row : historical) {
        std::optional<qint64> number = row.integer(QStringLiteral("invoice_number"));
        if (!number) {
            const std::optional<QString> display = row.text(QStringLiteral("display_number"));
            if (display)
                number = parseInvoiceSequence(*display, year);
        }
        // A historical number that gives no sequence is passed over. If the regular invoices reach
        // 12 and a historical one yields 15, the highest becomes 15 and the next invoice gets 16.
        if (number && *number > highest)
            highest = *number;
    }
    return highest + 1;
}

QCoro::Task<InvoiceDefaults> InvoiceService::getDefaults(DateTime date) const
{
    // The job gets its own copy of the service by value, so it does not depend on this object
    // still existing when it runs. The other task overloads that need an instance do the same.
    const InvoiceService service = forWorker();
    auto work = [service, date](Session &session) { return service.getDefaults(session, date); };
    co_return co_await m_database->transaction(std::move(work));
}

InvoiceDefaults InvoiceService::getDefaults(Session &session, const DateTime &date) const
{
    database::Company company = ensureCompany(session);
    settings::BankAccountRepository::ensureLegacyAccountIn(session, company.id, m_clock->now());
    // Read again after the bank account step, so that the settings below are built from the row as
    // that step left it.
    company = ensureCompany(session);
    InvoiceDefaults defaults;
    // The year follows the date passed in, not the clock, so defaults for a date in January
    // already use the sequence of the new year. The clock serves only the bank account step above.
    defaults.year = localYear(date);
    defaults.nextInvoiceNumber = nextInvoiceNumber(session, company.id, defaults.year);
    defaults.settings = settings::InvoiceSettings::fromCompany(company);
    defaults.settings.issuePlace = company.city;
    return defaults;
}

// Finds the invoice made from a pro-forma, or nothing if it has not been converted. saveDraft
// makes the same lookup to refuse changes to a converted pro-forma.
QCoro::Task<std::optional<database::Invoice>> InvoiceService::linkedInvoiceForProforma(qint64 proformaId) const
{
    auto work = [proformaId](Session &session) -> std::optional<Invoice> {
        const std::optional<SqlRow> row = session.selectOne(SelectQuery::from(kInvoices).where(
            Filter::eq(QStringLiteral("source_proforma_id"), sqlInteger(proformaId))));
        if (!row)
            return std::nullopt;
        return Invoice::fromSqlRow(*row);
    };
    co_return co_await m_database->run(std::move(work));
}

QCoro::Task<InvoiceIssueLimitCheck> InvoiceService::evaluateIssueLimits(InvoiceContent content,
                                                                        std::optional<qint64> invoiceId) const
{
    const InvoiceService service = forWorker();
    auto work = [service, content, invoiceId](Session &session) {
        return service.evaluateIssueLimits(session, content, invoiceId);
    };
    co_return co_await m_database->run(std::move(work));
}

// Looks up the kind first, because the content does not tell an advance from an invoice. Without
// an id, or when the id has no row, the document is treated as a regular invoice.
InvoiceIssueLimitCheck InvoiceService::evaluateIssueLimits(Session &session, const InvoiceContent &content,
                                                           std::optional<qint64> invoiceId) const
{
    bool advance = false;
    if (invoiceId) {
        if (const std::optional<Invoice> stored = findInvoice(session, *invoiceId))
            advance = InvoiceDocumentKind::fromDatabase(stored->documentKind) == InvoiceDocumentKind::advance;
    }
    return evaluateIssueLimits(session, content, invoiceId, advance, ensureCompany(session));
}

// The single way to a projection for both content and stored invoices, so an injected projector
// replaces the calculation for both. That projector is given the session but not the company's
// limits.
dashboard::TurnoverProjection InvoiceService::projectTurnover(Session &session, const database::Company &company,
                                                              qint64 annualAmountMinor,
                                                              std::optional<qint64> excludingInvoiceId,
                                                              qint64 invoiceAmountMinor, qint64 rollingAmountMinor,
                                                              const DateTime &turnoverDate) const
{
    if (m_projectTurnover)
        return m_projectTurnover(session, annualAmountMinor, excludingInvoiceId, invoiceAmountMinor, rollingAmountMinor,
                                 turnoverDate);
    // The limits of the company row the operation has already read.
    const dashboard::TurnoverLimits limits{company.annualTurnoverLimitMinor, company.rollingTurnoverLimitMinor};
    return dashboard::DashboardRepository::projectInvoiceTurnover(
        session, limits, annualAmountMinor, excludingInvoiceId, invoiceAmountMinor, rollingAmountMinor, turnoverDate);
}

// Turns the content into amounts for the projection. An advance, or an invoice with the flag
// switched off, adds 0 to that limit, while the full amount is still passed on separately. For an
// amount of 100000 counted only in the annual limit, the call gets 100000 annual, 0 rolling and
// 100000 as the invoice amount.
InvoiceIssueLimitCheck InvoiceService::evaluateIssueLimits(Session &session, const InvoiceContent &content,
                                                           std::optional<qint64> invoiceId, bool advance,
                                                           const database::Company &company) const
{
    const qint64 amount = content.accountingAmountRsdMinor();
    const qint64 annual = !advance && content.includeInAnnualLimit ? amount : 0;
    const qint64 rolling = !advance && content.includeInRollingLimit ? amount : 0;
    InvoiceIssueLimitCheck check;
    // The id is handed over for exclusion, so that an invoice saved again is not counted both with
    // its stored amount and with its new one.
    check.projection = projectTurnover(session, company, annual, invoiceId, amount, rolling, content.issueDate);
    check.annualBehavior = settings::LimitExceedBehavior::fromDatabase(company.annualLimitBehavior);
    check.rollingBehavior = settings::LimitExceedBehavior::fromDatabase(company.rollingLimitBehavior);
    return check;
}

QCoro::Task<InvoiceIssueLimitCheck> InvoiceService::evaluateStoredInvoiceLimits(qint64 invoiceId) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId](Session &session) {
        return service.evaluateStoredInvoiceLimits(session, invoiceId);
    };
    co_return co_await m_database->run(std::move(work));
}

// The same check from the stored columns, for a document whose content is not at hand. Unlike the
// check by content it throws when the invoice does not exist. The rule for which amount counts is
// written out in both places and has to stay the same.
InvoiceIssueLimitCheck InvoiceService::evaluateStoredInvoiceLimits(Session &session, qint64 invoiceId) const
{
    const Invoice invoice = requireInvoice(session, invoiceId);
    const bool advance = InvoiceDocumentKind::fromDatabase(invoice.documentKind) == InvoiceDocumentKind::advance;
    const qint64 amount = invoice.accountingAmountRsdMinor;
    const database::Company company = ensureCompany(session);
    InvoiceIssueLimitCheck check;
    check.projection =
        projectTurnover(session, company, !advance && invoice.includeInAnnualLimit ? amount : 0, invoiceId, amount,
                        !advance && invoice.includeInRollingLimit ? amount : 0, invoice.issueDate);
    check.annualBehavior = settings::LimitExceedBehavior::fromDatabase(company.annualLimitBehavior);
    check.rollingBehavior = settings::LimitExceedBehavior::fromDatabase(company.rollingLimitBehavior);
    return check;
}

QCoro::Task<qint64> InvoiceService::createDraft(std::optional<qint64> clientId, InvoiceDocumentKind kind,
                                                InvoiceMarket market, DateTime now) const
{
    const InvoiceService service = forWorker();
    auto work = [service, clientId, kind, market, now](Session &session) {
        return service.createDraft(session, clientId, kind, market, now);
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Inserts a row filled from the company's defaults and returns its id. No number is given here, so
// an abandoned draft uses up nothing in the sequence. importHistoricalInvoice calls this within
// its own transaction and then overwrites the content.
qint64 InvoiceService::createDraft(Session &session, std::optional<qint64> clientId, InvoiceDocumentKind kind,
                                   InvoiceMarket market, const DateTime &now) const
{
    return session.transaction([&](Session &s) {
        const database::Company company = ensureCompany(s);
        const DateTime today = localMidnight(now);
        const bool advance = kind == InvoiceDocumentKind::advance;
        const bool foreign = market == InvoiceMarket::foreign;
        const QString companyCurrency = company.defaultCurrency.trimmed().toUpper();
        QString currency = QStringLiteral("RSD");
        // A foreign invoice is not started in RSD: a company default of "usd" gives USD, while an
        // empty default or RSD gives EUR. A domestic one is in RSD whatever the company's default
        // is.
        if (foreign)
            currency = companyCurrency.isEmpty() || companyCurrency == QStringLiteral("RSD") ? QStringLiteral("EUR")
                                                                                             : companyCurrency;
        const QString terms = advance ? QString() : company.defaultPaymentTerms;
        // An advance is due on the day it is made out; for the other kinds the date and the days
        // are derived from the company's terms, with no due date of the user's own to consider.
        const InvoiceDue due = advance ? InvoiceDue{today, 0} : invoiceDue(terms, today, std::nullopt);
        InvoicesCompanion::InsertOptions o;
        o.clientId = clientId;
        o.documentKind = kind.code();
        o.market = market.code();
        o.currency = currency;
        o.status = InvoiceStatus(InvoiceStatus::draft).code();
        o.invoiceType = company.defaultInvoiceType.isEmpty() ? QStringLiteral("detailed") : company.defaultInvoiceType;
        o.turnoverKind = InvoiceTurnoverKind::fromStorage(company.defaultTurnoverKind).code();
        o.paymentTerms = terms;
        // The company's issue place comes first and its city stands in when that is blank; if both
        // are blank the field has no value.
        o.issuePlace =
            trimmedOrNone(company.issuePlace) ? trimmedOrNone(company.issuePlace) : trimmedOrNone(company.city);
        o.responsiblePerson = company.responsiblePerson;
        o.sefTaxCategory = company.sefDefaultTaxCategory;
        o.sefTaxExemptionReasonCode = company.sefDefaultTaxExemptionReasonCode;
        // No rate is known yet for a foreign draft, so it gets 0 and is marked as pending. A
        // domestic one gets its fixed rate at once.
        o.exchangeRateScaled = foreign ? qint64(0) : qint64(1000000);
        o.exchangeRateSource = foreign ? QStringLiteral("pending") : QStringLiteral("domestic");
        o.includeInAnnualLimit = !advance;
        o.includeInRollingLimit = !advance;
        o.createdAt = now;
        o.updatedAt = now;
        InvoicesCompanion c = InvoicesCompanion::insert(company.id, today, today, due.dueDate, o);
        // Due date and due days come from one result and have to be stored together, or the
        // document would state a term that does not lead to its date.
        c.dueDays = due.dueDays;
        return s.insert(database::schema::invoicesTable(), c.toColumns());
    });
}

// For callers that cannot go on without the row; the message is the one shown to the user.
Invoice InvoiceService::requireInvoice(Session &session, qint64 id) const
{
    std::optional<Invoice> invoice = findInvoice(session, id);
    if (!invoice)
        throw StateError(QStringLiteral("Faktura nije pronađena."));
    return *invoice;
}

// Refuses content that the money already recorded would contradict. It compares against the stored
// row, so it has to run before the new content is written. Despite its name it can write: in one
// historical case it changes the payment's amount.
void InvoiceService::checkPaymentsAllow(Session &session, const Invoice &stored, const InvoiceContent &content) const
{
    const PaymentsTotal payments = paymentsTotal(session, stored.id);
    const qint64 count = payments.count;
    const qint64 paid = payments.sumMinor;
    const qint64 advances = appliedAdvancesOf(session, stored.id);
    // Payment amounts carry no conversion here, so with any payment present the currency is fixed.
    // Case and surrounding blanks are ignored: "eur" and "EUR" are the same currency.
    if (count > 0 && content.currency.trimmed().toUpper() != stored.currency.trimmed().toUpper())
        throw StateError(QStringLiteral("Valuta fakture sa uplatama ne može da se menja."));
    if (count == 0 && advances == 0)
        return;
    const qint64 total = content.totalAmountMinor();
    // With payments of 60000 and advances of 20000, a new total of 80000 passes and 79999 does
    // not.
    if (total >= paid + advances)
        return;
    // A paid historical invoice entered with one payment of its whole amount: the payment
    // follows the corrected amount.
    if (stored.isHistorical && count == 1 && advances == 0 && paid == stored.totalAmountMinor && total > 0) {
        // Reached only when the total drops: a stored total and single payment of 50000 corrected
        // to 40000 sets the payment to 40000. A correction upwards has already returned above and
        // leaves the payment alone. The filter by invoice is enough because exactly one payment
        // exists, and the total is above zero, so no empty payment results.
        session.update(database::schema::paymentsTable(), {{QStringLiteral("amount_minor"), sqlInteger(total)}},
                       Filter::eq(QStringLiteral("invoice_id"), sqlInteger(stored.id)));
        return;
    }
    throw StateError(QStringLiteral("Iznos fakture ne može biti manji od zbira uplata i avansa."));
}

// Creates the invoice's KPO entry or brings the existing one up to date. `invoice` has to be the
// row after writing, since the number, the client's name and the amount are taken from it; the
// descriptions come from the content.
void InvoiceService::writeKpoEntry(Session &session, const Invoice &invoice, const InvoiceContent &content,
                                   const DateTime &now) const
{
    const DateTime entryDate = localMidnight(invoice.issueDate);
    // The year is worked out by the schema's own function, the counterpart of the SQL expression
    // that nextKpoNumber filters by. A different rule here could number an entry in one year and
    // count it in another.
    const int year = database::schema::kpoYearOfSeconds(entryDate.secondsSinceEpoch());
    const QString number = documentNumberOf(invoice);
    QList<QString> descriptions;
    for (const InvoiceItemDraft &item : content.items)
        descriptions.append(item.description);
    const QString description = kpoEntryDescription(number, invoice.clientName, descriptions, invoice.supplyDate);
    const qint64 amount = invoice.accountingAmountRsdMinor;
    const qint64 goods = kpoGoodsAmountMinor(content, amount);
    const std::optional<SqlRow> existing =
        session.selectOne(SelectQuery::from(QStringLiteral("kpo_entries"))
                              .where(Filter::eq(QStringLiteral("invoice_id"), sqlInteger(invoice.id))));
    if (!existing) {
        database::KpoEntriesCompanion::InsertOptions options;
        options.productAmountMinor = goods;
        session.insert(database::schema::kpoEntriesTable(),
                       database::KpoEntriesCompanion::insert(invoice.id, nextKpoNumber(session, year, invoice.id),
                                                             entryDate, number, description, amount, options)
                           .toColumns());
        return;
    }
    const database::KpoEntry entry = database::KpoEntry::fromSqlRow(*existing);
    database::KpoEntriesCompanion c;
    // An entry keeps its number while it stays in its year. If entry 4 of 2024 moves to 2025,
    // where the highest number is 9, it becomes 10.
    c.entryNumber = database::schema::kpoYearOfSeconds(entry.entryDate.secondsSinceEpoch()) == year
                        ? entry.entryNumber
                        : nextKpoNumber(session, year, invoice.id);
    c.entryDate = entryDate;
    c.documentNumber = number;
    c.description = description;
    c.amountMinor = amount;
    c.productAmountMinor = goods;
    // An entry that had been voided becomes valid again when its invoice is written, so the mark
    // and its time are cleared together.
    c.isVoided = false;
    c.voidedAt = std::nullopt;
    c.updatedAt = now;
    session.update(database::schema::kpoEntriesTable(), c.toColumns(),
                   Filter::eq(QStringLiteral("id"), sqlInteger(entry.id)));
}

QCoro::Task<> InvoiceService::saveDraft(bool allowLimitOverride, InvoiceContent content, qint64 id, DateTime now) const
{
    const InvoiceService service = forWorker();
    auto work = [service, allowLimitOverride, content, id, now](Session &session) {
        service.saveDraft(session, allowLimitOverride, content, id, now);
    };
    co_await m_database->transaction(std::move(work));
}

// Stores unfinished content without the issue checks: no required fields, number, snapshots or KPO
// entry. Only a draft is accepted, and a pro-forma that already has an invoice is closed to
// changes, so the two documents cannot drift apart.
void InvoiceService::saveDraft(Session &session, bool allowLimitOverride, const InvoiceContent &content, qint64 id,
                               const DateTime &now) const
{
    session.transaction([&](Session &s) {
        const Invoice stored = requireInvoice(s, id);
        if (stored.status != QStringLiteral("draft"))
            throw StateError(QStringLiteral("Ova operacija nije dozvoljena za status ") + stored.status +
                             QLatin1Char('.'));
        const InvoiceDocumentKind kind = InvoiceDocumentKind::fromDatabase(stored.documentKind);
        if (kind == InvoiceDocumentKind::proforma && s.selectOne(SelectQuery::from(kInvoices).where(Filter::eq(
                                                         QStringLiteral("source_proforma_id"), sqlInteger(id)))))
            throw StateError(QStringLiteral("Predračun je povezan sa fakturom i ne može se menjati."));
        // Stands ahead of the writes, as do the status and pro-forma checks, so a refusal happens
        // before anything has been changed.
        requireSefContentEditable(stored);
        if (kind == InvoiceDocumentKind::invoice)
            evaluateIssueLimits(s, content, id).enforce(allowLimitOverride);
        updateInvoice(s, id, contentColumns(stored, content, now));
        writeItems(s, id, content);
        // Runs after the row and the items are written and reads the invoice again, so the
        // allocations are checked against the new content and not the stored one.
        if (kind == InvoiceDocumentKind::invoice)
            InvoiceAdvanceRepository::replace(s, requireInvoice(s, id), content.advanceApplications, now);
    });
}

QCoro::Task<> InvoiceService::sendInvoice(bool allowLimitOverride, InvoiceContent content, qint64 id,
                                          DateTime now) const
{
    const InvoiceService service = forWorker();
    auto work = [service, allowLimitOverride, content, id, now](Session &session) {
        service.sendInvoice(session, allowLimitOverride, content, id, now);
    };
    co_await m_database->transaction(std::move(work));
}

// Issues a draft, or saves changes to an invoice already sent or paid. A draft gets its number,
// status and sent time; an issued invoice keeps them unless its issue date moves to another year.
// In both cases the snapshots, items, advances, KPO entry and payment state are rewritten, all in
// one transaction, so a number is not used up by an issue that fails.
void InvoiceService::sendInvoice(Session &session, bool allowLimitOverride, const InvoiceContent &content, qint64 id,
                                 const DateTime &now) const
{
    session.transaction([&](Session &s) {
        const Invoice stored = requireInvoice(s, id);
        const InvoiceDocumentKind kind = InvoiceDocumentKind::fromDatabase(stored.documentKind);
        if (kind == InvoiceDocumentKind::proforma)
            throw StateError(QStringLiteral("Predračun mora prvo da se pretvori u fakturu."));
        requireSefContentEditable(stored);
        const bool draft = stored.status == QStringLiteral("draft");
        // Editing is open to sent and paid invoices as well as drafts; any other status is refused
        // by name.
        if (!draft && stored.status != QStringLiteral("sent") && stored.status != QStringLiteral("paid"))
            throw StateError(QStringLiteral("Ova operacija nije dozvoljena za status ") + stored.status +
                             QLatin1Char('.'));
        const bool advance = kind == InvoiceDocumentKind::advance;
        // An issued advance is locked: its receipt payment and paid date would no longer
        // match a new amount.
        if (advance && !draft)
            throw StateError(QStringLiteral("Izdat avansni račun nije moguće menjati."));
        // A payment deadline is not asked of an advance, because contentColumns clears its terms.
        // Problems are collected rather than thrown one by one, so the user sees the whole list at
        // once.
        QStringList problems = validateForIssue(content, !advance);
        if (advance) {
            if (!content.advanceReceivedAt)
                problems << QStringLiteral("Datum prijema avansa");
            qint64 total = 0;
            // Adding up incomplete content can throw. That is counted as a total of 0 here, which
            // puts the amount on the list of problems instead of ending the check with a different
            // error.
            try {
                total = content.totalAmountMinor();
            } catch (const Error &) {
                total = 0;
            }
            if (total <= 0)
                problems << QStringLiteral("Iznos avansa veći od nule");
        }
        if (!problems.isEmpty())
            throw InvoiceIssueValidationException(problems);
        // A paid invoice from before payments were recorded keeps its paid state and date
        // only as a payment: the reconcile below counts payments alone.
        if (!draft && !advance)
            PaymentService::ensureLegacyPayment(s, stored);
        // Has to come after the legacy payment is recorded, so that this amount is already
        // counted, and before the update below, because it compares with the stored currency and
        // total.
        checkPaymentsAllow(s, stored, content);
        // Read once for the limits, the snapshots, the number format and the counter.
        const database::Company company = ensureCompany(s);
        // Advances are left out because they count towards neither limit. This is the last check,
        // and the exceeded limit can be let through with `allowLimitOverride`.
        if (!advance)
            evaluateIssueLimits(s, content, id, false, company).enforce(allowLimitOverride);

        // A historical invoice has no invoice_number but was issued all the same, so it counts as
        // numbered. Only such documents get an "edited" record below; a draft being issued has no
        // earlier issued state to compare.
        const bool hadNumber = stored.invoiceNumber.has_value() || stored.isHistorical;
        InvoiceAuditWriter audit(s);
        // Taken before the first write to the invoice and its items; later it would show the new
        // state and the record would contain no change.
        const QString before = hadNumber ? audit.documentState(id) : QString();
        InvoicesCompanion c = contentColumns(stored, content, now);
        addSnapshots(s, c, company, content.clientId);
        const int year = localYear(content.issueDate);
        if (draft) {
            if (advance) {
                // Advances run in their own sequence, so issuing one does not move the invoice
                // numbers or the company's counter. With advances 1 to 3 in the year this one is
                // 4, even if invoices have reached 20.
                const qint64 number = nextAdvanceNumber(s, stored.companyId, year);
                c.invoiceNumber = number;
                c.invoiceYear = qint64(year);
                c.displayNumber = advanceDisplayNumber(number, year);
                // An advance is issued for money already received, so it goes straight to paid,
                // dated with the receipt, and is locked. The matching payment row is inserted
                // further down.
                c.status = InvoiceStatus(InvoiceStatus::paid).code();
                c.paidAt = content.advanceReceivedAt;
                c.isLocked = true;
            } else {
                // Worked out now and not taken from the defaults shown earlier, since other
                // invoices may have been issued in the meantime. The year is that of the issue
                // date, not of the current day.
                const qint64 number = nextInvoiceNumber(s, stored.companyId, year);
                c.invoiceNumber = number;
                c.invoiceYear = qint64(year);
                c.displayNumber = InvoiceNumberFormat::fromCompany(company).format(number, year);
                c.status = InvoiceStatus(InvoiceStatus::sent).code();
                database::CompaniesCompanion counter;
                counter.nextInvoiceNumber = number + 1;
                counter.invoiceNumberYear = qint64(year);
                counter.updatedAt = now;
                s.update(database::schema::companiesTable(), counter.toColumns(),
                         Filter::eq(QStringLiteral("id"), sqlInteger(company.id)));
            }
            // Set only on the first issue. Later edits leave the column out of the update, so the
            // original time stays.
            c.sentAt = now;
        } else if (!stored.isHistorical && stored.invoiceYear && *stored.invoiceYear != year && !advance) {
            // An issued invoice moved to another year takes the next number of that year.
            const qint64 number = nextInvoiceNumber(s, stored.companyId, year);
            // Number, year and display text change together. Invoice 12 of 2024 redated into 2025,
            // where 3 is the highest, becomes number 4 of 2025. Historical invoices keep the
            // number they were entered with.
            c.invoiceNumber = number;
            c.invoiceYear = qint64(year);
            c.displayNumber = InvoiceNumberFormat::fromCompany(company).format(number, year);
            writeCompanyCounter(s, company.id, number, year, now);
        }
        updateInvoice(s, id, c);
        // The following steps need the new number, names and totals together with the stored
        // columns, and get them without another read. Anything added to `c` after this point would
        // be in neither the table nor this row.
        const Invoice written = withWritten(stored, c);
        writeItems(s, id, content);
        if (!advance)
            InvoiceAdvanceRepository::replace(s, written, content.advanceApplications, now);
        if (advance) {
            if (draft) {
                database::PaymentsCompanion::InsertOptions options;
                options.paidOn = content.advanceReceivedAt;
                options.method = QStringLiteral("bank_transfer");
                // The payment covers the whole amount of the advance, which is why the total had
                // to be above zero and the receipt date present.
                s.insert(database::schema::paymentsTable(),
                         database::PaymentsCompanion::insert(id, written.totalAmountMinor, options).toColumns());
                // Recorded after the payment and the items are in place, so the state that is kept
                // includes them.
                audit.recordEvent(id, InvoiceAuditAction::advanceIssued, audit.documentState(id), now);
            }
        } else {
            // Uses the merged row, because the KPO text needs the number and the client's name
            // just assigned above.
            writeKpoEntry(s, written, content, now);
            // The link is read from the merged row, so it is found even when the content says
            // nothing about the source. The condition on the kind keeps a link to any other kind
            // of document from having its status changed.
            if (written.sourceProformaId)
                s.update(database::schema::invoicesTable(),
                         {{QStringLiteral("status"), sqlText(QStringLiteral("invoiced"))},
                          {QStringLiteral("updated_at"), database::sqlDateTime(now.toQDateTime())}},
                         Filter::eq(QStringLiteral("id"), sqlInteger(*written.sourceProformaId)) &&
                             Filter::eq(QStringLiteral("document_kind"), sqlText(QStringLiteral("proforma"))));
            // Comes last among the writes to the invoice, when its amount and advances are final,
            // so the paid state is decided on the new figures and not on those from before the
            // edit.
            PaymentService::reconcile(s, written, now);
        }
        if (hadNumber)
            audit.recordChange(id, InvoiceAuditAction::edited, before, audit.documentState(id), now);
    });
}

QCoro::Task<qint64> InvoiceService::importHistoricalInvoice(bool allowLimitOverride, HistoricalInvoiceInput input,
                                                            DateTime now) const
{
    const InvoiceService service = forWorker();
    auto work = [service, allowLimitOverride, input, now](Session &session) {
        return service.importHistoricalInvoice(session, allowLimitOverride, input, now);
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Enters an invoice that was issued elsewhere under its own number. It creates a regular draft and
// turns it into a sent historical invoice, with snapshots, items and KPO entry as in sendInvoice.
// The company's counter is not touched, but nextInvoiceNumber takes the imported number into
// account.
qint64 InvoiceService::importHistoricalInvoice(Session &session, bool allowLimitOverride,
                                               const HistoricalInvoiceInput &input, const DateTime &now) const
{
    return session.transaction([&](Session &s) {
        const database::Company company = ensureCompany(s);
        const QString number = issuedDocumentNumber(input.numberText);
        QStringList problems;
        if (number.isEmpty())
            problems << QStringLiteral("Broj fakture");
        problems << validateForIssue(input.content, true);
        if (input.paid && !input.paidOn)
            problems << QStringLiteral("Datum uplate");
        // Checked only for a number that was entered, as an empty one is already on the list.
        // There is no row of its own yet to leave out.
        if (!number.isEmpty() && numberTaken(s, company.id, number, std::nullopt))
            problems << duplicateNumberText(number);
        if (!problems.isEmpty())
            throw InvoiceIssueValidationException(problems);
        // No id is passed because the invoice is not in the table yet, so there is nothing to
        // exclude from the turnover.
        evaluateIssueLimits(s, input.content, std::nullopt).enforce(allowLimitOverride);

        const qint64 id =
            createDraft(s, input.content.clientId, InvoiceDocumentKind::invoice, input.content.market, now);
        // Read back for contentColumns, which needs the stored kind.
        const Invoice draft = requireInvoice(s, id);
        InvoicesCompanion c = contentColumns(draft, input.content, now);
        addSnapshots(s, c, company, input.content.clientId);
        const int year = localYear(input.content.issueDate);
        // The year in the number has priority and the issue year fills in when none can be read.
        // If "7/2023" on an invoice dated January 2024 yields 2023, the stored year is 2023.
        const std::optional<int> numberYear = historicalInvoiceYear(number, InvoiceNumberFormat::fromCompany(company));
        c.isHistorical = true;
        c.displayNumber = number;
        c.invoiceYear = qint64(numberYear.value_or(year));
        c.status = InvoiceStatus(InvoiceStatus::sent).code();
        // The issue date stands for the sent time, as the document went out then and not on the
        // day it is entered.
        c.sentAt = input.content.issueDate;
        updateInvoice(s, id, c);
        writeItems(s, id, input.content);
        const Invoice written = requireInvoice(s, id);
        writeKpoEntry(s, written, input.content, now);
        // A paid invoice gets one payment of its full amount, the shape that checkPaymentsAllow
        // later recognises when the amount is corrected. With a total of 0 no payment is inserted.
        if (input.paid && written.totalAmountMinor > 0) {
            database::PaymentsCompanion::InsertOptions options;
            options.paidOn = input.paidOn;
            options.method = QStringLiteral("bank_transfer");
            s.insert(database::schema::paymentsTable(),
                     database::PaymentsCompanion::insert(id, written.totalAmountMinor, options).toColumns());
        }
        // Read again after the payment, then reconciled, which is how the invoice moves on from
        // the sent status given above.
        PaymentService::reconcile(s, requireInvoice(s, id), now);
        return id;
    });
}

QCoro::Task<> InvoiceService::updateHistoricalInvoiceNumber(qint64 invoiceId, DateTime now, QString numberText) const
{
    const InvoiceService service = forWorker();
    auto work = [service, invoiceId, now, numberText](Session &session) {
        service.updateHistoricalInvoiceNumber(session, invoiceId, now, numberText);
    };
    co_await m_database->transaction(std::move(work));
}

// Changes the number of a historical invoice and carries it into the KPO entry. A regular invoice
// is refused because its number belongs to the sequence. The stored invoice year is left as it is.
void InvoiceService::updateHistoricalInvoiceNumber(Session &session, qint64 invoiceId, const DateTime &now,
                                                   const QString &numberText) const
{
    session.transaction([&](Session &s) {
        const Invoice stored = requireInvoice(s, invoiceId);
        if (!stored.isHistorical)
            throw StateError(QStringLiteral("Broj redovno izdate fakture nije moguće proizvoljno menjati."));
        const QString number = numberText.trimmed();
        if (number.isEmpty())
            throw StateError(QStringLiteral("Unesite broj istorijske fakture."));
        // Compared with the number as shown, so saving the same text again writes nothing and
        // leaves no audit record, even on an invoice whose content can no longer be edited.
        if (documentNumberOf(stored) == number)
            return;
        if (numberTaken(s, stored.companyId, number, invoiceId))
            throw StateError(duplicateNumberText(number));
        requireSefContentEditable(stored);
        InvoiceAuditWriter audit(s);
        const QString before = audit.documentState(invoiceId);
        InvoicesCompanion c;
        c.displayNumber = number;
        c.updatedAt = now;
        updateInvoice(s, invoiceId, c);
        const Invoice written = requireInvoice(s, invoiceId);
        // No content is passed to this operation, so the descriptions are read from the stored
        // items, in the same order the items are kept in.
        QList<QString> descriptions;
        for (const SqlRow &row : s.rawSelect(
                 QStringLiteral("SELECT description FROM invoice_items WHERE invoice_id = ? ORDER BY sort_order, id"),
                 {sqlInteger(invoiceId)}))
            descriptions.append(row.text(QStringLiteral("description")).value_or(QString()));
        database::KpoEntriesCompanion kpo;
        // Only the texts that contain the number are rewritten; the entry's own number, date and
        // amounts stay. If the invoice has no entry, the update matches no row and changes
        // nothing.
        kpo.documentNumber = number;
        kpo.description = kpoEntryDescription(number, written.clientName, descriptions, written.supplyDate);
        kpo.updatedAt = now;
        s.update(database::schema::kpoEntriesTable(), kpo.toColumns(),
                 Filter::eq(QStringLiteral("invoice_id"), sqlInteger(invoiceId)));
        audit.recordChange(invoiceId, InvoiceAuditAction::historicalNumberChanged, before,
                           audit.documentState(invoiceId), now);
    });
}

QCoro::Task<> InvoiceService::confirmSmallTaxpayerSefTreatment(qint64 invoiceId, DateTime now) const
{
    auto work = [invoiceId, now](Session &session) { confirmSmallTaxpayerSefTreatment(session, invoiceId, now); };
    co_await m_database->transaction(std::move(work));
}

// Puts the small taxpayer's tax codes and the company's postal code on an invoice that has not
// gone to SEF. The company has to have the same two codes as its defaults first, so one invoice
// cannot be given a treatment the company itself has not confirmed.
void InvoiceService::confirmSmallTaxpayerSefTreatment(Session &session, qint64 invoiceId, const DateTime &now)
{
    session.transaction([&](Session &s) {
        // Looks the row up directly because requireInvoice is not static and this method has no
        // object to call it on.
        const std::optional<Invoice> found = findInvoice(s, invoiceId);
        if (!found)
            throw StateError(QStringLiteral("Faktura nije pronađena."));
        const Invoice &invoice = *found;
        static const QSet<QString> sentStates{QStringLiteral("pending"), QStringLiteral("unknown"),
                                              QStringLiteral("sefRejected"), QStringLiteral("sent")};
        // Any SEF id closes the invoice, and so does one of the listed states without an id:
        // "pending" and "unknown" are included because the document may already have been
        // received.
        if (invoice.sefInvoiceId || invoice.sefSalesInvoiceId || invoice.sefPurchaseInvoiceId ||
            (invoice.sefStatus && sentStates.contains(*invoice.sefStatus)))
            throw StateError(QStringLiteral("SEF podaci poslate fakture ne mogu se menjati."));
        const database::Company company = ensureCompany(s);
        const QString category = QStringLiteral("SS");
        const QString exemption = QStringLiteral("PDV-RS-33");
        if (company.sefDefaultTaxCategory != category || company.sefDefaultTaxExemptionReasonCode != exemption)
            throw StateError(QStringLiteral("Prvo potvrdite SEF tretman malog obveznika za agenciju."));
        const QString postal = company.postalCode.value_or(QString()).trimmed();
        if (postal.isEmpty())
            throw StateError(QStringLiteral("Prvo unesite poštanski broj agencije."));
        // Counts the items that still differ. IS NOT treats NULL as a difference, so an item
        // without codes is counted, which <> would miss.
        const qint64 itemsLeft =
            s.rawSelect(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_items WHERE invoice_id = ? AND "
                                       "(sef_tax_category IS NOT ? OR sef_tax_exemption_reason_code IS NOT ?)"),
                        {sqlInteger(invoiceId), sqlText(category), sqlText(exemption)})
                .first()
                .requireInteger(QStringLiteral("n"));
        // When the invoice, its postal code and its items already agree, nothing is written and
        // the time of the last change stays. A single differing item is enough to go on.
        if (invoice.sefTaxCategory == category && invoice.sefTaxExemptionReasonCode == exemption &&
            invoice.issuerPostalCode == postal && itemsLeft == 0)
            return;
        InvoicesCompanion c;
        c.issuerPostalCode = postal;
        c.sefTaxCategory = category;
        c.sefTaxExemptionReasonCode = exemption;
        c.updatedAt = now;
        updateInvoice(s, invoiceId, c);
        // Sets both codes on all items of the invoice, including items that had codes of their
        // own, so that the lines and the document say the same.
        s.update(database::schema::invoiceItemsTable(),
                 {{QStringLiteral("sef_tax_category"), sqlText(category)},
                  {QStringLiteral("sef_tax_exemption_reason_code"), sqlText(exemption)}},
                 Filter::eq(QStringLiteral("invoice_id"), sqlInteger(invoiceId)));
    });
}

} // namespace korvik::invoices
