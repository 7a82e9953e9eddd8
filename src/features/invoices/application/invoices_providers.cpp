/*
 * Gives each invoice id a notifier and the proof it holds: the proof provider watches the
 * notifier, returns its current proof and invalidates itself on proofChanged, so that the next
 * build reads the new value.
 */
#include "features/invoices/application/invoices_providers.h"

#include "features/invoices/application/sef_storno_refresh.h"

namespace korvik::invoices {

using app::providers::ProviderFamily;
using app::providers::Ref;

// The factory ignores the id, which only tells the family's instances apart.
const ProviderFamily<std::shared_ptr<SefStornoRefresh>, qint64> sefStornoRefreshProvider{
    QStringLiteral("sefStornoRefreshProvider"), [](Ref &, qint64) { return std::make_shared<SefStornoRefresh>(); }};

const ProviderFamily<std::optional<SefRefreshProof>, qint64> sefStornoRefreshProofProvider{
    QStringLiteral("sefStornoRefreshProofProvider"), [](Ref &ref, qint64 invoiceId) {
        const std::shared_ptr<SefStornoRefresh> notifier = ref.watch(sefStornoRefreshProvider(invoiceId));
        // Disconnected before the next build and at disposal, so a stale Ref is never used.
        const QMetaObject::Connection connection =
            QObject::connect(notifier.get(), &SefStornoRefresh::proofChanged, [ref] { ref.invalidateSelf(); });
        ref.onDispose([connection] { QObject::disconnect(connection); });
        // Read after connecting, so a change signalled from then on invalidates this value.
        return notifier->proof();
    }};

} // namespace korvik::invoices
