#include "core/json/json.h"

#include "core/errors/errors.h"
#include "core/json/json_nesting.h"

#include <limits>
#include <new>

namespace korvik::json {

namespace {

// The parser's text ends with the token it last read, which may be a whole megabyte of
// someone's file; the position at the start is what a reader needs.
constexpr qsizetype kParseErrorLength = 160;

} // namespace

Json parse(std::string_view utf8)
{
    try {
        LimitedParse<Json> parsed = parseLimited<Json>(utf8);
        if (parsed.failure == ParseFailure::none)
            return std::move(parsed.value);
        if (parsed.failure == ParseFailure::tooDeep)
            throw FormatError(TechnicalText(
                QStringLiteral("Neispravan JSON: nizovi i objekti su ugnežđeni dublje od %1 nivoa.").arg(kMaxNesting)));
        QString reason = QString::fromStdString(parsed.reason);
        if (reason.size() > kParseErrorLength)
            reason = reason.left(kParseErrorLength) + QStringLiteral("…");
        throw FormatError(TechnicalText(QStringLiteral("Neispravan JSON: ") + reason));
    } catch (const std::bad_alloc &) {
        throw FormatError(TechnicalText(QStringLiteral("Neispravan JSON: tekst je prevelik za raspoloživu memoriju.")));
    }
}

Json parse(const QByteArray &utf8)
{
    return parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

Json parse(const QString &text)
{
    return parse(text.toUtf8());
}

namespace {

QByteArray dump(const Json &value, int indent)
{
    try {
        const std::string text = value.dump(indent, ' ', false, Json::error_handler_t::strict);
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const Json::exception &e) {
        // Only a string that is not valid UTF-8 gets here; such a value was never made from
        // a QString, so it is a fault of the caller, not something to write half-mended.
        throw FormatError(TechnicalText(QStringLiteral("JSON se ne može zapisati: ") + QString::fromUtf8(e.what())));
    }
}

} // namespace

QByteArray toCompact(const Json &value)
{
    return dump(value, -1);
}

QByteArray toIndented(const Json &value)
{
    return dump(value, 2);
}

std::string toUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Json string(const QString &text)
{
    return Json(toUtf8(text));
}

std::optional<qint64> toInt64(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<QString> toQString(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return fromUtf8(value.get_ref<const std::string &>());
}

} // namespace korvik::json
