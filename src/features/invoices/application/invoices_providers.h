#pragma once

// The invoices feature's providers of the workspace object graph.

#include "app/providers/provider_family.h"
#include "features/invoices/domain/sef_refresh_proof.h"

#include <QtGlobal>

#include <memory>
#include <optional>

namespace korvik::invoices {

class SefStornoRefresh;

// The refresh-proof notifier of an invoice, by invoice id: one per id for the life of the
// workspace's container (never auto-disposed). Write through record/clear; read the proof
// through sefStornoRefreshProofProvider to follow its changes.
extern const app::providers::ProviderFamily<std::shared_ptr<SefStornoRefresh>, qint64> sefStornoRefreshProvider;

// The current proof of an invoice's notifier. Watching it rebuilds the watcher after every
// record or clear, which the notifier provider alone cannot do: its value, the notifier
// object, never changes.
extern const app::providers::ProviderFamily<std::optional<SefRefreshProof>, qint64> sefStornoRefreshProofProvider;

} // namespace korvik::invoices
