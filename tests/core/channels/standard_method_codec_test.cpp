/*
 * Checks StandardMethodCodec, which frames whole method calls and replies from values of the
 * standard message format. A call is its name as a string value followed by one value for the
 * arguments. A reply opens with an envelope byte: 00 and one value for success, or 01 with code,
 * message and details for an error, while an empty reply means not implemented. The tests compare
 * exact bytes in both directions, pin the error text for malformed input, and check that decoding
 * and encoding again settles at once.
 */
#include "channel_test_values.h"
#include "core/channels/standard_method_codec.h"
#include "core/errors/errors.h"
#include "test_main.h"

using korvik::channels::EncodableMap;
using korvik::channels::EncodableValue;
using korvik::channels::MethodCall;
using korvik::channels::MethodResponse;
using korvik::channels::StandardMethodCodec;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A short string value written out by hand, independent of the codec under test.
QByteArray text(const char *value)
{
    // The size goes into one byte, so value must stay below 254 bytes, where the format changes to
    // a longer prefix. text("a") gives 07 01 61, three bytes, which many positions below are
    // counted from.
    const QByteArray utf8(value);
    return '\x07' + QByteArray(1, static_cast<char>(utf8.size())) + utf8;
}

} // namespace

class StandardMethodCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void methodCalls_data();
    void methodCalls();
    void responses_data();
    void responses();
    void refusesMalformed_data();
    void refusesMalformed();
    void decodeThenEncodeIsAFixedPoint_data();
    void decodeThenEncodeIsAFixedPoint();
};

void StandardMethodCodecTest::methodCalls_data()
{
    QTest::addColumn<MethodCall>("call");
    QTest::addColumn<QByteArray>("encoded");

    // Missing arguments are written as a null value, not left out, so a call always has two
    // values.
    QTest::newRow("no arguments") << MethodCall{QStringLiteral("hide"), {}} << QByteArray(text("hide") + hex("00"));
    QTest::newRow("string argument") << MethodCall{QStringLiteral("status"), EncodableValue("Trevalo")}
                                     << QByteArray(text("status") + text("Trevalo"));
    // The name takes offsets 0 to 2 and the double's tag offset 3, so four zeros bring the number
    // from 4 to 8. Alignment counts from the start of the call, not of the argument.
    QTest::newRow("double aligned from the call's start")
        << MethodCall{QStringLiteral("a"), 1.0} << QByteArray(text("a") + hex("06 00000000 000000000000f03f"));
    // Listed as id, title, body, payload but expected as body, id, payload, title: the entries go
    // out sorted by key.
    const EncodableMap show{{EncodableValue("id"), EncodableValue("7")},
                            {EncodableValue("title"), EncodableValue("Rok")},
                            {EncodableValue("body"), EncodableValue("Sutra")},
                            {EncodableValue("payload"), EncodableValue("{}")}};
    QTest::newRow("map argument") << MethodCall{QStringLiteral("show"), show}
                                  << QByteArray(text("show") + hex("0d 04") + text("body") + text("Sutra") +
                                                text("id") + text("7") + text("payload") + text("{}") + text("title") +
                                                text("Rok"));
}

void StandardMethodCodecTest::methodCalls()
{
    QFETCH(MethodCall, call);
    QFETCH(QByteArray, encoded);
    QCOMPARE(StandardMethodCodec::encodeMethodCall(call).toHex(), encoded.toHex());
    const MethodCall decoded = StandardMethodCodec::decodeMethodCall(encoded);
    // The two halves are compared apart, so a failure shows whether the name or the arguments
    // differ.
    QCOMPARE(decoded.method, call.method);
    QCOMPARE(decoded.arguments, call.arguments);
}

void StandardMethodCodecTest::responses_data()
{
    QTest::addColumn<MethodResponse>("response");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("success without value") << MethodResponse::success() << hex("00 00");
    QTest::newRow("success with value") << MethodResponse::success(true) << hex("00 01");
    // The envelope byte counts towards the alignment: the tag is at offset 1, so six zeros bring
    // the number from 2 to 8.
    QTest::newRow("success double aligned from the reply's start")
        << MethodResponse::success(1.0) << hex("00 06 000000000000 000000000000f03f");
    QTest::newRow("error with message")
        << MethodResponse::failure(QStringLiteral("startup_failed"),
                                   QStringLiteral("Windows startup registration failed"))
        << QByteArray(hex("01") + text("startup_failed") + text("Windows startup registration failed") + hex("00"));
    // An absent message is written as null and keeps its place, or the details would be read as
    // the message. The number is hex 80070005, which gives 05 00 07 80 in little-endian order.
    QTest::newRow("error without message, with details")
        << MethodResponse::failure(QStringLiteral("x"), std::nullopt, std::int32_t{-2147024891})
        << QByteArray(hex("01") + text("x") + hex("00 03 05000780"));
    // Here the empty reply is a meaningful answer, while for a call the same empty input is
    // refused as cut off.
    QTest::newRow("not implemented") << MethodResponse::notImplemented() << QByteArray();
}

void StandardMethodCodecTest::responses()
{
    QFETCH(MethodResponse, response);
    QFETCH(QByteArray, encoded);
    QCOMPARE(StandardMethodCodec::encodeResponse(response).toHex(), encoded.toHex());
    QCOMPARE(StandardMethodCodec::decodeResponse(encoded), response);
}

// isCall picks the decoder, as the same bytes mean different things to the two.
void StandardMethodCodecTest::refusesMalformed_data()
{
    QTest::addColumn<bool>("isCall");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("error");

    const auto truncated = [](int position) {
        return QStringLiteral("Poruka kanala je prekinuta: vrednost na poziciji %1 nije potpuna.").arg(position);
    };
    const QString trailing = QStringLiteral("Poruka kanala ima suvišne bajtove od pozicije %1.");

    QTest::newRow("call: name is not a string")
        << true << hex("03 01000000 00") << QStringLiteral("Poziv metode na kanalu ne počinje imenom metode.");
    QTest::newRow("call: empty") << true << QByteArray() << truncated(0);
    // The name ends at offset 2, so the missing arguments are reported at 3.
    QTest::newRow("call: arguments missing") << true << text("a") << truncated(3);
    QTest::newRow("call: trailing bytes") << true << QByteArray(text("a") + hex("00 00")) << trailing.arg(4);
    QTest::newRow("reply: unknown envelope")
        << false << hex("02 00") << QStringLiteral("Odgovor na kanalu ima nepoznatu oznaku 2.");
    QTest::newRow("reply: success value missing") << false << hex("00") << truncated(1);
    QTest::newRow("reply: success trailing bytes") << false << hex("00 00 00") << trailing.arg(2);
    // The code must be text. A null is accepted for the message but not here.
    QTest::newRow("reply: error code not a string")
        << false << hex("01 00 00 00") << QStringLiteral("Kod greške u odgovoru na kanalu nije tekst.");
    // The message after the code is true, which is neither text nor null.
    QTest::newRow("reply: error message not a string")
        << false << QByteArray(hex("01") + text("a") + hex("01 00"))
        << QStringLiteral("Opis greške u odgovoru na kanalu nije tekst.");
    // Envelope, three bytes of code and one null message fill offsets 0 to 4, so the missing
    // details are at 5. One null more completes the reply, and a further byte, as in the next row,
    // is trailing at 6.
    QTest::newRow("reply: error details missing")
        << false << QByteArray(hex("01") + text("a") + hex("00")) << truncated(5);
    QTest::newRow("reply: error trailing bytes")
        << false << QByteArray(hex("01") + text("a") + hex("00 00 00")) << trailing.arg(6);
}

void StandardMethodCodecTest::refusesMalformed()
{
    QFETCH(bool, isCall);
    QFETCH(QByteArray, message);
    QFETCH(QString, error);
    // Only FormatError is caught, so an exception of another type fails the test even where its
    // text would match.
    try {
        if (isCall)
            StandardMethodCodec::decodeMethodCall(message);
        else
            StandardMethodCodec::decodeResponse(message);
        QFAIL("decoded a malformed message");
    } catch (const korvik::FormatError &failure) {
        QCOMPARE(failure.message(), error);
    }
}

// Decoding and encoding again changes no byte of what the codec wrote, nor of a peer's
// message whose map keys come in the order ours are written in.
void StandardMethodCodecTest::decodeThenEncodeIsAFixedPoint_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Keys null, int64 -4899916394344218624, int32 0 and an empty float32 list: ordered by
    // width the int32 key went first, ahead of the smaller int64.
    QTest::newRow("map of mixed keys") << hex("000d040000040000000e000000bc000300000000010e000000");
    // int32 7 and an int64 5 that goes out as int32: ordered by width the first encoding
    // wrote 7 before 5, and the second the other way round.
    QTest::newRow("int64 key that fits after a larger int32 key")
        << hex("000d02 03 07000000 01 04 0500000000000000 02");
    // The int64 is inside a list key here, so keys must be ordered by number at every depth, not
    // just at the top of the map.
    QTest::newRow("the same inside a list key") << hex("000d02 0c01 03 07000000 01 0c01 04 0500000000000000 02");
    QTest::newRow("the same in a nested map") << hex("000c01 0d02 03 07000000 01 04 0500000000000000 02");
    // The map is the details of an error reply: code "a", a null message, then the map with keys 7
    // and 5.
    QTest::newRow("error details") << hex("01 0701 61 00 0d02 03 07000000 01 04 0500000000000000 02");
}

// The first pass may change a reply: with keys int32 7 and int64 5, the 5 becomes int32 and moves
// ahead of the 7. From the second pass on not a byte may change.
void StandardMethodCodecTest::decodeThenEncodeIsAFixedPoint()
{
    QFETCH(QByteArray, reply);
    const QByteArray once = StandardMethodCodec::encodeResponse(StandardMethodCodec::decodeResponse(reply));
    const QByteArray twice = StandardMethodCodec::encodeResponse(StandardMethodCodec::decodeResponse(once));
    QCOMPARE(twice.toHex(), once.toHex());
    // This row is already in the form the codec writes: its int64 key is too large to narrow and
    // its keys are in order, so even the first pass must return it unchanged.
    if (QTest::currentDataTag() == QByteArrayLiteral("map of mixed keys"))
        QCOMPARE(once.toHex(), reply.toHex());
}

KORVIK_TEST_GUILESS_MAIN(StandardMethodCodecTest)
#include "standard_method_codec_test.moc"
