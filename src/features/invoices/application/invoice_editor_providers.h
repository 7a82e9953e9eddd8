#pragma once

// The invoice editor's providers of the workspace object graph.

#include "app/providers/provider.h"
#include "features/invoices/domain/service_suggestions.h"

#include <memory>

namespace korvik::invoices {

// Every item row of the workspace's documents (any kind and status, drafts and cancelled
// ones too) as a summary of past descriptions and units, read once while an editor listens
// (auto-disposed) and again only when the provider is rebuilt: it does not follow later
// writes. Readers treat a loading or failed value as the empty history.
extern const app::providers::FutureProvider<ServiceHistory> serviceHistoryProvider;

class InvoiceRecoveryStore;

// The editor's recovery slots under the application-support folder ("invoice-recovery"). A
// slot outlives the workspace's container: it is found again by its identity.
extern const app::providers::Provider<std::shared_ptr<InvoiceRecoveryStore>> invoiceRecoveryStoreProvider;

} // namespace korvik::invoices
