// The PIN lock: the record it stores, the count of wrong PINs and the 15-minute lock, the
// installation check, the one check at a time, unlocking and the remembered accounts.

#include "core/platform/clock.h"
#include "core/platform/memory_credential_store.h"
#include "fake_account_backend.h"
#include "features/account/application/account_pin_service.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/pin_record.h"
#include "task_wait.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <atomic>

using namespace korvik::account;
using korvik::platform::FakeClock;
using korvik::platform::MemoryCredentialStore;
using korvik::testsupport::FakeAccountBackend;
using korvik::testsupport::waitForTask;

namespace {

// The expected keys are this text, a point and the name of the entry. Entries that belong to one
// user, such as "pin." and "session.", end in the user's id; "installation" and "known-accounts"
// exist once.
const QString kNs = QStringLiteral("trevapp.account.production.0123456789abcdef");
const QString kAlice = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// A quick stand-in for the slow derivation that counts its runs and the threads it ran on.
struct CountingDerivation
{
    // Shared and atomic because the service keeps its own copy of the function and calls it on
    // another thread, while the test reads the same counters through this object.
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> onUiThread = std::make_shared<std::atomic<bool>>(false);

    AccountPinService::Derivation function() const
    {
        auto count = runs;
        auto ui = onUiThread;
        // The thread that calls function(), which is the test's own and stands for the UI thread.
        // It is noted here and not inside the lambda, which may run elsewhere.
        auto *main = QThread::currentThread();
        return [count, ui, main](QByteArray pin, QByteArray salt) {
            ++*count;
            if (QThread::currentThread() == main)
                *ui = true;
            // Still the real derivation, so right and wrong PINs give different keys, but with 2
            // iterations instead of 600,000.
            return derivePinKey(pin, salt, 2);
        };
    }
};

// Gives the code of the AccountFailure or "" on success. Other exceptions pass through, so a
// FormatError fails the test instead of looking like a code.
QString codeOf(QCoro::Task<> task)
{
    try {
        waitForTask(std::move(task));
        return QString();
    } catch (const AccountFailure &failure) {
        return failure.code();
    }
}

// Puts the three outcomes of a check into one text: "true", "false" or a code. A wrong PIN is an
// answer and gives "false"; PIN_LOCKED and PIN_BUSY mean that the PIN was not looked at.
QString codeOfCheck(QCoro::Task<bool> task)
{
    try {
        return waitForTask(std::move(task)) ? QStringLiteral("true") : QStringLiteral("false");
    } catch (const AccountFailure &failure) {
        return failure.code();
    }
}

} // namespace

class AccountPinServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a table, so no record,
    // count or lock carries over.
    void init();
    void validatePin_data();
    void validatePin();
    void pbkdf2TestVectors_data();
    void pbkdf2TestVectors();
    void setPinStoresTheRecordAndMarksThePrompt();
    void setPinRefusesAnythingButFourToSixDigits();
    void setPinTwiceGivesNewSaltAndHash();
    void fourMissesThenTheRightPinResetTheCount();
    void fifthMissLocksAndTheSixthTryDerivesNothing();
    void replacedInstallationMakesEveryPinInvalid();
    void oneCheckAtATime();
    void malformedRecordFailsAndFreesTheService();
    void unlock_data();
    void unlock();
    void knownAccountsAndForgetting();

private:
    // Reads the stored text past the service, so the tests see what was really written. A missing
    // or unreadable record gives an empty object, in which "failures" reads as 0.
    QJsonObject record() const
    {
        return QJsonDocument::fromJson(m_credentials->entries().value(kNs + ".pin." + kAlice).toUtf8()).object();
    }

    std::shared_ptr<MemoryCredentialStore> m_credentials;
    std::shared_ptr<PlatformAccountStore> m_store;
    std::shared_ptr<FakeClock> m_clock;
    CountingDerivation m_derivation;
    std::unique_ptr<AccountPinService> m_service;
};

void AccountPinServiceTest::init()
{
    m_credentials = std::make_shared<MemoryCredentialStore>();
    m_store = std::make_shared<PlatformAccountStore>(m_credentials, kNs);
    // The time stands still until a test advances it, so a lock set right after init ends at
    // exactly 09:15:00.
    m_clock = std::make_shared<FakeClock>(korvik::DateTime::utc(2025, 3, 1, 9, 0));
    // Gives new counters and has to come before function() below: the function copies the
    // pointers, so a service made earlier would go on counting into the old ones.
    m_derivation = CountingDerivation();
    m_service = std::make_unique<AccountPinService>(m_store, m_clock, m_derivation.function());
}

void AccountPinServiceTest::validatePin_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("valid");
    QTest::newRow("four zeros") << "0000" << true;
    QTest::newRow("six nines") << "999999" << true;
    QTest::newRow("five digits") << "12345" << true;
    QTest::newRow("three digits") << "123" << false;
    QTest::newRow("seven digits") << "1234567" << false;
    QTest::newRow("a letter among digits") << "12a4" << false;
    QTest::newRow("a space") << "123 4" << false;
    // These are digits to Unicode and to QChar::isDigit, so the check has to compare with 0 to 9
    // itself. The same goes for the full-width row.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢٣٤") << false;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２３４") << false;
    QTest::newRow("empty") << QString() << false;
}

void AccountPinServiceTest::validatePin()
{
    QFETCH(QString, pin);
    QFETCH(bool, valid);
    // The full name is needed because the test function of the same name hides the free function
    // inside this class.
    const std::optional<QString> message = korvik::account::validatePin(pin);
    QCOMPARE(!message.has_value(), valid);
    if (message)
        QCOMPARE(*message, QStringLiteral("PIN mora imati 4 do 6 cifara."));
    QCOMPARE(korvik::account::validatePin(std::nullopt),
             std::optional<QString>(QStringLiteral("PIN mora imati 4 do 6 cifara.")));
}

void AccountPinServiceTest::pbkdf2TestVectors_data()
{
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("RFC 7914 style, 1 iteration")
        << QByteArray("password") << QByteArray("salt") << 1
        << QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    QTest::newRow("4096 iterations") << QByteArray("password") << QByteArray("salt") << 4096
                                     << QByteArray::fromHex(
                                            "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
    // The bytes 0 to 31 in order: a fixed salt of 32 bytes, the length setPin uses, so the
    // expected key can be written down.
    QByteArray salt;
    for (int i = 0; i < 32; ++i)
        salt.append(char(i));
    // Takes the service's own constant, so changing the number of iterations fails this row. PINs
    // already stored would then no longer match their hashes.
    QTest::newRow("a PIN at the service's 600,000 iterations")
        << QByteArray("1234") << salt << AccountPinService::iterations
        << QByteArray::fromBase64("OH4borqwNhj+U0W/ix6yj7/+H5EMf3LVVeR2xctScOg=");
}

void AccountPinServiceTest::pbkdf2TestVectors()
{
    QFETCH(QByteArray, pin);
    QFETCH(QByteArray, salt);
    QFETCH(int, iterations);
    QFETCH(QByteArray, key);
    QCOMPARE(derivePinKey(pin, salt, iterations).toHex(), key.toHex());
}

void AccountPinServiceTest::setPinStoresTheRecordAndMarksThePrompt()
{
    // The service's own derivation: the stored hash is PBKDF2 at 600,000 iterations.
    AccountPinService real(m_store, m_clock);
    waitForTask(real.setPin(kAlice, QStringLiteral("4711")));
    const QString text = m_credentials->entries().value(kNs + ".pin." + kAlice);
    const QString installation = m_credentials->entries().value(kNs + ".installation");
    QVERIFY(!installation.isEmpty());
    // Salt, hash, device and failures. The time of a lock is left out of the record entirely while
    // there is none.
    QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object().keys().size(), 4);
    QVERIFY(text.startsWith(QLatin1StringView("{\"salt\":\"")));
    const PinRecord stored = PinRecord::parse(text);
    QCOMPARE(QByteArray::fromBase64(stored.salt.toLatin1()).size(), 32);
    QCOMPARE(stored.device, installation);
    QCOMPARE(stored.failures, 0);
    QVERIFY(!stored.lockedUntil);
    // The number is written out here instead of taken from the constant, and the salt comes from
    // the record, so the hash is worked out again independently of the service.
    QCOMPARE(stored.hash.toLatin1(),
             derivePinKey("4711", QByteArray::fromBase64(stored.salt.toLatin1()), 600000).toBase64());
    // Compares the raw text because QJsonObject sorts its keys and would hide a change in the
    // order of the members.
    QCOMPARE(text, QStringLiteral(R"({"salt":"%1","hash":"%2","device":"%3","failures":0})")
                       .arg(stored.salt, stored.hash, installation));
    QCOMPARE(m_credentials->entries().value(kNs + ".pin-prompt." + kAlice), QStringLiteral("done"));
    QVERIFY(waitForTask(real.hasPin(kAlice)));
    QVERIFY(waitForTask(real.verifyPin(kAlice, QStringLiteral("4711"))));
}

void AccountPinServiceTest::setPinRefusesAnythingButFourToSixDigits()
{
    for (const QString &pin : {QStringLiteral("123"), QStringLiteral("12ab"), QString::fromUtf8("١٢٣٤")})
        QCOMPARE(codeOf(m_service->setPin(kAlice, pin)), QStringLiteral("PIN_FORMAT"));
    // Not even the installation id may be created for a refused PIN, and the count below shows
    // that the format is checked before the slow derivation.
    QVERIFY(m_credentials->entries().isEmpty());
    QCOMPARE(m_derivation.runs->load(), 0);
}

void AccountPinServiceTest::setPinTwiceGivesNewSaltAndHash()
{
    waitForTask(m_service->setPin(kAlice, QStringLiteral("1234")));
    const QJsonObject first = record();
    waitForTask(m_service->setPin(kAlice, QStringLiteral("1234")));
    const QJsonObject second = record();
    // The PIN is the same both times, so the difference can only come from a new random salt.
    // Equal PINs are therefore not recognisable from their stored hashes.
    QVERIFY(first.value("salt") != second.value("salt"));
    QVERIFY(first.value("hash") != second.value("hash"));
    // A derivation on the thread that made the service would freeze the window for as long as it
    // runs.
    QVERIFY(!*m_derivation.onUiThread);
}

void AccountPinServiceTest::fourMissesThenTheRightPinResetTheCount()
{
    waitForTask(m_service->setPin(kAlice, QStringLiteral("1234")));
    for (int miss = 1; miss <= 4; ++miss) {
        QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("0000"))), QStringLiteral("false"));
        // The count is saved after each miss and not just held in memory, so restarting the
        // program does not give four new tries.
        QCOMPARE(record().value("failures").toInt(), miss);
    }
    QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("1234"))), QStringLiteral("true"));
    QCOMPARE(record().value("failures").toInt(), 0);
    QVERIFY(!record().contains("locked_until"));
}

void AccountPinServiceTest::fifthMissLocksAndTheSixthTryDerivesNothing()
{
    waitForTask(m_service->setPin(kAlice, QStringLiteral("1234")));
    // The fifth miss still answers "false"; the lock it sets shows from the next try on.
    for (int miss = 1; miss <= 5; ++miss)
        QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("9999"))), QStringLiteral("false"));
    const QString locked = m_credentials->entries().value(kNs + ".pin." + kAlice);
    // Setting the lock also puts the count back to 0, so there are five new tries once it has
    // passed.
    QCOMPARE(record().value("failures").toInt(), 0);
    QCOMPARE(record().value("locked_until").toString(), QStringLiteral("2025-03-01T09:15:00.000Z"));
    QVERIFY(locked.endsWith(QLatin1StringView(R"("failures":0,"locked_until":"2025-03-01T09:15:00.000Z"})")));

    // During the lock not even the right PIN is looked at, and nothing is written.
    const int derived = m_derivation.runs->load();
    // 899 seconds is 14 minutes and 59 seconds, the last whole second of the lock. Together with
    // the one second added below it makes 900, and at that exact moment a check is allowed again.
    m_clock->advance(std::chrono::seconds(899));
    QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("1234"))), QStringLiteral("PIN_LOCKED"));
    QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("9999"))), QStringLiteral("PIN_LOCKED"));
    QCOMPARE(m_derivation.runs->load(), derived);
    QCOMPARE(m_credentials->entries().value(kNs + ".pin." + kAlice), locked);

    // Once it has passed the checks run again; the passed lock stays until a correct PIN.
    m_clock->advance(std::chrono::seconds(1));
    QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("9999"))), QStringLiteral("false"));
    // Counting starts over at 1. The time of the old lock is still in the record but has passed,
    // so it does not block the check that follows.
    QCOMPARE(record().value("failures").toInt(), 1);
    QVERIFY(record().contains("locked_until"));
    QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("1234"))), QStringLiteral("true"));
    QVERIFY(!record().contains("locked_until"));
}

void AccountPinServiceTest::replacedInstallationMakesEveryPinInvalid()
{
    waitForTask(m_service->setPin(kAlice, QStringLiteral("1234")));
    const QString before = m_credentials->entries().value(kNs + ".pin." + kAlice);
    // The record holds the installation id it was made under. Overwriting the stored id has the
    // effect of copying the record to another installation.
    waitForTask(m_credentials->write(kNs + ".installation", QStringLiteral("6f1a3c2e-9b7d-4e21-8a55-0c3d2b1a9e8f")));
    const int derived = m_derivation.runs->load();
    QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("1234"))), QStringLiteral("false"));
    QCOMPARE(codeOfCheck(m_service->verifyPin(kAlice, QStringLiteral("0000"))), QStringLiteral("false"));
    QCOMPARE(m_derivation.runs->load(), derived);
    // The device is compared before anything else is done, so these tries neither run the
    // derivation nor count as misses, and the record stays as it was.
    QCOMPARE(m_credentials->entries().value(kNs + ".pin." + kAlice), before);
    // verifyPin answers a mismatch with false, which unlock turns into a failure, since it has no
    // result to return.
    QCOMPARE(codeOf(m_service->unlock(kAlice, QStringLiteral("1234"), std::make_shared<FakeAccountBackend>())),
             QStringLiteral("PIN_INVALID"));
}

void AccountPinServiceTest::oneCheckAtATime()
{
    // The real derivation takes long enough for a second check to arrive meanwhile.
    AccountPinService real(m_store, m_clock);
    waitForTask(real.setPin(kAlice, QStringLiteral("1234")));
    // Tasks start when they are made, so this check is already under way, though nobody waits for
    // it yet. The next call is refused at once and is not queued behind it.
    auto first = real.verifyPin(kAlice, QStringLiteral("1234"));
    QCOMPARE(codeOfCheck(real.verifyPin(kAlice, QStringLiteral("1234"))), QStringLiteral("PIN_BUSY"));
    QCOMPARE(codeOfCheck(std::move(first)), QStringLiteral("true"));
    // Another service object (another dialog) is not held up.
    AccountPinService other(m_store, m_clock);
    // The mark for a running check belongs to the service object and not to the shared store, so
    // both objects can check the same account at the same time.
    auto again = real.verifyPin(kAlice, QStringLiteral("1234"));
    QCOMPARE(codeOfCheck(other.verifyPin(kAlice, QStringLiteral("1234"))), QStringLiteral("true"));
    QCOMPARE(codeOfCheck(std::move(again)), QStringLiteral("true"));
}

void AccountPinServiceTest::malformedRecordFailsAndFreesTheService()
{
    // No JSON at all, a record without a salt, and a salt of the wrong type. From the second round
    // on, PIN_BUSY instead of FormatError would mean that the failed check before it had not freed
    // the service.
    for (const QString &text : {QStringLiteral("not json"), QStringLiteral(R"({"hash":"aGFzaA=="})"),
                                QStringLiteral(R"({"salt":5,"hash":"aGFzaA=="})")}) {
        waitForTask(m_credentials->write(kNs + ".pin." + kAlice, text));
        QVERIFY_THROWS_EXCEPTION(korvik::FormatError,
                                 waitForTask(m_service->verifyPin(kAlice, QStringLiteral("1234"))));
    }
    // An account without a record is no error: no PIN can be right for it, so the answer is false.
    QVERIFY(!waitForTask(m_service->verifyPin(QStringLiteral("nobody"), QStringLiteral("1234"))));
}

void AccountPinServiceTest::unlock_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("sessionStored");
    QTest::addColumn<QString>("code");
    QTest::newRow("right PIN, stored session: restored") << "1234" << true << QString();
    QTest::newRow("wrong PIN") << "4321" << true << "PIN_INVALID";
    // The PIN record outlives a sign-out but the session does not. The PIN is right here, yet
    // there is nothing to restore, so the password is asked for.
    QTest::newRow("right PIN after a sign-out") << "1234" << false << "PIN_PASSWORD_REQUIRED";
}

void AccountPinServiceTest::unlock()
{
    QFETCH(QString, pin);
    QFETCH(bool, sessionStored);
    QFETCH(QString, code);
    waitForTask(m_service->setPin(kAlice, QStringLiteral("1234")));
    // The fake backend accepts this placeholder, so the test needs no real session. What matters
    // is whether the entry exists.
    if (sessionStored)
        waitForTask(m_credentials->write(kNs + ".session." + kAlice, QStringLiteral("{}")));
    auto backend = std::make_shared<FakeAccountBackend>();
    QCOMPARE(codeOf(m_service->unlock(kAlice, pin, backend)), code);
    // The backend may be asked to restore only when both the PIN and the stored session are there.
    // In the two failing rows it must not be called, and nobody ends up signed in.
    QCOMPARE(backend->calls.contains(QStringLiteral("restoreAccountSession")), code.isEmpty());
    QCOMPARE(backend->currentUserId(), code.isEmpty() ? kAlice : QString());
}

void AccountPinServiceTest::knownAccountsAndForgetting()
{
    const QString bob = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    QVERIFY(waitForTask(m_service->knownAccounts()).isEmpty());
    // Written directly, since in the program the sign-in adds these entries and not the PIN
    // service.
    waitForTask(
        m_credentials->write(kNs + ".known-accounts",
                             QStringLiteral(R"({"%1":"zora@example.com","%2":"ana@example.com"})").arg(bob, kAlice)));
    waitForTask(m_service->setPin(kAlice, QStringLiteral("1234")));
    // The order is the stored one. Sorted by id or by address, kAlice with "0f8f" and "ana" would
    // come before bob with "7c9e" and "zora".
    const QList<QPair<QString, QString>> stored{{bob, "zora@example.com"}, {kAlice, "ana@example.com"}};
    QCOMPARE(waitForTask(m_service->knownAccounts()), stored);

    waitForTask(m_service->removePin(kAlice));
    QVERIFY(!waitForTask(m_service->hasPin(kAlice)));
    // Removing the PIN keeps the mark that the user was already asked about one, so the question
    // does not come up again. Forgetting the account, below, removes that mark too.
    QCOMPARE(m_credentials->entries().value(kNs + ".pin-prompt." + kAlice), QStringLiteral("done"));

    waitForTask(m_service->forgetAccount(kAlice));
    QCOMPARE(waitForTask(m_service->knownAccounts()), (QList<QPair<QString, QString>>{{bob, "zora@example.com"}}));
    QVERIFY(!m_credentials->entries().contains(kNs + ".pin-prompt." + kAlice));
}

KORVIK_TEST_GUILESS_MAIN(AccountPinServiceTest)
#include "account_pin_service_test.moc"
