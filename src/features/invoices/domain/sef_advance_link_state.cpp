/*
 * Reduces the SEF columns of one advance row to a block reason and a label, and decides separately
 * whether the local row may be removed. fromInvoice tests its cases in a fixed order and keeps the
 * first that holds; problem later words that stored reason without needing the row. Both decisions
 * lean on hasConfirmedSefDocument and SefEnvironment, so they share one definition of a confirmed
 * document and a known environment.
 */
#include "features/invoices/domain/sef_advance_link_state.h"

#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/sef_environment.h"

#include "core/database/rows/invoice.h"
#include "features/invoices/domain/stored_codes.h"

#include <initializer_list>

namespace korvik::invoices {

SefAdvanceLinkState SefAdvanceLinkState::fromInvoice(const database::Invoice &advance)
{
    SefAdvanceLinkState state;
    const bool uncertainSend = isOneOf(advance.sefStatus, {u"pending", u"unknown", u"sefRejected"});
    const bool uncertainStorno = isOneOf(advance.sefStornoState, {u"pending", u"unknown", u"rejected"});
    const bool failedSend = isOneOf(advance.sefStatus, {u"failed", u"authenticationFailed"});
    const bool confirmed = hasConfirmedSefDocument(advance);
    // Uncertainty has to be tested first: an advance with send state "unknown" and remote status
    // "Storno" becomes uncertain, not storno, and its label asks for a check.
    if (uncertainSend || uncertainStorno) {
        state.m_blockReason = BlockReason::uncertain;
        state.m_label = QStringLiteral("SEF: Potrebna provera");
    } else if (advance.sefRemoteStatus == QStringLiteral("Storno") ||
               advance.sefStornoState == QStringLiteral("confirmed")) {
        state.m_blockReason = BlockReason::storno;
        state.m_label = QStringLiteral("SEF: ") + sefStornoStatusLabel(QStringLiteral("Storno"));
    } else if (!confirmed) {
        // Uncertain sends have already been taken out above, so here the advance has no SEF id
        // above 0. A failed send changes only the label, not the reason.
        state.m_blockReason = BlockReason::missingIdentity;
        state.m_label = failedSend ? QStringLiteral("SEF: Slanje neuspešno") : QStringLiteral("NIJE NA SEF-u");
    } else {
        // Sets the reason but not the label: a confirmed advance that is not yet paid is blocked
        // and still shows its SEF status.
        if (advance.documentKind != QStringLiteral("advance") || advance.status != QStringLiteral("paid") ||
            !SefEnvironment::ofInvoice(advance) || advance.sefRemoteStatus == QStringLiteral("Rejected"))
            state.m_blockReason = BlockReason::notReady;
        state.m_label = advance.sefRemoteStatus
                            ? QStringLiteral("SEF: ") + sefStornoStatusLabel(advance.sefRemoteStatus)
                            : QStringLiteral("SEF: Poslato");
    }
    return state;
}

QString SefAdvanceLinkState::problem(const QString &advanceLabel) const
{
    if (!m_blockReason)
        return QString();
    switch (*m_blockReason) {
    case BlockReason::missingIdentity:
        return QStringLiteral("Avans ") + advanceLabel + QStringLiteral(" nema SEF identitet.");
    case BlockReason::uncertain:
        return QStringLiteral("SEF slanje avansa ") + advanceLabel + QStringLiteral(" zahteva proveru.");
    case BlockReason::storno:
        return QStringLiteral("Avans ") + advanceLabel + QStringLiteral(" je storniran na SEF-u.");
    case BlockReason::notReady:
        return QStringLiteral("Avans ") + advanceLabel + QStringLiteral(" nije spreman za SEF.");
    }
    Q_UNREACHABLE();
    return QString();
}

bool canRemoveLocalAdvance(const database::Invoice &invoice)
{
    if (invoice.documentKind != QStringLiteral("advance"))
        return false;
    if (!mustPreserveSefRecord(invoice))
        return true;
    // The two state lists add to the first test: hasConfirmedSefDocument accepts a "pending" send
    // once a sync or check time is stored, and it does not look at the storno state.
    return hasConfirmedSefDocument(invoice) && SefEnvironment::ofInvoice(invoice).has_value() &&
           !isOneOf(invoice.sefStatus, {u"pending", u"unknown", u"sefRejected"}) &&
           !isOneOf(invoice.sefStornoState, {u"pending", u"unknown", u"rejected"});
}

} // namespace korvik::invoices
