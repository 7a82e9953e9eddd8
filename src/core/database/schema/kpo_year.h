#pragma once

#include <QDateTime>
#include <QString>

namespace korvik::database::schema {

// The turnover-book year of an entry. Entry dates are stored as local midnight, which in
// Belgrade is 22:00 or 23:00 UTC of the day before; reading the UTC year of the bare value
// would put 1 January into the previous year. Half a day later is the same calendar day in
// UTC for every zone within +-12 h, so the year is taken from there, in SQL and in C++ alike.
QString kpoYearSql(const QString &column = QStringLiteral("entry_date"));
int kpoYearOf(const QDateTime &entryDate);
int kpoYearOfSeconds(qint64 entryDateSeconds);

} // namespace korvik::database::schema
