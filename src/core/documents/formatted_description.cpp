#include "core/documents/formatted_description.h"

#include <nlohmann/json.hpp>

namespace korvik::documents {

namespace {

FormattedDescription plainFallback(const QString &plainText)
{
    if (plainText.isEmpty())
        return FormattedDescription();
    return FormattedDescription({DescriptionRun{plainText, false, false, false}});
}

// Only the JSON value true sets a flag; 1, "true" and the like do not.
bool flag(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

FormattedDescription::FormattedDescription(QList<DescriptionRun> runs)
    : m_runs(std::move(runs))
{
}

FormattedDescription FormattedDescription::read(const std::optional<QString> &json, const QString &plainText)
{
    if (!json)
        return plainFallback(plainText);
    const QByteArray utf8 = json->toUtf8();
    const nlohmann::json decoded = nlohmann::json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_array())
        return plainFallback(plainText);

    QList<DescriptionRun> runs;
    runs.reserve(static_cast<qsizetype>(decoded.size()));
    for (const nlohmann::json &element : decoded) {
        if (!element.is_object())
            return plainFallback(plainText);
        const auto text = element.find("text");
        if (text == element.end() || !text->is_string())
            return plainFallback(plainText);
        const auto &utf8Text = text->get_ref<const std::string &>();
        runs.append(DescriptionRun{QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size())),
                                   flag(element, "bold"), flag(element, "italic"), flag(element, "underline")});
    }
    return FormattedDescription(std::move(runs));
}

QString FormattedDescription::text() const
{
    QString joined;
    for (const DescriptionRun &run : m_runs)
        joined += run.text;
    return joined;
}

QString FormattedDescription::encode() const
{
    // ordered_json keeps the members in insertion order, which the stored form fixes.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const DescriptionRun &run : m_runs) {
        nlohmann::ordered_json object;
        object["text"] = run.text.toStdString();
        object["bold"] = run.bold;
        object["italic"] = run.italic;
        object["underline"] = run.underline;
        array.push_back(std::move(object));
    }
    const std::string dumped = array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return QString::fromUtf8(dumped.data(), static_cast<qsizetype>(dumped.size()));
}

} // namespace korvik::documents
