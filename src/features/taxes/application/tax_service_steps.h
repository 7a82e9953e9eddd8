/*
 * Declares the free functions that the tax service's operations are built from. The ones that load
 * or change rows take the caller's Session, so their work belongs to the transaction that the
 * caller already has open.
 */
#pragma once

// The steps TaxService's operations share inside one transaction; not for other callers.

#include "core/database/rows/tax_obligation.h"
#include "core/database/rows/tax_period.h"
#include "core/time/date_time.h"
#include "features/taxes/domain/tax_schedule.h"

#include <QString>

namespace korvik::database {
class Session;
}

namespace korvik::taxes::steps {

// The result is a plain row, not an optional, so the caller has no empty case to test.
database::TaxObligation requireObligation(database::Session &session, qint64 obligationId, const QString &message);
database::TaxPeriod requirePeriod(database::Session &session, qint64 periodId);
bool isQuarterly(const database::TaxObligation &obligation);
void storeSchedule(database::Session &session, qint64 obligationId, const TaxSchedule &schedule);
void reassessExistingPeriods(database::Session &session, qint64 obligationId, int fromYear, const DateTime &now,
                             bool reassessPaid);
DateTime calendarDay(const DateTime &value);

} // namespace korvik::taxes::steps
