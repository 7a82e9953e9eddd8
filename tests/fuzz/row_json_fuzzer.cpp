// Every row reader of the backup's JSON form on arbitrary text. A row that reads must
// write the backup form and read back as the same row.

#include "core/database/rows/rows.h"
#include "core/errors/errors.h"
#include "core/json/json.h"
#include "fuzz_support.h"

using namespace korvik;
using namespace korvik::database;

namespace {

template <typename Row> void readAs(const json::Json &value)
{
    std::optional<Row> row;
    try {
        row = Row::fromJson(value);
    } catch (const Error &) {
        return;
    }
    // The backup writing keeps microseconds and the UTC flag, so nothing is lost.
    const json::Json written = row->toJson(ValueSerializer::isoText());
    fuzz::require(Row::fromJson(written) == *row, "a row read back from its own backup form is the same row");
    (void)row->toCompanion().toColumns();
    (void)row->toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    json::Json value;
    try {
        value = json::parse(fuzz::bytes(data, size));
    } catch (const FormatError &) {
        return 0;
    }
    readAs<CatalogItem>(value);
    readAs<Company>(value);
    readAs<Client>(value);
    readAs<BankAccount>(value);
    readAs<Invoice>(value);
    readAs<InvoiceItem>(value);
    readAs<IncomingInvoice>(value);
    readAs<KpoEntry>(value);
    readAs<Payment>(value);
    readAs<InvoiceAdvanceAllocation>(value);
    readAs<InvoiceAuditEntry>(value);
    readAs<TaxObligation>(value);
    readAs<TaxDecision>(value);
    readAs<TaxReference>(value);
    readAs<TaxPeriod>(value);
    readAs<SefSyncLedger>(value);
    return 0;
}
