/*
 * Writes channel values as tagged binary messages and reads them back. A value is a type byte
 * followed by its payload; the writer recurses through lists and maps into one buffer, and the
 * reader does the same over a view with one advancing position. Padding is counted from the start
 * of the buffer or message, so both sides must agree on where that start is. While reading,
 * running counts of NaNs and of int64 values that would shrink let a map judge its keys without
 * walking each one again.
 */
#include "core/channels/standard_message_codec.h"

#include "core/errors/errors.h"

#include <QStringDecoder>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <set>

namespace korvik::channels {

namespace {

// These numbers are the wire format: changing one breaks every message exchanged with a peer that
// keeps the old value. 5 is not assigned, so the reader refuses it as an unknown tag.
enum Tag : quint8 {
    NullTag = 0,
    TrueTag = 1,
    FalseTag = 2,
    Int32Tag = 3,
    Int64Tag = 4,
    Float64Tag = 6,
    StringTag = 7,
    ByteListTag = 8,
    Int32ListTag = 9,
    Int64ListTag = 10,
    Float64ListTag = 11,
    ListTag = 12,
    MapTag = 13,
    Float32ListTag = 14,
};

// Fixes the byte order whatever the host uses: the 32-bit value 1 is appended as 01 00 00 00.
template <typename T> void appendLittleEndian(QByteArray &buffer, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    buffer.append(bytes, sizeof(T));
}

// Sizes up to 253 take one byte; 254 and 255 are markers for a 16-bit or 32-bit field that
// follows. So 253 is written as FD, 254 as FE FE 00 and 65536 as FF 00 00 01 00.
void appendSize(QByteArray &buffer, std::size_t size)
{
    if (size < 254) {
        buffer.append(static_cast<char>(size));
    } else if (size <= 0xffff) {
        buffer.append(static_cast<char>(254));
        appendLittleEndian(buffer, static_cast<quint16>(size));
    } else if (size <= std::numeric_limits<quint32>::max()) {
        buffer.append(static_cast<char>(255));
        appendLittleEndian(buffer, static_cast<quint32>(size));
    } else {
        throw RangeError(QStringLiteral("Vrednost je prevelika za poruku kanala."));
    }
}

// Pads with zeros to the next multiple of the alignment: for 8, a length of 2 gains six bytes and
// a length of 8 gains none. The reader's align() must skip exactly the same number.
void appendAlignment(QByteArray &buffer, qsizetype alignment)
{
    const qsizetype remainder = buffer.size() % alignment;
    if (remainder != 0)
        buffer.append(alignment - remainder, '\0');
}

template <typename T> void appendNumbers(QByteArray &buffer, Tag tag, const std::vector<T> &numbers)
{
    buffer.append(static_cast<char>(tag));
    appendSize(buffer, numbers.size());
    // Written even for an empty list, because the reader skips the padding whatever the count is.
    // A short float64 list at the start of a buffer has its tag and size in bytes 0 and 1 and its
    // first element at byte 8.
    appendAlignment(buffer, sizeof(T));
    for (const T number : numbers) {
        if constexpr (std::is_same_v<T, float>)
            appendLittleEndian(buffer, std::bit_cast<quint32>(number));
        else if constexpr (std::is_same_v<T, double>)
            appendLittleEndian(buffer, std::bit_cast<quint64>(number));
        else
            appendLittleEndian(buffer, number);
    }
}

// Reads one value with every access bounded by the end of the message.
class Reader
{
public:
    // The position is the caller's own variable: it moves as bytes are consumed, and after an
    // exception it stays where reading stopped.
    Reader(QByteArrayView message, qsizetype &position) : m_message(message), m_position(position) {}

    EncodableValue value(int depth)
    {
        // Kept for error texts. A nested value overwrites it, so map() saves its own start before
        // it reads any entry.
        m_valueStart = m_position;
        const quint8 tag = byte();
        switch (tag) {
        case NullTag:
            return {};
        case TrueTag:
            return true;
        case FalseTag:
            return false;
        case Int32Tag:
            // Read unsigned and then converted, which keeps the bit pattern: FF FF FF FF becomes
            // -1.
            return static_cast<std::int32_t>(number<quint32>());
        case Int64Tag: {
            const auto wide = static_cast<std::int64_t>(number<quint64>());
            // The value is only counted and stays an int64 for the caller; map() uses the count to
            // see whether a key could collide with another once it is written back.
            if (fitsInt32(wide))
                ++m_narrowableCount;
            return wide;
        }
        case Float64Tag: {
            // With the tag at position 0, reading continues at 1 and seven padding bytes are
            // skipped.
            align(8);
            const double real = std::bit_cast<double>(number<quint64>());
            if (std::isnan(real))
                ++m_nanCount;
            return real;
        }
        case StringTag:
            return string();
        case ByteListTag: {
            const qsizetype size = payloadSize(1);
            // This constructor copies the bytes, so the value does not depend on the message
            // staying alive. payloadSize() has already checked that they are there.
            QByteArray bytes(m_message.data() + m_position, size);
            m_position += size;
            return bytes;
        }
        case Int32ListTag:
            return numbers<std::int32_t, quint32>();
        case Int64ListTag:
            return numbers<std::int64_t, quint64>();
        case Float32ListTag:
            return numbers<float, quint32>();
        case Float64ListTag:
            return numbers<double, quint64>();
        case ListTag:
            return list(depth);
        case MapTag:
            return map(depth);
        default:
            throw FormatError(QStringLiteral("Poruka kanala ima nepoznatu oznaku tipa %1 na poziciji %2.")
                                  .arg(tag)
                                  .arg(m_valueStart));
        }
    }

private:
    void need(qsizetype count) const
    {
        // Subtracting avoids the overflow that adding count to the position could cause. The
        // difference is never negative, because readValue() checks the starting position and every
        // advance follows a bounds check.
        if (count > m_message.size() - m_position)
            throw FormatError(
                QStringLiteral("Poruka kanala je prekinuta: vrednost na poziciji %1 nije potpuna.").arg(m_valueStart));
    }

    quint8 byte()
    {
        need(1);
        return static_cast<quint8>(m_message[m_position++]);
    }

    template <typename U> U number()
    {
        need(sizeof(U));
        const U result = qFromLittleEndian<U>(m_message.data() + m_position);
        m_position += sizeof(U);
        return result;
    }

    void align(qsizetype alignment)
    {
        const qsizetype remainder = m_position % alignment;
        if (remainder != 0) {
            need(alignment - remainder);
            m_position += alignment - remainder;
        }
    }

    // Reads what appendSize() writes. The first byte decides: 253 is a size itself, while 254
    // announces two more bytes and 255 four.
    quint32 size()
    {
        const quint8 first = byte();
        if (first < 254)
            return first;
        if (first == 254)
            return number<quint16>();
        return number<quint32>();
    }

    // The declared element count, checked against what is left: each element takes at
    // least minBytes, so a count that cannot fit is refused before anything is allocated.
    qsizetype payloadSize(qsizetype minBytes, qsizetype alignment = 1)
    {
        const quint32 count = size();
        align(alignment);
        // The product is formed in 64 bits, where a 32-bit count times an element size of at most
        // 8 cannot overflow. With 20 bytes left, two doubles need 16 and pass; three need 24 and
        // are refused.
        if (static_cast<quint64>(count) * static_cast<quint64>(minBytes) >
            static_cast<quint64>(m_message.size() - m_position))
            throw FormatError(
                QStringLiteral("Poruka kanala na poziciji %1 najavljuje dužinu %2 koja prelazi njen kraj.")
                    .arg(m_valueStart)
                    .arg(count));
        return static_cast<qsizetype>(count);
    }

    QString string()
    {
        const qsizetype start = m_valueStart;
        const qsizetype size = payloadSize(1);
        // Stateless makes a character that is cut off at the end an error instead of a remainder
        // held for the next call. ConvertInitialBom keeps a leading byte order mark as text, which
        // the decoder would otherwise drop.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // decode() returns a proxy, and converting it to QString does the work. Storing it with
        // auto would let hasError() be asked before anything was decoded.
        QString text = decoder.decode(m_message.sliced(m_position, size));
        if (decoder.hasError())
            throw FormatError(QStringLiteral("Tekst na poziciji %1 u poruci kanala nije ispravan UTF-8.").arg(start));
        m_position += size;
        return text;
    }

    template <typename T, typename U> std::vector<T> numbers()
    {
        const qsizetype count = payloadSize(sizeof(T), sizeof(T));
        std::vector<T> result;
        // Reserving the full count is fine here, unlike in list(): payloadSize() has shown that
        // the message really holds that many elements, and they take the same space in memory.
        result.reserve(static_cast<std::size_t>(count));
        for (qsizetype i = 0; i < count; ++i) {
            const U raw = number<U>();
            if constexpr (std::is_floating_point_v<T>) {
                result.push_back(std::bit_cast<T>(raw));
                // A number list can itself be a map key, or part of one, so its NaNs must count
                // too.
                if (std::isnan(result.back()))
                    ++m_nanCount;
            } else {
                result.push_back(static_cast<T>(raw));
            }
        }
        return result;
    }

    // Bounds the recursion through value(), list() and map(), and so the stack that a message can
    // use. The outermost container has depth 0, so exactly maxNestingDepth containers fit inside
    // one another and the next one is refused.
    void enter(int depth) const
    {
        if (depth >= StandardMessageCodec::maxNestingDepth)
            throw FormatError(QStringLiteral("Poruka kanala je ugnežđena dublje od %1 nivoa (pozicija %2).")
                                  .arg(StandardMessageCodec::maxNestingDepth)
                                  .arg(m_valueStart));
    }

    EncodableList list(int depth)
    {
        enter(depth);
        // An element takes at least one byte, its tag; a null is nothing more.
        const qsizetype count = payloadSize(1);
        EncodableList result;
        // The count is only known to fit the bytes left, and every level of a nesting may
        // claim all of them: reserving that much at each of 128 levels would ask for far more
        // memory than the message holds. The list grows as its elements really arrive.
        result.reserve(static_cast<std::size_t>(std::min<qsizetype>(count, kReserveBound)));
        for (qsizetype i = 0; i < count; ++i)
            result.push_back(value(depth + 1));
        return result;
    }

    EncodableMap map(int depth)
    {
        enter(depth);
        const qsizetype start = m_valueStart;
        // An entry takes at least two bytes, the tag of its key and the tag of its item.
        const qsizetype count = payloadSize(2);
        EncodableMap result;
        bool narrowableKeys = false;
        for (qsizetype i = 0; i < count; ++i) {
            // A rise in either counter while the key is read means that the key contains such a
            // value, however deep inside its lists or maps.
            const quint64 nansBefore = m_nanCount;
            const quint64 narrowableBefore = m_narrowableCount;
            EncodableValue key = value(depth + 1);
            // NaN is unordered: as a key it would break the map's ordering itself.
            if (m_nanCount != nansBefore)
                throw FormatError(QStringLiteral("Mapa na poziciji %1 u poruci kanala ima ključ NaN.").arg(start));
            // Must come before the item is read: int64 values in an item cannot make two keys
            // collide and would only trigger the costlier check below.
            narrowableKeys = narrowableKeys || m_narrowableCount != narrowableBefore;
            EncodableValue item = value(depth + 1);
            // A repeated key keeps its last value, as a map literal would.
            result.insert_or_assign(std::move(key), std::move(item));
        }
        // An int64 that fits 32 bits is written back as int32, so int64 5 and int32 5 are two
        // keys here but one on the way out: such a map cannot be passed on faithfully.
        if (narrowableKeys && !keysStayDistinctWhenNarrowed(result))
            throw FormatError(
                QStringLiteral("Mapa na poziciji %1 u poruci kanala ima ključeve koji se poklapaju kao celi brojevi.")
                    .arg(start));
        return result;
    }

    static bool fitsInt32(std::int64_t value)
    {
        return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
    }

    // The value as it reads back after encoding: every int64 that fits is an int32. Keys
    // nest no deeper than the decoder allowed, so the recursion is bounded.
    static EncodableValue narrowed(const EncodableValue &value)
    {
        // An int64 5 becomes int32 5, while 3000000000 exceeds the 32-bit range and stays an
        // int64.
        if (const auto *wide = std::get_if<std::int64_t>(&value))
            return fitsInt32(*wide) ? EncodableValue(static_cast<std::int32_t>(*wide)) : value;
        if (const auto *items = std::get_if<EncodableList>(&value)) {
            EncodableList out;
            out.reserve(items->size());
            for (const EncodableValue &item : *items)
                out.push_back(narrowed(item));
            return out;
        }
        if (const auto *entries = std::get_if<EncodableMap>(&value)) {
            EncodableMap out;
            // No entries merge here: a map inside a key went through its own map() call, which
            // already refused keys that collide.
            for (const auto &[key, item] : *entries)
                out.insert_or_assign(narrowed(key), narrowed(item));
            return out;
        }
        // Lists of int64 numbers also end here unchanged, because appendNumbers() writes their
        // elements at full width.
        return value;
    }

    // The set orders values as the map does, so int32 5 and int64 5 were separate keys; both
    // narrow to int32 5 and the second insertion fails. A lone int64 5 passes.
    static bool keysStayDistinctWhenNarrowed(const EncodableMap &map)
    {
        std::set<EncodableValue> keys;
        for (const auto &entry : map) {
            if (!keys.insert(narrowed(entry.first)).second)
                return false;
        }
        return true;
    }

    static constexpr qsizetype kReserveBound = 64;

    QByteArrayView m_message;
    qsizetype &m_position;
    qsizetype m_valueStart = 0;
    quint64 m_nanCount = 0;        // NaNs read so far, in numbers and number lists
    quint64 m_narrowableCount = 0; // int64 values read so far that would go out as int32
};

} // namespace

QByteArray StandardMessageCodec::encode(const EncodableValue &value)
{
    QByteArray buffer;
    writeValue(buffer, value);
    return buffer;
}

// The message must be exactly one value. readValue() instead leaves the position behind the value
// it read, so that a caller can read several in a row.
EncodableValue StandardMessageCodec::decode(QByteArrayView message)
{
    qsizetype position = 0;
    EncodableValue value = readValue(message, position);
    expectEnd(message, position);
    return value;
}

// Appends to whatever the buffer already holds, and earlier bytes count towards the padding. If a
// size is too large, the RangeError leaves the part written so far in the buffer.
void StandardMessageCodec::writeValue(QByteArray &buffer, const EncodableValue &value)
{
    std::visit(
        [&buffer](const auto &held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                buffer.append(static_cast<char>(NullTag));
            } else if constexpr (std::is_same_v<T, bool>) {
                buffer.append(static_cast<char>(held ? TrueTag : FalseTag));
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                buffer.append(static_cast<char>(Int32Tag));
                appendLittleEndian(buffer, held);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The peer reads integers by value, not by declared width: the smaller
                // form is what it writes itself for such a number.
                if (held >= std::numeric_limits<std::int32_t>::min() &&
                    held <= std::numeric_limits<std::int32_t>::max()) {
                    buffer.append(static_cast<char>(Int32Tag));
                    appendLittleEndian(buffer, static_cast<std::int32_t>(held));
                } else {
                    buffer.append(static_cast<char>(Int64Tag));
                    appendLittleEndian(buffer, held);
                }
            } else if constexpr (std::is_same_v<T, double>) {
                buffer.append(static_cast<char>(Float64Tag));
                // In an empty buffer the tag is followed by seven zeros and the number fills bytes
                // 8 to 15.
                appendAlignment(buffer, 8);
                appendLittleEndian(buffer, std::bit_cast<quint64>(held));
            } else if constexpr (std::is_same_v<T, QString>) {
                // Converted first because the size on the wire counts UTF-8 bytes, not characters:
                // "é" has size 2.
                const QByteArray utf8 = held.toUtf8();
                buffer.append(static_cast<char>(StringTag));
                appendSize(buffer, static_cast<std::size_t>(utf8.size()));
                buffer.append(utf8);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                buffer.append(static_cast<char>(ByteListTag));
                appendSize(buffer, static_cast<std::size_t>(held.size()));
                buffer.append(held);
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                appendNumbers(buffer, Int32ListTag, held);
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                appendNumbers(buffer, Int64ListTag, held);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                appendNumbers(buffer, Float32ListTag, held);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                appendNumbers(buffer, Float64ListTag, held);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                buffer.append(static_cast<char>(ListTag));
                appendSize(buffer, held.size());
                for (const EncodableValue &item : held)
                    writeValue(buffer, item);
            } else {
                // A new alternative in the variant stops the build here instead of being written
                // as a map.
                static_assert(std::is_same_v<T, EncodableMap>);
                buffer.append(static_cast<char>(MapTag));
                appendSize(buffer, held.size());
                for (const auto &[key, item] : held) {
                    writeValue(buffer, key);
                    writeValue(buffer, item);
                }
            }
        },
        static_cast<const EncodableVariant &>(value));
}

EncodableValue StandardMessageCodec::readValue(QByteArrayView message, qsizetype &position)
{
    // A position equal to the message size passes this check; reading the tag then fails with the
    // FormatError for a truncated message.
    if (position < 0 || position > message.size())
        throw ArgumentError(QStringLiteral("position"), QStringLiteral("Pozicija je van poruke kanala."));
    try {
        // Each call starts a new Reader, so the depth and both counters begin at zero for every
        // outermost value.
        return Reader(message, position).value(0);
    } catch (const std::bad_alloc &) {
        // Sizes are checked against the message, but a large one can still exceed the
        // memory at hand; to the caller that is one more message it cannot take.
        throw FormatError(QStringLiteral("Poruka kanala je prevelika za raspoloživu memoriju."));
    }
}

// For callers of readValue(), to be called after the last value they expect.
void StandardMessageCodec::expectEnd(QByteArrayView message, qsizetype position)
{
    if (position != message.size())
        throw FormatError(QStringLiteral("Poruka kanala ima suvišne bajtove od pozicije %1.").arg(position));
}

} // namespace korvik::channels
