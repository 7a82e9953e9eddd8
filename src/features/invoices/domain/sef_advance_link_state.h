#pragma once

#include <QString>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// Whether an advance invoice can stand behind a final SEF invoice, decided from the
// advance's row alone (the advance picker's label, the SEF validation of a final invoice).
class SefAdvanceLinkState
{
public:
    // Why the advance cannot be linked, first match wins.
    enum class BlockReason {
        uncertain,       // a send or a storno whose outcome nobody has proven
        storno,          // SEF holds it as cancelled
        missingIdentity, // SEF holds no confirmed document for it
        notReady,        // confirmed, but not a paid advance of a known environment in a usable status
    };

    static SefAdvanceLinkState fromInvoice(const database::Invoice &advance);

    std::optional<BlockReason> blockReason() const { return m_blockReason; }
    bool linkable() const { return !m_blockReason.has_value(); }
    // The block reason's user text naming the advance by its label; empty when linkable.
    QString problem(const QString &advanceLabel) const;
    // "SEF: Potrebna provera", "SEF: Slanje neuspešno", "NIJE NA SEF-u", "SEF: Poslato" or
    // "SEF: " and the label of the status SEF reported.
    const QString &label() const { return m_label; }

private:
    std::optional<BlockReason> m_blockReason;
    QString m_label;
};

// May the local copy of this advance go: never for another kind; always when its SEF record
// need not be kept; otherwise only when SEF holds a confirmed document of a known environment
// and neither the send nor a storno is still waiting for its outcome, so that nothing the
// history import would need to match is lost.
bool canRemoveLocalAdvance(const database::Invoice &invoice);

} // namespace korvik::invoices
