#pragma once

#include "core/json/json.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace korvik::settings {

// The faces shipped with the program (assets/fonts): a document never depends on the fonts
// of the machine that writes it.
enum class InvoiceFontFamily { roboto, dejaVuSans, dejaVuSerif };

// "Roboto", "DejaVu Sans" or "DejaVu Serif".
QString invoiceFontFamilyName(InvoiceFontFamily family);
// Any name but the shipped faces reads as Roboto.
InvoiceFontFamily invoiceFontFamilyFromName(const QString &name);
QList<InvoiceFontFamily> allInvoiceFontFamilies();

// The text sections of the invoice PDF whose font the company can choose.
enum class InvoiceTextSection { title, issuer, client, details, items, totals, payment, notes, footer };

// The section's key in the stored JSON ("title", "issuer", ...).
QString invoiceTextSectionCode(InvoiceTextSection section);
// The section's name on the settings page.
QString invoiceTextSectionLabel(InvoiceTextSection section);
std::optional<InvoiceTextSection> invoiceTextSectionFromCode(const QString &code);
QList<InvoiceTextSection> allInvoiceTextSections();

// The font of one section. An absent size or weight is the PDF theme's own.
struct InvoiceTextStyle
{
    static constexpr double minSizePt = 6.0;
    static constexpr double maxSizePt = 36.0;

    InvoiceFontFamily family = InvoiceFontFamily::roboto;
    std::optional<double> sizePt;
    std::optional<bool> bold;

    friend bool operator==(const InvoiceTextStyle &, const InvoiceTextStyle &) = default;
};

// The fonts and sizes per text section; a section without a style of its own uses the
// default style (Roboto at the theme's size and weight).
class InvoiceTypography
{
public:
    InvoiceTextStyle styleOf(InvoiceTextSection section) const;
    // A style equal to the default removes the section's own style.
    InvoiceTypography withStyle(InvoiceTextSection section, const InvoiceTextStyle &style) const;
    bool isDefault() const { return m_styles.isEmpty(); }

    // {section: {"family", "size", "bold"}} for the sections with a style of their own.
    Json toJson() const;
    // Unknown sections, non-objects and values out of range read as the defaults.
    static InvoiceTypography fromJson(const Json &json);

    friend bool operator==(const InvoiceTypography &, const InvoiceTypography &) = default;

private:
    QMap<InvoiceTextSection, InvoiceTextStyle> m_styles;
};

} // namespace korvik::settings
