/*
 * Builds the Serbian texts for tax periods, quarters, due dates and payment purposes, and finds
 * the start of the previous month. Labels use capitalised month names, while expanded purposes use
 * the lower-case ones. The name lists are function statics, built on first use and shared
 * afterwards.
 */
#include "features/taxes/domain/tax_labels.h"

#include <QStringList>

#include <algorithm>

namespace korvik::taxes {

namespace {

const QStringList &monthNames()
{
    static const QStringList names{
        QStringLiteral("Januar"),    QStringLiteral("Februar"), QStringLiteral("Mart"),     QStringLiteral("April"),
        QStringLiteral("Maj"),       QStringLiteral("Jun"),     QStringLiteral("Jul"),      QStringLiteral("Avgust"),
        QStringLiteral("Septembar"), QStringLiteral("Oktobar"), QStringLiteral("Novembar"), QStringLiteral("Decembar"),
    };
    return names;
}

// Every catch-up expands the purpose of each unpaid period: the lower-case names are made once.
const QStringList &lowerMonthNames()
{
    static const QStringList names = [] {
        QStringList lower;
        for (const QString &name : monthNames())
            lower.append(name.toLower());
        return lower;
    }();
    return names;
}

QString romanQuarter(int month)
{
    static const QStringList numerals{QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"),
                                      QStringLiteral("IV")};
    // Month 5 gives (5 - 1) / 3 = 1, which is "II". The clamp keeps a month outside 1 to 12 inside
    // the list: 0 gives "I" and 15 gives "IV".
    return numerals.at(std::clamp((month - 1) / 3, 0, 3));
}

QString periodText(int month, bool quarterly, int year)
{
    const QString yearText = QString::number(year);
    if (quarterly)
        return romanQuarter(month) + QStringLiteral(" kvartal ") + yearText;
    // A month outside 1 to 12 has no name, so the period is just the year.
    if (month >= 1 && month <= 12)
        return lowerMonthNames().at(month - 1) + QLatin1Char(' ') + yearText;
    return yearText;
}

bool isStrippedAtEnd(QChar c)
{
    return c.isSpace() || c == QLatin1Char('-');
}

} // namespace

QString taxPeriodLabel(int year, int month)
{
    const QString yearText = QString::number(year) + QLatin1Char('.');
    if (month >= 1 && month <= 12)
        return monthNames().at(month - 1) + QLatin1Char(' ') + yearText;
    return yearText;
}

QString taxQuarterLabel(int year, int month)
{
    return romanQuarter(month) + QStringLiteral(" kvartal ") + QString::number(year);
}

QString taxDueLabel(const DateTime &due, const DateTime &today)
{
    // Counts local calendar days, not hours: from 23:00 to 01:00 the next day is one day. A
    // negative count means the due date has passed.
    const qint64 days = today.toLocal().date().daysTo(due.toLocal().date());
    if (days == 0)
        return QStringLiteral("Dospeva danas");
    if (days < 0)
        return QStringLiteral("Kasni ") + QString::number(-days) + QStringLiteral(" dana");
    return QStringLiteral("Dospeva za ") + QString::number(days) + QStringLiteral(" dana");
}

QString expandTaxPurpose(const QString &purposeTemplate, int month, bool quarterly, int year)
{
    const QString period = periodText(month, quarterly, year);
    const QString yearPlaceholder = QStringLiteral("{year}");
    const QString withYear = purposeTemplate.contains(yearPlaceholder)
                                 ? QString(purposeTemplate).replace(yearPlaceholder, QString::number(year))
                                 : purposeTemplate;
    const QString placeholder = QStringLiteral("{period}");

    QString expanded = withYear;
    // A template without the placeholder gets the period added at its end, unless it already ends
    // with it, so "Porez mart 2024" is not given the month twice.
    if (expanded.contains(placeholder))
        expanded.replace(placeholder, period);
    else if (!expanded.endsWith(period))
        expanded += QStringLiteral(" - ") + period;
    if (expanded.size() <= kTaxPurposeLimit)
        return expanded;

    // The text is too long, so it is rebuilt with the period last and only the words before it are
    // shortened. Trailing spaces and hyphens go first, to avoid a doubled separator.
    QString base = QString(withYear).remove(placeholder);
    qsizetype end = base.size();
    while (end > 0 && isStrippedAtEnd(base.at(end - 1)))
        --end;
    // The 3 is the length of " - ". If the limit were 35, "mart 2024" with its 9 characters would
    // leave 35 - 3 - 9 = 23 for the base.
    qsizetype keep = std::min(end, std::max<qsizetype>(0, kTaxPurposeLimit - 3 - period.size()));
    // Cutting between the two halves of a pair (an emoji) would leave half a character.
    if (keep > 0 && keep < base.size() && base.at(keep - 1).isHighSurrogate() && base.at(keep).isLowSurrogate())
        --keep;
    return base.left(keep).trimmed() + QStringLiteral(" - ") + period;
}

DateTime previousCalendarMonth(const DateTime &now)
{
    const QDate today = now.toLocal().date();
    // Going to the first of the month before stepping back avoids day clamping: 31 March becomes 1
    // March, then 1 February. January leads to December of the year before.
    return DateTime::startOfDay(QDate(today.year(), today.month(), 1).addMonths(-1));
}

} // namespace korvik::taxes
