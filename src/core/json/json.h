#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace korvik::json {

// Objects keep their members in insertion order: stored formats fix the order of their
// keys, which QJsonObject (sorted) cannot keep. Integers stay apart from fractional
// numbers: 1 is an integer, 1.0 is not.
using Json = nlohmann::ordered_json;

// Parses exactly one JSON text (RFC 8259: no comments, no trailing commas, nothing after
// the value, valid UTF-8 only) nested at most kMaxNesting (64) levels (json_nesting.h).
// Throws FormatError with the position of the fault.
Json parse(std::string_view utf8);
Json parse(const QByteArray &utf8);
Json parse(const QString &text);

// Compact text without any white space, in UTF-8.
QByteArray toCompact(const Json &value);
// Text indented by two spaces per level, members one per line, in UTF-8.
QByteArray toIndented(const Json &value);

std::string toUtf8(const QString &text);
QString fromUtf8(const std::string &text);

// A JSON string of the given text.
Json string(const QString &text);

// The value as a signed 64-bit integer, when it is a JSON integer that fits; absent for
// every other value (1.0, "1", an integer above the int64 range).
std::optional<qint64> toInt64(const Json &value);
// The value's text when it is a JSON string, else absent.
std::optional<QString> toQString(const Json &value);

} // namespace korvik::json

namespace korvik {
using json::Json;
}
