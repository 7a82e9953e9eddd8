// The backup file reader on arbitrary bytes: only its own refusal may escape, and a file it
// accepts writes a document that reads back as the same dataset.

#include "features/backup/domain/backup_dataset.h"
#include "fuzz_support.h"

using namespace korvik;
using namespace korvik::backup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const RefusingSefHistoricalReader sefReader;
    std::optional<ValidatedBackup> backup;
    try {
        backup = parseAndValidateBytes(fuzz::bytes(data, size), sefReader);
    } catch (const BackupFormatException &) {
        return 0;
    }
    const ValidatedBackup again = parseAndValidateBytes(backup->document.encodeUtf8(), sefReader);
    fuzz::require(again.dataset == backup->dataset, "an accepted backup reads back as the same dataset");
    fuzz::require(again.summary.invoiceCount == backup->summary.invoiceCount, "the summary is the same");
    return 0;
}
