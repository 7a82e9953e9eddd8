// The reader of stored rich descriptions on arbitrary text. It never fails, and what it
// reads is stored and read back unchanged.

#include "core/documents/formatted_description.h"
#include "fuzz_support.h"

using namespace korvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const documents::FormattedDescription read =
        documents::FormattedDescription::read(fuzz::text(data, size), QStringLiteral("Usluga"));
    fuzz::require(documents::FormattedDescription::read(read.encode(), QString()) == read,
                  "a description reads back from its stored form");
    return 0;
}
