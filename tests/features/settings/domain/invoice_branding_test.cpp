/*
 * Exercises the stored form of invoice branding: a data URI holding percent-encoded JSON, and the
 * rules for reading damaged or foreign text. Tests build branding in memory or wrap handwritten
 * JSON with uriOf, pass it through InvoiceBranding::decode and compare the resulting parts. Qt
 * Test runs each slot ending in _data first and then repeats the slot of the same name for its
 * rows. The tests share no members, so their order is free, but the font check needs
 * KORVIK_DATA_DIR in the environment.
 */
#include "../settings_test_images.h"
#include "features/settings/domain/invoice_branding.h"
#include "test_main.h"

#include <QUrl>

using namespace korvik::settings;
using korvik::settings::testing::pngOf;

namespace {

// A branding URI around the given JSON text, as another writer might have stored it.
QString uriOf(const QString &json)
{
    // Percent-encoding turns the JSON's UTF-8 bytes into plain ASCII, so the Latin-1 conversion
    // loses nothing: an opening brace becomes %7B. The prefix comes from the class, so a row built
    // here is judged by its JSON and not by its prefix.
    return InvoiceBranding::uriPrefix() + QString::fromLatin1(QUrl::toPercentEncoding(json));
}

// Each part is set away from its default, so a part lost in encode or decode breaks the comparison
// in roundTripKeepsEveryPart.
InvoiceBranding fullBranding()
{
    InvoiceBranding branding;
    branding.logo = InvoiceLogo{pngOf(120, 60), 55.5};
    branding.paymentQr = false;
    // The three styles cover a complete style, one without a bold setting and one without a size.
    // The explicit false for notes is a different value from the nullopt of items, and the round
    // trip has to keep them apart.
    branding.typography = InvoiceTypography()
                              .withStyle(InvoiceTextSection::title, {InvoiceFontFamily::dejaVuSerif, 18.0, true})
                              .withStyle(InvoiceTextSection::items, {InvoiceFontFamily::dejaVuSans, 8.5, std::nullopt})
                              .withStyle(InvoiceTextSection::notes, {InvoiceFontFamily::roboto, std::nullopt, false});
    branding.layout = InvoicePdfLayout()
                          .withOffset(InvoicePdfBlock::header, {0.0, 4.5})
                          .withOffset(InvoicePdfBlock::qr, {-12.0, 3.0});
    return branding;
}

} // namespace

class InvoiceBrandingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsWithoutBranding_data();
    void defaultsWithoutBranding();
    void roundTripKeepsEveryPart();
    void writesTheTypedDataUri();
    void invalidPartsReadAsTheirDefaults_data();
    void invalidPartsReadAsTheirDefaults();
    void onlyShippedFacesAreUsed();
    void pngCaps_data();
    void pngCaps();
    void offsetsAreKeptOnThePage();
};

// Every row must decode to the complete default. The first rows are not branding URIs at all, the
// later ones carry the right prefix but no JSON object of version 1.
void InvoiceBrandingTest::defaultsWithoutBranding_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::newRow("NULL") << std::optional<QString>();
    QTest::newRow("a logo file path of an older program") << std::optional<QString>(QStringLiteral("/home/a/logo.png"));
    QTest::newRow("another data URI") << std::optional<QString>(QStringLiteral("data:image/png;base64,iVBORw0KGgo="));
    QTest::newRow("prefix in other case")
        << std::optional<QString>(QStringLiteral("DATA:application/vnd.lumeno.invoice-branding+json,%7B%7D"));
    QTest::newRow("not JSON") << std::optional<QString>(uriOf(QStringLiteral("{\"version\":1,")));
    // The payload switches the QR code off so that a decoder ignoring the version would be
    // noticed: paymentQr would then be false instead of the default true. The row with the version
    // as text works the same way.
    QTest::newRow("version 2") << std::optional<QString>(uriOf(QStringLiteral("{\"version\":2,\"paymentQr\":false}")));
    QTest::newRow("version as text") << std::optional<QString>(
        uriOf(QStringLiteral("{\"version\":\"1\",\"paymentQr\":false}")));
    QTest::newRow("an array") << std::optional<QString>(uriOf(QStringLiteral("[1]")));
}

void InvoiceBrandingTest::defaultsWithoutBranding()
{
    QFETCH(std::optional<QString>, stored);
    const InvoiceBranding branding = InvoiceBranding::decode(stored);
    QVERIFY(branding == InvoiceBranding());
    // The comparison above would still hold if the defaults themselves changed. These checks pin
    // them down: no logo, QR code on, default typography and layout.
    QVERIFY(!branding.logo);
    QVERIFY(branding.paymentQr);
    QVERIFY(branding.typography.isDefault());
    QVERIFY(branding.layout.isDefault());
}

void InvoiceBrandingTest::roundTripKeepsEveryPart()
{
    const InvoiceBranding branding = fullBranding();
    const QString encoded = branding.encode();
    QVERIFY(InvoiceBranding::isBrandingUri(encoded));
    QVERIFY(InvoiceBranding::decode(encoded) == branding);
    QVERIFY(InvoiceBranding::decode(InvoiceBranding().encode()) == InvoiceBranding());
}

void InvoiceBrandingTest::writesTheTypedDataUri()
{
    InvoiceBranding branding;
    branding.typography =
        InvoiceTypography().withStyle(InvoiceTextSection::totals, {InvoiceFontFamily::dejaVuSans, 11.0, true});
    branding.layout = InvoicePdfLayout().withOffset(InvoicePdfBlock::notes, {2.0, -1.5});
    const QString encoded = branding.encode();
    // The encoded tail reads {"version":1 once decoded, which shows that braces, quotes and colons
    // are escaped as well.
    QVERIFY(
        encoded.startsWith(QStringLiteral("data:application/vnd.lumeno.invoice-branding+json,%7B%22version%22%3A1")));
    const QString json =
        QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.mid(InvoiceBranding::uriPrefix().size()).toLatin1()));
    // The exact text fixes the key order and the number form, with 11.0 keeping its decimal. A
    // missing logo is written as null, while only the changed section and block are listed.
    QCOMPARE(json,
             QStringLiteral("{\"version\":1,\"logo\":null,\"paymentQr\":true,"
                            "\"typography\":{\"totals\":{\"family\":\"DejaVu Sans\",\"size\":11.0,\"bold\":true}},"
                            "\"layout\":{\"notes\":{\"dx\":2.0,\"dy\":-1.5}}}"));
}

void InvoiceBrandingTest::invalidPartsReadAsTheirDefaults_data()
{
    // A valid PNG, so rows that embed it can lose the logo or its width only through the field
    // they spoil, such as the JPEG mime type.
    const QString logo = QString::fromLatin1(pngOf(10, 10).toBase64());
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("hasLogo");
    QTest::addColumn<bool>("paymentQr");
    QTest::addColumn<bool>("defaultTypography");
    QTest::addColumn<bool>("defaultLayout");

    QTest::newRow("only the version") << QStringLiteral("{\"version\":1}") << false << true << true << true;
    QTest::newRow("a JPEG logo is not taken")
        << QStringLiteral("{\"version\":1,\"logo\":{\"mime\":\"image/jpeg\",\"base64\":\"%1\"}}").arg(logo) << false
        << true << true << true;
    // The valid paymentQr beside the broken logo must still be read as false: one bad part does
    // not discard the others.
    QTest::newRow("broken base64")
        << QStringLiteral("{\"version\":1,\"logo\":{\"mime\":\"image/png\",\"base64\":\"@@@\"},\"paymentQr\":false}")
        << false << false << true << true;
    QTest::newRow("not a PNG inside")
        << QStringLiteral("{\"version\":1,\"logo\":{\"mime\":\"image/png\",\"base64\":\"%1\"}}")
               .arg(QString::fromLatin1(QByteArray("GIF89a not a png at all, padded to length").toBase64()))
        << false << true << true << true;
    // A width of 900 costs only the width. The logo stays and takes defaultWidthMm, which the test
    // checks for rows with a logo.
    QTest::newRow("a good logo with a bad width")
        << QStringLiteral("{\"version\":1,\"logo\":{\"mime\":\"image/png\",\"base64\":\"%1\",\"widthMm\":900}}")
               .arg(logo)
        << true << true << true << true;
    QTest::newRow("QR flag as text") << QStringLiteral("{\"version\":1,\"paymentQr\":\"false\"}") << false << true
                                     << true << true;
    // Nothing usable remains here: size 400 is refused and Roboto is the default family anyway,
    // cover and margin are unknown names, and items is no object. The stored offset with dy 99
    // vanishes too, whereas withOffset clamps large values to the limit.
    QTest::newRow("sizes out of range, unknown sections, non-objects")
        << QStringLiteral("{\"version\":1,\"typography\":{\"title\":{\"family\":\"Roboto\",\"size\":400},"
                          "\"cover\":{\"family\":\"DejaVu Serif\"},\"items\":\"big\"},"
                          "\"layout\":{\"items\":{\"dx\":\"1\",\"dy\":99},\"margin\":{\"dx\":3}}}")
        << false << true << true << true;
    QTest::newRow("typography and layout as lists")
        << QStringLiteral("{\"version\":1,\"typography\":[1],\"layout\":[2]}") << false << true << true << true;
}

void InvoiceBrandingTest::invalidPartsReadAsTheirDefaults()
{
    QFETCH(QString, json);
    QFETCH(bool, hasLogo);
    QFETCH(bool, paymentQr);
    QFETCH(bool, defaultTypography);
    QFETCH(bool, defaultLayout);
    const InvoiceBranding branding = InvoiceBranding::decode(uriOf(json));
    QCOMPARE(branding.logo.has_value(), hasLogo);
    if (hasLogo)
        QCOMPARE(branding.logo->widthMm, InvoiceLogo::defaultWidthMm);
    QCOMPARE(branding.paymentQr, paymentQr);
    QCOMPARE(branding.typography.isDefault(), defaultTypography);
    QCOMPARE(branding.layout.isDefault(), defaultLayout);
}

void InvoiceBrandingTest::onlyShippedFacesAreUsed()
{
    const InvoiceBranding branding = InvoiceBranding::decode(
        uriOf(QStringLiteral("{\"version\":1,\"typography\":{\"issuer\":{\"family\":\"Comic Sans MS\",\"size\":9},"
                             "\"client\":{\"family\":\"DejaVu Serif\",\"bold\":true},\"footer\":{\"family\":7}}}")));
    // The fallback works per field: an unknown family becomes Roboto while the size of 9 beside it
    // is kept.
    QCOMPARE(branding.typography.styleOf(InvoiceTextSection::issuer).family, InvoiceFontFamily::roboto);
    QCOMPARE(branding.typography.styleOf(InvoiceTextSection::issuer).sizePt, std::optional<double>(9.0));
    QCOMPARE(branding.typography.styleOf(InvoiceTextSection::client).family, InvoiceFontFamily::dejaVuSerif);
    QCOMPARE(branding.typography.styleOf(InvoiceTextSection::client).bold, std::optional<bool>(true));
    QVERIFY(branding.typography.styleOf(InvoiceTextSection::footer) == InvoiceTextStyle());
    // Names match by exact case, so "dejavu sans" gives the Roboto fallback and not DejaVu Sans.
    QCOMPARE(invoiceFontFamilyFromName(QStringLiteral("dejavu sans")), InvoiceFontFamily::roboto);
    QStringList names;
    for (const InvoiceFontFamily family : allInvoiceFontFamilies())
        names.append(invoiceFontFamilyName(family));
    QCOMPARE(names, (QStringList{"Roboto", "DejaVu Sans", "DejaVu Serif"}));

    // Each face is shipped beside the program, so a document never needs the machine's fonts.
    const QString fonts = qEnvironmentVariable("KORVIK_DATA_DIR") + QStringLiteral("/assets/fonts/");
    for (const char *file : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                             "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
        QVERIFY2(QFile::exists(fonts + QLatin1String(file)), file);
}

void InvoiceBrandingTest::pngCaps_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("acceptable");

    QTest::newRow("small PNG") << pngOf(32, 16) << true;
    // The side cap is inclusive: an image of exactly maxSidePixels passes and one pixel more
    // fails, in width and in height alike.
    QTest::newRow("at the side cap") << pngOf(InvoiceLogo::maxSidePixels, 1) << true;
    QTest::newRow("wider than the cap") << pngOf(InvoiceLogo::maxSidePixels + 1, 1) << false;
    QTest::newRow("taller than the cap") << pngOf(1, InvoiceLogo::maxSidePixels + 1) << false;
    QTest::newRow("header only, claims 100000 px") << [] {
        QByteArray bytes = pngOf(4, 4);
        // Bytes 16 to 19 of a PNG hold the width, high byte first. 00 01 86 A0 is 100000, while
        // the image data still belongs to a 4 by 4 picture.
        bytes[16] = 0;
        bytes[17] = 1;
        bytes[18] = char(0x86);
        bytes[19] = char(0xA0);
        return bytes;
    }() << false;
    // The filler alone is as long as the cap, so with the PNG in front the total exceeds it
    // whatever the small image weighs.
    QTest::newRow("over the byte cap") << pngOf(4, 4) + QByteArray(InvoiceLogo::maxPngBytes, 'x') << false;
    // Twenty bytes end right after the width field, so the header has no height.
    QTest::newRow("truncated") << pngOf(4, 4).left(20) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void InvoiceBrandingTest::pngCaps()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, acceptable);
    QCOMPARE(InvoiceLogo::isAcceptablePng(bytes), acceptable);
    InvoiceBranding branding;
    // InvoiceLogo takes the bytes unchecked here, so the same rule is tested a second time through
    // encode and decode, where a refused PNG must leave no logo.
    branding.logo = InvoiceLogo{bytes, 30.0};
    QCOMPARE(InvoiceBranding::decode(branding.encode()).logo.has_value(), acceptable);
}

void InvoiceBrandingTest::offsetsAreKeptOnThePage()
{
    // Each axis is clamped on its own, so {80, -80} becomes {50, -50}. Setting items back to zero
    // removes its entry, which is why the JSON below lists only totals.
    const InvoicePdfLayout layout = InvoicePdfLayout()
                                        .withOffset(InvoicePdfBlock::totals, {80.0, -80.0})
                                        .withOffset(InvoicePdfBlock::items, {3.0, 0.0})
                                        .withOffset(InvoicePdfBlock::items, {0.0, 0.0});
    QVERIFY(layout.offsetOf(InvoicePdfBlock::totals) ==
            (InvoiceBlockOffset{InvoiceBlockOffset::maxOffsetMm, -InvoiceBlockOffset::maxOffsetMm}));
    QVERIFY(layout.offsetOf(InvoicePdfBlock::items) == InvoiceBlockOffset());
    QCOMPARE(QString::fromUtf8(korvik::json::toCompact(layout.toJson())),
             QStringLiteral("{\"totals\":{\"dx\":50.0,\"dy\":-50.0}}"));
}

KORVIK_TEST_GUILESS_MAIN(InvoiceBrandingTest)
#include "invoice_branding_test.moc"
