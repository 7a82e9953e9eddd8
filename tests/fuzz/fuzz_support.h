#pragma once

// Shared by the fuzz targets: the input in the forms the readers take, and a failed
// property turned into a crash that libFuzzer records with its input.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace korvik::fuzz {

// The input itself, not a copy: libFuzzer's buffer ends exactly where the input does, so a
// read one byte past it is an ASan report. A QByteArray copy would hide it behind its
// terminating zero and spare capacity. Valid only during the call.
inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Invalid UTF-8 becomes replacement characters, as it does for text read from a file.
inline QString text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void propertyFailed(const char *what)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

inline void require(bool holds, const char *what)
{
    if (!holds)
        propertyFailed(what);
}

} // namespace korvik::fuzz
