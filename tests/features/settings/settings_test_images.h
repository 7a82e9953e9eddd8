/*
 * Makes plain PNG files in memory, so that tests need no image files on disk.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace korvik::settings::testing {

// A PNG of one colour.
inline QByteArray pngOf(int width, int height, QColor color = QColor(20, 40, 200))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs the device to be open for writing.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace korvik::settings::testing
