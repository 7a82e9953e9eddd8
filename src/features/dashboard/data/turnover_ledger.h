#pragma once

// The inner steps of the turnover-limits engine (DashboardRepository): which turnover-book
// entries count, their sums by day, the windows over those sums. Not used elsewhere.

#include "core/database/session.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>

namespace korvik::dashboard {

// One counted turnover-book entry, dated by its document's issue day.
struct TurnoverLine
{
    QDate date;
    qint64 invoiceId = 0;
    std::optional<qint64> clientId;
    // The client row's name, else the name stored on the document, else "Nepoznat klijent".
    QString clientName;
    qint64 amountMinor = 0;
    bool includeInAnnualLimit = false;
    bool includeInRollingLimit = false;
};

// The entries that are not voided and whose document is an invoice (not a pro-forma or an
// advance) in status "sent" or "paid", leaving out the entry of excludingInvoiceId; oldest
// issue first, then by document id.
QList<TurnoverLine> loadActiveTurnover(database::Session &session, std::optional<qint64> excludingInvoiceId);

// The same entries' amounts by day, per limit, of the documents issued on a day from <= d <
// toExclusive only: what one document's projection needs, read without the client names.
struct DailyTurnoverByLimit;
DailyTurnoverByLimit loadDailyTurnover(database::Session &session, std::optional<qint64> excludingInvoiceId, QDate from,
                                       QDate toExclusive);

// The amounts added up per day, of the lines that count toward one limit.
using DailyTurnover = std::map<QDate, qint64>;
enum class TurnoverLimit { annual, rolling };
DailyTurnover groupDailyTurnover(const QList<TurnoverLine> &lines, TurnoverLimit limit);

struct DailyTurnoverByLimit
{
    DailyTurnover annual;
    DailyTurnover rolling;
};

// The days from <= d < toExclusive.
qint64 sumPeriod(const DailyTurnover &daily, QDate from, QDate toExclusive);

struct RollingBreach
{
    QDate date;
    qint64 turnoverMinor = 0;
};

// The first day whose 12-month window holds more than the limit (equal is no breach), in one
// pass over the days with turnover: a window's sum grows only on such days. With
// affectedByDate only windows that contain that day count; with upToInclusive no later day.
std::optional<RollingBreach> firstRollingBreach(const DailyTurnover &daily, qint64 limitMinor,
                                                std::optional<QDate> affectedByDate = std::nullopt,
                                                std::optional<QDate> upToInclusive = std::nullopt);

// The earliest day on which turnover of the window ending today leaves the window: for each
// such day, the same day a year later (29 February gives 1 March), moved on while the day is
// still inside that day's window. None when the window holds no turnover day.
std::optional<QDate> nextReleaseDate(const DailyTurnover &daily, QDate today);

} // namespace korvik::dashboard
