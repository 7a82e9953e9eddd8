/*
 * Checks StandardMessageCodec in both directions: values against the exact bytes they must become,
 * and bytes against the value or the FormatError text they must give. Expected messages are
 * written out in hex, so an error shared by the encoder and the decoder cannot hide. Beyond plain
 * round trips, the tests cover cut and malformed messages, deep nesting, map keys that would clash
 * when written again, and memory use. The memory tests depend on the replaced global operator new
 * below, which counts and refuses requests while an AllocationMeter lives on the calling thread.
 */
#include "channel_test_values.h"
#include "core/channels/standard_message_codec.h"
#include "core/errors/errors.h"
#include "test_main.h"

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

using korvik::channels::EncodableList;
using korvik::channels::EncodableMap;
using korvik::channels::EncodableValue;
using korvik::channels::StandardMessageCodec;

// Every allocation through operator new passes here, so a test can see how much a decode
// asks for, and make a large request fail as memory running out would.
namespace {
// Thread-local, so what other threads allocate neither counts towards a test nor fails because of
// it.
thread_local bool t_metering = false;
// A running sum of request sizes that frees do not lower: it shows how much was asked for in
// total, not the peak in use.
thread_local std::size_t t_requested = 0;
// Limits a single request, not the sum. At the maximum of size_t no request can exceed it, so
// nothing is made to fail.
thread_local std::size_t t_failAbove = std::numeric_limits<std::size_t>::max();
} // namespace

// Replaces the allocator for the whole test program, so it must behave as a normal operator new
// while no meter is active. The bookkeeping uses plain thread-local numbers and allocates nothing,
// so it cannot call itself.
void *operator new(std::size_t size)
{
    if (t_metering) {
        t_requested += size;
        // The size is added before this check, so a refused request still shows in requested().
        if (size > t_failAbove)
            throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for running out of memory; asking for one
    // byte gives a zero-sized request a real address.
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size)
{
    // Forwarding meters an array request exactly once, in the function above.
    return ::operator new(size);
}
// Memory comes from malloc here, so the delete forms have to be replaced together with operator
// new: each must hand its pointer to free(), whether or not it is given a size.
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// Meters the allocations of one scope on this thread.
class AllocationMeter
{
public:
    // Starts a fresh count; metering is switched on last. There is one set of counters per thread,
    // so a second meter inside the same scope would reset the first one's count and limit, and its
    // end would stop the metering for both.
    explicit AllocationMeter(std::size_t failAbove = std::numeric_limits<std::size_t>::max())
    {
        t_requested = 0;
        t_failAbove = failAbove;
        t_metering = true;
    }
    // Runs on every way out of the scope, including the return inside a failed QCOMPARE, so a
    // limit set by one test cannot reach the next.
    ~AllocationMeter()
    {
        t_metering = false;
        t_failAbove = std::numeric_limits<std::size_t>::max();
    }
    // A copy's destructor would end the metering while the first object still counts on it.
    AllocationMeter(const AllocationMeter &) = delete;
    AllocationMeter &operator=(const AllocationMeter &) = delete;
    std::size_t requested() const { return t_requested; }
};

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so the spaces in the rows only group
    // bytes: "03 00000080" is five bytes.
    return QByteArray::fromHex(text);
}

// Builds a null wrapped in depth one-element lists: depth 0 is a bare null, depth 2 encodes as 0c
// 01 0c 01 00. Each level therefore adds two bytes in front, which limitsNesting() uses to know
// the position of the refusal.
EncodableValue nested(int depth)
{
    EncodableValue value;
    for (int i = 0; i < depth; ++i)
        value = EncodableList{value};
    return value;
}

} // namespace

// Qt Test runs a slot ending in _data first, then the slot with the same name without the suffix
// once for each row added; the other slots run once.
class StandardMessageCodecTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void writesInt64ThatFitsAsInt32();
    void sizePrefixes_data();
    void sizePrefixes();
    void refusesMalformed_data();
    void refusesMalformed();
    void refusesEveryTruncation();
    void limitsNesting();
    void refusesMapsThatCannotBePassedOn_data();
    void refusesMapsThatCannotBePassedOn();
    void nestedListsReserveLittlePerLevel();
    void runningOutOfMemoryIsAFormatError_data();
    void runningOutOfMemoryIsAFormatError();
};

// Each row must hold in both directions. Numbers are little-endian after their tag, and an int32
// follows its tag with no padding, unlike a double.
void StandardMessageCodecTest::roundTrip_data()
{
    QTest::addColumn<EncodableValue>("value");
    QTest::addColumn<QByteArray>("encoded");

    constexpr auto int32Min = std::numeric_limits<std::int32_t>::min();
    constexpr auto int32Max = std::numeric_limits<std::int32_t>::max();
    constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
    constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();

    QTest::newRow("null") << EncodableValue() << hex("00");
    QTest::newRow("true") << EncodableValue(true) << hex("01");
    QTest::newRow("false") << EncodableValue(false) << hex("02");
    QTest::newRow("int32 zero") << EncodableValue(std::int32_t{0}) << hex("03 00000000");
    QTest::newRow("int32 min") << EncodableValue(int32Min) << hex("03 00000080");
    QTest::newRow("int32 max") << EncodableValue(int32Max) << hex("03 ffffff7f");
    // 2147483648 is the first value too large for int32, so it is the smallest positive number
    // that needs tag 04 and eight bytes.
    QTest::newRow("int64 above int32") << EncodableValue(std::int64_t{int32Max} + 1) << hex("04 0000008000000000");
    QTest::newRow("int64 below int32") << EncodableValue(std::int64_t{int32Min} - 1) << hex("04 ffffff7fffffffff");
    QTest::newRow("int64 min") << EncodableValue(int64Min) << hex("04 0000000000000080");
    QTest::newRow("int64 max") << EncodableValue(int64Max) << hex("04 ffffffffffffff7f");
    // The tag is at offset 0 and the number would start at 1, so seven zero bytes move it to
    // offset 8.
    QTest::newRow("double padded to 8") << EncodableValue(1.5) << hex("06 00000000000000 000000000000f83f");
    QTest::newRow("empty string") << EncodableValue(QString()) << hex("07 00");
    // The size counts UTF-8 bytes, not characters: Đ takes two bytes, so three characters give 04.
    QTest::newRow("utf-8 string") << EncodableValue(QStringLiteral("Đak")) << hex("07 04 c490616b");
    // The mark is three bytes, ef bb bf, and x makes four. A decoder that dropped a leading mark
    // would return a different text.
    QTest::newRow("leading byte-order mark kept") << EncodableValue(QStringLiteral("\uFEFFx")) << hex("07 04 efbbbf78");
    QTest::newRow("empty bytes") << EncodableValue(QByteArray()) << hex("08 00");
    QTest::newRow("bytes") << EncodableValue(hex("00ff10")) << hex("08 03 00ff10");
    // Elements are aligned to their own size. Tag and count fill offsets 0 and 1, so two zero
    // bytes bring the first int32 to offset 4; for eight-byte elements the same start needs six.
    QTest::newRow("int32 list") << EncodableValue(std::vector<std::int32_t>{1, -1})
                                << hex("09 02 0000 01000000 ffffffff");
    // The padding is written even when no element follows it, so the decoder must consume it here
    // too, or the two zeros would count as trailing bytes.
    QTest::newRow("empty int32 list") << EncodableValue(std::vector<std::int32_t>{}) << hex("09 00 0000");
    QTest::newRow("int64 list") << EncodableValue(std::vector<std::int64_t>{5, -1})
                                << hex("0a 02 000000000000 0500000000000000 ffffffffffffffff");
    QTest::newRow("float64 list") << EncodableValue(std::vector<double>{0.5})
                                  << hex("0b 01 000000000000 000000000000e03f");
    QTest::newRow("empty float64 list") << EncodableValue(std::vector<double>{}) << hex("0b 00 000000000000");
    QTest::newRow("float32 list") << EncodableValue(std::vector<float>{1.0F, -2.5F})
                                  << hex("0e 02 0000 0000803f 000020c0");
    QTest::newRow("empty list") << EncodableValue(EncodableList{}) << hex("0c 00");
    QTest::newRow("empty map") << EncodableValue(EncodableMap{}) << hex("0d 00");
    QTest::newRow("nested list and map") << EncodableValue(
                                                EncodableList{EncodableValue(), EncodableList{true},
                                                              EncodableMap{{EncodableValue("a"), std::int32_t{1}}}})
                                         << hex("0c 03 00 0c 01 01 0d 01 07 01 61 03 01000000");
    // The text key is named first but the int32 key is expected first: entries go out in key
    // order, not in the order they were inserted.
    QTest::newRow("map keys of several types")
        << EncodableValue(EncodableMap{{EncodableValue("b"), false}, {std::int32_t{1}, EncodableValue()}})
        << hex("0d 02 03 01000000 00 07 01 62 02");
    // Alignment counts from the start of the message, not of the double's own value.
    QTest::newRow("double inside a list")
        << EncodableValue(EncodableList{true, 2.0}) << hex("0c 02 01 06 00000000 0000000000000040");
    // The list header takes two bytes and the int32 five, so the double's tag is at offset 7 and
    // its number already starts at 8. In the row above it would start at 4 and needs four zeros.
    QTest::newRow("aligned double needs no padding")
        << EncodableValue(EncodableList{std::int32_t{7}, 2.0}) << hex("0c 02 03 07000000 06 0000000000000040");
}

void StandardMessageCodecTest::roundTrip()
{
    QFETCH(EncodableValue, value);
    QFETCH(QByteArray, encoded);
    // Compared as hex so that a failing row prints readable bytes.
    QCOMPARE(StandardMessageCodec::encode(value).toHex(), encoded.toHex());
    QCOMPARE(StandardMessageCodec::decode(encoded), value);
}

// An int64 within the int32 range comes back as another type, so it cannot be a roundTrip() row.
// -5 is fffffffb, written as fb ff ff ff after tag 03.
void StandardMessageCodecTest::writesInt64ThatFitsAsInt32()
{
    const QByteArray encoded = StandardMessageCodec::encode(EncodableValue(std::int64_t{-5}));
    QCOMPARE(encoded.toHex(), hex("03 fbffffff").toHex());
    const EncodableValue decoded = StandardMessageCodec::decode(encoded);
    QCOMPARE(decoded, EncodableValue(std::int32_t{-5}));
    // toInteger() gives the same number for either width, so a reader need not care which one was
    // sent.
    QCOMPARE(decoded.toInteger(), std::optional<std::int64_t>(-5));
    // Minor units are qint64, a type distinct from std::int64_t here; they must not narrow.
    QVERIFY(std::holds_alternative<std::int64_t>(EncodableValue(qint64{1} << 40)));
}

// Sizes up to 253 fit in one byte. 254 and 255 are markers in that byte, for a 16-bit and a 32-bit
// size to follow, so the rows stand on both sides of each change.
void StandardMessageCodecTest::sizePrefixes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("253: one byte") << 253 << hex("fd");
    QTest::newRow("254: marker and 16 bits") << 254 << hex("fe fe00");
    QTest::newRow("65535: marker and 16 bits") << 65535 << hex("fe ffff");
    // 65536 is hex 00010000, which reads 00 00 01 00 in little-endian order.
    QTest::newRow("65536: marker and 32 bits") << 65536 << hex("ff 00000100");
}

void StandardMessageCodecTest::sizePrefixes()
{
    QFETCH(int, size);
    QFETCH(QByteArray, prefix);

    // An ASCII letter is one byte in UTF-8, so the number of characters equals the size in the
    // prefix.
    const EncodableValue text = QString(size, QLatin1Char('a'));
    // The explicit QByteArray gives both sides of QCOMPARE the same type even where + yields a
    // string builder instead of a byte array.
    QCOMPARE(StandardMessageCodec::encode(text), QByteArray(hex("07") + prefix + QByteArray(size, 'a')));
    QCOMPARE(StandardMessageCodec::decode(StandardMessageCodec::encode(text)), text);

    const EncodableValue bytes = QByteArray(size, '\x7f');
    QCOMPARE(StandardMessageCodec::encode(bytes), QByteArray(hex("08") + prefix + QByteArray(size, '\x7f')));

    // Parentheses make a list of that many null values, and a null is the single byte 00, so the
    // expected body is as many zero bytes. Braces would make a list holding one element.
    const EncodableValue list = EncodableList(static_cast<std::size_t>(size));
    QCOMPARE(StandardMessageCodec::encode(list), QByteArray(hex("0c") + prefix + QByteArray(size, '\0')));
    QCOMPARE(StandardMessageCodec::decode(StandardMessageCodec::encode(list)), list);
}

void StandardMessageCodecTest::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("error");

    // The position is where the unfinished value has its tag, not where the bytes ran out: "int32
    // cut" ends after three bytes but names position 0.
    const auto truncated = [](int position) {
        return QStringLiteral("Poruka kanala je prekinuta: vrednost na poziciji %1 nije potpuna.").arg(position);
    };
    // Takes a qint64 because a 32-bit size can be as large as 4294967295, which an int cannot
    // hold.
    const auto pastEnd = [](qint64 size) {
        return QStringLiteral("Poruka kanala na poziciji 0 najavljuje dužinu %1 koja prelazi njen kraj.").arg(size);
    };

    QTest::newRow("empty") << QByteArray() << truncated(0);
    QTest::newRow("unknown tag 5") << hex("05 00")
                                   << QStringLiteral("Poruka kanala ima nepoznatu oznaku tipa 5 na poziciji 0.");
    QTest::newRow("unknown tag 255") << hex("0c 01 ff")
                                     << QStringLiteral("Poruka kanala ima nepoznatu oznaku tipa 255 na poziciji 2.");
    QTest::newRow("int32 cut") << hex("03 0102") << truncated(0);
    QTest::newRow("int64 cut") << hex("04 01020304") << truncated(0);
    // Two of the seven padding bytes are there; missing padding is reported just like a missing
    // number.
    QTest::newRow("double padding cut") << hex("06 0000") << truncated(0);
    QTest::newRow("double cut") << hex("06 00000000000000 00000000") << truncated(0);
    QTest::newRow("16-bit size cut") << hex("07 fe 01") << truncated(0);
    QTest::newRow("32-bit size cut") << hex("08 ff 010203") << truncated(0);
    QTest::newRow("string past the end") << hex("07 05 6162") << pastEnd(5);
    // Read as a signed 32-bit number this size would be -1 and could slip under a check against
    // the bytes left, so the text must name 4294967295.
    QTest::newRow("absurd byte list size") << hex("08 ff ffffffff 00") << pastEnd(4294967295LL);
    QTest::newRow("absurd list count") << hex("0c ff ffffff7f 00") << pastEnd(2147483647);
    // Three bytes follow the count, more than its 2, but an entry needs at least one byte for its
    // key and one for its value. Two entries need four, so the count itself is refused.
    QTest::newRow("map count past the end") << hex("0d 02 00 00 00") << pastEnd(2);
    // Two elements need 16 bytes after the padding and only 8 are left, although 8 is more than
    // the count.
    QTest::newRow("int64 list past the end") << hex("0a 02 000000000000 0100000000000000") << pastEnd(2);
    QTest::newRow("float32 list padding cut") << hex("0e 01 00") << truncated(0);
    // The count 2 is possible with three bytes left, so decoding goes on: true is at offset 2, and
    // the cut int32 is named by its own offset, 3.
    QTest::newRow("list element cut") << hex("0c 02 01 03 00") << truncated(3);
    QTest::newRow("map value missing") << hex("0d 01 07 01 61") << truncated(5);
    // c3 opens a two-byte sequence, but 28 is not a continuation byte.
    QTest::newRow("invalid utf-8") << hex("07 02 c328")
                                   << QStringLiteral("Tekst na poziciji 0 u poruci kanala nije ispravan UTF-8.");
    // These three bytes would stand for the surrogate U+D800, which UTF-8 does not allow. The text
    // is inside a list, so the position is 2.
    QTest::newRow("utf-8 encoded surrogate")
        << hex("0c 01 07 03 eda080") << QStringLiteral("Tekst na poziciji 2 u poruci kanala nije ispravan UTF-8.");
    QTest::newRow("trailing bytes") << hex("01 00")
                                    << QStringLiteral("Poruka kanala ima suvišne bajtove od pozicije 1.");
}

void StandardMessageCodecTest::refusesMalformed()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, error);
    // Only FormatError is caught. Another exception type leaves the slot and fails the test, so
    // the type is checked along with the text.
    try {
        StandardMessageCodec::decode(message);
        QFAIL("decoded a malformed message");
    } catch (const korvik::FormatError &failure) {
        QCOMPARE(failure.message(), error);
    }
}

void StandardMessageCodecTest::refusesEveryTruncation()
{
    // Mixes sizes and alignments so that the cuts fall in many kinds of places: 1 << 40 needs
    // eight bytes, the typed lists need padding, and 300 characters need a size of a marker and 16
    // bits.
    const EncodableValue value = EncodableMap{
        {EncodableValue("text"), EncodableValue("Đak")},
        {EncodableValue("numbers"), EncodableList{std::int32_t{1}, std::int64_t{1} << 40, 2.5}},
        {EncodableValue("typed"), EncodableList{std::vector<std::int32_t>{1}, std::vector<std::int64_t>{2},
                                                std::vector<float>{3}, std::vector<double>{4}, QByteArray("xy")}},
        {std::int32_t{3}, EncodableValue(QString(300, QLatin1Char('z')))},
    };
    const QByteArray encoded = StandardMessageCodec::encode(value);
    // The whole message must decode first; otherwise the refusals below would prove nothing about
    // the cuts.
    QCOMPARE(StandardMessageCodec::decode(encoded), value);
    // Runs from the empty message to one byte short. Counts and sizes precede what they describe,
    // so no shorter piece can be a complete message.
    for (qsizetype length = 0; length < encoded.size(); ++length)
        QVERIFY_THROWS_EXCEPTION(korvik::FormatError, StandardMessageCodec::decode(encoded.first(length)));
}

// A list at the limit must pass and one level more must fail, which pins the boundary from both
// sides.
void StandardMessageCodecTest::limitsNesting()
{
    const int limit = StandardMessageCodec::maxNestingDepth;
    QCOMPARE(StandardMessageCodec::decode(StandardMessageCodec::encode(nested(limit))), nested(limit));
    try {
        // Only decoding is expected to refuse here. The 129th list starts after 128 headers of two
        // bytes each, hence position 256 in the text.
        StandardMessageCodec::decode(StandardMessageCodec::encode(nested(limit + 1)));
        QFAIL("decoded a message nested past the limit");
    } catch (const korvik::FormatError &failure) {
        QCOMPARE(failure.message(), QStringLiteral("Poruka kanala je ugnežđena dublje od 128 nivoa (pozicija 256)."));
    }
    // Far deeper than any stack would survive by recursion.
    QByteArray hostile;
    // Written as bytes directly, because building and encoding a real value would need a million
    // lists inside each other first.
    for (int i = 0; i < 1'000'000; ++i)
        hostile.append("\x0c\x01", 2);
    hostile.append('\0');
    QVERIFY_THROWS_EXCEPTION(korvik::FormatError, StandardMessageCodec::decode(hostile));
}

// The decoder keeps int32 5 and int64 5 apart, but both would be written as 03 05000000. A map
// holding both would go out with a doubled key, so it is refused on arrival.
void StandardMessageCodecTest::refusesMapsThatCannotBePassedOn_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("error"); // empty: decoded, and stable when passed on

    const QString narrowed =
        QStringLiteral("Mapa na poziciji 0 u poruci kanala ima ključeve koji se poklapaju kao celi brojevi.");
    // A NaN is equal to nothing, itself included, so as a key it could neither be found nor told
    // from another NaN.
    const QString nanKey = QStringLiteral("Mapa na poziciji 0 u poruci kanala ima ključ NaN.");
    // A peer may write a small number as int64; it goes out again as int32.
    QTest::newRow("int64 5 beside int32 5") << hex("0d 02 04 0500000000000000 00 03 05000000 01") << narrowed;
    QTest::newRow("int32 5 beside int64 5") << hex("0d 02 03 05000000 00 04 0500000000000000 01") << narrowed;
    QTest::newRow("int64 5 alone") << hex("0d 01 04 0500000000000000 00") << QString();
    // The int64 is 4294967301, hex 100000005. Its low half is 5, but the number does not fit in
    // int32 and stays an int64 key, so nothing clashes.
    QTest::newRow("int64 past 32 bits beside int32") << hex("0d 02 04 0500000001000000 00 03 05000000 01") << QString();
    // The clash sits inside the keys: the lists [int64 1] and [int32 1] are written with the same
    // bytes, so the check must look into keys that are lists or maps.
    QTest::newRow("list keys equal when narrowed")
        << hex("0d 02 0c 01 04 0100000000000000 00 0c 01 03 01000000 01") << narrowed;
    QTest::newRow("map keys equal when narrowed")
        << hex("0d 02 0d 01 04 0100000000000000 00 00 0d 01 03 01000000 00 01") << narrowed;
    // Both entries hold a 5 of different width, but as values; only keys have to stay distinct.
    QTest::newRow("int64 values need no care")
        << hex("0d 02 07 01 61 04 0500000000000000 07 01 62 03 05000000") << QString();
    QTest::newRow("NaN key") << hex("0d 01 06 0000000000 000000000000f87f 00") << nanKey;
    // Differs from the row above only in the sign bit, and must be refused just the same.
    QTest::newRow("negative NaN key") << hex("0d 01 06 0000000000 000000000000f8ff 00") << nanKey;
    QTest::newRow("NaN inside a list key") << hex("0d 01 0c 01 06 000000 000000000000f87f 00") << nanKey;
    // The first float is at offset 4, already a multiple of 4, so no padding stands before it; the
    // float64 list below needs four zeros from the same offset.
    QTest::newRow("NaN inside a float32 list key") << hex("0d 01 0e 01 0000c07f 00") << nanKey;
    QTest::newRow("NaN inside a float64 list key") << hex("0d 01 0b 01 00000000 000000000000f87f 00") << nanKey;
    QTest::newRow("NaN as a value") << hex("0d 01 03 01000000 06 000000000000f87f") << QString();
    QTest::newRow("NaN in a nested map's value") << hex("0c 01 0d 01 07 01 61 06 000000000000f87f") << QString();
    // 0.0 and -0.0 have different bytes but compare equal, so the two entries become one. The
    // message is accepted, and what remains must encode the same from then on.
    QTest::newRow("zero and minus zero are one key")
        << hex("0d 02 06 0000000000 0000000000000000 01 06 000000000000 0000000000000080 02") << QString();
}

void StandardMessageCodecTest::refusesMapsThatCannotBePassedOn()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, error);
    // An empty text marks a row that must decode; the others end at the return below.
    if (!error.isEmpty()) {
        try {
            StandardMessageCodec::decode(message);
            QFAIL("decoded a map that cannot be passed on");
        } catch (const korvik::FormatError &failure) {
            QCOMPARE(failure.message(), error);
        }
        return;
    }
    // Bytes, not values: NaN is unequal to itself, its encoding is not.
    const QByteArray once = StandardMessageCodec::encode(StandardMessageCodec::decode(message));
    // The first encoding may differ from the message, for instance when an int64 5 has become
    // int32, so stability is measured from that encoding onwards.
    QCOMPARE(StandardMessageCodec::encode(StandardMessageCodec::decode(once)).toHex(), once.toHex());
}

// Every level of this nesting claims all the bytes that follow it as its element count; the
// innermost then holds an unknown tag. Reserving each claim would ask for gigabytes.
void StandardMessageCodecTest::nestedListsReserveLittlePerLevel()
{
    const int levels = StandardMessageCodec::maxNestingDepth;
    const qsizetype filler = 1'000'000;
    constexpr qsizetype header = 6; // tag, 255, 32-bit count
    QByteArray message;
    for (int level = 0; level < levels; ++level) {
        // Counts the bytes after this header: the deeper headers, the one unknown tag and the
        // filler. With 128 levels the outermost claims 127 * 6 + 1 + 1000000 = 1000763. As an
        // element takes at least one byte, each claim is just possible and cannot be refused as
        // past the end.
        const auto left = quint32((levels - 1 - level) * header + 1 + filler);
        message.append("\x0c\xff", 2);
        char count[4];
        qToLittleEndian(left, count);
        message.append(count, 4);
    }
    // Follows all the headers, so its position is levels * header, which is 768 for 128 levels.
    message.append('\x05');
    message.append(QByteArray(filler, '\0'));

    // Created after the message is built, so the message's own allocations stay out of the count.
    AllocationMeter meter;
    try {
        StandardMessageCodec::decode(message);
        QFAIL("decoded a message with an unknown tag");
    } catch (const korvik::FormatError &failure) {
        QCOMPARE(failure.message(),
                 QStringLiteral("Poruka kanala ima nepoznatu oznaku tipa 5 na poziciji %1.").arg(levels * header));
    }
    // The sum over all levels, error text included, must stay below the size of the message, while
    // reserving for even one claim would take at least a byte for each of a million elements.
    QVERIFY2(meter.requested() < std::size_t(message.size()), qPrintable(QString::number(meter.requested())));
}

// Each row holds 50000 elements side by side, eight bytes or more apiece, so its storage of about
// 400000 bytes or more must at some point exceed the 64 KiB limit. In the last row that happens
// two levels down, with an outer map and list half built.
void StandardMessageCodecTest::runningOutOfMemoryIsAFormatError_data()
{
    QTest::addColumn<EncodableValue>("value");
    QTest::newRow("long list") << EncodableValue(EncodableList(50'000));
    QTest::newRow("long int64 list") << EncodableValue(std::vector<std::int64_t>(50'000, 7));
    QTest::newRow("list deep inside a map")
        << EncodableValue(EncodableMap{{EncodableValue("a"), EncodableList{EncodableList(50'000, true)}}});
}

void StandardMessageCodecTest::runningOutOfMemoryIsAFormatError()
{
    QFETCH(EncodableValue, value);
    const QByteArray message = StandardMessageCodec::encode(value);
    // Decodes once without a limit, so the failure below can come only from the lack of memory.
    QCOMPARE(StandardMessageCodec::decode(message), value);
    // Refuses single requests above 65536 bytes; small ones, such as those for the exception and
    // the texts compared below, still succeed.
    AllocationMeter scarce(64 * 1024);
    try {
        // The bad_alloc thrown by operator new has to be turned into a FormatError inside the
        // codec; if it escaped, the catch below would not match.
        StandardMessageCodec::decode(message);
        QFAIL("decoded without the memory it needs");
    } catch (const korvik::FormatError &failure) {
        QCOMPARE(failure.message(), QStringLiteral("Poruka kanala je prevelika za raspoloživu memoriju."));
    }
}

KORVIK_TEST_GUILESS_MAIN(StandardMessageCodecTest)
#include "standard_message_codec_test.moc"
