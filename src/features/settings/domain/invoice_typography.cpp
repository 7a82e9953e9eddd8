/*
 * Keeps the font choices of the invoice text sections and moves them to and from JSON. Two tables
 * tie each enumerator to its stored code and its label, and the free functions are lookups in
 * them. The typography holds entries just for sections that differ from the default style, and
 * both the reader and callers add entries through withStyle, which keeps that rule. Reading is
 * lenient: a bad value falls back to its default without spoiling its neighbours.
 */
#include "features/settings/domain/invoice_typography.h"

#include "features/settings/domain/coded_table.h"

namespace korvik::settings {

namespace {

using detail::CodedEntry;
using detail::CodedTable;

// The family names are the stored codes; they have no label of their own.
constexpr CodedTable<InvoiceFontFamily, 3> kFamilies{{{
    {InvoiceFontFamily::roboto, "Roboto", "Roboto"},
    {InvoiceFontFamily::dejaVuSans, "DejaVu Sans", "DejaVu Sans"},
    {InvoiceFontFamily::dejaVuSerif, "DejaVu Serif", "DejaVu Serif"},
}}};

// The middle column is the key in stored JSON, so changing it orphans styles already saved; the
// last column is display text.
constexpr CodedTable<InvoiceTextSection, 9> kSections{{{
    {InvoiceTextSection::title, "title", "Naslov"},
    {InvoiceTextSection::issuer, "issuer", "Izdavalac"},
    {InvoiceTextSection::client, "client", "Kupac"},
    {InvoiceTextSection::details, "details", "Podaci dokumenta"},
    {InvoiceTextSection::items, "items", "Stavke"},
    {InvoiceTextSection::totals, "totals", "Iznosi"},
    {InvoiceTextSection::payment, "payment", "Plaćanje"},
    {InvoiceTextSection::notes, "notes", "Napomene"},
    {InvoiceTextSection::footer, "footer", "Podnožje"},
}}};

std::optional<double> sizeOf(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    const double size = value.get<double>();
    // Both limits are allowed, so 6 and 36 pass and 5.9 does not. The range is tested in the
    // negated form because NaN fails every comparison and is thus refused too.
    if (!(size >= InvoiceTextStyle::minSizePt && size <= InvoiceTextStyle::maxSizePt))
        return std::nullopt;
    return size;
}

} // namespace

QString invoiceFontFamilyName(InvoiceFontFamily family)
{
    return kFamilies.code(family);
}

InvoiceFontFamily invoiceFontFamilyFromName(const QString &name)
{
    return kFamilies.fromCode(name).value_or(InvoiceFontFamily::roboto);
}

QList<InvoiceFontFamily> allInvoiceFontFamilies()
{
    return kFamilies.values();
}

QString invoiceTextSectionCode(InvoiceTextSection section)
{
    return kSections.code(section);
}

QString invoiceTextSectionLabel(InvoiceTextSection section)
{
    return kSections.label(section);
}

std::optional<InvoiceTextSection> invoiceTextSectionFromCode(const QString &code)
{
    return kSections.fromCode(code);
}

QList<InvoiceTextSection> allInvoiceTextSections()
{
    return kSections.values();
}

InvoiceTextStyle InvoiceTypography::styleOf(InvoiceTextSection section) const
{
    // QMap::value gives a default-constructed style for a missing section and adds no entry.
    return m_styles.value(section);
}

InvoiceTypography InvoiceTypography::withStyle(InvoiceTextSection section, const InvoiceTextStyle &style) const
{
    InvoiceTypography copy = *this;
    // Dropping a default style instead of storing it keeps isDefault and operator== truthful:
    // setting a size and then clearing it gives a value equal to the untouched one.
    if (style == InvoiceTextStyle())
        copy.m_styles.remove(section);
    else
        copy.m_styles.insert(section, style);
    return copy;
}

Json InvoiceTypography::toJson() const
{
    Json root = Json::object();
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it) {
        Json entry = Json::object();
        entry["family"] = json::string(invoiceFontFamilyName(it.value().family));
        // An absent size or weight is written as null, which the reader takes as absent again, so
        // a saved style survives the round trip.
        entry["size"] = it.value().sizePt ? Json(*it.value().sizePt) : Json(nullptr);
        entry["bold"] = it.value().bold ? Json(*it.value().bold) : Json(nullptr);
        root[json::toUtf8(invoiceTextSectionCode(it.key()))] = std::move(entry);
    }
    return root;
}

InvoiceTypography InvoiceTypography::fromJson(const Json &json)
{
    InvoiceTypography typography;
    if (!json.is_object())
        return typography;
    // The loop goes over the known sections and not over the JSON keys, so foreign keys are passed
    // by without a check of their own.
    for (const InvoiceTextSection section : allInvoiceTextSections()) {
        const auto entry = json.find(json::toUtf8(invoiceTextSectionCode(section)));
        if (entry == json.end() || !entry->is_object())
            continue;
        InvoiceTextStyle style;
        if (const auto family = entry->find("family"); family != entry->end())
            style.family = invoiceFontFamilyFromName(json::toQString(*family).value_or(QString()));
        // Each component is judged alone: family "DejaVu Sans", size 50 and bold true read as
        // DejaVu Sans, bold, at the theme's size.
        if (const auto size = entry->find("size"); size != entry->end())
            style.sizePt = sizeOf(*size);
        if (const auto bold = entry->find("bold"); bold != entry->end() && bold->is_boolean())
            style.bold = bold->get<bool>();
        // An entry whose values all read as defaults leaves nothing in the map, because withStyle
        // removes it.
        typography = typography.withStyle(section, style);
    }
    return typography;
}

} // namespace korvik::settings
