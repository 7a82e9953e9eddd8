#pragma once

// The editor's recovery state: the whole input as one JSON object, written into the recovery
// slot and, as compact text, the fingerprint the unsaved-changes test compares. The order of
// the keys is part of that text, so it never changes.

#include "core/json/json.h"

#include <QDate>
#include <QString>

#include <optional>

namespace korvik::invoices {

class InvoiceEditorPageState;

// What a historical entry adds in front of the rest ("number", "paid", "payment").
struct InvoiceHistoricalRecoveryValues
{
    QString number;
    bool paid = false;
    std::optional<QDate> paidOn;

    friend bool operator==(const InvoiceHistoricalRecoveryValues &, const InvoiceHistoricalRecoveryValues &) = default;
};

// A calendar day as the state writes it: the local ISO text of its midnight
// ("2025-03-05T00:00:00.000").
QString invoiceRecoveryDayText(QDate day);

// The state of `state`, keys in their fixed order; `historical` only for a historical entry.
Json invoiceRecoveryState(const InvoiceEditorPageState &state,
                          const std::optional<InvoiceHistoricalRecoveryValues> &historical);

// A historical draft written before the present format (no "invoiceType"; "type",
// "turnoverKind", "discount", "note" and "notes" for the selected templates) laid over the
// present state of the screen: every stored key over it, then the renamed ones, every item
// with its catalog flag off.
Json upgradeEarlierHistoricalDraft(const Json &present, const Json &stored);

// Reads every value of `stored` first and only then sets the fields, so a wrong JSON type or
// an enumeration name that does not exist (FormatError) leaves the state as it was. Returns
// the historical values for a historical entry, else absent.
std::optional<InvoiceHistoricalRecoveryValues> applyInvoiceRecoveryState(InvoiceEditorPageState &state,
                                                                         const Json &stored, bool historical);

} // namespace korvik::invoices
