/*
 * Holds the user's appearance choices as immutable-style values and converts them to and from JSON
 * text. Colours, names and labels come from tables indexed by enum value, and the same member
 * names serve for writing and for reading back. Decoding is tolerant: a bad field falls back by
 * itself, and text that is no JSON object gives the default settings. Changes are made through the
 * with functions, which return a modified copy for the caller to save.
 */
#include "app/theme/appearance_settings.h"

#include "core/json/json.h"

#include <algorithm>

namespace korvik::theme {

namespace {

// One table row: the name stored in JSON, the label shown to the user in UTF-8, and the colour.
struct NamedColor
{
    const char *member;
    const char *label;
    uint32_t argb;
};

// The accent and navigation colours share names, labels and colours where both have them.
constexpr NamedColor kSidebarColors[] = {
    {"blue", "Trevalo plava", 0xFF1E63F3},
    {"navy", "Tamnoplava", 0xFF084C9E},
    {"cyan", "Svetloplava / cyan", 0xFF30B9D2},
    {"teal", "Tirkizna", 0xFF007D83},
    {"green", "Zelena", 0xFF207C43},
    {"purple", "Ljubičasta", 0xFF6D4BC3},
    {"indigo", "Indigo", 0xFF4547A8},
    {"red", "Crvena", 0xFFAC303B},
    {"orange", "Narandžasta", 0xFFCC651F},
    {"amber", "Amber / zlatna", 0xFFE0AE36},
    {"graphite", "Grafitna", 0xFF4B5563},
    {"white", "Bela", 0xFFFFFFFF},
};

// Uses the enum value as the index, so the table rows must stay in the order of the SidebarColor
// enumerators; a row out of place would give a colour the wrong name and fill.
const NamedColor &named(SidebarColor color)
{
    return kSidebarColors[static_cast<int>(color)];
}

// Every accent has a sidebar colour of the same name, and its name, label and colour are all
// looked up through this mapping.
SidebarColor sidebarOf(AppAccent accent)
{
    switch (accent) {
    case AppAccent::Blue:
        return SidebarColor::Blue;
    case AppAccent::Navy:
        return SidebarColor::Navy;
    case AppAccent::Teal:
        return SidebarColor::Teal;
    case AppAccent::Green:
        return SidebarColor::Green;
    case AppAccent::Purple:
        return SidebarColor::Purple;
    case AppAccent::Graphite:
        return SidebarColor::Graphite;
    }
    // Reached only by a value outside the enumerators.
    return SidebarColor::Blue;
}

// Compares with the exact stored spelling, so "Dark" does not match "dark". An unknown name gives
// nothing, and the caller decides on the fallback.
template <typename E> std::optional<E> byMemberName(const QList<E> &values, const Json &value)
{
    const std::optional<QString> text = json::toQString(value);
    if (!text)
        return std::nullopt;
    for (E candidate : values) {
        if (memberName(candidate) == *text)
            return candidate;
    }
    return std::nullopt;
}

// A reference into the document, never a copy: copying a value recurses through all of
// its nesting, and stored text of any depth must still decode.
const Json &member(const Json &object, const char *key)
{
    // A static null value, so that a missing key can be answered with a reference that stays valid
    // after the return.
    static const Json absent;
    if (!object.is_object())
        return absent;
    const auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

} // namespace

// The JSON form of the settings; a class so that it may reach the private fields.
class AppearanceJson
{
public:
    static Json paletteToJson(const ThemePalette &palette)
    {
        Json colorsObject = Json::object();
        // The 64-bit type matters for opaque colours: 0xFF1E63F3 is 4280181747, which is above the
        // largest signed 32-bit number.
        for (auto it = palette.m_colors.cbegin(); it != palette.m_colors.cend(); ++it)
            colorsObject[json::toUtf8(memberName(it.key()))] = qint64(it.value().argb());
        Json object = Json::object();
        object["colors"] = colorsObject;
        object["gradient"] = palette.m_gradient;
        return object;
    }

    static ThemePalette paletteFromJson(const Json &value)
    {
        ThemePalette palette;
        if (!value.is_object())
            return palette;
        const Json &colorsValue = member(value, "colors");
        if (colorsValue.is_object()) {
            // Walks the known roles instead of the stored keys. Unknown keys are ignored, and an
            // entry that is not a usable number leaves just that role unset.
            for (PaletteRole role : allPaletteRoles()) {
                const std::optional<qint64> argb =
                    json::toInt64(member(colorsValue, json::toUtf8(memberName(role)).c_str()));
                if (argb)
                    palette.m_colors.insert(role, Color::opaqueFromArgb(*argb));
            }
        }
        const Json &gradient = member(value, "gradient");
        // A number out of range is pulled to the nearest limit, so -0.5 becomes 0.0, whereas a
        // missing or non-numeric value takes the default.
        palette.m_gradient = gradient.is_number() ? std::clamp(gradient.get<double>(), 0.0, ThemePalette::maxGradient)
                                                  : ThemePalette::defaultGradient;
        return palette;
    }

    static Json toJson(const AppearanceSettings &s)
    {
        Json object = Json::object();
        object["mode"] = json::toUtf8(memberName(s.m_mode));
        object["accent"] = json::toUtf8(memberName(s.m_accent));
        // An unset choice is written as null, which keeps "not chosen" distinct from every colour.
        object["sidebar"] = s.m_sidebar ? Json(json::toUtf8(memberName(*s.m_sidebar))) : Json();
        object["customSidebar"] = s.m_customSidebar ? Json(qint64(s.m_customSidebar->argb())) : Json();
        object["lightPalette"] = paletteToJson(s.m_lightPalette);
        object["darkPalette"] = paletteToJson(s.m_darkPalette);
        return object;
    }

    // Each field is read independently, so one damaged entry does not cost the user the others.
    // Mode and accent always need a value and fall back to Light and Blue; the sidebar fields may
    // stay unset.
    static AppearanceSettings fromJson(const Json &object)
    {
        AppearanceSettings s;
        s.m_lightPalette = paletteFromJson(member(object, "lightPalette"));
        s.m_darkPalette = paletteFromJson(member(object, "darkPalette"));
        s.m_sidebar = byMemberName(allSidebarColors(), member(object, "sidebar"));
        if (const std::optional<qint64> custom = json::toInt64(member(object, "customSidebar")))
            s.m_customSidebar = Color::opaqueFromArgb(*custom);
        s.m_mode = byMemberName(allThemeModes(), member(object, "mode")).value_or(ThemeMode::Light);
        s.m_accent = byMemberName(allAccents(), member(object, "accent")).value_or(AppAccent::Blue);
        return s;
    }
};

QList<ThemeMode> allThemeModes()
{
    return {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark};
}

QList<AppAccent> allAccents()
{
    return {AppAccent::Blue,  AppAccent::Navy,   AppAccent::Teal,
            AppAccent::Green, AppAccent::Purple, AppAccent::Graphite};
}

QList<SidebarColor> allSidebarColors()
{
    QList<SidebarColor> all;
    // Relies on the enumerators being contiguous from zero with White last. A colour added after
    // White would be left out here, and so would not be recognised when stored settings are read.
    for (int i = 0; i <= static_cast<int>(SidebarColor::White); ++i)
        all.append(static_cast<SidebarColor>(i));
    return all;
}

QList<PaletteRole> allPaletteRoles()
{
    QList<PaletteRole> all;
    // The same reliance on Add being the last role; a role missing from this list is not read back
    // from JSON.
    for (int i = 0; i <= static_cast<int>(PaletteRole::Add); ++i)
        all.append(static_cast<PaletteRole>(i));
    return all;
}

QString memberName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    }
    return {};
}

QString memberName(AppAccent accent)
{
    return memberName(sidebarOf(accent));
}

QString memberName(SidebarColor color)
{
    return QString::fromLatin1(named(color).member);
}

QString memberName(PaletteRole role)
{
    // Indexed by the role's value, so the order must follow the enum. These are also the keys in
    // stored settings: after a rename, colours saved under the old key would no longer be found.
    static const char *const names[] = {"sidebar",    "background", "surface",   "card",
                                        "cardBorder", "primary",    "secondary", "add"};
    return QString::fromLatin1(names[static_cast<int>(role)]);
}

QString label(AppAccent accent)
{
    return label(sidebarOf(accent));
}

QString label(SidebarColor color)
{
    // Labels hold letters outside Latin-1, such as the one in "Ljubičasta", so they are decoded as
    // UTF-8; the member names are plain ASCII.
    return QString::fromUtf8(named(color).label);
}

QString label(PaletteRole role)
{
    // Must keep the same order as the names in memberName(PaletteRole).
    static const char *const labels[] = {"Navigacija",      "Pozadina",          "Paneli",   "Kartice", "Ivica kartice",
                                         "Primarna akcija", "Sekundarna akcija", "Dodavanje"};
    return QString::fromUtf8(labels[static_cast<int>(role)]);
}

Color color(AppAccent accent)
{
    return color(sidebarOf(accent));
}

Color color(SidebarColor sidebar)
{
    return Color::fromArgb(named(sidebar).argb);
}

ThemePalette ThemePalette::fromJsonText(const QByteArray &text)
{
    // Text that cannot be parsed gives an empty palette instead of an exception.
    try {
        return AppearanceJson::paletteFromJson(json::parse(text));
    } catch (...) {
        return {};
    }
}

QByteArray ThemePalette::toJsonText() const
{
    return json::toCompact(AppearanceJson::paletteToJson(*this));
}

// Nothing means the role is not overridden, which is what lets buildAppTheme apply its own default
// through value_or.
std::optional<Color> ThemePalette::color(PaletteRole role) const
{
    const auto it = m_colors.constFind(role);
    return it == m_colors.cend() ? std::nullopt : std::optional<Color>(*it);
}

ThemePalette ThemePalette::withColor(PaletteRole role, const Color &value) const
{
    ThemePalette copy = *this;
    // Any transparency is dropped, in line with paletteFromJson, which also reads colours as
    // opaque. An earlier override of the role is replaced.
    copy.m_colors.insert(role, value.opaque());
    return copy;
}

ThemePalette ThemePalette::withoutColor(PaletteRole role) const
{
    ThemePalette copy = *this;
    copy.m_colors.remove(role);
    return copy;
}

ThemePalette ThemePalette::withGradient(double strength) const
{
    ThemePalette copy = *this;
    // The same limits as when reading JSON, so a stored strength comes back unclamped.
    copy.m_gradient = std::clamp(strength, 0.0, maxGradient);
    return copy;
}

const ThemePalette &AppearanceSettings::palette(Brightness brightness) const
{
    return brightness == Brightness::Light ? m_lightPalette : m_darkPalette;
}

// The most specific choice wins: the Sidebar role of this brightness's palette, then the custom
// colour, then the named one. With a custom colour set and a Sidebar override only in the dark
// palette, dark shows the override and light the custom colour. Nothing means the user chose none
// of them.
std::optional<Color> AppearanceSettings::navigationColor(Brightness brightness) const
{
    if (const std::optional<Color> role = palette(brightness).color(PaletteRole::Sidebar))
        return role;
    if (m_customSidebar)
        return m_customSidebar;
    if (m_sidebar)
        return theme::color(*m_sidebar);
    return std::nullopt;
}

QString AppearanceSettings::encode() const
{
    return QString::fromUtf8(json::toCompact(AppearanceJson::toJson(*this)));
}

AppearanceSettings AppearanceSettings::decode(const std::optional<QString> &text)
{
    try {
        // Missing text is treated as an empty object and takes the normal path, where each field
        // falls back to its default.
        const Json parsed = json::parse(text.value_or(QStringLiteral("{}")));
        // Valid JSON of another kind, such as a list or a number, also counts as "not set".
        if (!parsed.is_object())
            return {};
        return AppearanceJson::fromJson(parsed);
    } catch (...) {
        // Stored text of any wrong shape means "not set": the defaults, without a message.
        return {};
    }
}

// An empty argument means "keep the current value", so this function can replace a field but not
// reset one.
AppearanceSettings AppearanceSettings::copyWith(std::optional<ThemeMode> mode, std::optional<ThemePalette> lightPalette,
                                                std::optional<ThemePalette> darkPalette) const
{
    AppearanceSettings copy = *this;
    if (mode)
        copy.m_mode = *mode;
    if (lightPalette)
        copy.m_lightPalette = *lightPalette;
    if (darkPalette)
        copy.m_darkPalette = *darkPalette;
    return copy;
}

AppearanceSettings AppearanceSettings::withPalette(Brightness brightness, const ThemePalette &value) const
{
    // The empty arguments leave the mode and the other brightness's palette as they are.
    return brightness == Brightness::Light ? copyWith({}, value, {}) : copyWith({}, {}, value);
}

AppearanceSettings AppearanceSettings::withAccent(AppAccent accent) const
{
    AppearanceSettings copy = *this;
    copy.m_accent = accent;
    return copy;
}

} // namespace korvik::theme
