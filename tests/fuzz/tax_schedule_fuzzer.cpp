// The stored tax schedule and the payment-purpose template on arbitrary text: decoding never
// fails and what it gives is stored and decoded back unchanged; a purpose stays within the
// 35 UTF-16 units of the IPS purpose field and never splits a surrogate pair.

#include "features/taxes/domain/tax_labels.h"
#include "features/taxes/domain/tax_schedule.h"
#include "fuzz_support.h"

using namespace korvik;

namespace {

bool wellFormed(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzz::text(data, size);
    const taxes::TaxSchedule schedule = taxes::TaxSchedule::decode(text);
    fuzz::require(schedule.isValid(), "a decoded schedule is valid");
    fuzz::require(taxes::TaxSchedule::decode(schedule.encode()) == schedule,
                  "a schedule decodes back from its stored form");

    // The first two bytes choose the period: a month 0..12, quarterly or not, a year.
    const int month = size > 0 ? data[0] % 13 : 3;
    const bool quarterly = size > 0 && (data[0] & 0x80) != 0 && month != 0;
    const int year = 2000 + (size > 1 ? data[1] : 25);
    const QString purpose = taxes::expandTaxPurpose(text, month, quarterly, year);
    fuzz::require(purpose.size() <= taxes::kTaxPurposeLimit, "a purpose fits the IPS purpose field");
    fuzz::require(!wellFormed(text) || wellFormed(purpose), "a purpose splits no surrogate pair");
    return 0;
}
