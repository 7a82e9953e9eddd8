#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/catalog_item.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvik::catalog {

// One item as a form (or the invoice editor) hands it to save: texts as typed. Without an
// id it is a new item.
struct CatalogItemDraft
{
    QString currency = QStringLiteral("RSD");
    QString kind = QStringLiteral("service");
    QString name;
    std::optional<qint64> priceMinor;
    QString unit;
    QString description;
    std::optional<qint64> id;
};

// The trader's catalog of services and products: `save` is the one writer of
// `catalog_items`. Every value is bound; the duplicate rule compares names in C++ on the
// rows of the item's currency.
class CatalogRepository
{
public:
    using ItemsListener = std::function<void(const QList<database::CatalogItem> &)>;
    using FailureListener = std::function<void(std::exception_ptr)>;

    explicit CatalogRepository(std::shared_ptr<database::AppDatabase> database);

    // In one transaction (joining the caller's in the session form): the kind must be
    // "service" or "product", the trimmed name and unit not empty, the price absent or not
    // negative and the currency one of the five, else ArgumentError "Proverite podatke
    // kataloške stavke."; another item of the currency with the same normalised name is
    // refused with "Stavka sa ovim nazivom i valutom već postoji u katalogu.". Name, unit and
    // description are stored trimmed (a blank description as NULL). Without an id it inserts
    // and returns the new id; with one it updates that row, "Stavka nije pronađena." unless
    // exactly one row changed, and returns the id.
    QCoro::Task<qint64> save(CatalogItemDraft draft) const;
    static qint64 save(database::Session &session, const CatalogItemDraft &draft);

    // Every item by name, again after every change of the catalog.
    database::WatchSubscription watchAll(ItemsListener onValue, FailureListener onError = {}) const;
    // The items of one currency by name.
    database::WatchSubscription watchInCurrency(const QString &currency, ItemsListener onValue,
                                                FailureListener onError = {}) const;
    static QList<database::CatalogItem> readAll(database::Session &session);
    static QList<database::CatalogItem> readInCurrency(database::Session &session, const QString &currency);

    QCoro::Task<std::optional<database::CatalogItem>> findById(qint64 id) const;
    // Deletes the item; invoices keep their own copies of what they took from it.
    QCoro::Task<> remove(qint64 id) const;

private:
    std::shared_ptr<database::AppDatabase> m_database;
};

} // namespace korvik::catalog
