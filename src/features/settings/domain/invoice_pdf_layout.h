#pragma once

#include "core/json/json.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace korvik::settings {

// The blocks of the invoice PDF that the company can move.
enum class InvoicePdfBlock { header, client, details, items, totals, payment, notes, qr, footer };

// The block's key in the stored JSON ("header", "client", ...).
QString invoicePdfBlockCode(InvoicePdfBlock block);
// The block's name on the settings page.
QString invoicePdfBlockLabel(InvoicePdfBlock block);
std::optional<InvoicePdfBlock> invoicePdfBlockFromCode(const QString &code);
QList<InvoicePdfBlock> allInvoicePdfBlocks();

// How far a block is moved from its place, in millimetres (right and down are positive).
struct InvoiceBlockOffset
{
    // Further than this would push a block off the printable area of A4.
    static constexpr double maxOffsetMm = 50.0;

    double dxMm = 0.0;
    double dyMm = 0.0;

    friend bool operator==(const InvoiceBlockOffset &, const InvoiceBlockOffset &) = default;
};

// The offsets of the PDF blocks; a block without an offset of its own stays in place.
class InvoicePdfLayout
{
public:
    InvoiceBlockOffset offsetOf(InvoicePdfBlock block) const;
    // Each component is kept within ±maxOffsetMm; a zero offset removes the block's entry.
    InvoicePdfLayout withOffset(InvoicePdfBlock block, InvoiceBlockOffset offset) const;
    bool isDefault() const { return m_offsets.isEmpty(); }

    // {block: {"dx", "dy"}} for the moved blocks.
    Json toJson() const;
    // Unknown blocks and components that are not numbers within range read as 0.
    static InvoicePdfLayout fromJson(const Json &json);

    friend bool operator==(const InvoicePdfLayout &, const InvoicePdfLayout &) = default;

private:
    QMap<InvoicePdfBlock, InvoiceBlockOffset> m_offsets;
};

} // namespace korvik::settings
