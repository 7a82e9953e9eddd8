#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace korvik::settings::detail {

// One value of an enumeration with its stored code and its label on the settings page.
template <typename E> struct CodedEntry
{
    E value;
    const char *code;
    const char *label;
};

// The metadata of a small enumeration as a table (the code is Latin-1, the label UTF-8).
template <typename E, std::size_t N> class CodedTable
{
public:
    constexpr explicit CodedTable(std::array<CodedEntry<E>, N> entries) : m_entries(entries) {}

    QString code(E value) const { return QString::fromLatin1(entry(value).code); }
    QString label(E value) const { return QString::fromUtf8(entry(value).label); }
    std::optional<E> fromCode(QStringView code) const
    {
        for (const auto &e : m_entries) {
            if (code == QLatin1String(e.code))
                return e.value;
        }
        return std::nullopt;
    }
    QList<E> values() const
    {
        QList<E> all;
        for (const auto &e : m_entries)
            all.append(e.value);
        return all;
    }

private:
    const CodedEntry<E> &entry(E value) const
    {
        for (const auto &e : m_entries) {
            if (e.value == value)
                return e;
        }
        return m_entries.front();
    }

    std::array<CodedEntry<E>, N> m_entries;
};

} // namespace korvik::settings::detail
