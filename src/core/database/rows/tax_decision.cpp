/*
 * Converts tax decision rows and their companions between the program's structs, JSON, SQL columns
 * and text. A single ordered field table names each member once, and the row codec does the work
 * for whichever conversion is asked. A new decision goes through the companion's insert, which
 * leaves id absent, and then through toColumns; a stored one comes back through fromSqlRow.
 */
#include "core/database/rows/tax_decision.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = TaxDecision;
using C = TaxDecisionsCompanion;

// The return type is deduced from the tuple, so this function has to stay above the methods that
// call it.
const auto &fields()
{
    // The first string is the JSON key, the second the SQL column. Changing a key cuts off JSON
    // written before: the old key is then ignored as unknown, and the new one is reported missing
    // with a TypeError, since no field of this row is nullable.
    static const auto list = std::make_tuple(
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("obligationId", "obligation_id", &R::obligationId, &C::obligationId),
        rowcodec::field("decisionYear", "decision_year", &R::decisionYear, &C::decisionYear),
        rowcodec::field("amountMinor", "amount_minor", &R::amountMinor, &C::amountMinor),
        rowcodec::field("recipient", "recipient", &R::recipient, &C::recipient),
        rowcodec::field("recipientAccount", "recipient_account", &R::recipientAccount, &C::recipientAccount),
        rowcodec::field("paymentCode", "payment_code", &R::paymentCode, &C::paymentCode),
        rowcodec::field("model", "model", &R::model, &C::model),
        rowcodec::field("purposeTemplate", "purpose_template", &R::purposeTemplate, &C::purposeTemplate),
        rowcodec::field("effectiveFrom", "effective_from", &R::effectiveFrom, &C::effectiveFrom),
        rowcodec::field("enteredAt", "entered_at", &R::enteredAt, &C::enteredAt),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt));
    return list;
}

} // namespace

TaxDecision TaxDecision::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "TaxDecision");
}

TaxDecision TaxDecision::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json TaxDecision::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> TaxDecision::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

// The row has no optional member, so there is no null for nullToAbsent to act on. The id is
// carried over as well, unlike in insert.
TaxDecisionsCompanion TaxDecision::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString TaxDecision::toString() const
{
    return rowcodec::rowText("TaxDecision", *this, fields());
}

// Must agree with operator==: rows that compare equal need the same hash for the same seed, or
// QHash and QSet lookups fail.
std::size_t qHash(const TaxDecision &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

TaxDecisionsCompanion TaxDecisionsCompanion::insert(qint64 obligationId, qint64 decisionYear, qint64 amountMinor,
                                                    QString recipient, QString recipientAccount, QString paymentCode,
                                                    QString model, QString purposeTemplate, DateTime effectiveFrom,
                                                    DateTime enteredAt, InsertOptions options)
{
    // The three leading integers share a type, as do the five strings, so the compiler accepts
    // swapped arguments; their order has to match the declaration.
    TaxDecisionsCompanion companion;
    companion.obligationId = obligationId;
    companion.decisionYear = decisionYear;
    companion.amountMinor = amountMinor;
    companion.recipient = std::move(recipient);
    companion.recipientAccount = std::move(recipientAccount);
    companion.paymentCode = std::move(paymentCode);
    companion.model = std::move(model);
    companion.purposeTemplate = std::move(purposeTemplate);
    companion.effectiveFrom = effectiveFrom;
    companion.enteredAt = enteredAt;
    // The option is moved over as a whole Value, so an absent createdAt stays absent and the
    // column's SQL default applies.
    companion.createdAt = std::move(options.createdAt);
    return companion;
}

QList<ColumnValue> TaxDecisionsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString TaxDecisionsCompanion::toString() const
{
    return rowcodec::companionText("TaxDecisionsCompanion", *this, fields());
}

} // namespace korvik::database
