/*
 * Reads and writes the catalog's table through database sessions. The static methods do the work
 * on a session they are given, and the member methods wrap them in a transaction, a run or a watch
 * on the shared database. Both list reads end in `readItems`, so they share one order. A save
 * validates the draft, looks for a duplicate among the rows of its currency and only then writes,
 * all within one transaction.
 */
#include "features/catalog/data/catalog_repository.h"

#include "core/errors/errors.h"
#include "features/catalog/domain/catalog_rules.h"

#include <QCoro/QCoroFuture>

namespace korvik::catalog {

using database::CatalogItem;
using database::CatalogItemsCompanion;
using database::Filter;
using database::SelectQuery;
using database::Session;

namespace {

const QString kItems = QStringLiteral("catalog_items");

QList<CatalogItem> readItems(Session &session, SelectQuery query)
{
    // The id breaks ties between equal names, which the duplicate rule allows across currencies:
    // an RSD and a EUR item may both be called "Montaža", and their order stays fixed from one
    // read to the next.
    query.orderBy(QStringLiteral("name")).orderBy(QStringLiteral("id"));
    const QList<database::SqlRow> rows = session.select(query);
    QList<CatalogItem> items;
    items.reserve(rows.size());
    for (const database::SqlRow &row : rows)
        items.append(CatalogItem::fromSqlRow(row));
    return items;
}

void requireValid(const CatalogItemDraft &draft)
{
    // Kind and currency must match exactly, so "Service" fails. An absent price and a price of 0
    // pass, while -1 is refused.
    const bool valid = (draft.kind == u"service" || draft.kind == u"product") && !draft.name.trimmed().isEmpty() &&
                       !draft.unit.trimmed().isEmpty() && (!draft.priceMinor || *draft.priceMinor >= 0) &&
                       catalogCurrencies().contains(draft.currency);
    if (!valid)
        throw ArgumentError(QStringLiteral("catalogItem"), QStringLiteral("Proverite podatke kataloške stavke."));
}

void refuseDuplicate(Session &session, const CatalogItemDraft &draft)
{
    const QString name = normalizedCatalogName(draft.name);
    for (const CatalogItem &item : CatalogRepository::readInCurrency(session, draft.currency)) {
        // An empty `draft.id` differs from every row's id, so a new item is compared with all rows
        // of its currency, while an edited one skips its own row. With row 7 named "Montaža", a
        // new " MONTAŽA " is refused, but saving draft 7 under that name passes.
        if (item.id != draft.id && normalizedCatalogName(item.name) == name)
            throw StateError(QStringLiteral("Stavka sa ovim nazivom i valutom već postoji u katalogu."));
    }
}

std::optional<QString> optionalText(const QString &text)
{
    QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

CatalogRepository::CatalogRepository(std::shared_ptr<database::AppDatabase> database) : m_database(std::move(database))
{
}

qint64 CatalogRepository::save(Session &session, const CatalogItemDraft &draft)
{
    // The duplicate check and the write share the transaction, and a throw from either check
    // leaves before anything is written.
    auto work = [&](Session &s) {
        requireValid(draft);
        refuseDuplicate(s, draft);
        // Only the outer white space is removed; inner spacing and letter case are stored as
        // typed, because the normalised name serves for comparison alone.
        CatalogItemsCompanion companion{.kind = draft.kind,
                                        .name = draft.name.trimmed(),
                                        .description = optionalText(draft.description),
                                        .unit = std::optional<QString>(draft.unit.trimmed()),
                                        .priceMinor = draft.priceMinor,
                                        .currency = draft.currency};
        if (!draft.id)
            return s.insert(kItems, companion.toColumns(), companion.toString());
        if (!s.updateGuarded(kItems, companion.toColumns(), Filter::eq(QStringLiteral("id"), *draft.id),
                             companion.toString()))
            throw StateError(QStringLiteral("Stavka nije pronađena."));
        return *draft.id;
    };
    return session.transaction(work);
}

QCoro::Task<qint64> CatalogRepository::save(CatalogItemDraft draft) const
{
    // The work owns a copy of the draft, so it does not depend on the caller's object.
    auto work = [draft](Session &session) { return save(session, draft); };
    auto pending = m_database->transaction(std::move(work));
    co_return co_await pending;
}

QList<CatalogItem> CatalogRepository::readAll(Session &session)
{
    return readItems(session, SelectQuery::from(kItems));
}

QList<CatalogItem> CatalogRepository::readInCurrency(Session &session, const QString &currency)
{
    SelectQuery query = SelectQuery::from(kItems);
    query.where(Filter::eq(QStringLiteral("currency"), currency));
    return readItems(session, query);
}

database::WatchSubscription CatalogRepository::watchAll(ItemsListener onValue, FailureListener onError) const
{
    return m_database->watch(m_database.get(), &CatalogRepository::readAll, std::move(onValue), std::move(onError));
}

database::WatchSubscription CatalogRepository::watchInCurrency(const QString &currency, ItemsListener onValue,
                                                               FailureListener onError) const
{
    // The query runs again after later changes, when the caller's string may be gone, so it
    // captures the currency by value.
    auto query = [currency](Session &session) { return readInCurrency(session, currency); };
    return m_database->watch(m_database.get(), std::move(query), std::move(onValue), std::move(onError));
}

QCoro::Task<std::optional<CatalogItem>> CatalogRepository::findById(qint64 id) const
{
    auto work = [id](Session &session) -> std::optional<CatalogItem> {
        const auto row = session.selectOne(SelectQuery::from(kItems).where(Filter::eq(QStringLiteral("id"), id)));
        if (!row)
            return std::nullopt;
        return CatalogItem::fromSqlRow(*row);
    };
    auto pending = m_database->run(std::move(work));
    co_return co_await pending;
}

QCoro::Task<> CatalogRepository::remove(qint64 id) const
{
    // No row count is checked here, unlike in an update through `save`.
    auto work = [id](Session &session) { session.remove(kItems, Filter::eq(QStringLiteral("id"), id)); };
    auto pending = m_database->transaction(std::move(work));
    co_await pending;
}

} // namespace korvik::catalog
