/*
 * Reads a sync ledger row from JSON or SQL and turns the row, or its companion, into column lists
 * and text, with one field table behind every conversion. The table ties each JSON key and column
 * name to the matching members of the row and the companion, and the shared row codec walks it.
 * The companion's rowid stands outside the table, so toString adds it by hand.
 */
#include "core/database/rows/sef_sync_ledger.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = SefSyncLedger;
using C = SefSyncLedgersCompanion;

const auto &fields()
{
    // Built once, on the first call, and static because callers get a reference to it. A member
    // added to the row but not listed here would still count in operator== while the codec calls
    // below knew nothing of it.
    static const auto list = std::make_tuple(
        rowcodec::field("companyId", "company_id", &R::companyId, &C::companyId),
        rowcodec::field("environment", "environment", &R::environment, &C::environment),
        rowcodec::field("supplierTaxId", "supplier_tax_id", &R::supplierTaxId, &C::supplierTaxId),
        rowcodec::field("documentsJson", "documents_json", &R::documentsJson, &C::documentsJson),
        rowcodec::field("historyFrom", "history_from", &R::historyFrom, &C::historyFrom),
        rowcodec::field("completedThrough", "completed_through", &R::completedThrough, &C::completedThrough),
        rowcodec::field("checkedAt", "checked_at", &R::checkedAt, &C::checkedAt));
    return list;
}

} // namespace

SefSyncLedger SefSyncLedger::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "SefSyncLedger");
}

SefSyncLedger SefSyncLedger::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json SefSyncLedger::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> SefSyncLedger::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

SefSyncLedgersCompanion SefSyncLedger::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString SefSyncLedger::toString() const
{
    return rowcodec::rowText("SefSyncLedger", *this, fields());
}

std::size_t qHash(const SefSyncLedger &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

SefSyncLedgersCompanion SefSyncLedgersCompanion::insert(qint64 companyId, QString environment, QString supplierTaxId,
                                                        QString documentsJson, DateTime historyFrom,
                                                        DateTime completedThrough, DateTime checkedAt)
{
    // Assigning a plain value makes its field present, so even an empty documentsJson is a given
    // value, not an absent one. Only rowid stays absent.
    SefSyncLedgersCompanion companion;
    companion.companyId = companyId;
    companion.environment = std::move(environment);
    companion.supplierTaxId = std::move(supplierTaxId);
    companion.documentsJson = std::move(documentsJson);
    companion.historyFrom = historyFrom;
    companion.completedThrough = completedThrough;
    companion.checkedAt = checkedAt;
    return companion;
}

QList<ColumnValue> SefSyncLedgersCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString SefSyncLedgersCompanion::toString() const
{
    // The opening part leaves the parenthesis unclosed so that rowid can follow. A rowid of 7 ends
    // the text with ", rowid: Value(7))", an unset one with ", rowid: Value.absent())". The
    // isPresent test must come first, because value() throws StateError on an absent field.
    return rowcodec::companionTextOpen("SefSyncLedgersCompanion", *this, fields()) + QStringLiteral(", rowid: ") +
           (rowid.isPresent() ? QString(QStringLiteral("Value(") + QString::number(rowid.value()) + u')')
                              : QStringLiteral("Value.absent()")) +
           u')';
}

} // namespace korvik::database
