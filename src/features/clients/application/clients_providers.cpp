#include "features/clients/application/clients_providers.h"

namespace korvik::clients {

using app::providers::Ref;
using app::providers::StreamSink;

const app::providers::StreamProviderFamily<std::optional<QList<invoices::InvoiceListItem>>, qint64>
    clientDocumentsProvider{QStringLiteral("clientDocumentsProvider"),
                            [](Ref &, qint64, StreamSink<std::optional<QList<invoices::InvoiceListItem>>> sink) {
                                sink.add(std::nullopt);
                            }};

} // namespace korvik::clients
