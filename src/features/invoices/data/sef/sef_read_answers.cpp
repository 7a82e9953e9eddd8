#include "features/invoices/data/sef/sef_read_answers.h"

#include "core/errors/errors.h"
#include "core/xml/xml_document.h"
#include "features/invoices/domain/sef_read_failure.h"

#include <set>
#include <string>
#include <vector>

namespace korvik::invoices::sef_answers {

namespace {

constexpr int maxJsonDepth = 64;

[[noreturn]] void unexpected()
{
    throw SefReadException(SefReadFailure::unexpected);
}

struct RefusedJson
{
};

// The value of the first member whose lower-case name is `lowerName`; null when none.
const Json *member(const Json &object, QStringView lowerName)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (json::fromUtf8(it.key()).toLower() == lowerName)
            return &it.value();
    }
    return nullptr;
}

} // namespace

Json parseJson(const QByteArray &body)
{
    // The names seen in each object being read, innermost last.
    std::vector<std::set<std::string>> names;
    const Json::parser_callback_t check = [&names](int depth, Json::parse_event_t event, Json &parsed) {
        if (depth > maxJsonDepth)
            throw RefusedJson();
        switch (event) {
        case Json::parse_event_t::object_start:
            names.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            names.pop_back();
            break;
        case Json::parse_event_t::key:
            if (names.empty() || !names.back().insert(parsed.get<std::string>()).second)
                throw RefusedJson();
            break;
        default:
            break;
        }
        return true;
    };
    try {
        return Json::parse(body.constBegin(), body.constEnd(), check);
    } catch (const RefusedJson &) {
        unexpected();
    } catch (const Json::exception &) {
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
    if (expectedInvoiceId && *id != salesInvoiceId && *id != *expectedInvoiceId)
        unexpected();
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
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        if (json::fromUtf8(it.key()).toLower() != lowerCaseKey)
            continue;
        if (list)
            unexpected();
        list = &it.value();
    }
    if (!list || !list->is_array() || qsizetype(list->size()) > maxIds)
        unexpected();
    QList<qint64> ids;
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
