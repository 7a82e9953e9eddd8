/*
 * Exposes the catalog through providers: one builds the repository over the app database, and two
 * turn its watch methods into streams of item lists. The stream providers differ only in which
 * watch they start. `follow` does the rest, passing results and errors to the sink and ending the
 * subscription when the provider is disposed.
 */
#include "features/catalog/application/catalog_providers.h"

#include "app/services/providers.h"
#include "core/database/rows/catalog_item.h"
#include "features/catalog/data/catalog_repository.h"

namespace korvik::catalog {

using app::providers::Ref;
using app::providers::StreamSink;
using database::CatalogItem;

namespace {

template <typename Subscribe> void follow(Ref &ref, StreamSink<QList<CatalogItem>> sink, Subscribe subscribe)
{
    const auto repository = ref.watch(catalogRepositoryProvider);
    auto onValue = [sink](const QList<CatalogItem> &items) { sink.add(items); };
    auto onError = [sink](std::exception_ptr error) { sink.addError(error); };
    // The subscription has to outlive this call, so the dispose callback owns it. Sharing the
    // pointer also keeps that callback copyable, whatever the subscription itself allows.
    auto subscription =
        std::make_shared<database::WatchSubscription>(subscribe(*repository, std::move(onValue), std::move(onError)));
    ref.onDispose([subscription] { subscription->cancel(); });
}

} // namespace

const app::providers::Provider<std::shared_ptr<CatalogRepository>> catalogRepositoryProvider{
    QStringLiteral("catalogRepositoryProvider"),
    [](Ref &ref) { return std::make_shared<CatalogRepository>(ref.watch(app::appDatabaseProvider)); }};

const app::providers::StreamProvider<QList<CatalogItem>> catalogItemsProvider{
    QStringLiteral("catalogItemsProvider"), [](Ref &ref, StreamSink<QList<CatalogItem>> sink) {
        follow(ref, std::move(sink), [](const CatalogRepository &repository, auto onValue, auto onError) {
            return repository.watchAll(std::move(onValue), std::move(onError));
        });
    }};

const app::providers::StreamProviderFamily<QList<CatalogItem>, QString> catalogItemsInCurrencyProvider{
    QStringLiteral("catalogItemsInCurrencyProvider"),
    [](Ref &ref, QString currency, StreamSink<QList<CatalogItem>> sink) {
        // `follow` calls this lambda before it returns; the repository then keeps its own copy of
        // the currency for later reads.
        follow(ref, std::move(sink), [currency](const CatalogRepository &repository, auto onValue, auto onError) {
            return repository.watchInCurrency(currency, std::move(onValue), std::move(onError));
        });
    }};

} // namespace korvik::catalog
