#include "features/invoices/domain/sef_refresh_proof.h"

#include "core/database/rows/invoice.h"
#include "core/errors/errors.h"

namespace korvik::invoices {

SefRefreshProof SefRefreshProof::fromInvoice(const database::Invoice &invoice)
{
    if (!invoice.sefStatusCheckedAt)
        throw StateError(QStringLiteral("SEF status dokumenta još nije proveren."));
    return SefRefreshProof{*invoice.sefStatusCheckedAt, invoice.sefRemoteStatus};
}

bool wasSefStatusExplicitlyRefreshed(const database::Invoice &invoice, const std::optional<SefRefreshProof> &proof)
{
    // The instant decides, not the local/UTC flag: a row read back from the database and the
    // same row kept in memory may differ in that flag alone.
    return proof && invoice.sefStatusCheckedAt &&
           invoice.sefStatusCheckedAt->isAtSameMomentAs(proof->statusCheckedAt) &&
           invoice.sefRemoteStatus == proof->remoteStatus;
}

} // namespace korvik::invoices
