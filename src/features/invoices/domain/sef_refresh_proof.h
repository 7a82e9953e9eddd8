#pragma once

#include "core/time/date_time.h"

#include <QString>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// What a document's stored SEF status was right after the user refreshed it explicitly: the
// status-check time and the remote status, copied from the re-read row. A SEF storno is
// offered only while the row still shows exactly that.
struct SefRefreshProof
{
    DateTime statusCheckedAt;
    std::optional<QString> remoteStatus;

    // Throws StateError when the row has no status-check time: a proof needs a stored read.
    static SefRefreshProof fromInvoice(const database::Invoice &invoice);

    friend bool operator==(const SefRefreshProof &, const SefRefreshProof &) = default;
};

// True when a proof is given and the row's status-check time is the same instant and its
// remote status the same text (two missing ones match). A later status read stores a new
// check time, so it outdates the proof without anyone clearing it.
bool wasSefStatusExplicitlyRefreshed(const database::Invoice &invoice, const std::optional<SefRefreshProof> &proof);

} // namespace korvik::invoices
