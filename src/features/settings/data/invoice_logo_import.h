#pragma once

#include "features/settings/domain/invoice_branding.h"

#include <QString>

namespace korvik::settings {

// Turns the file the user chose (an image, or a PDF whose first page is rendered) into the
// stored logo: a PNG within the caps of InvoiceLogo, scaled down when it is larger than a
// printed logo needs. The file is outside input: its size is checked before it is read and
// an image's pixel count before it is decoded. Refusals are ArgumentErrors with the user
// text; nothing is stored by this function. Blocking: run it off the UI thread.
InvoiceLogo importInvoiceLogo(const QString &path, double widthMm = InvoiceLogo::defaultWidthMm);

} // namespace korvik::settings
