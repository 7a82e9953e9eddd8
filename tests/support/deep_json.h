#pragma once

#include <QByteArray>

namespace korvik::testsupport {

// Nesting far past any stack a recursive reader could survive; parsers of ours take it.
inline constexpr int kHostileJsonDepth = 100'000;

// JSON text of arrays (or objects with the key "a") nested `levels` deep around a zero.
inline QByteArray deeplyNestedJson(int levels = kHostileJsonDepth, bool objects = false)
{
    const QByteArray open = objects ? QByteArrayLiteral("{\"a\":") : QByteArrayLiteral("[");
    const QByteArray close = objects ? QByteArrayLiteral("}") : QByteArrayLiteral("]");
    QByteArray text;
    text.reserve(levels * (open.size() + close.size()) + 1);
    for (int i = 0; i < levels; ++i)
        text += open;
    text += '0';
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

} // namespace korvik::testsupport
