#pragma once

#include "core/database/app_database.h"
#include "features/kpo/domain/kpo_book.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>

namespace korvik::platform {
class Clock;
}

namespace korvik::kpo {

// Reads the turnover book: the `kpo_entries` of the documents issued in a year (or any
// period) joined with their `invoices` rows, in book order and numbered from 1. It keeps no
// state; the book stream holds the company row of its start, so a change of the company or
// of its book order shows in the next stream (the object graph restarts the streams after a
// settings save and a restore).
class KpoRepository
{
public:
    // `clock` gives the current year of the year list; the system clock by default.
    explicit KpoRepository(std::shared_ptr<database::AppDatabase> database,
                           std::shared_ptr<const platform::Clock> clock = {});

    // The book of a year: the company row read once when the watch starts, then a whole new
    // book after every committed write to the entries or the documents. Voided entries stay
    // in the book. Database failures arrive through onError.
    database::WatchSubscription watchBook(QObject *context, int year, std::function<void(KpoBook)> onValue,
                                          std::function<void(std::exception_ptr)> onError = {}) const;

    // The rows of the documents issued in [from, toExclusive) (local days), read once, with
    // one numbering across the whole period. The Session form runs inside a caller's
    // transaction (the reports).
    QFuture<QList<KpoRow>> getRowsForPeriod(QDate from, QDate toExclusive) const;
    static QList<KpoRow> getRowsForPeriod(database::Session &session, QDate from, QDate toExclusive);

    // The local years of the documents that have entries (voided ones count) plus the
    // clock's current year, newest first, again after every change of the two tables.
    database::WatchSubscription watchYears(QObject *context, std::function<void(QList<int>)> onValue,
                                           std::function<void(std::exception_ptr)> onError = {}) const;

private:
    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::kpo
