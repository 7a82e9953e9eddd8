// The account store, the session store with its queue and the legacy-session take-over, the
// PKCE store and the installation id, over an in-memory credential store.

#include "core/platform/memory_credential_store.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/data/secure_auth_storage.h"
#include "features/account/domain/account_config.h"
#include "task_wait.h"
#include "test_main.h"

#include <QRegularExpression>
#include <QTimer>

#include <QCoro/QCoroTimer>

using namespace korvik::account;
using korvik::platform::MemoryCredentialStore;
using korvik::testsupport::waitForTask;

namespace {

const QString kNs = QStringLiteral("trevapp.account.production.0123456789abcdef");
const QString kAlice = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kBob = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
const QString kCarol = QStringLiteral("16fd2706-8baf-433b-82eb-8c7fada847da");

// Builds a session text with the members these tests need. The tag tells two sessions of one user
// apart: tag "2" gives "at-2" and "rt-2". Without an e-mail the member is left out altogether, not
// written as an empty string.
QString session(const QString &user, const QString &email = QString(), const QString &tag = QStringLiteral("1"))
{
    const QString mail = email.isEmpty() ? QString() : QStringLiteral(R"(,"email":"%1")").arg(email);
    return QStringLiteral(R"({"access_token":"at-%2","refresh_token":"rt-%2","user":{"id":"%1"%3}})")
        .arg(user, tag, mail);
}

// Entries by name (the namespace taken off); "" in a row means "absent".
using Entries = QMap<QString, QString>;

// A credential store whose every call first yields to the event loop once, so that queued
// operations would interleave if the queue did not keep them apart. It records each call.
class YieldingCredentialStore final : public korvik::platform::CredentialStore
{
public:
    // Names are logged without the namespace, after the yield, so the list shows the order in
    // which the calls ran and not the order in which they were requested.
    QStringList calls;
    // Public so that a test can place or inspect entries directly, without a yield and without a
    // line in the log.
    MemoryCredentialStore inner;

    // The key is taken by value because the coroutine is suspended before using it; a reference to
    // a caller's temporary could be gone by then.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_await yield();
        calls << QStringLiteral("read ") + key.mid(kNs.size() + 1);
        co_return co_await inner.read(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        co_await yield();
        calls << QStringLiteral("write ") + key.mid(kNs.size() + 1);
        co_await inner.write(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        co_await yield();
        calls << QStringLiteral("remove ") + key.mid(kNs.size() + 1);
        co_await inner.remove(key);
    }

private:
    // A zero timer fires on a later pass of the event loop, which gives other waiting coroutines a
    // turn. The timer is a local of the coroutine, so it lives until the wait is over.
    static QCoro::Task<> yield()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
    }
};

// One row of restore: the stored entries before, the text accessToken gives, the entries after.
struct RestoreCase
{
    Entries before;
    QString restored; // empty: none
    Entries after;
};

} // namespace

Q_DECLARE_METATYPE(RestoreCase)

class SecureAuthStorageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restore_data();
    void restore();
    void persistRemembersTheAccount_data();
    void persistRemembersTheAccount();
    void persistRefusesASessionWithoutItsUser();
    void malformedKnownAccountsStopTheRest();
    void removeKeepsTheAccountRemembered();
    void forgetAccount_data();
    void forgetAccount();
    void queueKeepsOperationsApartAndGoesOnAfterAFailure();
    void pkceStoreUsesOneEntryWhateverTheKey();
    void installationIdIsVersion4AndStaysTheSame();
    void namespacesOfTwoEnvironmentsAreApart();

private:
    // Fills a store from names without the namespace, which is put in front here. entriesOf()
    // takes it off again, so rows can state the entries before and after in the same short form.
    static std::shared_ptr<MemoryCredentialStore> storeWith(const Entries &entries)
    {
        auto credentials = std::make_shared<MemoryCredentialStore>();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            waitForTask(credentials->write(kNs + QLatin1Char('.') + it.key(), it.value()));
        return credentials;
    }
    static Entries entriesOf(const MemoryCredentialStore &credentials)
    {
        Entries entries;
        for (auto it = credentials.entries().begin(); it != credentials.entries().end(); ++it)
            entries.insert(it.key().mid(kNs.size() + 1), it.value());
        return entries;
    }
};

// Each row gives the entries before, the restored text and the complete entries after. The last
// part matters as much as the text: a restore may add entries when it takes a legacy session over,
// and must leave the others alone.
void SecureAuthStorageTest::restore_data()
{
    QTest::addColumn<RestoreCase>("row");
    const QString a = session(kAlice, QStringLiteral("ana@example.com"));
    const QString b = session(kBob, QStringLiteral("bob@example.com"));
    const QString pin = QStringLiteral(R"({"salt":"","hash":""})");
    const QString knownB = QStringLiteral(R"({"%1":"bob@example.com"})").arg(kBob);
    const auto row = [](const char *name, RestoreCase value) { QTest::newRow(name) << value; };

    row("nothing stored", {{}, {}, {}});
    row("the active user's own session",
        {{{"active-user", kAlice}, {"session." + kAlice, a}}, a, {{"active-user", kAlice}, {"session." + kAlice, a}}});
    // The session is neither returned nor removed: with a PIN entry present, the stored entries
    // stay as they are and the caller just gets none.
    row("the active user has a PIN: never without it",
        {{{"active-user", kAlice}, {"session." + kAlice, a}, {"pin." + kAlice, pin}},
         {},
         {{"active-user", kAlice}, {"session." + kAlice, a}, {"pin." + kAlice, pin}}});
    // The user id inside the session text must match the user its entry is named after. Bob's
    // session under Alice's name is not restored, and it is not cleaned away either.
    row("the active user's slot holds another user's session",
        {{{"active-user", kAlice}, {"session." + kAlice, b}}, {}, {{"active-user", kAlice}, {"session." + kAlice, b}}});
    // The legacy entry has no user in its name, so the owner is read from the text. The session is
    // copied to Bob's entry, Bob is remembered and made active, and the legacy entry stays.
    row("only a legacy session: taken over",
        {{{"session", b}},
         b,
         {{"session", b}, {"session." + kBob, b}, {"known-accounts", knownB}, {"active-user", kBob}}});
    // The take-over is completed although nothing is returned: the PIN decides about restoring,
    // not about moving the session to its new entry.
    row("a legacy session of a user with a PIN: taken over, not restored", {{{"session", b}, {"pin." + kBob, pin}},
                                                                            {},
                                                                            {{"session", b},
                                                                             {"pin." + kBob, pin},
                                                                             {"session." + kBob, b},
                                                                             {"known-accounts", knownB},
                                                                             {"active-user", kBob}}});
    // An active user is named, so a legacy session of somebody else is ignored. Taking it over
    // would switch the account from Alice to Bob.
    row("a legacy session of another user than the active one",
        {{{"active-user", kAlice}, {"session", b}}, {}, {{"active-user", kAlice}, {"session", b}}});
    // Bob's entry is occupied by Carol's session. The conflict stops the take-over before anything
    // is written, so neither text is lost.
    row("the legacy user's own slot holds another user's session",
        {{{"session", b}, {"session." + kBob, session(kCarol)}},
         {},
         {{"session", b}, {"session." + kBob, session(kCarol)}}});
    // Tag "2" makes the session in Bob's own entry differ from the legacy one. Bob is still
    // remembered and made active, but the older legacy text must not overwrite "at-2".
    const QString newer = session(kBob, QStringLiteral("bob@example.com"), QStringLiteral("2"));
    row("the legacy user's own session is preferred",
        {{{"session", b}, {"session." + kBob, newer}},
         newer,
         {{"session", b}, {"session." + kBob, newer}, {"known-accounts", knownB}, {"active-user", kBob}}});
    // Bob is active but has no entry of his own. The legacy session names the same user, so it may
    // be taken over.
    row("the active user without a session falls back to the legacy one",
        {{{"active-user", kBob}, {"session", b}},
         b,
         {{"active-user", kBob}, {"session", b}, {"session." + kBob, b}, {"known-accounts", knownB}}});
    row("a legacy text without a user", {{{"session", QStringLiteral("{}")}}, {}, {{"session", QStringLiteral("{}")}}});
}

// A new storage object is made for each row, so the result depends on the entries alone.
void SecureAuthStorageTest::restore()
{
    QFETCH(RestoreCase, row);
    auto credentials = storeWith(row.before);
    SecureAuthStorage storage(std::make_shared<PlatformAccountStore>(credentials, kNs));
    const std::optional<QString> restored = waitForTask(storage.accessToken());
    // A row cannot tell an absent session from an empty text: both compare as an empty string.
    QCOMPARE(restored.value_or(QString()), row.restored);
    QCOMPARE(entriesOf(*credentials), row.after);
    // Asked after the entries were compared, so it cannot disturb that check. It also works on the
    // state a take-over left, and must agree with the first answer: after Bob's session with a PIN
    // was moved, both say there is none.
    QCOMPARE(waitForTask(storage.hasAccessToken()), !row.restored.isEmpty());
}

// "known-accounts" is a JSON object from user id to e-mail, compared as text, so the order of its
// members is part of the expectation.
void SecureAuthStorageTest::persistRemembersTheAccount_data()
{
    QTest::addColumn<QString>("known"); // "known-accounts" before; empty: none
    QTest::addColumn<QString>("email"); // of the session; empty: none
    QTest::addColumn<QString>("expected");
    const QString bobs = QStringLiteral(R"({"%1":"bob@example.com"})").arg(kBob);
    QTest::newRow("first account") << QString() << "ana@example.com"
                                   << QStringLiteral(R"({"%1":"ana@example.com"})").arg(kAlice);
    // Bob's id starts with "7c" and Alice's with "0f": sorted keys would put Alice first. The
    // expected text has her last, so accounts stay in the order in which they were added.
    QTest::newRow("added after another")
        << bobs << "ana@example.com"
        << QStringLiteral(R"({"%1":"bob@example.com","%2":"ana@example.com"})").arg(kBob, kAlice);
    // Alice keeps the first place with her new address. Removing and adding her again would move
    // her behind Bob.
    QTest::newRow("a new address replaces the old one in place")
        << QStringLiteral(R"({"%1":"stara@example.com","%2":"bob@example.com"})").arg(kAlice, kBob) << "ana@example.com"
        << QStringLiteral(R"({"%1":"ana@example.com","%2":"bob@example.com"})").arg(kAlice, kBob);
    // A session need not carry an e-mail, and the lack of one must not wipe the address already
    // known.
    QTest::newRow("without an e-mail the entry stays")
        << QStringLiteral(R"({"%1":"stara@example.com"})").arg(kAlice) << QString()
        << QStringLiteral(R"({"%1":"stara@example.com"})").arg(kAlice);
}

// Persists a session for Alice and checks the three entries it touches. The session entry must
// hold the text exactly as given, not a rewritten form of it.
void SecureAuthStorageTest::persistRemembersTheAccount()
{
    QFETCH(QString, known);
    QFETCH(QString, email);
    QFETCH(QString, expected);
    auto credentials = storeWith(known.isEmpty() ? Entries() : Entries{{"known-accounts", known}});
    SecureAuthStorage storage(std::make_shared<PlatformAccountStore>(credentials, kNs));
    const QString text = session(kAlice, email);
    waitForTask(storage.persistSession(text));
    const Entries entries = entriesOf(*credentials);
    QCOMPARE(entries.value("session." + kAlice), text);
    QCOMPARE(entries.value("known-accounts"), expected);
    QCOMPARE(entries.value("active-user"), kAlice);
}

void SecureAuthStorageTest::persistRefusesASessionWithoutItsUser()
{
    auto credentials = std::make_shared<MemoryCredentialStore>();
    SecureAuthStorage storage(std::make_shared<PlatformAccountStore>(credentials, kNs));
    // Four ways to lack a user: no JSON at all, an empty id, an id that is a number, and no user
    // object. They share one message, so a caller need not tell them apart.
    for (const QString &text : {QStringLiteral("not json"), QStringLiteral(R"({"user":{"id":""}})"),
                                QStringLiteral(R"({"user":{"id":7}})"), QStringLiteral(R"({"access_token":"x"})")}) {
        try {
            waitForTask(storage.persistSession(text));
            QFAIL("persisted");
        } catch (const korvik::FormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("Invalid session identity"));
        }
    }
    // The store is shared by the four attempts, so it is empty just when none of them wrote
    // anything: the user id is checked before the first write.
    QVERIFY(credentials->entries().isEmpty());
}

// An account list that cannot be read must stop the operation instead of being replaced by a new
// list, which would lose the accounts remembered in it.
void SecureAuthStorageTest::malformedKnownAccountsStopTheRest()
{
    // An array instead of an object, broken JSON, and an address that is not a string.
    for (const QString &known : {QStringLiteral("[1,2]"), QStringLiteral("{"), QStringLiteral(R"({"x":1})")}) {
        auto credentials = storeWith({{"known-accounts", known}});
        SecureAuthStorage storage(std::make_shared<PlatformAccountStore>(credentials, kNs));
        // The base class is enough here: the test asks that the operation fails, not how. The
        // forget that follows must fail as well, and must do so before it removes the session just
        // written.
        QVERIFY_THROWS_EXCEPTION(korvik::Error, waitForTask(storage.persistSession(session(kAlice, "a@example.com"))));
        QVERIFY_THROWS_EXCEPTION(korvik::Error, waitForTask(storage.forgetAccount(kAlice)));
        const Entries entries = entriesOf(*credentials);
        // The session was written first; the rest of the operation was not.
        QVERIFY(entries.contains("session." + kAlice));
        QVERIFY(!entries.contains("active-user"));
        QCOMPARE(entries.value("known-accounts"), known);
    }
}

// Signing out differs from forgetting. The active user's session, the active mark and the legacy
// session go, while the remembered account, the PIN entries and Bob's session stay.
void SecureAuthStorageTest::removeKeepsTheAccountRemembered()
{
    const Entries kept{{"known-accounts", QStringLiteral(R"({"%1":"a@example.com"})").arg(kAlice)},
                       {"pin." + kAlice, QStringLiteral("{}")},
                       {"pin-prompt." + kAlice, QStringLiteral("done")},
                       {"session." + kBob, session(kBob)}};
    // The starting state is the expected one plus the three entries that must go, so the final
    // comparison also catches an entry removed by mistake.
    Entries before = kept;
    before.insert("active-user", kAlice);
    before.insert("session." + kAlice, session(kAlice));
    before.insert("session", session(kAlice));
    auto credentials = storeWith(before);
    SecureAuthStorage storage(std::make_shared<PlatformAccountStore>(credentials, kNs));
    waitForTask(storage.removePersistedSession());
    QCOMPARE(entriesOf(*credentials), kept);
}

// The user forgotten is Alice in every row. Her session, PIN and prompt entries go, and her member
// leaves the account list, provided that the list names her.
void SecureAuthStorageTest::forgetAccount_data()
{
    QTest::addColumn<Entries>("before");
    QTest::addColumn<Entries>("after");
    const QString known = QStringLiteral(R"({"%1":"a@example.com","%2":"b@example.com"})").arg(kAlice, kBob);
    // Bob's entries stand in both the before and the after state, to show that the removal goes by
    // the user id and not by the kind of entry.
    const Entries others{{"session." + kBob, session(kBob)}, {"pin." + kBob, QStringLiteral("{}")}};
    Entries remembered = others;
    remembered.insert("known-accounts", known);
    remembered.insert("session." + kAlice, session(kAlice));
    remembered.insert("pin." + kAlice, QStringLiteral("{}"));
    remembered.insert("pin-prompt." + kAlice, QStringLiteral("done"));
    remembered.insert("session", session(kAlice));
    remembered.insert("active-user", kAlice);
    Entries forgotten = others;
    forgotten.insert("known-accounts", QStringLiteral(R"({"%1":"b@example.com"})").arg(kBob));
    QTest::newRow("a remembered user") << remembered << forgotten;

    // The legacy session and the active mark carry no user in their names, so their content has to
    // be looked at: here both point to Bob and must survive. insert() replaces Alice's values in
    // the copy.
    Entries ofBob = remembered;
    ofBob.insert("session", session(kBob));
    ofBob.insert("active-user", kBob);
    Entries afterBob = forgotten;
    afterBob.insert("session", session(kBob));
    afterBob.insert("active-user", kBob);
    QTest::newRow("another user's legacy session and active mark stay") << ofBob << afterBob;

    // Alice has a session and a PIN entry but is not in the account list. The list decides:
    // without her in it, nothing is removed.
    const Entries unknown{{"known-accounts", QStringLiteral(R"({"%1":"b@example.com"})").arg(kBob)},
                          {"session." + kAlice, session(kAlice)},
                          {"pin." + kAlice, QStringLiteral("{}")}};
    QTest::newRow("a user who is not remembered: untouched") << unknown << unknown;
    QTest::newRow("nothing remembered: untouched")
        << Entries{{"session." + kAlice, session(kAlice)}} << Entries{{"session." + kAlice, session(kAlice)}};
}

void SecureAuthStorageTest::forgetAccount()
{
    QFETCH(Entries, before);
    QFETCH(Entries, after);
    auto credentials = storeWith(before);
    SecureAuthStorage storage(std::make_shared<PlatformAccountStore>(credentials, kNs));
    waitForTask(storage.forgetAccount(kAlice));
    QCOMPARE(entriesOf(*credentials), after);
}

// Starts four operations at once over a store that yields before each call, then checks the
// complete call log. If the queue let two operations overlap, their lines would be mixed.
void SecureAuthStorageTest::queueKeepsOperationsApartAndGoesOnAfterAFailure()
{
    auto credentials = std::make_shared<YieldingCredentialStore>();
    auto store = std::make_shared<PlatformAccountStore>(credentials, kNs);
    // Placed through the inner store, so the log starts with the restore.
    waitForTask(credentials->inner.write(kNs + ".session", session(kBob, "b@example.com")));
    SecureAuthStorage storage(store);
    // A second session store over the same account store shares its queue.
    SecurePkceStorage pkce(store);
    // The queue must belong to the account store, not to the session store: operations started
    // through "storage" and "other" have to wait for one another.
    SecureAuthStorage other(store);

    // Started together: the restore (which takes the legacy session over), a refused
    // persist, a persist from a refresh and a removal.
    auto restore = storage.accessToken();
    // QCoro tasks run as soon as they are created, up to their first suspension, so these lines
    // fix the order in the queue. The order of the waits below does not.
    auto refused = other.persistSession(QStringLiteral("{}"));
    auto persist = other.persistSession(session(kBob, "b@example.com", QStringLiteral("2")));
    auto removal = storage.removePersistedSession();
    // The result has tag "1", the legacy text, although the persist with tag "2" was already
    // waiting.
    QCOMPARE(waitForTask(std::move(restore)).value_or(QString()), session(kBob, "b@example.com"));
    // The failure reaches the caller of this operation alone; the persist queued behind it must
    // still run.
    QVERIFY_THROWS_EXCEPTION(korvik::FormatError, waitForTask(std::move(refused)));
    waitForTask(std::move(persist));
    waitForTask(std::move(removal));

    // The log also fixes the order inside each operation. The restore checks Bob's own entry
    // before writing to it, and reads the PIN after the take-over. A persist writes the session
    // before it reads the account list, and sets the active mark last. The removal starts from the
    // active mark, which tells it whose session to remove.
    const QStringList expected{// the restore
                               "read active-user", "read session", "read session." + kBob, "write session." + kBob,
                               "read known-accounts", "write known-accounts", "write active-user", "read pin." + kBob,
                               // the refused persist wrote nothing; the refresh's persist
                               "write session." + kBob, "read known-accounts", "write known-accounts",
                               "write active-user",
                               // the removal
                               "read active-user", "remove session." + kBob, "remove active-user", "remove session"};
    QCOMPARE(credentials->calls, expected);
    // Had the persist run after the removal, Bob's session would be back. The remembered account
    // is all that remains.
    QCOMPARE(credentials->inner.entries().keys(), QStringList{kNs + ".known-accounts"});
    Q_UNUSED(pkce)
}

// The key passed in is ignored: one fixed entry holds the verifier, so a second setItem() replaces
// the first value and removeItem() clears it under any name.
void SecureAuthStorageTest::pkceStoreUsesOneEntryWhateverTheKey()
{
    auto credentials = std::make_shared<MemoryCredentialStore>();
    SecurePkceStorage pkce(std::make_shared<PlatformAccountStore>(credentials, kNs));
    waitForTask(pkce.setItem(QStringLiteral("supabase.auth.token-code-verifier"), QStringLiteral("v1")));
    QCOMPARE(credentials->entries(), (QMap<QString, QString>{{kNs + ".pkce.supabase.auth.token-code-verifier", "v1"}}));
    QCOMPARE(waitForTask(pkce.getItem(QStringLiteral("anything"))), std::optional<QString>(QStringLiteral("v1")));
    waitForTask(pkce.setItem(QStringLiteral("other"), QStringLiteral("v2")));
    QCOMPARE(credentials->entries().size(), 1);
    // An empty key finds the same entry and gives the newer value.
    QCOMPARE(waitForTask(pkce.getItem(QString())), std::optional<QString>(QStringLiteral("v2")));
    waitForTask(pkce.removeItem(QStringLiteral("third")));
    QVERIFY(credentials->entries().isEmpty());
    waitForTask(pkce.removeItem(QStringLiteral("again"))); // a missing entry is no failure
}

void SecureAuthStorageTest::installationIdIsVersion4AndStaysTheSame()
{
    // The form of a random UUID in lower case: the third group starts with the version digit 4,
    // the fourth with 8, 9, a or b, which are the hex digits whose two top bits are 10.
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    // Plain random digits would fit both fixed places once in 64 times (1/16 for the version, 1/4
    // for the variant), so one lucky id proves little. Fifty in a row, each from an empty store,
    // do.
    for (int i = 0; i < 50; ++i) {
        auto credentials = std::make_shared<MemoryCredentialStore>();
        const QString id = waitForTask(installationId(std::make_shared<PlatformAccountStore>(credentials, kNs)));
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
        QCOMPARE(credentials->entries().value(kNs + ".installation"), id);
        // A restart: a new account store over the same credential store.
        QCOMPARE(waitForTask(installationId(std::make_shared<PlatformAccountStore>(credentials, kNs))), id);
        // Asking again read the stored id and added no second entry.
        QCOMPARE(credentials->entries().size(), 1);
    }
    QCOMPARE(seen.size(), 50);
}

// The address and the key are equal on purpose, so the environment name alone must make the
// namespaces differ.
void SecureAuthStorageTest::namespacesOfTwoEnvironmentsAreApart()
{
    const QString url = QStringLiteral("https://project.example.com");
    const AccountConfig development(QStringLiteral("development"), url, QStringLiteral("sb_publishable_x"));
    const AccountConfig production(QStringLiteral("production"), url, QStringLiteral("sb_publishable_x"));
    QVERIFY(development.keyNamespace() != production.keyNamespace());
    // One credential store serves both, as it would when two environments are used on the same
    // computer.
    auto credentials = std::make_shared<MemoryCredentialStore>();
    SecureAuthStorage dev(std::make_shared<PlatformAccountStore>(credentials, development.keyNamespace()));
    SecureAuthStorage prod(std::make_shared<PlatformAccountStore>(credentials, production.keyNamespace()));
    waitForTask(dev.persistSession(session(kAlice, "a@example.com")));
    // Production finds nothing although Alice is signed in to development.
    QVERIFY(!waitForTask(prod.accessToken()));
    QCOMPARE(waitForTask(dev.accessToken()).value_or(QString()), session(kAlice, "a@example.com"));
    // Checked after both storages were used: looking for a session through production must not
    // have written an entry there. The point belongs to the prefix, so a longer namespace that
    // merely begins the same way would not pass.
    for (const QString &key : credentials->entries().keys())
        QVERIFY(key.startsWith(development.keyNamespace() + QLatin1Char('.')));
}

KORVIK_TEST_GUILESS_MAIN(SecureAuthStorageTest)
#include "secure_auth_storage_test.moc"
