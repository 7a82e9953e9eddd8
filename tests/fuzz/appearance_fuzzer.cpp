// The stored appearance settings and palettes on arbitrary text: decoding never fails,
// and what it gives is stored and decoded back unchanged.

#include "app/theme/appearance_settings.h"
#include "fuzz_support.h"

using namespace korvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const theme::AppearanceSettings settings = theme::AppearanceSettings::decode(fuzz::text(data, size));
    fuzz::require(theme::AppearanceSettings::decode(settings.encode()) == settings,
                  "settings decode back from their stored form");
    const theme::ThemePalette palette = theme::ThemePalette::fromJsonText(fuzz::bytes(data, size));
    fuzz::require(theme::ThemePalette::fromJsonText(palette.toJsonText()) == palette,
                  "a palette decodes back from its stored form");
    return 0;
}
