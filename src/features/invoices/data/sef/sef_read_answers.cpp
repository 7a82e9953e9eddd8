/*
 * Turns the raw bytes of an answer into ids and statuses, or refuses the answer as a whole. The
 * JSON readers start with parseJson(), which settles that the text is sound, and then check shape,
 * count and values; one bad item fails the entire list instead of being skipped. checkXml() only
 * judges and returns nothing. No state is kept between calls.
 */
#include "features/invoices/data/sef/sef_read_answers.h"

#include "core/errors/errors.h"
#include "core/xml/xml_document.h"
#include "features/invoices/domain/sef_read_failure.h"

#include <set>
#include <string>
#include <vector>

namespace korvik::invoices::sef_answers {

namespace {

// Being noreturn, it lets the code after a check use the pointer or optional without an else
// branch.
[[noreturn]] void unexpected()
{
    throw SefReadException(SefReadFailure::unexpected);
}

// The value of the first member whose lower-case name is `lowerName`; null when none.
const Json *member(const Json &object, QStringView lowerName)
{
    // The result points into `object`, so the caller must keep the parsed answer alive while using
    // it.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (json::fromUtf8(it.key()).toLower() == lowerName)
            return &it.value();
    }
    return nullptr;
}

// Whether an object of the text, already parsed as JSON, names a member twice. The parsed
// value cannot tell: a repeated name keeps only one of its values. Names are compared as
// decoded ("St\u0061tus" is "Status").
bool repeatsAName(const QByteArray &text)
{
    // One frame per open bracket, so names are compared only within their own object:
    // {"a":1,"b":{"a":2}} has no repeat.
    struct Frame
    {
        bool object = false;
        std::set<std::string> names;
    };
    std::vector<Frame> open;
    // True only where the next string is a member name, after "{" or an object's comma. In
    // {"a":"a"} the colon clears it, so the value is not taken for a second name.
    bool nameNext = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            bool escaped = false;
            while (end < text.size() && text.at(end) != '"') {
                escaped = escaped || text.at(end) == '\\';
                // A backslash takes the next byte with it, so an escaped quote does not end the
                // string.
                end += text.at(end) == '\\' ? 2 : 1;
            }
            if (nameNext && !open.empty() && open.back().object) {
                const QByteArray literal = text.mid(i, end - i + 1);
                const std::string name = escaped ? json::parse(literal).get<std::string>()
                                                 : literal.mid(1, literal.size() - 2).toStdString();
                if (!open.back().names.insert(name).second)
                    return true;
                nameNext = false;
            }
            // Jumps to the closing quote, so brackets and commas inside a string are not read as
            // structure.
            i = end;
        } else if (c == '{' || c == '[') {
            open.push_back({c == '{', {}});
            nameNext = c == '{';
        } else if (c == '}' || c == ']') {
            if (!open.empty())
                open.pop_back();
            nameNext = false;
        } else if (c == ',') {
            // A comma is followed by a name in an object but by a value in an array.
            nameNext = !open.empty() && open.back().object;
        } else if (c == ':') {
            nameNext = false;
        }
    }
    return false;
}

} // namespace

Json parseJson(const QByteArray &body)
{
    // No JSON text holds a raw NUL, and nlohmann's parser takes one for the end of the input:
    // "7\0<anything>" would read as 7.
    if (body.contains('\0'))
        unexpected();
    try {
        Json value = json::parse(body);
        // Runs after the parse because the scan relies on well-formed text, with closed strings
        // and matching brackets.
        if (repeatsAName(body))
            unexpected();
        return value;
    } catch (const Error &) {
        unexpected();
    }
}

SefStatusDetails readStatus(const QByteArray &body, qint64 salesInvoiceId, std::optional<qint64> expectedInvoiceId)
{
    const Json answer = parseJson(body);
    if (!answer.is_object())
        unexpected();
    const Json *status = member(answer, u"status");
    const Json *invoiceId = member(answer, u"invoiceid");
    if (!status || !invoiceId)
        unexpected();
    const std::optional<QString> text = json::toQString(*status);
    const std::optional<qint64> id = json::toInt64(*invoiceId);
    if (!text || !id || *id <= 0)
        unexpected();
    // With sales id 7 and expected id 9, an answer of 7 or 9 passes and 8 fails. Without an
    // expected id, any positive one passes.
    if (expectedInvoiceId && *id != salesInvoiceId && *id != *expectedInvoiceId)
        unexpected();
    // Counted in code points, so a character stored as a surrogate pair counts once.
    const qsizetype length = text->toUcs4().size();
    if (length < 1 || length > 100)
        unexpected();
    for (const QChar c : *text) {
        if (c.unicode() < 0x20)
            unexpected();
    }
    return {*id, *text};
}

QList<qint64> readIdList(const QByteArray &body, QStringView lowerCaseKey)
{
    const Json answer = parseJson(body);
    if (!answer.is_object())
        unexpected();
    const Json *list = nullptr;
    // Walks all members instead of stopping at the first match: names that differ only in case are
    // no repeat to parseJson(), but are ambiguous here.
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        if (json::fromUtf8(it.key()).toLower() != lowerCaseKey)
            continue;
        if (list)
            unexpected();
        list = &it.value();
    }
    // The limit applies before repeats are dropped, so 10,001 copies of one id are refused.
    if (!list || !list->is_array() || qsizetype(list->size()) > maxIds)
        unexpected();
    QList<qint64> ids;
    // The set finds repeats while the list keeps the order: 5, 3, 5 becomes 5, 3.
    QSet<qint64> seen;
    for (const Json &item : *list) {
        const std::optional<qint64> id = json::toInt64(item);
        if (!id || *id <= 0)
            unexpected();
        if (!seen.contains(*id)) {
            seen.insert(*id);
            ids.append(*id);
        }
    }
    return ids;
}

QSet<qint64> readChangedIds(const QByteArray &body)
{
    const Json answer = parseJson(body);
    if (!answer.is_array() || qsizetype(answer.size()) > maxIds)
        unexpected();
    // An empty array is valid and gives an empty set. Repeated ids merge, and other members of an
    // item are ignored.
    QSet<qint64> ids;
    for (const Json &item : answer) {
        if (!item.is_object())
            unexpected();
        const auto found = item.find("salesInvoiceId");
        if (found == item.end())
            unexpected();
        const std::optional<qint64> id = json::toInt64(*found);
        if (!id || *id < 1)
            unexpected();
        ids.insert(*id);
    }
    return ids;
}

void checkXml(const QByteArray &body, qsizetype maxBytes)
{
    try {
        const xml::XmlDocument document = xml::readXml(body, maxBytes);
        if (document.root().localName.isEmpty())
            unexpected();
    } catch (const FormatError &) {
        unexpected();
    }
}

} // namespace korvik::invoices::sef_answers
