/*
 * Holds the catalog's rules without touching the database: the two kinds with their stored codes
 * and labels, the accepted currencies, name normalisation and the text search. Repository and edit
 * form use the same lists, so what is offered and what is accepted stay in step.
 */
#include "features/catalog/domain/catalog_rules.h"

namespace korvik::catalog {

const QList<CatalogItemKind> &CatalogItemKind::values()
{
    static const QList<CatalogItemKind> list{service, product};
    return list;
}

CatalogItemKind CatalogItemKind::fromDatabase(QStringView code)
{
    // The match is case-sensitive, so "Product" or an empty code also reads as a service.
    return code == u"product" ? product : service;
}

QString CatalogItemKind::code() const
{
    return m_value == product ? QStringLiteral("product") : QStringLiteral("service");
}

QString CatalogItemKind::label() const
{
    return m_value == product ? QStringLiteral("Proizvod") : QStringLiteral("Usluga");
}

const QStringList &catalogCurrencies()
{
    static const QStringList list{QStringLiteral("RSD"), QStringLiteral("EUR"), QStringLiteral("USD"),
                                  QStringLiteral("CHF"), QStringLiteral("GBP")};
    return list;
}

QString normalizedCatalogName(const QString &name)
{
    return name.simplified().toLower();
}

QList<database::CatalogItem> filterCatalogItems(const QList<database::CatalogItem> &items, const QString &query)
{
    const QString needle = query.simplified().toLower();
    // A query of spaces alone folds to nothing and returns the whole list.
    if (needle.isEmpty())
        return items;
    QList<database::CatalogItem> kept;
    for (const database::CatalogItem &item : items) {
        // One match is enough, and the optional texts are tested before they are read. The query "
        // KUĆ " becomes "kuć" and finds "Čišćenje kuće".
        if (item.name.toLower().contains(needle) ||
            (item.description && item.description->toLower().contains(needle)) ||
            (item.unit && item.unit->toLower().contains(needle)))
            kept.append(item);
    }
    return kept;
}

} // namespace korvik::catalog
