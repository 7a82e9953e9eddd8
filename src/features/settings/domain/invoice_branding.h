#pragma once

#include "features/settings/domain/invoice_pdf_layout.h"
#include "features/settings/domain/invoice_typography.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvik::settings {

// The company's logo as the PDF draws it: always a PNG (a PDF or another image is turned into
// one when it is chosen), within the caps below, so a stored row or a restored backup can
// never hand the PDF writer an image of any size.
struct InvoiceLogo
{
    static constexpr qint64 maxFileBytes = 5 * 1024 * 1024; // the file the user chooses
    static constexpr qint64 maxSourcePixels = 40'000'000;   // that file's decoded image
    static constexpr int maxSidePixels = 2000;              // the stored PNG's width and height
    static constexpr qint64 maxPngBytes = 1536 * 1024;      // the stored PNG
    static constexpr double minWidthMm = 10.0;
    static constexpr double maxWidthMm = 120.0;
    static constexpr double defaultWidthMm = 40.0;

    QByteArray png;
    double widthMm = defaultWidthMm;

    // Whether the bytes are a PNG whose header gives a size within the caps.
    static bool isAcceptablePng(const QByteArray &bytes);

    friend bool operator==(const InvoiceLogo &, const InvoiceLogo &) = default;
};

// The branding of the invoice PDF: logo, payment QR code, fonts per text section and block
// offsets, stored in `companies.logo_path` as a typed data URI (README.md).
struct InvoiceBranding
{
    std::optional<InvoiceLogo> logo;
    bool paymentQr = true;
    InvoiceTypography typography;
    InvoicePdfLayout layout;

    // "data:application/vnd.lumeno.invoice-branding+json,"
    static QString uriPrefix();
    static bool isBrandingUri(const QString &text);

    // Reads the column. A value that is not a branding URI of version 1 (an earlier logo
    // path, NULL, damaged text) is the default branding; within a readable URI each part
    // that is invalid reads as its default. Never fails.
    static InvoiceBranding decode(const std::optional<QString> &stored);
    QString encode() const;

    friend bool operator==(const InvoiceBranding &, const InvoiceBranding &) = default;
};

} // namespace korvik::settings
