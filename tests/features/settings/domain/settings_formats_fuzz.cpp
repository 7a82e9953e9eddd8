// The fuzz entry of the settings' stored formats: the note library in
// `companies.default_invoice_notes` and the branding URI in `companies.logo_path`, both of
// which arrive from backups and other programs. Built into settings_formats_fuzz_test,
// which drives it with mutated seeds; a libFuzzer build links the same function.

#include "features/settings/domain/invoice_branding.h"
#include "features/settings/domain/invoice_note_library.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace korvik::settings;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // Reading never fails, and what is written back reads as the same value.
    const InvoiceNoteLibrary library = InvoiceNoteLibrary::decode(text);
    if (!(InvoiceNoteLibrary::decode(library.encode()) == library))
        std::abort();
    const InvoiceBranding branding = InvoiceBranding::decode(text);
    if (!(InvoiceBranding::decode(branding.encode()) == branding))
        std::abort();
    const InvoiceBranding asUri = InvoiceBranding::decode(InvoiceBranding::uriPrefix() + text);
    if (!(InvoiceBranding::decode(asUri.encode()) == asUri))
        std::abort();
    return 0;
}
