// SEF's answers as a server could send them: the status answer, the two id lists, the
// changes and a Retry-After value (the first byte picks which). A reader gives its value or
// refuses with SefReadException `unexpected`, nothing else; what it gives keeps to its rules.

#include "features/invoices/data/sef/sef_read_answers.h"
#include "features/invoices/domain/sef_read_failure.h"
#include "fuzz_support.h"

#include <QSet>

using namespace korvik;
using invoices::SefReadException;
using invoices::SefReadFailure;

namespace {

// Takes the result of either id list reader; going through the list while filling the set catches
// an id that comes back later in the list.
void checkIds(const QList<qint64> &ids)
{
    fuzz::require(ids.size() <= invoices::sef_answers::maxIds, "at most 10,000 ids");
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        fuzz::require(id > 0, "an id is positive");
        fuzz::require(!seen.contains(id), "an id comes once");
        seen.insert(id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Without a first byte there is nothing to pick a reader with, and size - 1 below would wrap
    // round to a huge length.
    if (size == 0)
        return 0;
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    try {
        // The same byte also carries a flag for the status case: 0x82 is 130, 130 % 5 is 0 and bit
        // 0x80 is set, so the status is read with 77 as the expected id, while 0x00 reads it
        // without one.
        switch (data[0] % 5) {
        case 0: {
            const std::optional<qint64> expected = data[0] & 0x80 ? std::optional<qint64>(77) : std::nullopt;
            const invoices::SefStatusDetails details = invoices::sef_answers::readStatus(body, 12, expected);
            fuzz::require(details.invoiceId > 0, "the invoice id is positive");
            fuzz::require(!expected || details.invoiceId == 12 || details.invoiceId == 77, "the id is one expected");
            // Counted in code points, so a surrogate pair is one character: 100 of them pass
            // although size() would be 200.
            const qsizetype length = details.status.toUcs4().size();
            fuzz::require(length >= 1 && length <= 100, "a status of 1 to 100 characters");
            for (const QChar c : details.status)
                fuzz::require(c.unicode() >= 0x20, "no control character in a status");
            break;
        }
        case 1:
            checkIds(invoices::sef_answers::readIdList(body, u"salesinvoiceids"));
            break;
        case 2:
            checkIds(invoices::sef_answers::readIdList(body, u"purchaseinvoiceids"));
            break;
        case 3: {
            // The reader returns a set, so repeats cannot show here and only the count and the
            // sign are checked.
            const QSet<qint64> ids = invoices::sef_answers::readChangedIds(body);
            fuzz::require(ids.size() <= invoices::sef_answers::maxIds, "at most 10,000 changes");
            for (const qint64 id : ids)
                fuzz::require(id >= 1, "a changed id is positive");
            break;
        }
        default: {
            // A fixed time keeps a recorded input repeatable when its delay depends on the current
            // time.
            const DateTime now = DateTime::utc(2026, 3, 1, 12, 0, 0);
            const auto delay = SefReadException::parseRetryAfter(fuzz::text(data + 1, size - 1), now);
            fuzz::require(!delay || delay->count() >= 0, "a wait is never negative");
            break;
        }
        }
    } catch (const SefReadException &failure) {
        // An exception of another type is not caught and ends the run as a crash.
        fuzz::require(failure.failure() == SefReadFailure::unexpected && !failure.httpStatus(),
                      "a refused answer is unexpected, without a status");
    }
    return 0;
}
