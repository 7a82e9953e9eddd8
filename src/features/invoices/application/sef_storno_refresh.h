#pragma once

#include "features/invoices/domain/sef_refresh_proof.h"

#include <QObject>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// The refresh proof of one document, kept for as long as the workspace is open: the invoice
// action controller clears it before it refreshes the SEF status and when a storno or refresh
// of a SEF-exposed document fails, and records it after each refresh the user asked for.
class SefStornoRefresh : public QObject
{
    Q_OBJECT

public:
    explicit SefStornoRefresh(QObject *parent = nullptr);

    const std::optional<SefRefreshProof> &proof() const { return m_proof; }

    // The proof of the re-read row, which becomes the state. Throws StateError when the row has
    // no status-check time (the caller refuses earlier).
    SefRefreshProof record(const database::Invoice &invoice);
    void clear();

Q_SIGNALS:
    // The proof was recorded or cleared and differs from the one before.
    void proofChanged();

private:
    void setProof(std::optional<SefRefreshProof> proof);

    std::optional<SefRefreshProof> m_proof;
};

} // namespace korvik::invoices
