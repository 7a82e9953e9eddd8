/*
 * Turns the text of an HTTP date header into a UTC DateTime by trying three fixed layouts in turn.
 * Each layout function walks its own Cursor from the first character and gives up at the first
 * mismatch, so a failed attempt leaves nothing behind for the next one. The pieces they share are
 * timeOfDay for the clock and build for the calendar check and the final value. The weekday name
 * must be present and spelled exactly, but it is not compared with the date.
 */
#include "features/invoices/domain/http_date.h"

#include <QDate>

#include <array>

namespace korvik::invoices {

namespace {

constexpr std::array<const char *, 7> shortDays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char *, 7> longDays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the text left to right; every step either takes exactly what it expects or fails.
class Cursor
{
public:
    // Keeps only a view, so the characters must outlive the cursor.
    explicit Cursor(QStringView text) : m_text(text) {}

    // Matching is case sensitive. On a mismatch the position stays put, which lets oneOf and the
    // day in asctime try another alternative from the same place.
    bool literal(QStringView expected)
    {
        if (!m_text.sliced(m_at).startsWith(expected))
            return false;
        m_at += expected.size();
        return true;
    }
    bool literal(const char *expected) { return literal(QString::fromLatin1(expected)); }

    // One of the names; its index, or -1.
    template <std::size_t N> int oneOf(const std::array<const char *, N> &names)
    {
        // The first match wins, which is sound because no name in these tables is the beginning of
        // another one in the same table.
        for (std::size_t i = 0; i < N; ++i) {
            if (literal(names[i]))
                return int(i);
        }
        return -1;
    }

    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count)
    {
        // Checked first so that the at() calls below stay inside the text.
        if (m_text.size() - m_at < count)
            return std::nullopt;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = m_text.at(m_at + i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (c.unicode() - '0');
        }
        // Moves only after all digits have passed, so a failure consumes nothing.
        m_at += count;
        return value;
    }

    // Callers ask this last, so trailing characters make the whole date fail.
    bool atEnd() const { return m_at == m_text.size(); }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// Seconds since midnight; a leap second (60) counts as the next second.
std::optional<int> timeOfDay(Cursor &cursor)
{
    const auto hour = cursor.digits(2);
    if (!hour || !cursor.literal(":"))
        return std::nullopt;
    const auto minute = cursor.digits(2);
    if (!minute || !cursor.literal(":"))
        return std::nullopt;
    const auto second = cursor.digits(2);
    // The ranges are checked here because digits(2) accepts anything up to 99. 23:59:60 gives
    // 86400, which build carries over to midnight of the next day.
    if (!second || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    return *hour * 3600 + *minute * 60 + *second;
}

std::optional<DateTime> build(int year, int month, int day, int seconds)
{
    // Rejects days such as 31 April before DateTime sees them; the month counts from 1 here, hence
    // the + 1 in the callers.
    if (!QDate(year, month, day).isValid())
        return std::nullopt;
    return DateTime::utc(year, month, day).addSeconds(seconds);
}

std::optional<DateTime> imfFixdate(QStringView text)
{
    Cursor cursor(text);
    if (cursor.oneOf(shortDays) < 0 || !cursor.literal(", "))
        return std::nullopt;
    const auto day = cursor.digits(2);
    if (!day || !cursor.literal(" "))
        return std::nullopt;
    const int month = cursor.oneOf(months);
    if (month < 0 || !cursor.literal(" "))
        return std::nullopt;
    const auto year = cursor.digits(4);
    if (!year || !cursor.literal(" "))
        return std::nullopt;
    const auto time = timeOfDay(cursor);
    if (!time || !cursor.literal(" GMT") || !cursor.atEnd())
        return std::nullopt;
    return build(*year, month + 1, *day, *time);
}

std::optional<DateTime> rfc850(QStringView text, const DateTime &now)
{
    Cursor cursor(text);
    if (cursor.oneOf(longDays) < 0 || !cursor.literal(", "))
        return std::nullopt;
    const auto day = cursor.digits(2);
    if (!day || !cursor.literal("-"))
        return std::nullopt;
    const int month = cursor.oneOf(months);
    if (month < 0 || !cursor.literal("-"))
        return std::nullopt;
    const auto shortYear = cursor.digits(2);
    if (!shortYear || !cursor.literal(" "))
        return std::nullopt;
    const auto time = timeOfDay(cursor);
    if (!time || !cursor.literal(" GMT") || !cursor.atEnd())
        return std::nullopt;
    // The century comes from the UTC year of `now`. With 2024, "30" stays 2030, while "94" first
    // becomes 2094, lies past 2074 and goes back to 1994.
    const int thisYear = now.toUtc().toQDateTime().date().year();
    int year = thisYear - thisYear % 100 + *shortYear;
    if (year > thisYear + 50)
        year -= 100;
    return build(year, month + 1, *day, *time);
}

std::optional<DateTime> asctime(QStringView text)
{
    Cursor cursor(text);
    if (cursor.oneOf(shortDays) < 0 || !cursor.literal(" "))
        return std::nullopt;
    const int month = cursor.oneOf(months);
    if (month < 0 || !cursor.literal(" "))
        return std::nullopt;
    // The day is two digits or a blank and one digit.
    std::optional<int> day = cursor.literal(" ") ? cursor.digits(1) : cursor.digits(2);
    if (!day || !cursor.literal(" "))
        return std::nullopt;
    const auto time = timeOfDay(cursor);
    if (!time || !cursor.literal(" "))
        return std::nullopt;
    const auto year = cursor.digits(4);
    if (!year || !cursor.atEnd())
        return std::nullopt;
    return build(*year, month + 1, *day, *time);
}

} // namespace

// The forms exclude each other, so the order does not change the result: "Sunday, ..." passes the
// short name "Sun" in the first attempt but then fails on the missing comma, and the asctime form
// has a blank there.
std::optional<DateTime> parseHttpDate(QStringView text, DateTime now)
{
    if (auto value = imfFixdate(text))
        return value;
    if (auto value = rfc850(text, now))
        return value;
    return asctime(text);
}

} // namespace korvik::invoices
