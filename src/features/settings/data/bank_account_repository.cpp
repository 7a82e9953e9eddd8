/*
 * Stores a company's bank accounts and keeps two things true after a change: at most one account
 * is the default, and the company row carries that account's number. Public operations take the
 * time once, do their work in a database transaction and call the helpers with its session. The
 * usual order is to check, write the account, move the default with makeDefault and finish with
 * mirrorDefault, which reads the rows as they then stand. An exception thrown inside the work
 * leaves the transaction, so partial changes are not kept. ensureLegacyAccountIn brings older
 * data, where only the company row had a number, into the same shape.
 */
#include "features/settings/data/bank_account_repository.h"

#include "core/database/rows/company.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/settings/data/single_company.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace korvik::settings {

using database::BankAccount;
using database::BankAccountsCompanion;
using database::CompaniesCompanion;
using database::Filter;
using database::SelectQuery;
using database::Session;

namespace {

const QString kTable = QStringLiteral("bank_accounts");

// Makes absent and blank the same: "  " becomes NULL and " RSD " becomes "RSD".
std::optional<QString> blankAsNull(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The input as it is stored: texts trimmed, blank optional fields NULL, both required
// fields present.
BankAccountInput cleaned(BankAccountInput input)
{
    input.label = input.label.trimmed();
    input.accountNumber = input.accountNumber.trimmed();
    // Tested after trimming, so a label of spaces alone is refused too.
    if (input.label.isEmpty())
        throw ArgumentError(QStringLiteral("label"), QStringLiteral("Naziv računa je obavezan."));
    if (input.accountNumber.isEmpty())
        throw ArgumentError(QStringLiteral("accountNumber"), QStringLiteral("Broj računa je obavezan."));
    input.currency = blankAsNull(input.currency);
    input.iban = blankAsNull(input.iban);
    input.swiftBic = blankAsNull(input.swiftBic);
    input.bankName = blankAsNull(input.bankName);
    return input;
}

// The order by id is part of the contract: callers take first() as the account with the lowest id
// when they must choose a new default.
QList<BankAccount> accountsOf(Session &session, qint64 companyId)
{
    QList<BankAccount> accounts;
    for (const auto &row : session.select(SelectQuery::from(kTable)
                                              .where(Filter::eq(QStringLiteral("company_id"), companyId))
                                              .orderBy(QStringLiteral("id"))))
        accounts.append(BankAccount::fromSqlRow(row));
    return accounts;
}

// Used both to load an account before a change and to read it back afterwards. A missing row
// throws, which ends the caller's transaction.
BankAccount accountById(Session &session, qint64 id)
{
    const auto row = session.selectOne(SelectQuery::from(kTable).where(Filter::eq(QStringLiteral("id"), id)));
    if (!row)
        throw ArgumentError(QStringLiteral("id"), QStringLiteral("Bankovni račun više ne postoji."));
    return BankAccount::fromSqlRow(*row);
}

// Expects a trimmed number, since it is compared with stored numbers exactly. When an account is
// updated, exceptId leaves out its own row: saving account 7 with an unchanged number finds no
// duplicate, while the same number on account 9 is refused.
void refuseDuplicate(Session &session, qint64 companyId, const QString &number, std::optional<qint64> exceptId)
{
    Filter filter =
        Filter::eq(QStringLiteral("company_id"), companyId) && Filter::eq(QStringLiteral("account_number"), number);
    if (exceptId)
        filter = filter && Filter::ne(QStringLiteral("id"), *exceptId);
    if (!session.select(SelectQuery::from(kTable).where(filter).limit(1)).isEmpty())
        throw ArgumentError(QStringLiteral("accountNumber"),
                            QStringLiteral("Bankovni račun sa tim brojem već postoji."));
}

// The company row follows its default account: its number, or NULL without one. An account
// change also stamps the row; the legacy rule, which runs on every settings read and save,
// does not.
void mirrorDefault(Session &session, qint64 companyId, std::optional<DateTime> stamp)
{
    // Stays empty when no account is the default, and the update below then writes NULL over the
    // old number.
    std::optional<QString> number;
    for (const BankAccount &account : accountsOf(session, companyId)) {
        if (account.isDefault)
            number = account.accountNumber;
    }
    CompaniesCompanion mirror{.bankAccount = number};
    if (stamp)
        mirror.updatedAt = *stamp;
    session.update(QStringLiteral("companies"), mirror.toColumns(), Filter::eq(QStringLiteral("id"), companyId),
                   mirror.toString());
}

// Clears the company's current default before setting the new one: the unique index on the
// default flag would refuse two at any moment, even inside the transaction.
void makeDefault(Session &session, const BankAccount &account, DateTime now)
{
    const BankAccountsCompanion clear{.isDefault = false};
    // The former default loses its flag but keeps its updatedAt; only the new default is stamped
    // below. Leaving out the account itself means that a call for the present default does not
    // clear it first.
    session.update(kTable, clear.toColumns(),
                   Filter::eq(QStringLiteral("company_id"), account.companyId) &&
                       Filter::eq(QStringLiteral("is_default"), qint64(1)) &&
                       Filter::ne(QStringLiteral("id"), account.id),
                   clear.toString());
    const BankAccountsCompanion set{.isDefault = true, .updatedAt = now};
    session.update(kTable, set.toColumns(), Filter::eq(QStringLiteral("id"), account.id), set.toString());
}

} // namespace

BankAccountRepository::BankAccountRepository(std::shared_ptr<database::AppDatabase> database,
                                             std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)), m_clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>())
{
}

DateTime BankAccountRepository::now() const
{
    return m_clock->now();
}

// The query captures nothing, so a running watch does not depend on this repository object. The id
// as second sort key gives accounts with the same default flag a fixed order.
database::WatchSubscription BankAccountRepository::watchAll(QObject *context,
                                                            std::function<void(QList<BankAccount>)> onValue,
                                                            std::function<void(std::exception_ptr)> onError) const
{
    auto query = [](Session &session) {
        QList<BankAccount> accounts;
        for (const auto &row : session.select(
                 SelectQuery::from(kTable).orderBy(QStringLiteral("is_default"), true).orderBy(QStringLiteral("id"))))
            accounts.append(BankAccount::fromSqlRow(row));
        return accounts;
    };
    return m_database->watch(context, std::move(query), std::move(onValue), std::move(onError));
}

// Adds an account to the single company and returns it as stored. The first account becomes the
// default even when the input does not ask for it, so a company with accounts has a number to
// show.
QCoro::Task<BankAccount> BankAccountRepository::add(BankAccountInput input)
{
    const DateTime at = now();
    // cleaned runs while the lambda is being created, so invalid input throws before a transaction
    // is opened.
    auto work = [input = cleaned(std::move(input)), at](Session &session) {
        const qint64 companyId = ensureSingleCompany(session).id;
        refuseDuplicate(session, companyId, input.accountNumber, std::nullopt);
        // Must be read before the insert; afterwards the new row would be counted and the list
        // would never be empty.
        const bool first = accountsOf(session, companyId).isEmpty();
        // The row goes in without the default flag. Inserting it as the default next to an
        // existing one would break the unique index, so makeDefault sets the flag after clearing
        // the old one.
        const auto insert = BankAccountsCompanion::insert(companyId, input.label, input.accountNumber,
                                                          {.currency = input.currency,
                                                           .iban = input.iban,
                                                           .swiftBic = input.swiftBic,
                                                           .bankName = input.bankName,
                                                           .updatedAt = at});
        const qint64 id = session.insert(kTable, insert.toColumns(), insert.toString());
        if (first || input.makeDefault)
            makeDefault(session, accountById(session, id), at);
        mirrorDefault(session, companyId, at);
        // Read again because makeDefault may have changed the row since the insert.
        return accountById(session, id);
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Replaces the editable fields of an account. The input can make the account the default but
// cannot take that away: makeDefault = false on the present default leaves it as it is.
QCoro::Task<BankAccount> BankAccountRepository::update(qint64 id, BankAccountInput input)
{
    const DateTime at = now();
    auto work = [id, input = cleaned(std::move(input)), at](Session &session) {
        // The company comes from the stored row and not from the caller, so the duplicate check
        // and the mirror concern the account's own company.
        const BankAccount existing = accountById(session, id);
        refuseDuplicate(session, existing.companyId, input.accountNumber, id);
        const BankAccountsCompanion change{.label = input.label,
                                           .accountNumber = input.accountNumber,
                                           .currency = input.currency,
                                           .iban = input.iban,
                                           .swiftBic = input.swiftBic,
                                           .bankName = input.bankName,
                                           .updatedAt = at};
        session.update(kTable, change.toColumns(), Filter::eq(QStringLiteral("id"), id), change.toString());
        // existing still holds the values from before the update. That is enough here, since
        // makeDefault uses only its id and company id.
        if (input.makeDefault && !existing.isDefault)
            makeDefault(session, existing, at);
        // Needed even when the default has not moved: if the default's number changes from A to B,
        // the company row must change from A to B as well.
        mirrorDefault(session, existing.companyId, at);
        return accountById(session, id);
    };
    co_return co_await m_database->transaction(std::move(work));
}

QCoro::Task<> BankAccountRepository::remove(qint64 id)
{
    const DateTime at = now();
    auto work = [id, at](Session &session) {
        // Loaded before the deletion, because the company id and the default flag are needed after
        // the row is gone.
        const BankAccount existing = accountById(session, id);
        session.remove(kTable, Filter::eq(QStringLiteral("id"), id));
        const QList<BankAccount> remaining = accountsOf(session, existing.companyId);
        // The remaining account with the lowest id takes over. With accounts 3 (default), 5 and 8,
        // removing 3 makes 5 the default; removing 8 changes nothing here. After the last account
        // is removed there is no default, and the mirror writes NULL.
        if (existing.isDefault && !remaining.isEmpty())
            makeDefault(session, remaining.first(), at);
        mirrorDefault(session, existing.companyId, at);
    };
    co_await m_database->transaction(std::move(work));
}

QCoro::Task<> BankAccountRepository::setDefault(qint64 id)
{
    const DateTime at = now();
    auto work = [id, at](Session &session) {
        const BankAccount account = accountById(session, id);
        // For an account that is already the default no account row is written, but the company
        // row is still mirrored and stamped.
        if (!account.isDefault)
            makeDefault(session, account, at);
        mirrorDefault(session, account.companyId, at);
    };
    co_await m_database->transaction(std::move(work));
}

// Makes the given number the default by one of three ways. With accounts A (default) and B, the
// number B moves the default to B, while an unknown number C is written into A. When neither a
// match nor a default exists, a new account is created.
QCoro::Task<BankAccount> BankAccountRepository::setDefaultAccountNumber(QString accountNumber)
{
    const DateTime at = now();
    QString number = accountNumber.trimmed();
    if (number.isEmpty())
        throw ArgumentError(QStringLiteral("accountNumber"), QStringLiteral("Broj računa je obavezan."));
    auto work = [number, at](Session &session) {
        const database::Company company = ensureSingleCompany(session);
        const QList<BankAccount> accounts = accountsOf(session, company.id);
        // This match is tried before the replacement below. Otherwise writing the number into the
        // default could give two accounts of the company the same number.
        const auto withNumber = std::find_if(accounts.cbegin(), accounts.cend(),
                                             [&number](const BankAccount &a) { return a.accountNumber == number; });
        const auto current =
            std::find_if(accounts.cbegin(), accounts.cend(), [](const BankAccount &a) { return a.isDefault; });
        // Each branch below sets it before the final read, so 0 is never looked up.
        qint64 id = 0;
        if (withNumber != accounts.cend()) {
            id = withNumber->id;
            if (!withNumber->isDefault)
                makeDefault(session, *withNumber, at);
        } else if (current != accounts.cend()) {
            // The number typed in replaces the default's: it is what invoices print from now on.
            id = current->id;
            const BankAccountsCompanion change{.accountNumber = number, .updatedAt = at};
            // Only the number and the time are written; the account keeps its id, label and
            // default flag.
            session.update(kTable, change.toColumns(), Filter::eq(QStringLiteral("id"), id), change.toString());
        } else {
            const auto insert = BankAccountsCompanion::insert(
                company.id, QStringLiteral("Glavni račun"), number,
                {.currency = std::optional<QString>(company.defaultCurrency), .updatedAt = at});
            id = session.insert(kTable, insert.toColumns(), insert.toString());
            // Inserted without the flag first, then made the default, the same order as in add.
            makeDefault(session, accountById(session, id), at);
        }
        mirrorDefault(session, company.id, at);
        return accountById(session, id);
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Repairs whichever side is missing. Without accounts, the number in the company row becomes an
// account; without a default, the account with the lowest id becomes it; a differing company row
// is overwritten from the default. It works on the given session, so other operations can include
// it in their own work.
void BankAccountRepository::ensureLegacyAccountIn(Session &session, std::optional<qint64> companyId, DateTime now)
{
    auto work = [companyId, now](Session &s) {
        // A given id must exist, since selectSingle expects a row; without an id the single
        // company is used.
        const database::Company company = companyId ? database::Company::fromSqlRow(s.selectSingle(
                                                          SelectQuery::from(QStringLiteral("companies"))
                                                              .where(Filter::eq(QStringLiteral("id"), *companyId))))
                                                    : ensureSingleCompany(s);
        const QList<BankAccount> accounts = accountsOf(s, company.id);
        if (accounts.isEmpty()) {
            const QString legacy = company.bankAccount.value_or(QString()).trimmed();
            // Neither an account nor a number is known, so there is nothing to carry over and
            // nothing is written.
            if (legacy.isEmpty())
                return;
            // The flag can be set in the insert itself, because this branch has no other account
            // whose default would have to be cleared first.
            const auto insert = BankAccountsCompanion::insert(
                company.id, QStringLiteral("Glavni račun"), legacy,
                {.currency = std::optional<QString>(company.defaultCurrency), .isDefault = true, .updatedAt = now});
            s.insert(kTable, insert.toColumns(), insert.toString());
        } else {
            const auto isDefault = [](const BankAccount &account) { return account.isDefault; };
            const auto current = std::find_if(accounts.cbegin(), accounts.cend(), isDefault);
            if (current == accounts.cend())
                makeDefault(s, accounts.first(), now);
            else if (company.bankAccount == current->accountNumber)
                return;
        }
        // Also needed after the insert above, which stored the trimmed number: a company row
        // holding " A " becomes "A", the same as its account.
        mirrorDefault(s, company.id, std::nullopt);
    };
    // ensureLegacyAccount and findByAccountNumber call this from inside a transaction of their
    // own, so session.transaction has to work when nested.
    session.transaction(work);
}

QCoro::Task<> BankAccountRepository::ensureLegacyAccount(std::optional<qint64> companyId)
{
    const DateTime at = now();
    auto work = [companyId, at](Session &session) { ensureLegacyAccountIn(session, companyId, at); };
    co_await m_database->transaction(std::move(work));
}

// Looks up a trimmed number among the single company's accounts. The legacy rule runs first, so a
// number known only to the company row is found too; for that reason this lookup needs a
// transaction that may write.
QCoro::Task<std::optional<BankAccount>> BankAccountRepository::findByAccountNumber(QString accountNumber)
{
    const DateTime at = now();
    auto work = [number = accountNumber.trimmed(), at](Session &session) -> std::optional<BankAccount> {
        ensureLegacyAccountIn(session, std::nullopt, at);
        // Tested after the legacy rule, so a blank number still lets the stored accounts be
        // brought in order.
        if (number.isEmpty())
            return std::nullopt;
        const qint64 companyId = ensureSingleCompany(session).id;
        for (const BankAccount &account : accountsOf(session, companyId)) {
            if (account.accountNumber == number)
                return account;
        }
        return std::nullopt;
    };
    co_return co_await m_database->transaction(std::move(work));
}

// Uses run instead of a transaction because the work only reads. The arguments are captured by
// value, so the work does not refer to the caller's variables.
QCoro::Task<std::optional<QString>> BankAccountRepository::resolveForRepeat(qint64 companyId,
                                                                            std::optional<QString> storedNumber)
{
    auto work = [companyId, storedNumber](Session &session) {
        return resolveForRepeat(session, companyId, storedNumber);
    };
    co_return co_await m_database->run(std::move(work));
}

// Picks the account number for a repeated document in a fixed order: the stored number if an
// account still has it, then the default, then a sole account. With A (default) and B, stored "B"
// gives B and stored "X" gives A. With A and B but no default, "X" gives nullopt.
std::optional<QString> BankAccountRepository::resolveForRepeat(Session &session, qint64 companyId,
                                                               const std::optional<QString> &storedNumber)
{
    const QString stored = storedNumber.value_or(QString()).trimmed();
    const QList<BankAccount> accounts = accountsOf(session, companyId);
    for (const BankAccount &account : accounts) {
        // The blank test keeps an absent stored number from matching an account whose number is
        // empty.
        if (!stored.isEmpty() && account.accountNumber == stored)
            return account.accountNumber;
    }
    for (const BankAccount &account : accounts) {
        if (account.isDefault)
            return account.accountNumber;
    }
    // With several accounts and no default there is no rule to prefer one, so the caller gets
    // nullopt and not an arbitrary account.
    if (accounts.size() == 1)
        return accounts.first().accountNumber;
    return std::nullopt;
}

} // namespace korvik::settings
