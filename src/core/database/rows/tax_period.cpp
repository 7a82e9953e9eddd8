/*
 * Carries tax periods between SQL rows, JSON, companions and text, using one field table for the
 * whole set of columns. A period starts with insert, which takes the assessment and payment order
 * data but none of the paid or correction fields. Those can be given later in a partial companion,
 * whose toColumns yields just the present fields. Apart from the constant table no state is kept,
 * so the methods may be called in any order.
 */
#include "core/database/rows/tax_period.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = TaxPeriod;
using C = TaxPeriodsCompanion;

const auto &fields()
{
    // Every entry names the same field four times: JSON key, column, row member and companion
    // member. Several neighbours share a prefix, such as paidDate and correctionPaidDate, and a
    // pointer to the wrong member of the same type would still compile, so check all four parts
    // together when editing.
    static const auto list = std::make_tuple(
        rowcodec::field("paymentNote", "payment_note", &R::paymentNote, &C::paymentNote),
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("obligationId", "obligation_id", &R::obligationId, &C::obligationId),
        rowcodec::field("obligationYear", "obligation_year", &R::obligationYear, &C::obligationYear),
        rowcodec::field("obligationMonth", "obligation_month", &R::obligationMonth, &C::obligationMonth),
        rowcodec::field("periodLabel", "period_label", &R::periodLabel, &C::periodLabel),
        rowcodec::field("dueDate", "due_date", &R::dueDate, &C::dueDate),
        rowcodec::field("originalAssessedAmountMinor", "original_assessed_amount_minor",
                        &R::originalAssessedAmountMinor, &C::originalAssessedAmountMinor),
        rowcodec::field("assessedAmountMinor", "assessed_amount_minor", &R::assessedAmountMinor,
                        &C::assessedAmountMinor),
        rowcodec::field("payer", "payer", &R::payer, &C::payer),
        rowcodec::field("recipient", "recipient", &R::recipient, &C::recipient),
        rowcodec::field("recipientAccount", "recipient_account", &R::recipientAccount, &C::recipientAccount),
        rowcodec::field("paymentCode", "payment_code", &R::paymentCode, &C::paymentCode),
        rowcodec::field("model", "model", &R::model, &C::model),
        rowcodec::field("referenceNumber", "reference_number", &R::referenceNumber, &C::referenceNumber),
        rowcodec::field("purpose", "purpose", &R::purpose, &C::purpose),
        rowcodec::field("qrPayload", "qr_payload", &R::qrPayload, &C::qrPayload),
        rowcodec::field("status", "status", &R::status, &C::status),
        rowcodec::field("paidDate", "paid_date", &R::paidDate, &C::paidDate),
        rowcodec::field("paidAmountMinor", "paid_amount_minor", &R::paidAmountMinor, &C::paidAmountMinor),
        rowcodec::field("correctionType", "correction_type", &R::correctionType, &C::correctionType),
        rowcodec::field("differenceAmountMinor", "difference_amount_minor", &R::differenceAmountMinor,
                        &C::differenceAmountMinor),
        rowcodec::field("correctionQrPayload", "correction_qr_payload", &R::correctionQrPayload,
                        &C::correctionQrPayload),
        rowcodec::field("correctionPaid", "correction_paid", &R::correctionPaid, &C::correctionPaid),
        rowcodec::field("correctionPaidDate", "correction_paid_date", &R::correctionPaidDate, &C::correctionPaidDate),
        rowcodec::field("correctionPaidAmountMinor", "correction_paid_amount_minor", &R::correctionPaidAmountMinor,
                        &C::correctionPaidAmountMinor),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

// Accepts what toJson writes in either date-time form, so a document with integer milliseconds and
// one with ISO-8601 text both load without the caller saying which it is.
TaxPeriod TaxPeriod::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "TaxPeriod");
}

// The prefix matters in joins, where names such as id, model or created_at occur in more than one
// table. With the prefix "p", the due date is looked up as "p.due_date".
TaxPeriod TaxPeriod::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

// ordered_json keeps keys in insertion order, so the output follows the field table instead of the
// alphabet. Moving an entry in the table therefore changes the exported text.
nlohmann::ordered_json TaxPeriod::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> TaxPeriod::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

TaxPeriodsCompanion TaxPeriod::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString TaxPeriod::toString() const
{
    return rowcodec::rowText("TaxPeriod", *this, fields());
}

// The seed is passed on so that a hash container can vary its hashes; equal rows match only under
// the same seed.
std::size_t qHash(const TaxPeriod &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

TaxPeriodsCompanion TaxPeriodsCompanion::insert(qint64 obligationId, qint64 obligationYear, QString periodLabel,
                                                DateTime dueDate, qint64 originalAssessedAmountMinor,
                                                qint64 assessedAmountMinor, QString recipient, QString recipientAccount,
                                                QString paymentCode, QString model, QString purpose,
                                                InsertOptions options)
{
    // Starts with every field absent. Whatever is not assigned below, such as id, status,
    // paymentNote and the paid and correction fields, is left out of the insert, so its SQL
    // default applies.
    TaxPeriodsCompanion companion;
    companion.obligationId = obligationId;
    companion.obligationYear = obligationYear;
    companion.periodLabel = std::move(periodLabel);
    companion.dueDate = dueDate;
    // Both amounts are taken as given and not compared. With 12000 originally assessed and 15000
    // assessed now, the two values are stored side by side and differenceAmountMinor stays absent;
    // nothing here works out the 3000.
    companion.originalAssessedAmountMinor = originalAssessedAmountMinor;
    companion.assessedAmountMinor = assessedAmountMinor;
    companion.recipient = std::move(recipient);
    companion.recipientAccount = std::move(recipientAccount);
    companion.paymentCode = std::move(paymentCode);
    companion.model = std::move(model);
    companion.purpose = std::move(purpose);
    // obligationMonth is an option while obligationYear is required, so a period can be inserted
    // with a year alone.
    companion.obligationMonth = std::move(options.obligationMonth);
    companion.payer = std::move(options.payer);
    companion.referenceNumber = std::move(options.referenceNumber);
    companion.qrPayload = std::move(options.qrPayload);
    companion.createdAt = std::move(options.createdAt);
    companion.updatedAt = std::move(options.updatedAt);
    return companion;
}

// For a partial update, a companion holding just paidDate and paidAmountMinor yields those two
// columns, in table order, and the other stored values stay as they are.
QList<ColumnValue> TaxPeriodsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString TaxPeriodsCompanion::toString() const
{
    return rowcodec::companionText("TaxPeriodsCompanion", *this, fields());
}

} // namespace korvik::database
