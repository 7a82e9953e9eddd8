#pragma once

#include "app/design/design_unavailable_page.h"

namespace korvik::settings {

// STAND-IN for the invoice settings page (numbering, notes, payment QR code, logo, fonts,
// layout, default payment term, limits), which comes with the invoice settings: a page with
// its title that says it is not available yet. The settings hub and the first run already
// open it under its own name.
class InvoiceSettingsPage : public design::DesignUnavailablePage
{
    Q_OBJECT

public:
    static QString title() { return QStringLiteral("Podešavanja faktura"); }

    explicit InvoiceSettingsPage(QWidget *parent = nullptr) : DesignUnavailablePage(title(), parent) {}
};

} // namespace korvik::settings
