/*
 * Keeps the invoice list in memory and brings it up to date from the rows that changed, falling
 * back to a full read when that is not possible. follow decides between the two: update gathers
 * the ids of affected documents, reads just those and merges them into m_items, while readAll
 * rebuilds the list. Deleted or moved child rows no longer lead to their old document, so
 * temporary triggers note it in a side table, and m_touchedSeen marks how far those notes have
 * been read. A full read has to come first, as it creates that table and the triggers.
 */
#include "features/invoices/data/invoice_list_follower.h"

#include "core/database/session.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/invoice_list_filter.h"

#include <QSet>

#include <algorithm>

namespace korvik::invoices {

using database::RowChanges;
using database::Session;
using database::SqlRow;

namespace {

struct ChildTable
{
    QString table;
    QString parentColumn;
};

// Both the triggers and the look-ups in update are driven by this list, so a table added here is
// covered by both.
const QList<ChildTable> &childTables()
{
    static const QList<ChildTable> tables{
        {QStringLiteral("invoice_items"), QStringLiteral("invoice_id")},
        {QStringLiteral("payments"), QStringLiteral("invoice_id")},
        {QStringLiteral("kpo_entries"), QStringLiteral("invoice_id")},
        {QStringLiteral("invoice_advance_allocations"), QStringLiteral("final_invoice_id")}};
    return tables;
}

const QString kTouched = QStringLiteral("korvik_invoice_list_touched");

// The ids travel as one bound text for json_each, so the statement has a single parameter however
// many there are. Ids 3 and 8 give [3,8] in either order, and an empty set gives [].
QString jsonIds(const QSet<qint64> &ids)
{
    QString text = QStringLiteral("[");
    for (qint64 id : ids) {
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += QString::number(id);
    }
    return text + QLatin1Char(']');
}

// Adds to the set and keeps what is there. A NULL in the first column, such as a row without a
// document, is skipped.
void collect(Session &session, const QString &sql, const QList<database::SqlValue> &params, QSet<qint64> &into)
{
    session.rawSelectEach(sql, params, [&into](const SqlRow &row) {
        if (const std::optional<qint64> id = database::readInteger(row.valueAt(0)))
            into.insert(*id);
    });
}

// The triggers that note the document of a child row that is deleted or moved to another
// document; temporary, so they live with this connection and never reach the file.
void ensureTriggers(Session &session)
{
    session.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY, invoice_id INTEGER)")
                        .arg(kTouched));
    for (const ChildTable &child : childTables()) {
        session.execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_%2_gone AFTER DELETE ON main.%2 "
                                       "BEGIN INSERT INTO %1 (invoice_id) VALUES (OLD.%3); END")
                            .arg(kTouched, child.table, child.parentColumn));
        // Notes only the old parent. The new one is found through the child row itself, which
        // update looks up by its id.
        session.execute(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1_%2_moved AFTER UPDATE OF %3 ON main.%2 "
                                       "BEGIN INSERT INTO %1 (invoice_id) VALUES (OLD.%3); END")
                            .arg(kTouched, child.table, child.parentColumn));
    }
}

} // namespace

// Without a change set, or before the first successful read, everything is read. The same happens
// when update returns false.
QList<InvoiceListItem> InvoiceListFollower::follow(Session &session, const RowChanges *changes)
{
    try {
        if (changes && m_ready && update(session, *changes)) {
            m_lastRunFull = false;
            return m_items;
        }
        m_lastRunFull = true;
        return readAll(session);
    } catch (...) {
        // What is kept may be half updated: the next run reads everything.
        m_ready = false;
        m_items.clear();
        throw;
    }
}

QList<InvoiceListItem> InvoiceListFollower::readAll(Session &session)
{
    // Stays false until the list is complete, so a read that fails midway is not taken as a base
    // for later updates.
    m_ready = false;
    ensureTriggers(session);
    // The mark is taken before the list is read, so a note made after it is handled again and not
    // missed. An empty table gives NULL, hence 0, which lies below the first seq.
    const QList<SqlRow> last = session.rawSelect(QStringLiteral("SELECT MAX(seq) FROM %1").arg(kTouched));
    m_touchedSeen = last.isEmpty() ? 0 : database::readInteger(last.first().valueAt(0)).value_or(0);
    m_items = InvoiceRepository::getAll(session);
    m_ready = true;
    return m_items;
}

// Returns false when the caller must read everything: a table is reported as changed as a whole,
// or too many documents are affected. The limit is 512 ids or an eighth of the list, whichever is
// greater: 512 for 2000 items, 1000 for 8000.
bool InvoiceListFollower::update(Session &session, const RowChanges &changes)
{
    const QString invoices = QStringLiteral("invoices");
    const QString clients = QStringLiteral("clients");
    if (changes.isWhole(invoices) || changes.isWhole(clients))
        return false;
    for (const ChildTable &child : childTables()) {
        if (changes.isWhole(child.table))
            return false;
    }

    QSet<qint64> ids = changes.rowsOf(invoices);
    const QSet<qint64> changedClients = changes.rowsOf(clients);
    // A changed client affects the items of all its documents, although their own rows did not
    // change.
    if (!changedClients.isEmpty())
        collect(session, QStringLiteral("SELECT id FROM invoices WHERE client_id IN (SELECT value FROM json_each(?))"),
                {jsonIds(changedClients)}, ids);
    for (const ChildTable &child : childTables()) {
        const QSet<qint64> rows = changes.rowsOf(child.table);
        if (!rows.isEmpty())
            collect(session,
                    QStringLiteral("SELECT %1 FROM %2 WHERE id IN (SELECT value FROM json_each(?))")
                        .arg(child.parentColumn, child.table),
                    {jsonIds(rows)}, ids);
    }
    // Only notes past the mark are read, and the mark then moves to the highest seq seen, so the
    // next run does not repeat them.
    qint64 seen = m_touchedSeen;
    session.rawSelectEach(QStringLiteral("SELECT seq, invoice_id FROM %1 WHERE seq > ?").arg(kTouched), {m_touchedSeen},
                          [&](const SqlRow &row) {
                              seen = std::max(seen, database::readInteger(row.valueAt(0)).value_or(seen));
                              if (const std::optional<qint64> id = database::readInteger(row.valueAt(1)))
                                  ids.insert(*id);
                          });
    m_touchedSeen = seen;
    // Past this many documents one full read costs less than the look-ups.
    if (ids.size() > std::max<qsizetype>(512, m_items.size() / 8))
        return false;
    // None of the changes concerns a listed document, so the list stands as it is.
    if (ids.isEmpty())
        return true;

    const QList<InvoiceListItem> fresh = InvoiceRepository::getSome(session, QList<qint64>(ids.begin(), ids.end()));
    // The pointers refer into fresh, which is const and lives until the end of the method.
    QHash<qint64, const InvoiceListItem *> byId;
    for (const InvoiceListItem &item : fresh)
        byId.insert(item.invoice.id, &item);
    QSet<qint64> placed;
    // In place: the rows no commit touched stay as they are (the copy the screens hold
    // shares their texts).
    auto kept = std::remove_if(m_items.begin(), m_items.end(), [&](InvoiceListItem &item) {
        const qint64 id = item.invoice.id;
        if (!ids.contains(id))
            return false;
        const InvoiceListItem *now = byId.value(id, nullptr);
        // The document was affected but the fresh read did not return it, so it leaves the list.
        if (!now)
            return true;
        if (!(item == *now))
            item = *now;
        placed.insert(id);
        return false;
    });
    m_items.erase(kept, m_items.end());
    // What was read but not found in the list is new to it. It goes to the end for now.
    for (const InvoiceListItem &item : fresh) {
        if (!placed.contains(item.invoice.id))
            m_items.append(item);
    }
    // Needed even when nothing was added, because a replaced item may have changed the values it
    // is sorted by.
    sortInvoiceList(m_items);
    return true;
}

} // namespace korvik::invoices
