#include "core/documents/pdf_qr_code.h"

#include "core/errors/errors.h"

#include <QPainter>
#include <QPainterPath>

#include <qrcodegen.hpp>

#include <stdexcept>

namespace korvik::documents {

namespace {
constexpr int kQuietZone = 4;
}

QrModules QrModules::encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    try {
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(utf8.constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        QrModules modules;
        modules.m_size = code.getSize();
        modules.m_dark.resize(std::size_t(modules.m_size) * std::size_t(modules.m_size));
        for (int y = 0; y < modules.m_size; ++y) {
            for (int x = 0; x < modules.m_size; ++x)
                modules.m_dark[std::size_t(y) * std::size_t(modules.m_size) + std::size_t(x)] = code.getModule(x, y);
        }
        return modules;
    } catch (const std::length_error &) {
        throw FormatError(QStringLiteral("Podaci su predugi za QR kod."));
    }
}

QPainterPath QrModules::path(const QRectF &square) const
{
    QPainterPath path;
    if (m_size == 0)
        return path;
    const double module = square.width() / (m_size + 2 * kQuietZone);
    const QPointF origin = square.topLeft() + QPointF(module * kQuietZone, module * kQuietZone);
    // One rectangle per horizontal run of dark modules; simplified() then merges them into
    // outlines, so no renderer draws seams between neighbouring modules.
    for (int y = 0; y < m_size; ++y) {
        int x = 0;
        while (x < m_size) {
            if (!isDark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_size && isDark(x, y))
                ++x;
            path.addRect(QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module));
        }
    }
    return path.simplified();
}

void paintQrCode(QPainter &painter, const QRectF &square, const QrModules &modules)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(square, Qt::white);
    painter.setBrush(Qt::black);
    painter.drawPath(modules.path(square));
    painter.restore();
}

} // namespace korvik::documents
