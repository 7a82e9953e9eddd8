/*
 * Reads the chosen file into memory once, tells a PDF from an image by its leading bytes and
 * brings both to one QImage. The entry function at the end then shrinks and encodes that image
 * until the PNG fits. Failures in reading or decoding leave through one throwing helper, so those
 * steps hand on only a non-empty result.
 */
#include "features/settings/data/invoice_logo_import.h"

#include "core/errors/errors.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPdfDocument>

#include <algorithm>

namespace korvik::settings {

namespace {

// Enough for the widest logo the settings allow at print resolution.
constexpr int kTargetSidePixels = 1200;
// Below this a logo is no longer worth printing.
constexpr int kSmallestSidePixels = 200;

[[noreturn]] void refuse(const char *text)
{
    throw ArgumentError(QStringLiteral("logo"), QString::fromUtf8(text));
}

QByteArray readCapped(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse("Logo nije moguće pročitati.");
    if (file.size() > InvoiceLogo::maxFileBytes)
        refuse("Logo može imati najviše 5 MB.");
    // Read one byte past the cap: a file that grew after the size check is refused too.
    const QByteArray bytes = file.read(InvoiceLogo::maxFileBytes + 1);
    if (bytes.size() > InvoiceLogo::maxFileBytes)
        refuse("Logo može imati najviše 5 MB.");
    // read() gives an empty array both for an empty file and for a failed read, so this one test
    // covers both.
    if (bytes.isEmpty())
        refuse("Logo nije moguće pročitati.");
    return bytes;
}

// Scales so that the longer side becomes `side`: a page of 600 x 800 points with side 1200 has
// scale 1.5 and gives 900 x 1200. A very thin page would round down to 0 on its short side, hence
// the minimum of 1.
QSize fitted(QSizeF size, int side)
{
    if (size.isEmpty())
        return {};
    const double scale = side / std::max(size.width(), size.height());
    return QSize(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
}

QImage firstPdfPage(const QByteArray &bytes)
{
    // Declared before the document so that it is destroyed after it: the document reads from this
    // device while it renders.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    // A random-access device loads at once, so the status is final here.
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        refuse("PDF logotipa nije moguće otvoriti.");
    const QSize size = fitted(document.pagePointSize(0), kTargetSidePixels);
    const QImage page = size.isEmpty() ? QImage() : document.render(0, size);
    if (page.isNull())
        refuse("PDF logotipa nije moguće otvoriti.");
    return page;
}

QImage decodedImage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Taken from the header without decoding, so the pixel limit below applies before memory is
    // spent on the picture.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        refuse("Izabrana datoteka nije slika ni PDF.");
    // Widened before multiplying: 50000 x 50000 is 2.5 billion, which does not fit an int.
    if (qint64(size.width()) * size.height() > InvoiceLogo::maxSourcePixels)
        refuse("Slika logotipa je prevelika: najviše 40 miliona piksela.");
    const QImage image = reader.read();
    if (image.isNull())
        refuse("Izabrana datoteka nije slika ni PDF.");
    return image;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

InvoiceLogo importInvoiceLogo(const QString &path, double widthMm)
{
    const QByteArray bytes = readCapped(path);
    QImage image = bytes.startsWith("%PDF-") ? firstPdfPage(bytes) : decodedImage(bytes);
    if (std::max(image.width(), image.height()) > kTargetSidePixels)
        image = image.scaled(kTargetSidePixels, kTargetSidePixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png = pngOf(image);
    // An image that does not compress (a photograph, noise) is made smaller until it fits.
    while (png.size() > InvoiceLogo::maxPngBytes) {
        // Starting from 1200 the sides tried are 900, 675, 506, 379, 284 and 213; the next would
        // be 159, below the minimum, so the loop ends with a refusal.
        const int side = std::max(image.width(), image.height()) * 3 / 4;
        if (side < kSmallestSidePixels)
            refuse("Logo je prevelik i posle smanjivanja. Izaberite jednostavniju sliku.");
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        png = pngOf(image);
    }
    if (!InvoiceLogo::isAcceptablePng(png))
        refuse("Izabrana datoteka nije slika ni PDF.");
    // A width outside the range is moved to the nearer bound, not refused.
    return InvoiceLogo{png, std::clamp(widthMm, InvoiceLogo::minWidthMm, InvoiceLogo::maxWidthMm)};
}

} // namespace korvik::settings
