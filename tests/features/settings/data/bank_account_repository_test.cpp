/*
 * Runs the bank account repository against a workspace database and checks the outcome with plain
 * SQL. Two rules tie the tests together: once accounts exist, one of them is the default, and the
 * company row's bank_account column mirrors that account's number. Adding, updating, removing and
 * typing in a number are each held against them. Further tests cover the legacy rule, by which a
 * number found only in the company column becomes an account, and the lookups by number. Each test
 * builds its own Fixture, so the ids in the expected values count from 1.
 */
#include "../settings_test_support.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/settings/data/bank_account_repository.h"
#include "test_main.h"

using korvik::ArgumentError;
using korvik::DateTime;
using korvik::database::BankAccount;
using korvik::database::SqlValue;
using korvik::settings::BankAccountInput;
using korvik::settings::BankAccountRepository;
using korvik::settings::testing::TestWorkspace;

namespace {

// Member order matters: the repository is built from the workspace and the clock, so both have to
// be declared before it. The clock stands still until a test advances it, which lets stored times
// be compared exactly.
struct Fixture
{
    TestWorkspace workspace;
    std::shared_ptr<korvik::platform::FakeClock> clock =
        std::make_shared<korvik::platform::FakeClock>(DateTime::local(2025, 3, 4, 9, 30, 15));
    BankAccountRepository repository{workspace.db, clock};

    // Waits for the write, so the account is stored when this returns. Leaving makeDefault off
    // does not rule the default out: the first account gets it anyway.
    BankAccount add(const QString &label, const QString &number, bool makeDefault = false)
    {
        return workspace.wait(repository.add({.label = label, .accountNumber = number, .makeDefault = makeDefault}));
    }

    // id:isDefault per account, by id.
    QStringList defaults()
    {
        // Two accounts with the first as default give "1:1", "2:0". Reading the table directly
        // shows what was stored, apart from what the repository reports.
        QStringList out;
        for (const auto &row : workspace.select(QStringLiteral("SELECT id, is_default FROM bank_accounts ORDER BY id")))
            out.append(QString::number(std::get<qint64>(row.value(QStringLiteral("id")))) + QLatin1Char(':') +
                       QString::number(std::get<qint64>(row.value(QStringLiteral("is_default")))));
        return out;
    }

    // Kept as a raw database value, so that a cleared column, SqlValue(), can be told from a text.
    SqlValue companyAccount() { return workspace.value(QStringLiteral("SELECT bank_account FROM companies")); }
    qint64 companyUpdatedAt()
    {
        // std::get throws when the column holds no integer, so call this only once a company row
        // with a time exists.
        return std::get<qint64>(workspace.value(QStringLiteral("SELECT updated_at FROM companies")));
    }
};

// Gives the text of the refusal that the write throws. The table in refusals_data() counts on
// "(succeeded)" coming back when nothing is thrown.
QString refusalOf(const std::function<void()> &write)
{
    return korvik::settings::testing::messageOf(write);
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data and runs it once per row. Since
// the Fixture is made inside the test body, rows cannot see each other's accounts.
class BankAccountRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstAccountBecomesDefaultAndIsMirrored();
    void textsAreTrimmedAndBlanksStoredAsNull();
    void defaultChangesInOneTransaction();
    void refusals_data();
    void refusals();
    void deletingTheDefaultPromotesTheLowestId();
    void deletingTheLastAccountClearsTheMirror();
    void legacyColumnBecomesTheMainAccount();
    void ensureLegacyAccountRepairsTheDefault();
    void findByAccountNumber();
    void resolveForRepeat_data();
    void resolveForRepeat();
    void typedNumberBecomesTheDefault_data();
    void typedNumberBecomesTheDefault();
};

void BankAccountRepositoryTest::firstAccountBecomesDefaultAndIsMirrored()
{
    Fixture f;
    const BankAccount first = f.add(QStringLiteral("Tekući"), QStringLiteral("160-0000000123456-78"));
    QVERIFY(first.isDefault);
    // No company was inserted by the test: adding the first account creates the row that carries
    // the mirror.
    QCOMPARE(f.workspace.count(QStringLiteral("companies")), 1);
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("160-0000000123456-78")));
    QCOMPARE(f.companyUpdatedAt(), f.clock->now().secondsSinceEpoch());
    QCOMPARE(first.updatedAt.secondsSinceEpoch(), f.clock->now().secondsSinceEpoch());

    // Without this step the time check at the end would pass even if the second add wrote no time,
    // because the first add had already stored the same second.
    f.clock->advance(std::chrono::minutes(5));
    const BankAccount second = f.add(QStringLiteral("Devizni"), QStringLiteral("265-0000000011111-22"));
    QVERIFY(!second.isDefault);
    QCOMPARE(f.defaults(), (QStringList{"1:1", "2:0"}));
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("160-0000000123456-78")));
    // Every account change ends by writing the mirror and the time.
    QCOMPARE(f.companyUpdatedAt(), f.clock->now().secondsSinceEpoch());
}

void BankAccountRepositoryTest::textsAreTrimmedAndBlanksStoredAsNull()
{
    Fixture f;
    // Covers both kinds of blank: swiftBic holds only spaces and bankName is a null string, and
    // each is stored as no value. The number is trimmed before it is mirrored too.
    const BankAccount stored = f.workspace.wait(f.repository.add({.label = QStringLiteral("  Devizni EUR "),
                                                                  .accountNumber = QStringLiteral(" 265-1 "),
                                                                  .currency = QStringLiteral(" EUR "),
                                                                  .iban = QStringLiteral(" RS35265000000001111122 "),
                                                                  .swiftBic = QStringLiteral("   "),
                                                                  .bankName = QString()}));
    QCOMPARE(stored.label, QStringLiteral("Devizni EUR"));
    QCOMPARE(stored.accountNumber, QStringLiteral("265-1"));
    QCOMPARE(stored.currency, std::optional<QString>(QStringLiteral("EUR")));
    QCOMPARE(stored.iban, std::optional<QString>(QStringLiteral("RS35265000000001111122")));
    QCOMPARE(stored.swiftBic, std::nullopt);
    QCOMPARE(stored.bankName, std::nullopt);
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("265-1")));

    // An update replaces the optional fields instead of merging them. The input names no iban and
    // the stored one is gone afterwards, so a caller has to pass each value it wants to keep.
    const BankAccount changed = f.workspace.wait(f.repository.update(
        stored.id, {.label = QStringLiteral("EUR"), .accountNumber = QStringLiteral("265-2"), .currency = QString()}));
    QCOMPARE(changed.currency, std::nullopt);
    QCOMPARE(changed.iban, std::nullopt);
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("265-2")));
}

void BankAccountRepositoryTest::defaultChangesInOneTransaction()
{
    Fixture f;
    // The list and the context are declared before the subscription, so on leaving the test the
    // subscription is destroyed first, while what its callback writes to still exists.
    QList<QList<BankAccount>> seen;
    QObject context;
    auto subscription =
        f.repository.watchAll(&context, [&seen](QList<BankAccount> accounts) { seen.append(std::move(accounts)); });

    const BankAccount a = f.add(QStringLiteral("A"), QStringLiteral("111"));
    const BankAccount b = f.add(QStringLiteral("B"), QStringLiteral("222"));
    f.workspace.wait(f.repository.setDefault(b.id));
    QCOMPARE(f.defaults(), (QStringList{"1:0", "2:1"}));
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("222")));
    // An add that asks for the default takes it from B in the same step: "2:1" turns into "2:0" as
    // "3:1" appears.
    const BankAccount c = f.add(QStringLiteral("C"), QStringLiteral("333"), true);
    QCOMPARE(f.defaults(), (QStringList{"1:0", "2:0", "3:1"}));
    f.workspace.wait(f.repository.update(
        a.id, {.label = QStringLiteral("A"), .accountNumber = QStringLiteral("111"), .makeDefault = true}));
    QCOMPARE(f.defaults(), (QStringList{"1:1", "2:0", "3:0"}));
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("111")));

    // Six lists are one for the start and one for each of the five changes: three adds, one
    // setDefault and one update. A default change that was committed in two steps would give more.
    // The macro keeps the event loop running while it waits for the deliveries.
    QTRY_COMPARE(seen.size(), 6);
    // Watchers see only committed states: never two defaults, never none once an account exists.
    for (const QList<BankAccount> &accounts : std::as_const(seen)) {
        // The list delivered before the first account has no default to count, and first() below
        // needs an element.
        if (accounts.isEmpty())
            continue;
        QCOMPARE(std::count_if(accounts.cbegin(), accounts.cend(), [](const BankAccount &x) { return x.isDefault; }),
                 1);
        QVERIFY(accounts.first().isDefault); // the default first, then by id
    }
    // A is the default again and leads the list, so B and C follow at 1 and 2 by id.
    QCOMPARE(seen.last().at(1).id, b.id);
    QCOMPARE(seen.last().at(2).id, c.id);
}

// The rows assume the two accounts that refusals() adds first: A with 111 and B with 222. With
// asUpdate set, the input is applied to B; otherwise it is added as a third account.
void BankAccountRepositoryTest::refusals_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("asUpdate");
    QTest::addColumn<QString>("message");

    QTest::newRow("blank label") << "   "
                                 << "999" << false << "Naziv računa je obavezan.";
    QTest::newRow("blank number") << "Novi"
                                  << " \t" << false << "Broj računa je obavezan.";
    // Fixes the order of the checks: the label is looked at before the number, so just one message
    // comes back.
    QTest::newRow("both blank names the label") << ""
                                                << "" << false << "Naziv računa je obavezan.";
    // The number is trimmed before it is compared: "  111 " becomes "111", which A already has.
    QTest::newRow("duplicate after trimming") << "Novi"
                                              << "  111 " << false << "Bankovni račun sa tim brojem već postoji.";
    QTest::newRow("duplicate on update") << "B"
                                         << "111" << true << "Bankovni račun sa tim brojem već postoji.";
    QTest::newRow("blank label on update") << ""
                                           << "222" << true << "Naziv računa je obavezan.";
    // Numbers are compared as text, with dashes kept, so "1-1-1" does not collide with "111".
    QTest::newRow("the same digits with dashes are another number") << "Novi"
                                                                    << "1-1-1" << false << "(succeeded)";
    // The duplicate check has to leave out the account being updated, or B could not be renamed
    // without changing its number.
    QTest::newRow("keeping its own number on update") << "B2"
                                                      << "222" << true << "(succeeded)";
}

void BankAccountRepositoryTest::refusals()
{
    QFETCH(QString, label);
    QFETCH(QString, number);
    QFETCH(bool, asUpdate);
    QFETCH(QString, message);
    Fixture f;
    f.add(QStringLiteral("A"), QStringLiteral("111"));
    const BankAccount b = f.add(QStringLiteral("B"), QStringLiteral("222"));
    // Whole rows are kept, so a refused write that had already changed a label, a number or the
    // default would show in the comparison at the end.
    const auto before = f.workspace.select(QStringLiteral("SELECT * FROM bank_accounts ORDER BY id"));
    const BankAccountInput input{.label = label, .accountNumber = number};
    QCOMPARE(refusalOf([&] {
                 if (asUpdate)
                     f.workspace.wait(f.repository.update(b.id, input));
                 else
                     f.workspace.wait(f.repository.add(input));
             }),
             message);
    // The rows that succeed do change the table, so only refusals are compared with the earlier
    // state.
    if (message != QLatin1String("(succeeded)"))
        QCOMPARE(f.workspace.select(QStringLiteral("SELECT * FROM bank_accounts ORDER BY id")), before);
}

void BankAccountRepositoryTest::deletingTheDefaultPromotesTheLowestId()
{
    Fixture f;
    f.add(QStringLiteral("A"), QStringLiteral("111"));
    const BankAccount b = f.add(QStringLiteral("B"), QStringLiteral("222"));
    f.add(QStringLiteral("C"), QStringLiteral("333"));
    // D takes the default from A, so the default is not the lowest id when the removals start.
    const BankAccount d = f.add(QStringLiteral("D"), QStringLiteral("444"), true);

    f.workspace.wait(f.repository.remove(b.id)); // not the default: nothing moves
    QCOMPARE(f.defaults(), (QStringList{"1:0", "3:0", "4:1"}));
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("444")));

    // B is already gone, which leaves ids 1 and 3. The lower one takes over, and the mirror moves
    // from 444 to 111 with it.
    f.workspace.wait(f.repository.remove(d.id));
    QCOMPARE(f.defaults(), (QStringList{"1:1", "3:0"}));
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("111")));

    // Removing an id that is gone is refused with a message, not passed over as already done.
    QCOMPARE(refusalOf([&] { f.workspace.wait(f.repository.remove(d.id)); }),
             QStringLiteral("Bankovni račun više ne postoji."));
}

void BankAccountRepositoryTest::deletingTheLastAccountClearsTheMirror()
{
    Fixture f;
    const BankAccount only = f.add(QStringLiteral("Glavni račun"), QStringLiteral("160-1"));
    // Moves the time on, so that the check of updated_at shows the removal wrote it and not the
    // add before.
    f.clock->advance(std::chrono::hours(1));
    f.workspace.wait(f.repository.remove(only.id));
    QCOMPARE(f.workspace.count(QStringLiteral("bank_accounts")), 0);
    // The column has to be emptied together with the account. Were 160-1 left there, the legacy
    // rule run below would turn it into an account again.
    QCOMPARE(f.companyAccount(), SqlValue());
    QCOMPARE(f.companyUpdatedAt(), f.clock->now().secondsSinceEpoch());
    // The legacy rule finds nothing to bring back.
    f.workspace.wait(f.repository.ensureLegacyAccount());
    QCOMPARE(f.workspace.count(QStringLiteral("bank_accounts")), 0);
}

void BankAccountRepositoryTest::legacyColumnBecomesTheMainAccount()
{
    Fixture f;
    // The state the legacy rule is for: a number in the company column and no account at all. The
    // spaces show that the number is trimmed, and the currency shows that the account takes over
    // the company's default currency.
    f.workspace.execute(
        QStringLiteral("INSERT INTO companies (bank_account, default_currency) VALUES ('  160-55-7 ', 'EUR')"));
    f.workspace.wait(f.repository.ensureLegacyAccount());
    const auto rows = f.workspace.select(QStringLiteral("SELECT * FROM bank_accounts"));
    QCOMPARE(rows.size(), 1);
    const BankAccount account = BankAccount::fromSqlRow(rows.first());
    QCOMPARE(account.label, QStringLiteral("Glavni račun"));
    QCOMPARE(account.accountNumber, QStringLiteral("160-55-7"));
    QCOMPARE(account.currency, std::optional<QString>(QStringLiteral("EUR")));
    QVERIFY(account.isDefault);
    // The column is rewritten in its trimmed form, so it equals the new account's number exactly.
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("160-55-7")));

    // A second run changes nothing.
    f.clock->advance(std::chrono::hours(2));
    // Read after the clock has moved but before the second run. A needless write would store the
    // new time, two hours on, and the comparison below would fail.
    const qint64 updatedAt = f.companyUpdatedAt();
    f.workspace.wait(f.repository.ensureLegacyAccount());
    QCOMPARE(f.workspace.count(QStringLiteral("bank_accounts")), 1);
    QCOMPARE(f.companyUpdatedAt(), updatedAt);

    // A blank column brings nothing.
    Fixture blank;
    blank.workspace.execute(QStringLiteral("INSERT INTO companies (bank_account) VALUES ('   ')"));
    blank.workspace.wait(blank.repository.ensureLegacyAccount());
    QCOMPARE(blank.workspace.count(QStringLiteral("bank_accounts")), 0);
}

void BankAccountRepositoryTest::ensureLegacyAccountRepairsTheDefault()
{
    Fixture f;
    f.workspace.execute(QStringLiteral("INSERT INTO companies (bank_account) VALUES ('old')"));
    // Inserted with SQL to get accounts of which none is the default. B comes first and so gets id
    // 1.
    f.workspace.execute(QStringLiteral("INSERT INTO bank_accounts (company_id, label, account_number) VALUES "
                                       "(1, 'B', '222'), (1, 'A', '111')"));
    // Existing accounts win over the company column: "old" does not become a third account. The
    // lowest id, B, becomes the default, and its 222 replaces the column's text.
    f.workspace.wait(f.repository.ensureLegacyAccount(1));
    QCOMPARE(f.defaults(), (QStringList{"1:1", "2:0"}));
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("222")));

    // Now the default is right and only the mirror is off. It is still rewritten from the default
    // account, and the count of 2 shows that "stale" was not brought in as an account.
    f.workspace.execute(QStringLiteral("UPDATE companies SET bank_account = 'stale'"));
    f.workspace.wait(f.repository.ensureLegacyAccount());
    QCOMPARE(f.companyAccount(), SqlValue(QStringLiteral("222")));
    QCOMPARE(f.workspace.count(QStringLiteral("bank_accounts")), 2);
}

void BankAccountRepositoryTest::findByAccountNumber()
{
    Fixture f;
    f.workspace.execute(QStringLiteral("INSERT INTO companies (bank_account) VALUES ('160-9')"));
    const auto found = f.workspace.wait(f.repository.findByAccountNumber(QStringLiteral(" 160-9 ")));
    QVERIFY(found);
    QCOMPARE(found->label, QStringLiteral("Glavni račun")); // the legacy account was brought in first
    // A lookup trims the ends but keeps the dash, so "1609" does not find "160-9". A blank number
    // finds nothing and is not refused, unlike in add().
    QCOMPARE(f.workspace.wait(f.repository.findByAccountNumber(QStringLiteral("1609"))), std::nullopt);
    QCOMPARE(f.workspace.wait(f.repository.findByAccountNumber(QStringLiteral("  "))), std::nullopt);
}

// The rows follow the order of choice: the account with the stored number, else the default, else
// the only account, else none. A defaultIndex of -1 means that no account is marked as default.
void BankAccountRepositoryTest::resolveForRepeat_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<std::optional<QString>>("resolved");

    const QStringList two{"111", "222"};
    QTest::newRow("the stored number, trimmed")
        << two << 0 << std::optional<QString>(" 222 ") << std::optional<QString>("222");
    // 999 belongs to no account, so the default is taken: index 1 of the two numbers, which is
    // 222.
    QTest::newRow("unknown number: the default")
        << two << 1 << std::optional<QString>("999") << std::optional<QString>("222");
    QTest::newRow("no stored number: the default")
        << two << 0 << std::optional<QString>() << std::optional<QString>("111");
    QTest::newRow("no default: the only account")
        << QStringList{"111"} << -1 << std::optional<QString>("999") << std::optional<QString>("111");
    // With two accounts and no default there is no ground for picking one, so the result stays
    // empty instead of being the first by id.
    QTest::newRow("no default, several accounts: none")
        << two << -1 << std::optional<QString>("999") << std::optional<QString>();
    QTest::newRow("no accounts: none") << QStringList() << -1 << std::optional<QString>("111")
                                       << std::optional<QString>();
}

void BankAccountRepositoryTest::resolveForRepeat()
{
    QFETCH(QStringList, numbers);
    QFETCH(int, defaultIndex);
    QFETCH(std::optional<QString>, stored);
    QFETCH(std::optional<QString>, resolved);
    Fixture f;
    // The accounts below name company 1, so its row is inserted first.
    f.workspace.execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
    // Written with SQL because add() would make the first account the default, and the rows with
    // -1 need a table without one.
    for (int i = 0; i < numbers.size(); ++i)
        f.workspace.execute(
            QStringLiteral(
                "INSERT INTO bank_accounts (company_id, label, account_number, is_default) VALUES (1, 'x', ?, ?)"),
            {numbers[i], qint64(i == defaultIndex ? 1 : 0)});
    QCOMPARE(f.workspace.wait(f.repository.resolveForRepeat(1, stored)), resolved);
}

void BankAccountRepositoryTest::typedNumberBecomesTheDefault_data()
{
    // Accounts before (label=number, the default marked with *), the number typed in, and
    // the accounts after.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");
    // The label and the currency in the result come from the repository, as there was no account
    // to take them from.
    QTest::newRow("no account") << QStringList() << QStringLiteral(" 160-1 ")
                                << QStringList{QStringLiteral("Glavni račun=160-1 RSD*")};
    // The default account is changed in place: it keeps its label and position, and only 205-9
    // turns into 160-1.
    QTest::newRow("the default takes the number")
        << QStringList{QStringLiteral("Stari=205-9*"), QStringLiteral("Drugi=340-2")} << QStringLiteral("160-1")
        << QStringList{QStringLiteral("Stari=160-1 RSD*"), QStringLiteral("Drugi=340-2 RSD")};
    // The number is taken by Drugi, so that account becomes the default and Stari keeps 205-9.
    // Writing the number into Stari as well would leave two accounts with 160-1.
    QTest::newRow("another account has the number")
        << QStringList{QStringLiteral("Stari=205-9*"), QStringLiteral("Drugi=160-1")} << QStringLiteral("160-1")
        << QStringList{QStringLiteral("Stari=205-9 RSD"), QStringLiteral("Drugi=160-1 RSD*")};
    QTest::newRow("already the default") << QStringList{QStringLiteral("Stari=160-1*")} << QStringLiteral("160-1")
                                         << QStringList{QStringLiteral("Stari=160-1 RSD*")};
}

void BankAccountRepositoryTest::typedNumberBecomesTheDefault()
{
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    Fixture f;
    for (const QString &account : before) {
        // The star is taken off before the split: "Stari=205-9*" gives the label Stari and the
        // number 205-9, and the star itself is read again from the untouched text for makeDefault.
        const QStringList parts = QString(account).remove(QLatin1Char('*')).split(QLatin1Char('='));
        f.workspace.wait(f.repository.add({.label = parts[0],
                                           .accountNumber = parts[1],
                                           .currency = QStringLiteral("RSD"),
                                           .makeDefault = account.endsWith(QLatin1Char('*'))}));
    }
    const BankAccount stored = f.workspace.wait(f.repository.setDefaultAccountNumber(typed));
    QVERIFY(stored.isDefault);
    QCOMPARE(stored.accountNumber, typed.trimmed());
    QStringList accounts;
    // Builds the same notation from the table, with the currency after the number: "Stari=160-1
    // RSD*". Sorting by id keeps the accounts in the order in which the row lists them.
    for (const auto &row : f.workspace.select(
             QStringLiteral("SELECT label, account_number, currency, is_default FROM bank_accounts ORDER BY id")))
        accounts << row.text(QStringLiteral("label")).value_or(QString()) + QLatin1Char('=') +
                        row.text(QStringLiteral("account_number")).value_or(QString()) + QLatin1Char(' ') +
                        row.text(QStringLiteral("currency")).value_or(QString()) +
                        (row.boolean(QStringLiteral("is_default")).value_or(false) ? QStringLiteral("*") : QString());
    QCOMPARE(accounts, after);
    QCOMPARE(f.companyAccount(), SqlValue(typed.trimmed()));
    QCOMPARE(refusalOf([&f] { f.workspace.wait(f.repository.setDefaultAccountNumber(QStringLiteral("  "))); }),
             QStringLiteral("Broj računa je obavezan."));
}

KORVIK_TEST_GUILESS_MAIN(BankAccountRepositoryTest)
#include "bank_account_repository_test.moc"
