/*
 * Reads the whole company table and refuses to choose when it holds several rows, so callers never
 * work on an arbitrary company. Creation builds on the same read and happens just when that read
 * finds nothing.
 */
#include "features/settings/data/single_company.h"

#include "core/database/company_row.h"
#include "core/database/session.h"
#include "core/errors/errors.h"

namespace korvik::settings {

std::optional<database::Company> readSingleCompany(database::Session &session)
{
    const QList<database::SqlRow> rows = session.select(database::SelectQuery::from(QStringLiteral("companies")));
    if (rows.size() > 1)
        throw StateError(QStringLiteral("Identitet agencije nije jednoznačan."));
    if (rows.isEmpty())
        return std::nullopt;
    return database::Company::fromSqlRow(rows.first());
}

database::Company ensureSingleCompany(database::Session &session)
{
    auto work = [](database::Session &s) {
        if (std::optional<database::Company> company = readSingleCompany(s))
            return *company;
        return database::Company::fromSqlRow(database::ensureCompanyRow(s));
    };
    // Lookup and creation run in one transaction, so an exception from either leaves through it.
    return session.transaction(work);
}

} // namespace korvik::settings
