/*
 * Holds one optional proof and announces its changes; record and clear both go through setProof,
 * the only place that writes it.
 */
#include "features/invoices/application/sef_storno_refresh.h"

namespace korvik::invoices {

SefStornoRefresh::SefStornoRefresh(QObject *parent) : QObject(parent) {}

SefRefreshProof SefStornoRefresh::record(const database::Invoice &invoice)
{
    SefRefreshProof proof = SefRefreshProof::fromInvoice(invoice);
    setProof(proof);
    return proof;
}

void SefStornoRefresh::clear()
{
    setProof(std::nullopt);
}

void SefStornoRefresh::setProof(std::optional<SefRefreshProof> proof)
{
    // An equal proof returns before the signal, so clearing twice notifies listeners at most once.
    if (proof == m_proof)
        return;
    m_proof = std::move(proof);
    Q_EMIT proofChanged();
}

} // namespace korvik::invoices
