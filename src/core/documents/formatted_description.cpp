/*
 * Converts an item's styled description between a list of runs and its stored JSON array. Reading
 * is all or nothing: either every element decodes, or the result is built from the plain text
 * alone.
 */
#include "core/documents/formatted_description.h"

#include "core/json/json.h"

namespace korvik::documents {

namespace {

// Empty text gives no run instead of one empty run, so isEmpty() holds for the result.
FormattedDescription plainFallback(const QString &plainText)
{
    if (plainText.isEmpty())
        return FormattedDescription();
    return FormattedDescription({DescriptionRun{plainText, false, false, false}});
}

// Only the JSON value true sets a flag; 1, "true" and the like do not.
bool flag(const json::Json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

FormattedDescription::FormattedDescription(QList<DescriptionRun> runs) : m_runs(std::move(runs)) {}

FormattedDescription FormattedDescription::read(const std::optional<QString> &formattedJson, const QString &plainText)
{
    if (!formattedJson)
        return plainFallback(plainText);
    json::Json decoded;
    try {
        decoded = json::parse(*formattedJson);
    } catch (...) {
        // The parser reports malformed text by throwing; catching it here keeps a damaged value
        // from failing the caller.
        return plainFallback(plainText);
    }
    if (!decoded.is_array())
        return plainFallback(plainText);

    // A valid "[]" passes through the loop untouched and gives an empty description; plainText is
    // not used then.
    QList<DescriptionRun> runs;
    runs.reserve(static_cast<qsizetype>(decoded.size()));
    for (const json::Json &element : decoded) {
        // One bad element discards the runs already read, since keeping them would show only part
        // of the text. With [{"text":"A"},5] and the plain text "AB", the result is the single run
        // "AB".
        if (!element.is_object())
            return plainFallback(plainText);
        const auto text = element.find("text");
        if (text == element.end() || !text->is_string())
            return plainFallback(plainText);
        runs.append(DescriptionRun{json::fromUtf8(text->get_ref<const std::string &>()), flag(element, "bold"),
                                   flag(element, "italic"), flag(element, "underline")});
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
    json::Json array = json::Json::array();
    for (const DescriptionRun &run : m_runs) {
        // All four members are written even when a flag is false, though read() also takes a
        // missing flag as false.
        json::Json object = json::Json::object();
        object["text"] = json::toUtf8(run.text);
        object["bold"] = run.bold;
        object["italic"] = run.italic;
        object["underline"] = run.underline;
        array.push_back(std::move(object));
    }
    return QString::fromUtf8(json::toCompact(array));
}

} // namespace korvik::documents
