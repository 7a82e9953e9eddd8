#include "core/documents/pdf_qr_code.h"

#include "core/errors/errors.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

#include <qrcodegen.hpp>

#include <stdexcept>
#include <utility>

namespace korvik::documents {

namespace {

constexpr int kQuietZone = 4;

// The last codes made. The live preview writes a new PDF at every pause in typing, and the
// editor shows the same code beside it; most edits (a description, a note, a date) leave
// the payment and so the code unchanged, and choosing its mask is the dear part.
struct RecentCodes
{
    QMutex mutex;
    QList<std::pair<QString, QrModules>> codes;
};

RecentCodes &recentCodes()
{
    static RecentCodes recent;
    return recent;
}

constexpr qsizetype kRecentCodes = 4;

} // namespace

QrModules QrModules::encode(const QString &text)
{
    RecentCodes &recent = recentCodes();
    {
        const QMutexLocker lock(&recent.mutex);
        for (const auto &[known, modules] : std::as_const(recent.codes)) {
            if (known == text)
                return modules;
        }
    }
    QrModules modules = encodeAnew(text);
    const QMutexLocker lock(&recent.mutex);
    if (recent.codes.size() >= kRecentCodes)
        recent.codes.removeFirst();
    recent.codes.append({text, modules});
    return modules;
}

QrModules QrModules::encodeAnew(const QString &text)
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
    path.setFillRule(Qt::WindingFill);
    if (m_size == 0)
        return path;
    const double module = square.width() / (m_size + 2 * kQuietZone);
    const QPointF origin = square.topLeft() + QPointF(module * kQuietZone, module * kQuietZone);
    // Each rectangle spans a run of dark modules and as many rows below as repeat that run,
    // and reaches a hair into its neighbours, so no renderer leaves a seam between modules.
    const double overlap = module * 0.02;
    std::vector<bool> covered(m_dark.size(), false);
    for (int y = 0; y < m_size; ++y) {
        int x = 0;
        while (x < m_size) {
            const std::size_t at = std::size_t(y) * std::size_t(m_size) + std::size_t(x);
            if (!isDark(x, y) || covered[at]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_size && isDark(x, y) && !covered[std::size_t(y) * std::size_t(m_size) + std::size_t(x)])
                ++x;
            const auto sameRun = [&](int row) {
                for (int i = start; i < x; ++i) {
                    if (!isDark(i, row) || covered[std::size_t(row) * std::size_t(m_size) + std::size_t(i)])
                        return false;
                }
                // The run must end where it ends above, or the next rectangle would overlap it.
                return (start == 0 || !isDark(start - 1, row)) && (x == m_size || !isDark(x, row));
            };
            int bottom = y + 1;
            while (bottom < m_size && sameRun(bottom))
                ++bottom;
            for (int row = y; row < bottom; ++row) {
                for (int i = start; i < x; ++i)
                    covered[std::size_t(row) * std::size_t(m_size) + std::size_t(i)] = true;
            }
            path.addRect(QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module + overlap,
                                (bottom - y) * module + overlap));
        }
    }
    return path;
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
