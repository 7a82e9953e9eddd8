/*
 * Turns invoice branding into a data URI with percent-encoded JSON and back. Encoding writes every
 * part, while decoding starts from the default branding and replaces one part at a time, so a
 * damaged part does not cost the others. A logo has to pass the length, base64 and PNG header
 * checks before it is accepted.
 */
#include "features/settings/domain/invoice_branding.h"

#include "core/errors/errors.h"

#include <QUrl>

namespace korvik::settings {

namespace {

// Written by encode and required to match exactly by decode, so raising it makes rows already
// stored read as default branding.
constexpr int kVersion = 1;
// The largest URI worth parsing: a logo at its cap, base64 and percent-encoded, with room
// for the rest.
constexpr qsizetype kMaxUriLength = 8 * 1024 * 1024;

// The caller guarantees four bytes from the given position. The quint8 casts matter where char is
// signed: 0xFF would otherwise widen to 0xFFFFFFFF and overwrite the higher bytes.
quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

std::optional<InvoiceLogo> logoOf(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto mime = json.find("mime");
    const auto base64 = json.find("base64");
    if (mime == json.end() || json::toQString(*mime) != QLatin1String("image/png") || base64 == json.end())
        return std::nullopt;
    // The length is checked before decoding so that oversized text is never expanded. With the cap
    // of 1572864 bytes the limit is (524288 + 1) * 4 = 2097156 characters, which leaves room for
    // padding.
    const std::optional<QString> text = json::toQString(*base64);
    if (!text || text->size() > (InvoiceLogo::maxPngBytes / 3 + 1) * 4)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !InvoiceLogo::isAcceptablePng(*decoded))
        return std::nullopt;
    InvoiceLogo logo;
    logo.png = *decoded;
    // A missing or out-of-range width keeps the default 40 mm and does not reject the image.
    if (const auto width = json.find("widthMm"); width != json.end() && width->is_number()) {
        const double mm = width->get<double>();
        if (mm >= InvoiceLogo::minWidthMm && mm <= InvoiceLogo::maxWidthMm)
            logo.widthMm = mm;
    }
    return logo;
}

} // namespace

bool InvoiceLogo::isAcceptablePng(const QByteArray &bytes)
{
    // The minimum of 33 bytes is the 8-byte signature plus a 25-byte IHDR chunk (length 4, type 4,
    // data 13, checksum 4). It is tested first, which keeps the fixed offsets used below in range.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // The signature, then the IHDR chunk: length 13, type, width, height.
    if (bytes.size() < 33 || bytes.size() > maxPngBytes || !bytes.startsWith(signature) ||
        bytes.mid(12, 4) != QByteArrayLiteral("IHDR") || bigEndian32(bytes, 8) != 13)
        return false;
    // Width starts at 16, after signature, chunk length and chunk type; height follows at 20. Both
    // stay unsigned, so a huge value fails the upper limit instead of turning negative.
    const quint32 width = bigEndian32(bytes, 16);
    const quint32 height = bigEndian32(bytes, 20);
    return width >= 1 && height >= 1 && width <= quint32(maxSidePixels) && height <= quint32(maxSidePixels);
}

QString InvoiceBranding::uriPrefix()
{
    return QStringLiteral("data:application/vnd.lumeno.invoice-branding+json,");
}

bool InvoiceBranding::isBrandingUri(const QString &text)
{
    return text.startsWith(uriPrefix());
}

InvoiceBranding InvoiceBranding::decode(const std::optional<QString> &stored)
{
    InvoiceBranding branding;
    if (!stored || !isBrandingUri(*stored) || stored->size() > kMaxUriLength)
        return branding;
    const QByteArray encoded = stored->mid(uriPrefix().size()).toUtf8();
    Json root;
    try {
        root = json::parse(QByteArray::fromPercentEncoding(encoded));
    } catch (const Error &) {
        return branding;
    }
    // The contains test has to precede at, which throws for a missing key.
    if (!root.is_object() || !root.contains("version") || json::toInt64(root.at("version")) != kVersion)
        return branding;
    if (const auto logo = root.find("logo"); logo != root.end())
        branding.logo = logoOf(*logo);
    if (const auto qr = root.find("paymentQr"); qr != root.end() && qr->is_boolean())
        branding.paymentQr = qr->get<bool>();
    if (const auto typography = root.find("typography"); typography != root.end())
        branding.typography = InvoiceTypography::fromJson(*typography);
    if (const auto layout = root.find("layout"); layout != root.end())
        branding.layout = InvoicePdfLayout::fromJson(*layout);
    return branding;
}

QString InvoiceBranding::encode() const
{
    Json root = Json::object();
    root["version"] = kVersion;
    if (logo) {
        Json entry = Json::object();
        entry["mime"] = "image/png";
        entry["base64"] = logo->png.toBase64().toStdString();
        entry["widthMm"] = logo->widthMm;
        root["logo"] = std::move(entry);
    } else {
        root["logo"] = nullptr;
    }
    root["paymentQr"] = paymentQr;
    root["typography"] = typography.toJson();
    root["layout"] = layout.toJson();
    // Percent-encoding leaves ASCII only, so the Latin-1 conversion loses nothing, even for text
    // outside Latin-1.
    return uriPrefix() + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json::toCompact(root))));
}

} // namespace korvik::settings
