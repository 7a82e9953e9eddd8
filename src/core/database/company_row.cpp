/*
 * Reads the only row of the companies table inside a session transaction; if there is none,
 * inserts one and reads it back by its new id, so stored defaults come back too.
 */
#include "core/database/company_row.h"

#include "core/database/session.h"

namespace korvik::database {

SqlRow ensureCompanyRow(Session &session)
{
    auto work = [](Session &s) {
        const SelectQuery query = SelectQuery::from(QStringLiteral("companies"));
        if (std::optional<SqlRow> row = s.selectOne(query))
            return *row;
        const qint64 id = s.insert(QStringLiteral("companies"), {});
        return s.selectSingle(
            SelectQuery::from(QStringLiteral("companies")).where(Filter::eq(QStringLiteral("id"), id)));
    };
    return session.transaction(work);
}

} // namespace korvik::database
