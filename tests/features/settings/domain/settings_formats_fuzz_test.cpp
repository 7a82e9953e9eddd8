/*
 * Feeds valid encodings of invoice settings, and then 3000 damaged copies of them, to the
 * libFuzzer entry point from an ordinary Qt test. seeds() builds the starting inputs, mutated()
 * damages a copy, and the test slot expects the entry to return 0 for both kinds. One generator
 * runs through all the rounds, so an added or reordered random draw changes the inputs that follow
 * it.
 */
#include "../settings_test_images.h"
#include "features/settings/domain/invoice_branding.h"
#include "features/settings/domain/invoice_note_library.h"
#include "test_main.h"

#include <QRandomGenerator>
#include <QUrl>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

using namespace korvik::settings;

namespace {

QList<QByteArray> seeds()
{
    InvoiceBranding branding;
    branding.logo = InvoiceLogo{testing::pngOf(6, 3), 30.0};
    branding.paymentQr = false;
    branding.typography =
        InvoiceTypography().withStyle(InvoiceTextSection::notes, {InvoiceFontFamily::dejaVuSerif, 9.5, true});
    branding.layout = InvoicePdfLayout().withOffset(InvoicePdfBlock::qr, {4.0, -2.0});
    const QString uri = branding.encode();
    const InvoiceNoteLibrary library{
        {{QStringLiteral("a"), QStringLiteral("Prva"), true}, {QStringLiteral("b"), QStringLiteral("Druga ž"), false}},
        QStringLiteral("Račun")};
    // The branding goes in twice, as its encoded URI and as the percent-decoded bytes behind the
    // prefix, so that edits also hit the inner text directly.
    return {uri.toUtf8(), QByteArray::fromPercentEncoding(uri.mid(InvoiceBranding::uriPrefix().size()).toLatin1()),
            library.encode().toUtf8(),
            QByteArrayLiteral("Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa."),
            QByteArray()};
}

QByteArray mutated(QByteArray bytes, QRandomGenerator &random)
{
    const int edits = 1 + int(random.bounded(4));
    for (int i = 0; i < edits; ++i) {
        // An earlier edit can have emptied the array; position 0 is then still valid for insert,
        // remove and truncate, and only the overwrite needs its own check.
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random.bounded(quint32(bytes.size())));
        switch (random.bounded(5)) {
        case 0:
            if (!bytes.isEmpty())
                bytes[at] = char(random.bounded(256));
            break;
        case 1:
            bytes.insert(at, char(random.bounded(256)));
            break;
        case 2:
            // QByteArray::remove() stops at the end, so the count may reach past it.
            bytes.remove(at, qsizetype(random.bounded(16)));
            break;
        case 3:
            bytes.truncate(at);
            break;
        default:
            // JSON structure characters are where readers break.
            bytes.insert(at, "{}[]\",:0-e%"[random.bounded(11)]);
            break;
        }
    }
    return bytes;
}

} // namespace

// Mutated seeds through the fuzz entry: a crash or a broken round trip aborts the test.
class SettingsFormatsFuzzTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mutatedSeedsNeitherCrashNorDrift();
};

void SettingsFormatsFuzzTest::mutatedSeedsNeitherCrashNorDrift()
{
    QRandomGenerator random(20250601); // fixed, so a failure repeats
    const QList<QByteArray> corpus = seeds();
    for (const QByteArray &seed : corpus)
        QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(seed.constData()), size_t(seed.size())),
                 0);
    for (int round = 0; round < 3000; ++round) {
        // The five seeds take turns, 600 rounds each: round 7 damages seed 2, counted from 0.
        const QByteArray input = mutated(corpus.at(round % corpus.size()), random);
        QCOMPARE(
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()), size_t(input.size())), 0);
    }
}

KORVIK_TEST_GUILESS_MAIN(SettingsFormatsFuzzTest)
#include "settings_formats_fuzz_test.moc"
