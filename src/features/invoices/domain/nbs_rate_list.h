#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// One currency of the central bank's list, as its table gives it.
struct NbsRateRow
{
    // "OZNAKA VALUTE", e.g. "EUR".
    QString currency;
    // "VAŽI ZA": how many units the middle rate is for (1, or 100 for JPY and HUF).
    QString units;
    // "SREDNJI KURS" as written, e.g. "117,5367".
    QString middleRate;

    friend bool operator==(const NbsRateRow &, const NbsRateRow &) = default;
};

// What the exchange-rate page says about its list. A field the page does not give is absent.
struct NbsRateList
{
    // "KURSNA LISTA BR. <n>".
    std::optional<int> number;
    // "FORMIRANA NA DAN dd.mm.yyyy.": the day the list was formed.
    std::optional<QDate> formedOn;
    // The heading names the list of the official middle rate ("ZA ZVANIČNI SREDNJI KURS DINARA").
    bool middleRateList = false;
    // The rate table was read to its end: a page cut off before it has no rows to trust.
    bool tableComplete = false;
    // The rows of the table under its heading row, each closed.
    QList<NbsRateRow> rows;

    // The page's middle rate of the currency (trimmed, upper case) per one unit, in RSD scaled
    // by 1,000,000 and rounded half up; absent when the page has no usable row for it.
    std::optional<qint64> ratePerUnitScaled(const QString &currency) const;
};

// Reads the list from the page's HTML (tokenizeHtml: never fails, never recurses). The table
// is the one whose heading row has the columns "OZNAKA VALUTE", "VAŽI ZA" and "SREDNJI KURS",
// in any order.
NbsRateList readNbsRateList(QStringView html);

// "117,5367" for 1 unit gives 117536700; "66,6648" for 100 units gives 666648. A decimal comma
// (or point, when there is no comma), at most 9 whole digits and 6 decimals, point as thousands
// separator before a comma; the units a positive whole number. Absent for anything else.
std::optional<qint64> nbsRatePerUnitScaled(QStringView middleRate, QStringView units);

} // namespace korvik::invoices
