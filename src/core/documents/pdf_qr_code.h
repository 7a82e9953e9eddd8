#pragma once

#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QPainterPath;

namespace korvik::documents {

// The modules of a QR code: size x size cells, dark or light, row by row.
class QrModules
{
public:
    // The QR code of the text's UTF-8 bytes at error correction level M (what banking apps
    // read reliably from print). Throws FormatError when the text is too long for any QR
    // version.
    static QrModules encode(const QString &text);

    int size() const { return m_size; }
    bool isDark(int x, int y) const { return m_dark[std::size_t(y) * std::size_t(m_size) + std::size_t(x)]; }

    // The dark modules as filled rectangles inside `square` (a quiet zone of four modules on
    // each side included), so the code stays vector art at any zoom and printer resolution.
    QPainterPath path(const QRectF &square) const;

private:
    static QrModules encodeAnew(const QString &text);

    int m_size = 0;
    std::vector<bool> m_dark;
};

// Fills the code's outline in black on a white square.
void paintQrCode(QPainter &painter, const QRectF &square, const QrModules &modules);

} // namespace korvik::documents
