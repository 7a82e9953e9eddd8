#pragma once

#include "core/database/schema/table_descriptor.h"
#include "core/database/select_query.h"
#include "core/database/sql_value.h"

#include <QHash>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvik::database {

class Connection;

// The operations of the typed SQL layer over one connection. A session is handed to the
// functions that AppDatabase runs on its worker (and to the synchronous handles); it never
// leaves that thread. Every value is a bound parameter; identifiers come only from table
// descriptors, and every column a statement names is checked against them first.
//
// Writes run the integrity check first: a null in a NOT NULL column, or (on insert) a
// required column that is missing, is refused with InvalidDataError before any SQL runs:
//     "Sorry, <text form> cannot be used for that because: \n• name: This value was required, but isn't present\n"
// describedAs is that text form (the companion's toString); empty means describeValues().
class Session
{
public:
    explicit Session(Connection &connection);

    Connection &connection() const { return m_connection; }

    // Inserts one row and returns its rowid. No value at all writes DEFAULT VALUES.
    qint64 insert(const schema::TableDescriptor &table, const QList<ColumnValue> &values,
                  const QString &describedAs = {});
    qint64 insert(const QString &table, const QList<ColumnValue> &values, const QString &describedAs = {});
    // INSERT OR IGNORE: the new rowid, or nullopt when a constraint made SQLite skip the row.
    std::optional<qint64> insertOrIgnore(const schema::TableDescriptor &table, const QList<ColumnValue> &values,
                                         const QString &describedAs = {});
    std::optional<qint64> insertOrIgnore(const QString &table, const QList<ColumnValue> &values,
                                         const QString &describedAs = {});
    // INSERT ... ON CONFLICT (conflictColumns) DO UPDATE SET each given column = excluded.column.
    // An empty conflictColumns targets the primary key.
    void upsert(const schema::TableDescriptor &table, const QList<ColumnValue> &values,
                const QStringList &conflictColumns = {}, const QString &describedAs = {});
    void upsert(const QString &table, const QList<ColumnValue> &values, const QStringList &conflictColumns = {},
                const QString &describedAs = {});
    // Inserts the rows in the given order inside one transaction (joining a running one);
    // every row is checked before the first one is written. Returns the rowids in order.
    QList<qint64> insertAll(const schema::TableDescriptor &table, const QList<QList<ColumnValue>> &rows,
                            const QStringList &describedAs = {});
    QList<qint64> insertAll(const QString &table, const QList<QList<ColumnValue>> &rows,
                            const QStringList &describedAs = {});

    QList<SqlRow> select(const SelectQuery &query);
    // At most one row; more than one raises StateError.
    std::optional<SqlRow> selectOne(const SelectQuery &query);
    // Exactly one row; none or more raise StateError.
    SqlRow selectSingle(const SelectQuery &query);

    // Returns the number of rows changed. No value at all runs no statement and returns 0.
    // A missing filter updates (or deletes) every row.
    qint64 update(const schema::TableDescriptor &table, const QList<ColumnValue> &values,
                  const std::optional<Filter> &where, const QString &describedAs = {});
    qint64 update(const QString &table, const QList<ColumnValue> &values, const std::optional<Filter> &where,
                  const QString &describedAs = {});
    // Succeeds (true) only when exactly one row changed; otherwise the statement is undone
    // and false is returned.
    bool updateGuarded(const schema::TableDescriptor &table, const QList<ColumnValue> &values, const Filter &where,
                       const QString &describedAs = {});
    bool updateGuarded(const QString &table, const QList<ColumnValue> &values, const Filter &where,
                       const QString &describedAs = {});
    qint64 remove(const schema::TableDescriptor &table, const std::optional<Filter> &where);
    qint64 remove(const QString &table, const std::optional<Filter> &where);

    // Raw SQL written in code, exactly one statement each; values only as parameters.
    // execute returns the number of rows changed. Transaction control (BEGIN, COMMIT, ...)
    // is refused: transactions go through transaction(). So is switching foreign keys
    // inside a transaction, where SQLite would silently ignore it.
    qint64 execute(const QString &sql, const QList<SqlValue> &params = {});
    QList<SqlRow> rawSelect(const QString &sql, const QList<SqlValue> &params = {});
    // rawSelect's rows handed to `visit` one at a time, none kept (Connection::queryEach).
    void rawSelectEach(const QString &sql, const QList<SqlValue> &params,
                       const std::function<void(const SqlRow &)> &visit);

    // Runs fn(session) in one transaction. Inside a running transaction it joins that one:
    // a failure anywhere rolls the whole outer transaction back, even when the outer body
    // catches the inner exception.
    template <typename Fn> auto transaction(Fn &&fn) -> std::invoke_result_t<Fn &, Session &>
    {
        const bool outermost = beginTransaction();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Fn &, Session &>>) {
                fn(*this);
                endTransaction(outermost);
            } else {
                auto result = fn(*this);
                endTransaction(outermost);
                return result;
            }
        } catch (...) {
            failTransaction(outermost, std::current_exception());
            throw;
        }
    }
    bool inTransaction() const;

    // The generic text form of a companion-like value list ("CatalogItemsCompanion(id: absent,
    // kind: service, ...)"), used when a write gives no text form of its own.
    static QString describeValues(const schema::TableDescriptor &table, const QList<ColumnValue> &values);
    // The integrity check alone; throws InvalidDataError.
    static void validate(const schema::TableDescriptor &table, const QList<ColumnValue> &values, bool inserting,
                         const QString &describedAs = {});

private:
    bool beginTransaction();
    void endTransaction(bool outermost);
    void failTransaction(bool outermost, std::exception_ptr error);

    // Runs an INSERT of these columns, preparing its statement only the first time a
    // table and column list is seen in this session.
    void runInsert(const char *verb, const schema::TableDescriptor &table, const QList<ColumnValue> &values);

    struct CachedInsert
    {
        const schema::TableDescriptor *table;
        const char *verb;
        QStringList columns;
        void *statement; // Connection::Prepared, alive as long as the connection
    };

    Connection &m_connection;
    QHash<size_t, QList<CachedInsert>> m_insertCache;
};

} // namespace korvik::database
