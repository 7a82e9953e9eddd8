/*
 * Holds how far each block of the invoice PDF is shifted, keeping entries just for blocks that
 * differ from the default offset. Changes, including those read from JSON, go through withOffset,
 * which limits the values and drops default entries. The block table supplies the JSON keys, the
 * labels and the order of the blocks.
 */
#include "features/settings/domain/invoice_pdf_layout.h"

#include "features/settings/domain/coded_table.h"

#include <algorithm>
#include <cmath>

namespace korvik::settings {

namespace {

// The codes are keys in stored JSON, so renaming one loses the offsets saved under it. A new block
// needs a row here and a higher count: a block without a row would get the first row's code,
// "header".
constexpr detail::CodedTable<InvoicePdfBlock, 9> kBlocks{{{
    {InvoicePdfBlock::header, "header", "Zaglavlje"},
    {InvoicePdfBlock::client, "client", "Kupac"},
    {InvoicePdfBlock::details, "details", "Podaci dokumenta"},
    {InvoicePdfBlock::items, "items", "Stavke"},
    {InvoicePdfBlock::totals, "totals", "Iznosi"},
    {InvoicePdfBlock::payment, "payment", "Plaćanje"},
    {InvoicePdfBlock::notes, "notes", "Napomene"},
    {InvoicePdfBlock::qr, "qr", "QR kod"},
    {InvoicePdfBlock::footer, "footer", "Podnožje"},
}}};

// A stored value beyond the limit becomes 0 rather than the limit, and the other component is
// kept. The negated range test also turns away NaN.
double componentOf(const Json &entry, const char *key)
{
    const auto value = entry.find(key);
    if (value == entry.end() || !value->is_number())
        return 0.0;
    const double mm = value->get<double>();
    if (!(mm >= -InvoiceBlockOffset::maxOffsetMm && mm <= InvoiceBlockOffset::maxOffsetMm))
        return 0.0;
    return mm;
}

double clamped(double mm)
{
    // NaN compares false with both limits, so std::clamp would let it through.
    if (std::isnan(mm))
        return 0.0;
    return std::clamp(mm, -InvoiceBlockOffset::maxOffsetMm, InvoiceBlockOffset::maxOffsetMm);
}

} // namespace

QString invoicePdfBlockCode(InvoicePdfBlock block)
{
    return kBlocks.code(block);
}

QString invoicePdfBlockLabel(InvoicePdfBlock block)
{
    return kBlocks.label(block);
}

std::optional<InvoicePdfBlock> invoicePdfBlockFromCode(const QString &code)
{
    return kBlocks.fromCode(code);
}

QList<InvoicePdfBlock> allInvoicePdfBlocks()
{
    return kBlocks.values();
}

InvoiceBlockOffset InvoicePdfLayout::offsetOf(InvoicePdfBlock block) const
{
    return m_offsets.value(block);
}

InvoicePdfLayout InvoicePdfLayout::withOffset(InvoicePdfBlock block, InvoiceBlockOffset offset) const
{
    InvoicePdfLayout copy = *this;
    offset = {clamped(offset.dxMm), clamped(offset.dyMm)};
    // Moving a block back to the default offset erases its entry, so toJson writes nothing for it.
    if (offset == InvoiceBlockOffset())
        copy.m_offsets.remove(block);
    else
        copy.m_offsets.insert(block, offset);
    return copy;
}

Json InvoicePdfLayout::toJson() const
{
    Json root = Json::object();
    for (auto it = m_offsets.cbegin(); it != m_offsets.cend(); ++it) {
        Json entry = Json::object();
        entry["dx"] = it.value().dxMm;
        entry["dy"] = it.value().dyMm;
        root[json::toUtf8(invoicePdfBlockCode(it.key()))] = std::move(entry);
    }
    return root;
}

InvoicePdfLayout InvoicePdfLayout::fromJson(const Json &json)
{
    InvoicePdfLayout layout;
    if (!json.is_object())
        return layout;
    // Going through the known blocks instead of the JSON keys ignores unknown names.
    for (const InvoicePdfBlock block : allInvoicePdfBlocks()) {
        const auto entry = json.find(json::toUtf8(invoicePdfBlockCode(block)));
        if (entry == json.end() || !entry->is_object())
            continue;
        layout = layout.withOffset(block, {componentOf(*entry, "dx"), componentOf(*entry, "dy")});
    }
    return layout;
}

} // namespace korvik::settings
