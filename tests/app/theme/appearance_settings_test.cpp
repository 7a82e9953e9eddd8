/*
 * Pins down how appearance settings and their palettes are decoded from stored JSON, edited and
 * encoded again. Decoding is forgiving: text that cannot be used gives the defaults, and a bad
 * field falls back by itself while its good neighbours are kept. The edit calls return changed
 * copies, so they can be chained, and encoding writes the fields in a fixed order that the tests
 * compare as exact text. The last tests fix the order of precedence for the navigation colour and
 * the names, labels and order of the enumerations.
 */
#include "app/theme/appearance_settings.h"
#include "deep_json.h"
#include "test_main.h"

using namespace korvik::theme;

Q_DECLARE_METATYPE(korvik::theme::AppearanceSettings)

namespace QTest {
// Makes a failed QCOMPARE print both settings as JSON. Qt Test releases the returned text with
// delete[], and the UTF-8 buffer dies with this statement, so the text has to be a qstrdup copy.
// The specialisation must stand before the first comparison that uses it.
template <> char *toString(const korvik::theme::AppearanceSettings &settings)
{
    return qstrdup(settings.encode().toUtf8().constData());
}
} // namespace QTest

namespace {

const QString kDefaultJson =
    QStringLiteral(R"({"mode":"light","accent":"blue","sidebar":null,"customSidebar":null,)"
                   R"("lightPalette":{"colors":{},"gradient":0.12},"darkPalette":{"colors":{},"gradient":0.12}})");

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The names given to addColumn must match those in QFETCH.
class AppearanceSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesToDefaults_data();
    void decodesToDefaults();
    void deepNestingInAnyFieldGivesTheDefaults_data();
    void deepNestingInAnyFieldGivesTheDefaults();
    void decodesFields_data();
    void decodesFields();
    void storedJsonAfterSave();
    void roundTrips();
    void paletteOperations();
    void navigationColourOrder();
    void enumerationsInOrder();
};

void AppearanceSettingsTest::decodesToDefaults_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::newRow("absent") << std::optional<QString>();
    QTest::newRow("empty object") << std::optional<QString>(QStringLiteral("{}"));
    QTest::newRow("not JSON") << std::optional<QString>(QStringLiteral("{mode: dark"));
    QTest::newRow("empty text") << std::optional<QString>(QString());
    QTest::newRow("array") << std::optional<QString>(QStringLiteral(R"(["dark"])"));
    QTest::newRow("string") << std::optional<QString>(QStringLiteral(R"("dark")"));
    // The leading object is valid and asks for dark, yet the text after it spoils the whole
    // document, so nothing of it is used.
    QTest::newRow("trailing garbage") << std::optional<QString>(QStringLiteral(R"({"mode":"dark"} x)"));
    // The text parses, but none of the three names is known, so each field falls back separately.
    QTest::newRow("unknown names") << std::optional<QString>(
        QStringLiteral(R"({"mode":"sepia","accent":"pink","sidebar":"rainbow"})"));
    // A colour written as text is not parsed as hex, and null is no accent; each wrongly typed
    // field counts as missing.
    QTest::newRow("wrong types") << std::optional<QString>(QStringLiteral(
        R"({"mode":1,"accent":null,"sidebar":3,"customSidebar":"0xFF000000","lightPalette":[],"darkPalette":"x"})"));
}

void AppearanceSettingsTest::decodesToDefaults()
{
    QFETCH(std::optional<QString>, text);
    const AppearanceSettings decoded = AppearanceSettings::decode(text);
    // The comparison covers the whole value; the checks after it spell out what the defaults are,
    // so a changed default cannot slip through by altering both sides at once.
    QCOMPARE(decoded, AppearanceSettings());
    QCOMPARE(decoded.mode(), ThemeMode::Light);
    QCOMPARE(decoded.accent(), AppAccent::Blue);
    QVERIFY(!decoded.sidebar());
    QVERIFY(!decoded.customSidebar());
    QVERIFY(decoded.lightPalette().colors().isEmpty());
    QCOMPARE(decoded.darkPalette().gradient(), 0.12);
}

// "Never fails" holds for stored text of any depth: a field nested 100,000 levels decodes as
// the same field holding a flat array would, here to the defaults.
void AppearanceSettingsTest::deepNestingInAnyFieldGivesTheDefaults_data()
{
    // The patterns put the nested value at different levels, because each level of the decoder has
    // its own handling for a value of the wrong type.
    QTest::addColumn<QString>("pattern"); // "@" is replaced by the nested value
    QTest::newRow("whole text") << "@";
    for (const char *key : {"mode", "accent", "sidebar", "customSidebar", "lightPalette", "darkPalette"})
        QTest::newRow(key) << QStringLiteral(R"({"%1":@})").arg(QLatin1String(key));
    QTest::newRow("palette colors") << R"({"lightPalette":{"colors":@}})";
    QTest::newRow("palette gradient") << R"({"darkPalette":{"colors":{},"gradient":@}})";
    QTest::newRow("one colour") << R"({"lightPalette":{"colors":{"primary":@}}})";
}

void AppearanceSettingsTest::deepNestingInAnyFieldGivesTheDefaults()
{
    QFETCH(QString, pattern);
    // Nesting is tried with arrays and with objects, since a parser may recurse through them by
    // different paths.
    for (const bool objects : {false, true}) {
        const QString nested =
            QString::fromLatin1(korvik::testsupport::deeplyNestedJson(korvik::testsupport::kHostileJsonDepth, objects));
        // A fresh copy per round keeps the "@" in the pattern for the second round.
        QString text = pattern;
        text.replace(QLatin1Char('@'), nested);
        QCOMPARE(AppearanceSettings::decode(text), AppearanceSettings());
        if (pattern.startsWith(QStringLiteral(R"({"lightPalette":)"))) {
            // The prefix tested above is 16 characters long, so the palette starts at index 16.
            // Its length is the text less those 16 and the closing brace, hence size minus 17. The
            // palette parser is then tried directly, not just by way of the settings.
            const QString palette = text.mid(16, text.size() - 17);
            QCOMPARE(ThemePalette::fromJsonText(palette.toUtf8()), ThemePalette());
        }
    }
}

void AppearanceSettingsTest::decodesFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Builds the expected encoding: head holds the first four fields without braces, and a palette
    // that is not passed takes its default text. A row therefore names only what differs.
    const auto withDefaults = [](const QString &head,
                                 const QString &light = QStringLiteral(R"({"colors":{},"gradient":0.12})"),
                                 const QString &dark = QStringLiteral(R"({"colors":{},"gradient":0.12})")) -> QString {
        return QStringLiteral("{") + head + QStringLiteral(R"(,"lightPalette":)") + light +
               QStringLiteral(R"(,"darkPalette":)") + dark + QStringLiteral("}");
    };
    const QString plain = QStringLiteral(R"("mode":"light","accent":"blue","sidebar":null,"customSidebar":null)");
    QTest::newRow("mode and accent")
        << QStringLiteral(R"({"mode":"dark","accent":"graphite"})")
        << withDefaults(QStringLiteral(R"("mode":"dark","accent":"graphite","sidebar":null,"customSidebar":null)"));
    QTest::newRow("system mode") << QStringLiteral(R"({"mode":"system"})")
                                 << withDefaults(QStringLiteral(
                                        R"("mode":"system","accent":"blue","sidebar":null,"customSidebar":null)"));
    // Cyan exists among the sidebar colours but not among the accents, so the same name is kept in
    // one field and falls back to blue in the other.
    QTest::newRow("a sidebar name that is no accent")
        << QStringLiteral(R"({"accent":"cyan","sidebar":"cyan"})")
        << withDefaults(QStringLiteral(R"("mode":"light","accent":"blue","sidebar":"cyan","customSidebar":null)"));
    // 0xFF1E63F3 and 0x001E63F3: the same opaque colour.
    QTest::newRow("custom sidebar opaque")
        << QStringLiteral(R"({"customSidebar":4280181747})")
        << withDefaults(QStringLiteral(R"("mode":"light","accent":"blue","sidebar":null,"customSidebar":4280181747)"));
    // 1991667 is 0x001E63F3. Setting the alpha byte adds 4278190080 (0xFF000000), which gives the
    // stored 4280181747.
    QTest::newRow("custom sidebar alpha 0")
        << QStringLiteral(R"({"customSidebar":1991667})")
        << withDefaults(QStringLiteral(R"("mode":"light","accent":"blue","sidebar":null,"customSidebar":4280181747)"));
    // The value is whole, but it is written with a fraction, so it is not accepted as an integer
    // and the field becomes null.
    QTest::newRow("custom sidebar not an integer")
        << QStringLiteral(R"({"customSidebar":1991667.0})") << withDefaults(plain);
    // A number out of range is moved to the nearest limit, 0.5 to 0.24 here, whereas a value of
    // the wrong type gives the default 0.12.
    QTest::newRow("gradient clamped high") << QStringLiteral(R"({"lightPalette":{"gradient":0.5}})")
                                           << withDefaults(plain, QStringLiteral(R"({"colors":{},"gradient":0.24})"));
    // The lower limit is written as 0.0, not 0, and the text comparison depends on that.
    QTest::newRow("gradient clamped low") << QStringLiteral(R"({"darkPalette":{"gradient":-1}})")
                                          << withDefaults(plain, QStringLiteral(R"({"colors":{},"gradient":0.12})"),
                                                          QStringLiteral(R"({"colors":{},"gradient":0.0})"));
    QTest::newRow("gradient as text") << QStringLiteral(R"({"lightPalette":{"gradient":"0.1"}})")
                                      << withDefaults(plain);
    QTest::newRow("non-integer colour skipped")
        << QStringLiteral(R"({"lightPalette":{"colors":{"primary":"red"}}})") << withDefaults(plain);
    // The output follows the role order, not the input order, so background comes before add. The
    // unknown key and the boolean are dropped, and 255 gains full alpha: 4278190080 + 255 =
    // 4278190335.
    QTest::newRow("colours in role order, opaque")
        << QStringLiteral(
               R"({"lightPalette":{"colors":{"add":255,"unknown":1,"background":4278190080,"primary":true}}})")
        << withDefaults(plain,
                        QStringLiteral(R"({"colors":{"background":4278190080,"add":4278190335},"gradient":0.12})"));
    // Unusable colours do not take the gradient down with them: 0.2 survives beside an empty
    // colour set.
    QTest::newRow("colours not an object") << QStringLiteral(R"({"darkPalette":{"colors":[1,2],"gradient":0.2}})")
                                           << withDefaults(plain, QStringLiteral(R"({"colors":{},"gradient":0.12})"),
                                                           QStringLiteral(R"({"colors":{},"gradient":0.2})"));
}

void AppearanceSettingsTest::decodesFields()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Comparing the encoded text rather than the values also fixes field order and number format.
    QCOMPARE(AppearanceSettings::decode(text).encode(), expected);
}

void AppearanceSettingsTest::storedJsonAfterSave()
{
    QCOMPARE(AppearanceSettings().encode(), kDefaultJson);

    // Starts from decoded text so that the edits can be seen to leave accent, sidebar and
    // customSidebar alone. Add is set before Sidebar, yet the encoding puts sidebar first. The
    // half-transparent red 0x80FF0000 is stored as 4294901760, which is 0xFFFF0000.
    const AppearanceSettings edited =
        AppearanceSettings::decode(QStringLiteral(R"({"accent":"teal","sidebar":"amber","customSidebar":4278190335})"))
            .copyWith(ThemeMode::Dark)
            .withPalette(Brightness::Light, ThemePalette()
                                                .withColor(PaletteRole::Add, Color::fromArgb(0x80FF0000))
                                                .withColor(PaletteRole::Sidebar, Color::fromArgb(0xFF0F2D57))
                                                .withGradient(0.2))
            .withPalette(Brightness::Dark, ThemePalette().withColor(PaletteRole::Surface, Color::fromArgb(0xFF20242D)));
    QCOMPARE(edited.encode(),
             QStringLiteral(R"({"mode":"dark","accent":"teal","sidebar":"amber","customSidebar":4278190335,)"
                            R"("lightPalette":{"colors":{"sidebar":4279184727,"add":4294901760},"gradient":0.2},)"
                            R"("darkPalette":{"colors":{"surface":4280296493},"gradient":0.12}})"));
}

void AppearanceSettingsTest::roundTrips()
{
    // A gradient of 0.0 is a real choice and must survive the round trip; were it taken for a
    // missing value, it would come back as 0.12.
    const AppearanceSettings s = AppearanceSettings().copyWith(
        ThemeMode::System, ThemePalette().withColor(PaletteRole::CardBorder, Color::fromArgb(0xFF334155)),
        ThemePalette().withGradient(0.0));
    QCOMPARE(AppearanceSettings::decode(s.encode()), s);
}

void AppearanceSettingsTest::paletteOperations()
{
    const ThemePalette translucent = ThemePalette().withColor(PaletteRole::Primary, Color::fromArgb(0x201E63F3));
    // The palette forces colours opaque when they are set: alpha 0x20 becomes 0xFF and the other
    // channels stay.
    QCOMPARE(translucent.color(PaletteRole::Primary)->argb(), 0xFF1E63F3u);
    QCOMPARE(ThemePalette().withGradient(0.5).gradient(), 0.24);
    QCOMPARE(ThemePalette().withGradient(-0.1).gradient(), 0.0);
    const ThemePalette both = translucent.withGradient(0.05);
    // Changing the gradient carries the existing colours over into the new palette.
    QCOMPARE(both.colors().size(), 1);
    QCOMPARE(both.gradient(), 0.05);
    QCOMPARE(ThemePalette::fromJsonText("[1]"), ThemePalette());
    QCOMPARE(ThemePalette::fromJsonText(both.toJsonText()), both);
}

void AppearanceSettingsTest::navigationColourOrder()
{
    // The navigation colour is taken from the first source that has one: the palette's Sidebar
    // role for that brightness, then customSidebar, then the named sidebar colour. Each step below
    // adds a stronger source over the weaker ones.
    AppearanceSettings s = AppearanceSettings::decode(QStringLiteral(R"({"sidebar":"red"})"));
    QCOMPARE(s.navigationColor(Brightness::Light)->argb(), 0xFFAC303Bu);
    s = AppearanceSettings::decode(QStringLiteral(R"({"sidebar":"red","customSidebar":4278190335})"));
    QCOMPARE(s.navigationColor(Brightness::Dark)->argb(), 0xFF0000FFu);
    s = s.withPalette(Brightness::Dark, ThemePalette().withColor(PaletteRole::Sidebar, Color::fromArgb(0xFF00FF00)));
    QCOMPARE(s.navigationColor(Brightness::Dark)->argb(), 0xFF00FF00u);
    // Only the dark palette was replaced, so light still falls through to the custom blue.
    QCOMPARE(s.navigationColor(Brightness::Light)->argb(), 0xFF0000FFu);
    // With no source set the result is empty, and the caller has to supply its own colour.
    QVERIFY(!AppearanceSettings().navigationColor(Brightness::Light));
}

void AppearanceSettingsTest::enumerationsInOrder()
{
    // Each entry joins member name, label and colour, so one comparison covers all three and the
    // order. The member names are also the words stored in the JSON; renaming one would turn saved
    // settings with the old name into defaults.
    QStringList accents;
    for (AppAccent a : allAccents())
        accents << memberName(a) + QLatin1Char('=') + label(a) + QLatin1Char('=') + color(a).name();
    QCOMPARE(
        accents,
        (QStringList{QStringLiteral("blue=Trevalo plava=#FF1E63F3"), QStringLiteral("navy=Tamnoplava=#FF084C9E"),
                     QStringLiteral("teal=Tirkizna=#FF007D83"), QStringLiteral("green=Zelena=#FF207C43"),
                     QStringLiteral("purple=Ljubičasta=#FF6D4BC3"), QStringLiteral("graphite=Grafitna=#FF4B5563")}));
    QStringList sidebars;
    for (SidebarColor c : allSidebarColors())
        sidebars << memberName(c);
    QCOMPARE(sidebars.join(QLatin1Char(',')),
             QStringLiteral("blue,navy,cyan,teal,green,purple,indigo,red,orange,amber,graphite,white"));
    QCOMPARE(label(SidebarColor::Amber), QStringLiteral("Amber / zlatna"));
    // This order is also the order of the colour keys in an encoded palette, so moving a role
    // changes the stored text.
    QStringList roles;
    for (PaletteRole r : allPaletteRoles())
        roles << memberName(r) + QLatin1Char('=') + label(r);
    QCOMPARE(
        roles.join(QLatin1Char(',')),
        QStringLiteral("sidebar=Navigacija,background=Pozadina,surface=Paneli,card=Kartice,cardBorder=Ivica kartice,"
                       "primary=Primarna akcija,secondary=Sekundarna akcija,add=Dodavanje"));
}

KORVIK_TEST_GUILESS_MAIN(AppearanceSettingsTest)
#include "appearance_settings_test.moc"
