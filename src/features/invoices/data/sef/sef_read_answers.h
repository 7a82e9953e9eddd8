#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// The SEF sales document's own invoice id and status, as the status read returns them.
struct SefStatusDetails
{
    qint64 invoiceId = 0;
    QString status;

    friend bool operator==(const SefStatusDetails &, const SefStatusDetails &) = default;
};

// The checks of SEF's answers. Each fails with SefReadException `unexpected` (no status code):
// SEF is outside input, and an answer that is not exactly what the read expects is stored
// nowhere.
namespace sef_answers {

// The most ids one list answer may hold.
inline constexpr qsizetype maxIds = 10000;

// One JSON text (json::parse: at most 64 levels) with no member name repeated within an object
// (a repeat would leave "the first" or "the only" key to the parser's whim).
Json parseJson(const QByteArray &body);

// The status answer: an object with "Status" (a text of 1 to 100 characters without control
// characters) and "InvoiceId" (an integer above 0, equal to the sales id or the expected id
// when one is expected), names matched without case, the first match counting.
SefStatusDetails readStatus(const QByteArray &body, qint64 salesInvoiceId, std::optional<qint64> expectedInvoiceId);

// An id-list answer: an object with exactly one key that reads `lowerCaseKey` in lower case,
// holding at most maxIds integers above 0. Repeats are dropped; the order is SEF's.
QList<qint64> readIdList(const QByteArray &body, QStringView lowerCaseKey);

// The changes answer: an array of at most maxIds objects, each with the integer
// "salesInvoiceId" (exact name) of at least 1.
QSet<qint64> readChangedIds(const QByteArray &body);

// The sales document's XML: strict UTF-8, well-formed through the safe reader, a root with a
// local name. The bytes are the caller's to keep unchanged.
void checkXml(const QByteArray &body, qsizetype maxBytes);

} // namespace sef_answers

} // namespace korvik::invoices
