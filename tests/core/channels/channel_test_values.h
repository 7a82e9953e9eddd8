/*
 * Lets Qt Test carry channel values through data tables and print them when a comparison fails;
 * the toString() overloads sit in the values' own namespace, where argument-dependent lookup finds
 * them.
 */
#pragma once

// Readable QCOMPARE failures and data-table columns for channel values.

#include "core/channels/encodable_value.h"
#include "core/channels/standard_method_codec.h"

#include <QDebug>
#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(korvik::channels::EncodableValue)
Q_DECLARE_METATYPE(korvik::channels::MethodCall)
Q_DECLARE_METATYPE(korvik::channels::MethodResponse)

namespace korvik::channels {

inline char *toString(const EncodableValue &value)
{
    QString text;
    QDebug(&text) << value;
    // Qt Test frees the text with delete[], which is what qstrdup() allocates for.
    return qstrdup(text.toUtf8().constData());
}

inline char *toString(const MethodResponse &response)
{
    QString text;
    QDebug debug(&text);
    switch (response.kind) {
    case MethodResponse::Kind::Success:
        debug << "success" << response.value;
        break;
    case MethodResponse::Kind::Error:
        // Prints a missing message differently from an empty one.
        debug << "error" << response.error.code << response.error.message.value_or(QStringLiteral("<null>"))
              << response.error.details;
        break;
    case MethodResponse::Kind::NotImplemented:
        debug << "not implemented";
        break;
    }
    return qstrdup(text.toUtf8().constData());
}

} // namespace korvik::channels
