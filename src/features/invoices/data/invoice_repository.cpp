/*
 * Reads documents with SQL and builds list items, full details, item history and pro-forma choices
 * from the rows. Most reads come in pairs: the future-returning form captures its arguments in a
 * lambda for the database worker, and that lambda calls the static form, which runs the statements
 * on the Session it is given. The two list statements differ in how they pick documents and sum
 * payments but share their column aliases, so one row reader serves both. watchAll keeps a
 * follower alive between runs, so a list can be updated instead of rebuilt.
 */
#include "features/invoices/data/invoice_repository.h"

#include "core/database/rows/invoice_advance_allocation.h"
#include "features/invoices/data/invoice_list_follower.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_list_filter.h"

namespace korvik::invoices {

using database::Filter;
using database::SelectQuery;
using database::Session;
using database::SqlRow;

namespace {

const QString kInvoices = QStringLiteral("invoices");

// One statement for the whole list: the document row with its client, its turnover-book entry
// number, its first item and the sums of its payments and of its applied advances. The
// correlated reads go through the indexes on invoice_id and final_invoice_id; the extra
// columns carry a prefix that no column of invoices has.
const QString kListSelect =
    QStringLiteral("SELECT invoices.*, clients.name AS list_client_name, clients.tax_id AS list_client_tax_id, "
                   "clients.market AS list_client_market, kpo_entries.entry_number AS list_kpo_entry_number, "
                   "(SELECT invoice_items.description FROM invoice_items WHERE invoice_items.invoice_id = invoices.id "
                   "ORDER BY invoice_items.sort_order, invoice_items.id LIMIT 1) AS list_first_item, "
                   "paid.payments_sum AS list_payments_sum, paid.payment_count AS list_payment_count, "
                   "(SELECT SUM(invoice_advance_allocations.applied_amount_minor) FROM invoice_advance_allocations "
                   "WHERE invoice_advance_allocations.final_invoice_id = invoices.id "
                   "AND invoice_advance_allocations.released_at IS NULL) AS list_advances_paid "
                   "FROM invoices "
                   "LEFT JOIN clients ON clients.id = invoices.client_id "
                   "LEFT JOIN kpo_entries ON kpo_entries.invoice_id = invoices.id "
                   "LEFT JOIN (SELECT payments.invoice_id AS invoice_id, SUM(payments.amount_minor) AS payments_sum, "
                   "COUNT(*) AS payment_count FROM payments GROUP BY payments.invoice_id) AS paid "
                   "ON paid.invoice_id = invoices.id ");

// Must stay below kListSelect: strings at namespace scope are built in order of definition, and
// this one copies that text. The order here knows only the issue date and id; getAll sorts again
// for the full list order. Payments are grouped before the join, so three payments still give one
// row per document, whereas kpo_entries is joined directly and relies on at most one entry per
// document.
const QString kListSql = kListSelect + QStringLiteral("ORDER BY invoices.issue_date DESC, invoices.id DESC");

// The same rows for some documents (ids as a JSON array): the payments are summed for those
// documents only, so the cost follows the number of ids.
const QString kSomeListSql =
    QStringLiteral("SELECT invoices.*, clients.name AS list_client_name, clients.tax_id AS list_client_tax_id, "
                   "clients.market AS list_client_market, kpo_entries.entry_number AS list_kpo_entry_number, "
                   "(SELECT invoice_items.description FROM invoice_items WHERE invoice_items.invoice_id = invoices.id "
                   "ORDER BY invoice_items.sort_order, invoice_items.id LIMIT 1) AS list_first_item, "
                   "(SELECT SUM(payments.amount_minor) FROM payments WHERE payments.invoice_id = invoices.id) "
                   "AS list_payments_sum, "
                   "(SELECT COUNT(*) FROM payments WHERE payments.invoice_id = invoices.id) AS list_payment_count, "
                   "(SELECT SUM(invoice_advance_allocations.applied_amount_minor) FROM invoice_advance_allocations "
                   "WHERE invoice_advance_allocations.final_invoice_id = invoices.id "
                   "AND invoice_advance_allocations.released_at IS NULL) AS list_advances_paid "
                   "FROM invoices "
                   "LEFT JOIN clients ON clients.id = invoices.client_id "
                   "LEFT JOIN kpo_entries ON kpo_entries.invoice_id = invoices.id "
                   "WHERE invoices.id IN (SELECT value FROM json_each(?))");

// One row per item, with no grouping: the same description on three invoices gives three rows. The
// inner join drops an item that has no invoice, since there would be no date of use for it.
const QString kServiceUsageSql =
    QStringLiteral("SELECT invoice_items.description AS description, invoices.updated_at AS used_on, "
                   "invoice_items.unit AS unit FROM invoice_items "
                   "INNER JOIN invoices ON invoices.id = invoice_items.invoice_id");

// Treats absent and whitespace-only text alike, so callers can fall through to the next source.
// Text that passes is returned as stored, not trimmed: " Ana " keeps its spaces, "   " becomes
// nullopt.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

// The positions of the list's own columns, found once per result: its rows share a header.
struct ListColumns
{
    // Looks the aliases up by name, so renaming one means changing both list statements and this
    // constructor. The positions hold for the result the row came from; each list read makes its
    // own set.
    explicit ListColumns(const SqlRow &row)
        : clientName(row.indexOf(QStringLiteral("list_client_name"))),
          clientTaxId(row.indexOf(QStringLiteral("list_client_tax_id"))),
          clientMarket(row.indexOf(QStringLiteral("list_client_market"))),
          kpoEntryNumber(row.indexOf(QStringLiteral("list_kpo_entry_number"))),
          firstItem(row.indexOf(QStringLiteral("list_first_item"))),
          paymentsSum(row.indexOf(QStringLiteral("list_payments_sum"))),
          paymentCount(row.indexOf(QStringLiteral("list_payment_count"))),
          advancesPaid(row.indexOf(QStringLiteral("list_advances_paid")))
    {
    }

    int clientName;
    int clientTaxId;
    int clientMarket;
    int kpoEntryNumber;
    int firstItem;
    int paymentsSum;
    int paymentCount;
    int advancesPaid;
};

// Fills the item in place: a list item is some two kilobytes, and the list holds thousands.
void readListItem(const SqlRow &row, const ListColumns &columns, InvoiceListItem &item)
{
    using database::readInteger;
    using database::readText;
    // Has to come first: the name and tax number below are taken from the invoice just stored in
    // the item.
    item.invoice = database::Invoice::fromSqlRow(row);
    // The name kept on the document wins over the client's current one, so renaming a client
    // leaves such documents as they were. With a blank name on the document and "Ana" in clients
    // the item shows "Ana"; with neither it shows the fixed placeholder.
    if (const auto snapshot = nonBlank(item.invoice.clientName))
        item.clientName = *snapshot;
    else if (const auto current = nonBlank(readText(row.valueAt(columns.clientName))))
        item.clientName = *current;
    else
        item.clientName = QStringLiteral("Bez klijenta");
    // Same precedence as the name but decided separately, so an item can pair the document's own
    // name with the client's current tax number. Without either it stays absent; there is no
    // placeholder.
    item.clientTaxId = nonBlank(item.invoice.clientTaxId);
    if (!item.clientTaxId)
        item.clientTaxId = nonBlank(readText(row.valueAt(columns.clientTaxId)));
    // Comes from the joined client alone, so it follows later edits of the client and is absent
    // when the join finds none.
    item.clientMarket = readText(row.valueAt(columns.clientMarket));
    item.kpoEntryNumber = readInteger(row.valueAt(columns.kpoEntryNumber));
    // The subquery yields NULL for a document without items, which becomes an empty description.
    item.firstItemDescription = readText(row.valueAt(columns.firstItem)).value_or(QString());
    // SUM over no rows is NULL, so a document without payments has an absent sum rather than 0.
    // The count on the next line tells that case apart from payments that add up to nothing.
    item.paymentsSumMinor = readInteger(row.valueAt(columns.paymentsSum));
    // The two statements differ here: without payments the grouped join of kListSql finds no row
    // and gives NULL, while the COUNT subquery of kSomeListSql gives 0. The fallback makes both
    // produce the same item.
    item.paymentCount = readInteger(row.valueAt(columns.paymentCount)).value_or(0);
    // Sums unreleased allocations only; NULL, meaning none are applied, counts as 0.
    item.advancesPaidMinor = readInteger(row.valueAt(columns.advancesPaid)).value_or(0);
}

// Keeps the order of the rows, so the ORDER BY of the caller's query is the order of the returned
// list.
template <typename Row> QList<Row> rowsOf(const QList<SqlRow> &rows)
{
    QList<Row> result;
    result.reserve(rows.size());
    for (const SqlRow &row : rows)
        result.append(Row::fromSqlRow(row));
    return result;
}

// Pairs each allocation applied to this document with the advance invoice it draws on, in
// allocation id order. It runs one statement for the allocations and one more per allocation:
// three allocations take four statements.
QList<InvoiceAdvanceReference> advanceReferences(Session &session, const database::Invoice &invoice)
{
    Filter applied = Filter::eq(QStringLiteral("final_invoice_id"), invoice.id);
    // A cancellation releases the document's allocations; its details still name them.
    if (invoice.status != QLatin1String("cancelled"))
        applied = applied && Filter::isNull(QStringLiteral("released_at"));
    const auto allocations = rowsOf<database::InvoiceAdvanceAllocation>(session.select(
        SelectQuery::from(QStringLiteral("invoice_advance_allocations")).where(applied).orderBy(QStringLiteral("id"))));
    QList<InvoiceAdvanceReference> references;
    references.reserve(allocations.size());
    for (const database::InvoiceAdvanceAllocation &allocation : allocations) {
        // The row is used without a presence check, so this relies on the advance invoice of every
        // allocation still existing. Two allocations of the same advance give two references; they
        // are not merged.
        const SqlRow advance = session.selectSingle(
            SelectQuery::from(kInvoices).where(Filter::eq(QStringLiteral("id"), allocation.advanceInvoiceId)));
        references.append({database::Invoice::fromSqlRow(advance), allocation});
    }
    return references;
}

} // namespace

InvoiceRepository::InvoiceRepository(std::shared_ptr<database::AppDatabase> database) : m_database(std::move(database))
{
}

QFuture<std::optional<InvoiceDetails>> InvoiceRepository::getDetails(qint64 invoiceId) const
{
    // The id is captured by value because the work may run after this call has returned. The
    // Session argument selects the static overload.
    auto work = [invoiceId](Session &session) { return getDetails(session, invoiceId); };
    return m_database->run(std::move(work));
}

std::optional<InvoiceDetails> InvoiceRepository::getDetails(Session &session, qint64 invoiceId)
{
    // Read before anything else, since the later queries take their keys from this row; an unknown
    // id ends here with a single statement.
    std::optional<database::Invoice> invoice = findById(session, invoiceId);
    if (!invoice)
        return std::nullopt;

    InvoiceDetails details;
    details.invoice = std::move(*invoice);
    // Bound after the move, to the copy inside details. The local optional has been moved from and
    // must not be read below this point.
    const database::Invoice &row = details.invoice;
    details.company = database::Company::fromSqlRow(session.selectSingle(
        SelectQuery::from(QStringLiteral("companies")).where(Filter::eq(QStringLiteral("id"), row.companyId))));
    // The client stays absent in two cases: the document names none, or the named client has no
    // row. The company above has no such allowance and is expected to exist.
    if (row.clientId) {
        if (const auto client = session.selectOne(
                SelectQuery::from(QStringLiteral("clients")).where(Filter::eq(QStringLiteral("id"), *row.clientId))))
            details.client = database::Client::fromSqlRow(*client);
    }
    // Same order as the first-item subquery of the list, so the first item here is the one whose
    // description the list shows.
    details.items =
        rowsOf<database::InvoiceItem>(session.select(SelectQuery::from(QStringLiteral("invoice_items"))
                                                         .where(Filter::eq(QStringLiteral("invoice_id"), row.id))
                                                         .orderBy(QStringLiteral("sort_order"))
                                                         .orderBy(QStringLiteral("id"))));
    if (const auto entry = session.selectOne(
            SelectQuery::from(QStringLiteral("kpo_entries")).where(Filter::eq(QStringLiteral("invoice_id"), row.id))))
        details.kpoEntry = database::KpoEntry::fromSqlRow(*entry);
    // SQLite orders NULLs lowest, so descending leaves the payments without a date last.
    details.payments =
        rowsOf<database::Payment>(session.select(SelectQuery::from(QStringLiteral("payments"))
                                                     .where(Filter::eq(QStringLiteral("invoice_id"), row.id))
                                                     .orderBy(QStringLiteral("paid_on"), true)
                                                     .orderBy(QStringLiteral("id"), true)));
    details.advanceReferences = advanceReferences(session, row);
    // The opposite direction of advanceReferences: where this advance has been applied, not what
    // was applied to it. Released allocations are left out whatever the status, and for other
    // kinds the list stays empty without a query.
    if (InvoiceDocumentKind::fromDatabase(row.documentKind) == InvoiceDocumentKind::advance) {
        details.advanceUses = rowsOf<database::InvoiceAdvanceAllocation>(
            session.select(SelectQuery::from(QStringLiteral("invoice_advance_allocations"))
                               .where(Filter::eq(QStringLiteral("advance_invoice_id"), row.id) &&
                                      Filter::isNull(QStringLiteral("released_at")))
                               .orderBy(QStringLiteral("id"))));
    }
    return details;
}

QFuture<std::optional<database::Invoice>> InvoiceRepository::findById(qint64 invoiceId) const
{
    auto work = [invoiceId](Session &session) { return findById(session, invoiceId); };
    return m_database->run(std::move(work));
}

// Also the first step of getDetails, so both agree on what a missing document is: nullopt, not an
// error.
std::optional<database::Invoice> InvoiceRepository::findById(Session &session, qint64 invoiceId)
{
    const std::optional<SqlRow> row =
        session.selectOne(SelectQuery::from(kInvoices).where(Filter::eq(QStringLiteral("id"), invoiceId)));
    if (!row)
        return std::nullopt;
    return database::Invoice::fromSqlRow(*row);
}

QFuture<QList<InvoiceListItem>> InvoiceRepository::getAll() const
{
    auto work = [](Session &session) { return getAll(session); };
    return m_database->run(std::move(work));
}

QList<InvoiceListItem> InvoiceRepository::getAll(Session &session)
{
    // The rows are turned into items as they are stepped, never kept; the count first, so the
    // list of items is allocated once.
    QList<InvoiceListItem> items;
    // COUNT(*) without grouping returns one row even for an empty table, so first() has a row to
    // read. The number only sizes the allocation; the list would still grow past it.
    items.reserve(session.rawSelect(QStringLiteral("SELECT COUNT(*) AS count FROM invoices"))
                      .first()
                      .requireInteger(QStringLiteral("count")));
    // Filled on the first row, because the positions need a row to be looked up in; an empty
    // result leaves it unset.
    std::optional<ListColumns> columns;
    session.rawSelectEach(kListSql, {}, [&](const SqlRow &row) {
        if (!columns)
            columns.emplace(row);
        // The new element is filled through its reference before the next row appends another, as
        // growing the list could move it.
        readListItem(row, *columns, items.emplaceBack());
    });
    // Needed although the statement has an ORDER BY: that one does not compare sequences within an
    // issue day.
    sortInvoiceList(items);
    return items;
}

// Unlike getAll the result is not sorted, so a caller that merges it into a list has to restore
// the order. A repeated id gives one item, because IN tests membership: 7, 7, 9 gives at most two.
QList<InvoiceListItem> InvoiceRepository::getSome(Session &session, const QList<qint64> &invoiceIds)
{
    QList<InvoiceListItem> items;
    if (invoiceIds.isEmpty())
        return items;
    // All ids travel as one bound JSON text, so the statement stays the same for any number of
    // them. Ids 7 and 12 become "[7,12]"; a comma is added once the text is longer than the
    // opening bracket.
    QByteArray ids = "[";
    for (qint64 id : invoiceIds) {
        if (ids.size() > 1)
            ids += ',';
        ids += QByteArray::number(id);
    }
    ids += ']';
    std::optional<ListColumns> columns;
    session.rawSelectEach(kSomeListSql, {QString::fromLatin1(ids)}, [&](const SqlRow &row) {
        if (!columns)
            columns.emplace(row);
        readListItem(row, *columns, items.emplaceBack());
    });
    return items;
}

database::WatchSubscription InvoiceRepository::watchAll(QObject *context,
                                                        std::function<void(QList<InvoiceListItem>)> onValue,
                                                        std::function<void(std::exception_ptr)> onError) const
{
    // One follower per subscription, since it remembers the last list. The query shares ownership
    // of it, which keeps that memory alive from run to run and lets the callable be copied.
    auto follower = std::make_shared<InvoiceListFollower>();
    auto query = [follower](Session &session, const database::RowChanges *changes) {
        return follower->follow(session, changes);
    };
    // Adapts the constant reference handed over here to the by-value parameter of onValue. QList
    // shares its data implicitly, so the items are not duplicated unless someone modifies the
    // list.
    auto deliver = [onValue = std::move(onValue)](const QList<InvoiceListItem> &items) { onValue(items); };
    return m_database->watchChanges(context, std::move(query), std::move(deliver), std::move(onError));
}

QFuture<QList<ServiceUsage>> InvoiceRepository::serviceUsages() const
{
    auto work = [](Session &session) { return serviceUsages(session); };
    return m_database->run(std::move(work));
}

QList<ServiceUsage> InvoiceRepository::serviceUsages(Session &session)
{
    const QList<SqlRow> rows = session.rawSelect(kServiceUsageSql);
    QList<ServiceUsage> usages;
    usages.reserve(rows.size());
    // Description and time are required, while the unit may be absent. The stored time is in whole
    // seconds since the epoch.
    for (const SqlRow &row : rows)
        usages.append({row.requireText(QStringLiteral("description")),
                       DateTime::fromSecondsSinceEpoch(row.requireInteger(QStringLiteral("used_on"))),
                       row.text(QStringLiteral("unit"))});
    return usages;
}

QFuture<QList<database::Invoice>> InvoiceRepository::draftProformas(qint64 clientId, QString currency) const
{
    // Copies the currency into the work, which may outlive the caller's string.
    auto work = [clientId, currency](Session &session) { return draftProformas(session, clientId, currency); };
    return m_database->run(std::move(work));
}

// All four conditions must hold. A draft without a client is not found for any id, as NULL equals
// nothing in SQL, and the currency is compared as passed, with no trimming or change of case here.
QList<database::Invoice> InvoiceRepository::draftProformas(Session &session, qint64 clientId, const QString &currency)
{
    QList<database::Invoice> result;
    const QList<SqlRow> rows =
        session.select(SelectQuery::from(kInvoices)
                           .where(Filter::eq(QStringLiteral("document_kind"), QStringLiteral("proforma")) &&
                                  Filter::eq(QStringLiteral("status"), QStringLiteral("draft")) &&
                                  Filter::eq(QStringLiteral("client_id"), clientId) &&
                                  Filter::eq(QStringLiteral("currency"), currency))
                           .orderBy(QStringLiteral("id")));
    for (const SqlRow &row : rows)
        result.append(database::Invoice::fromSqlRow(row));
    return result;
}

} // namespace korvik::invoices
