/*
 * Converts bank_accounts rows to and from JSON and SQL results, and prepares the column values for
 * writing them. A row can become a companion, which also records for each field whether it is
 * present. Both types share one field list, so their columns come out under the same names and in
 * the same order.
 */
#include "core/database/rows/bank_account.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = BankAccount;
using C = BankAccountsCompanion;

// The first name is the JSON key and the second the SQL column, so companyId in JSON is company_id
// in the database. The deduced return type requires this function to stand above its callers.
const auto &fields()
{
    static const auto list =
        std::make_tuple(rowcodec::field("id", "id", &R::id, &C::id),
                        rowcodec::field("companyId", "company_id", &R::companyId, &C::companyId),
                        rowcodec::field("label", "label", &R::label, &C::label),
                        rowcodec::field("accountNumber", "account_number", &R::accountNumber, &C::accountNumber),
                        rowcodec::field("currency", "currency", &R::currency, &C::currency),
                        rowcodec::field("isDefault", "is_default", &R::isDefault, &C::isDefault),
                        rowcodec::field("iban", "iban", &R::iban, &C::iban),
                        rowcodec::field("swiftBic", "swift_bic", &R::swiftBic, &C::swiftBic),
                        rowcodec::field("bankName", "bank_name", &R::bankName, &C::bankName),
                        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
                        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

BankAccount BankAccount::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "BankAccount");
}

// With the prefix "a", company_id is looked up as "a.company_id", which keeps joined tables with
// equal column names apart.
BankAccount BankAccount::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json BankAccount::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> BankAccount::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

// A null iban becomes a present null by default, so writing the companion sets the column to NULL.
// With nullToAbsent it is absent, and the write does not mention iban.
BankAccountsCompanion BankAccount::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString BankAccount::toString() const
{
    return rowcodec::rowText("BankAccount", *this, fields());
}

std::size_t qHash(const BankAccount &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

// Takes its arguments by value so that the strings can be moved into the companion. Calling it
// with 3, "Main" and "123" and no options gives three columns: company_id, label and
// account_number.
BankAccountsCompanion BankAccountsCompanion::insert(qint64 companyId, QString label, QString accountNumber,
                                                    InsertOptions options)
{
    BankAccountsCompanion companion;
    companion.companyId = companyId;
    companion.label = std::move(label);
    companion.accountNumber = std::move(accountNumber);
    companion.currency = std::move(options.currency);
    companion.isDefault = std::move(options.isDefault);
    companion.iban = std::move(options.iban);
    companion.swiftBic = std::move(options.swiftBic);
    companion.bankName = std::move(options.bankName);
    companion.updatedAt = std::move(options.updatedAt);
    return companion;
}

QList<ColumnValue> BankAccountsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString BankAccountsCompanion::toString() const
{
    return rowcodec::companionText("BankAccountsCompanion", *this, fields());
}

} // namespace korvik::database
