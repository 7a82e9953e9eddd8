#pragma once

#include "core/database/rows/catalog_item.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace korvik::catalog {

// What a catalog item is: a service or a product (goods). Stored as "service" / "product";
// elsewhere "product" counts as goods and any other text as a service, and so here.
class CatalogItemKind
{
public:
    enum Value { service, product };

    constexpr CatalogItemKind(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }       // NOLINT(google-explicit-constructor)

    static const QList<CatalogItemKind> &values();
    // "product" reads as product, any other text as service.
    static CatalogItemKind fromDatabase(QStringView code);
    QString code() const;
    // "Usluga", "Proizvod".
    QString label() const;

private:
    Value m_value;
};

// The currencies a catalog price may be in, in the order the forms offer them: RSD, EUR,
// USD, CHF, GBP.
const QStringList &catalogCurrencies();

// The name as the duplicate rule compares it: trimmed, every run of white space made one
// space, lower-cased with Unicode case mapping ("  ČIŠĆENJE  kuće" -> "čišćenje kuće").
// Done in C++: SQLite's LOWER folds only ASCII letters.
QString normalizedCatalogName(const QString &name);

// The catalog's search: the query with its white space folded, lower-cased, found in the
// name, description or unit (lower-cased). An empty query keeps every item.
QList<database::CatalogItem> filterCatalogItems(const QList<database::CatalogItem> &items, const QString &query);

} // namespace korvik::catalog
