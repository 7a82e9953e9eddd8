#pragma once

// The catalog's providers, declared beside the feature.

#include "app/providers/provider_family.h"

#include <QList>
#include <QString>

#include <memory>

namespace korvik::database {
struct CatalogItem;
}

namespace korvik::catalog {

class CatalogRepository;

// The catalog's repository over the workspace database.
extern const app::providers::Provider<std::shared_ptr<CatalogRepository>> catalogRepositoryProvider;
// Every catalog item by name, following every change of the catalog.
extern const app::providers::StreamProvider<QList<database::CatalogItem>> catalogItemsProvider;
// The items of one currency (the key) by name: the picker's list.
extern const app::providers::StreamProviderFamily<QList<database::CatalogItem>, QString> catalogItemsInCurrencyProvider;

} // namespace korvik::catalog
