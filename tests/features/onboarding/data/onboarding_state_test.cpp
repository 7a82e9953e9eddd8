/*
 * Checks how the onboarding step follows from two sources: the rows of the workspace database and
 * one JSON text in a preferences store. The steps run company, history, appearance, ready,
 * completed. The Workspace tests seed rows and text by hand, load, and often compare the text
 * afterwards too, because a load can itself write. Nothing stored and a stored "{}" mean different
 * things: with a set-up company the first loads as completed, the second as onboarding still under
 * way. The last two tests reach the repository through providers instead.
 */
#include "account_workspace_fixture.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/database/app_database.h"
#include "core/errors/errors.h"
#include "core/platform/memory_preferences_store.h"
#include "core/time/date_time.h"
#include "features/account/application/account_providers.h"
#include "features/onboarding/application/onboarding_providers.h"
#include "features/onboarding/data/onboarding_state.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

using namespace korvik;
using onboarding::OnboardingProgress;
using onboarding::OnboardingRepository;
using onboarding::OnboardingStep;
using testsupport::waitForFuture;
using testsupport::waitForTask;

namespace QTest {
// Lets a failed QCOMPARE print the step and the flag in place of a bare mismatch. The text is
// copied with qstrdup because Qt Test frees it with delete[].
template <> char *toString(const OnboardingProgress &progress)
{
    return qstrdup(qPrintable(onboarding::onboardingStepName(progress.step) +
                              (progress.newCompany ? QStringLiteral(" (new company)") : QString())));
}
} // namespace QTest

namespace {

// The mark that ties stored progress to one company: row id, colon, creation time in UTC. It fits
// the first row that addCompany inserts, and the milliseconds are zero as the column is filled
// with whole seconds.
const QString kMark = QStringLiteral("1:2025-03-01T08:15:30.000Z");

// One workspace database with the preferences in memory and a repository over both.
struct Workspace
{
    // Declared first on purpose: members are built in this order and destroyed in reverse, so the
    // folder exists before the database opens and is removed after the members that use it.
    QTemporaryDir dir;
    std::shared_ptr<database::AppDatabase> db{database::AppDatabase::atPath(dir.filePath("korvik_app.sqlite"))};
    std::shared_ptr<platform::MemoryPreferencesStore> preferences =
        std::make_shared<platform::MemoryPreferencesStore>();
    // The path here only goes into the storage key and is not where the database lies. Being
    // fixed, it keeps the key independent of the temporary folder.
    OnboardingRepository repository{db, preferences, QStringLiteral("trevapp.account.test"), QStringLiteral("u1"),
                                    QStringLiteral("/radni/korvik_app.sqlite")};

    // Blocks until the statement has run, so a load that follows sees its effect. The work owns
    // copies of the text and parameters and does not depend on the caller's variables.
    qint64 execute(const QString &sql, const QList<database::SqlValue> &params = {})
    {
        auto work = [sql, params](database::Session &session) { return session.execute(sql, params); };
        return waitForFuture(db->run(std::move(work)));
    }

    // The company row, created 2025-03-01 08:15:30 UTC.
    void addCompany(bool setUp)
    {
        execute(QStringLiteral("INSERT INTO companies (setup_completed, created_at) VALUES (?, ?)"),
                {qint64(setUp ? 1 : 0), DateTime::utc(2025, 3, 1, 8, 15, 30).secondsSinceEpoch()});
    }

    // An empty optional means that no text was ever stored, which the tests tell apart from "{}".
    std::optional<QString> stored() const { return preferences->getString(repository.key()); }
    void store(const QString &text) { preferences->setString(repository.key(), text); }
    OnboardingProgress load() { return waitForTask(repository.load()); }
};

// What an invoice row looks like to the check of earlier invoicing.
struct InvoiceCase
{
    // The defaults together describe an invoice that does count, with the smallest positive
    // amount. Each data row changes one thing, so a failing row points to the condition that
    // broke.
    QString status = QStringLiteral("sent");
    QString kind = QStringLiteral("invoice");
    qint64 amountMinor = 1;
    bool withClient = true;
    bool withItem = true;
};

// Turns the outcome of a task into text, so one QCOMPARE checks both that it failed and why. A
// task that succeeds gives a text no expected message equals. Exceptions other than Error pass
// through.
QString failureOf(QCoro::Task<> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const Error &error) {
        return error.message();
    }
    return QStringLiteral("(succeeded)");
}

} // namespace

// Test data columns hold their values through Qt's meta-type system. The macro specialises a
// template of the global namespace, so it stands outside the unnamed one.
Q_DECLARE_METATYPE(InvoiceCase)

class OnboardingStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshWorkspaceBeginsAtTheCompanyStep();
    void setUpWorkspaceWithNothingStoredIsCompleted();
    void onlyAnIssuedInvoiceWithClientAndItemsProvesHistory_data();
    void onlyAnIssuedInvoiceWithClientAndItemsProvesHistory();
    void stepsAreStoredInOrderAndRefusedOutOfOrder();
    void anotherCompanyRowStartsAfterItsCompanyStep();
    void flagsCountOnlyAsJsonTrue();
    void damagedStoredValueIsReadAsBegun_data();
    void damagedStoredValueIsReadAsBegun();
    void completeAfterRestore();
    void moreThanOneCompanyFailsTheLoad();
    void storageKeyIsTheDigestOfTheCompactTriple();
    void usersAndWorkspacesKeepSeparateProgress();
    void providersKeyTheWorkspaceFileAndFollowTheSetupFlag();
    void databaseInMemoryIsKeyedByItsObject();
};

void OnboardingStateTest::freshWorkspaceBeginsAtTheCompanyStep()
{
    Workspace w;
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::company, false}));
    // This write matters later. Without it, finishing the company step would leave a set-up
    // company with nothing stored, which loads as completed and would skip the remaining steps.
    QCOMPARE(w.stored(), std::optional<QString>(QStringLiteral("{}")));
    // A company row that is not set up stays at the company step, and writes nothing more.
    w.addCompany(false);
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::company, false}));
    QCOMPARE(w.stored(), std::optional<QString>(QStringLiteral("{}")));
}

void OnboardingStateTest::setUpWorkspaceWithNothingStoredIsCompleted()
{
    Workspace w;
    w.addCompany(true);
    // A company set up with no trace of onboarding is not sent through it, and the load leaves the
    // store untouched.
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::completed, false}));
    QVERIFY(!w.stored());

    // Begun onboarding of the same company goes on with its next step and marks the company.
    w.store(QStringLiteral("{}"));
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::history, false}));
    QCOMPARE(w.stored(), std::optional<QString>(QStringLiteral("{\"company\":\"") + kMark + QStringLiteral("\"}")));
}

void OnboardingStateTest::onlyAnIssuedInvoiceWithClientAndItemsProvesHistory_data()
{
    QTest::addColumn<InvoiceCase>("invoice");
    QTest::addColumn<OnboardingStep>("step");
    // Only "sent" and "paid" lead on to appearance; each row below them fails one condition and
    // stays at history.
    QTest::newRow("sent, 1 para") << InvoiceCase{} << OnboardingStep::appearance;
    QTest::newRow("paid") << InvoiceCase{QStringLiteral("paid")} << OnboardingStep::appearance;
    QTest::newRow("draft") << InvoiceCase{QStringLiteral("draft")} << OnboardingStep::history;
    QTest::newRow("cancelled") << InvoiceCase{QStringLiteral("cancelled")} << OnboardingStep::history;
    QTest::newRow("pro-forma") << InvoiceCase{QStringLiteral("sent"), QStringLiteral("proforma")}
                               << OnboardingStep::history;
    QTest::newRow("advance") << InvoiceCase{QStringLiteral("sent"), QStringLiteral("advance")}
                             << OnboardingStep::history;
    QTest::newRow("no amount") << InvoiceCase{QStringLiteral("sent"), QStringLiteral("invoice"), 0}
                               << OnboardingStep::history;
    QTest::newRow("no client") << InvoiceCase{QStringLiteral("sent"), QStringLiteral("invoice"), 1, false}
                               << OnboardingStep::history;
    QTest::newRow("no items") << InvoiceCase{QStringLiteral("sent"), QStringLiteral("invoice"), 1, true, false}
                              << OnboardingStep::history;
}

void OnboardingStateTest::onlyAnIssuedInvoiceWithClientAndItemsProvesHistory()
{
    QFETCH(InvoiceCase, invoice);
    QFETCH(OnboardingStep, step);
    Workspace w;
    w.addCompany(true);
    // Begun onboarding is needed here: with nothing stored, the set-up company would load as
    // completed whatever the invoice looked like.
    w.store(QStringLiteral("{}"));
    // The client is inserted in every case, also in "no client", where only the link from the
    // invoice is null. As the database is new, client and invoice both get id 1, which the
    // statements below use as a constant.
    const qint64 client = w.execute(QStringLiteral("INSERT INTO clients (name) VALUES ('Kupac d.o.o.')"));
    Q_UNUSED(client);
    const qint64 day = DateTime::local(2025, 2, 1).secondsSinceEpoch();
    w.execute(QStringLiteral("INSERT INTO invoices (company_id, client_id, status, document_kind, total_amount_minor, "
                             "issue_date, supply_date, due_date) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
              {invoice.withClient ? database::SqlValue(qint64(1)) : database::SqlValue(), invoice.status, invoice.kind,
               invoice.amountMinor, day, day, day});
    if (invoice.withItem)
        w.execute(QStringLiteral("INSERT INTO invoice_items (invoice_id, description, unit_price_minor, "
                                 "total_amount_minor) VALUES (1, 'Usluga', 1, 1)"));
    QCOMPARE(w.load().step, step);
}

void OnboardingStateTest::stepsAreStoredInOrderAndRefusedOutOfOrder()
{
    Workspace w;
    w.addCompany(true);
    w.store(QStringLiteral("{}"));
    // This load does more than check the step: it also writes the company mark that the texts
    // below begin with.
    QCOMPARE(w.load().step, OnboardingStep::history);
    // At the history step, with neither an invoice nor the new-company choice, both later
    // operations are refused, each with its own message.
    QCOMPARE(failureOf(w.repository.reviewAppearance()),
             QStringLiteral("Initial invoice or explicit new-company choice required"));
    QCOMPARE(failureOf(w.repository.complete()), QStringLiteral("Onboarding is not ready"));

    waitForTask(w.repository.confirmNewCompany());
    // Left without its closing brace so that the later flags can be appended. The comparisons are
    // on exact text, so they fix the order of the names and the compact form as well.
    const QString newCompany = QStringLiteral("{\"company\":\"") + kMark + QStringLiteral("\",\"newCompany\":true");
    QCOMPARE(w.stored(), std::optional<QString>(newCompany + QLatin1Char('}')));
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::appearance, true}));
    // Out of its step an operation fails and writes nothing.
    QCOMPARE(failureOf(w.repository.confirmNewCompany()), QStringLiteral("Company setup is required"));
    QCOMPARE(w.stored(), std::optional<QString>(newCompany + QLatin1Char('}')));

    waitForTask(w.repository.reviewAppearance());
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::ready, true}));
    waitForTask(w.repository.complete());
    QCOMPARE(w.stored(), std::optional<QString>(newCompany + QStringLiteral(",\"appearanceReviewed\":true,"
                                                                            "\"completed\":true}")));
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::completed, true}));
}

void OnboardingStateTest::anotherCompanyRowStartsAfterItsCompanyStep()
{
    Workspace w;
    w.addCompany(true);
    // Starts from finished onboarding with every flag set, so a flag that survived the change of
    // company would show in the result.
    w.store(QStringLiteral("{\"company\":\"") + kMark +
            QStringLiteral("\",\"newCompany\":true,\"appearanceReviewed\":true,\"completed\":true}"));
    QCOMPARE(w.load().step, OnboardingStep::completed);

    // As after restoring another company: a new id, the flags of the old one are dropped.
    w.execute(QStringLiteral("DELETE FROM companies"));
    w.addCompany(true);
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::history, false}));
    // The id of the deleted row is not used again, so the new row is 2. Its creation time equals
    // the old one, so the id alone makes the mark differ.
    QCOMPARE(w.stored(), std::optional<QString>(QStringLiteral("{\"company\":\"2:2025-03-01T08:15:30.000Z\"}")));

    // The same id with another creation time is another company too.
    waitForTask(w.repository.confirmNewCompany());
    // One second later, the mark would end in 08:15:31 while the id stays 2.
    w.execute(QStringLiteral("UPDATE companies SET created_at = created_at + 1"));
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::history, false}));
}

void OnboardingStateTest::flagsCountOnlyAsJsonTrue()
{
    Workspace w;
    w.addCompany(true);
    // The mark matches the company, so the flags are not dropped for belonging to another one.
    // They fail by type alone: a number, a string and null. Were 1 read as true, newCompany would
    // come back set.
    w.store(QStringLiteral("{\"company\":\"") + kMark +
            QStringLiteral("\",\"newCompany\":1,\"appearanceReviewed\":\"true\",\"completed\":null}"));
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::history, false}));
}

void OnboardingStateTest::damagedStoredValueIsReadAsBegun_data()
{
    QTest::addColumn<QString>("text");
    // The first text does not parse; the other three are valid JSON but not objects.
    QTest::newRow("not JSON") << QStringLiteral("{\"company\":");
    QTest::newRow("an array") << QStringLiteral("[\"completed\",true]");
    QTest::newRow("a string") << QStringLiteral("\"completed\"");
    QTest::newRow("null") << QStringLiteral("null");
}

// A damaged text counts as onboarding under way, not as nothing stored. The difference shows once
// a set-up company exists: nothing stored would load as completed, while this loads as history.
void OnboardingStateTest::damagedStoredValueIsReadAsBegun()
{
    QFETCH(QString, text);
    Workspace w;
    w.store(text);
    // Without a set-up company it is the company step, not a failure.
    QCOMPARE(w.load().step, OnboardingStep::company);
    // Without a set-up company there is no mark to write, so the damaged text stays as it was.
    QCOMPARE(w.stored(), std::optional<QString>(text));

    // With one it goes through every later step (no skip to the shell) and is replaced.
    w.addCompany(true);
    QCOMPARE(w.load().step, OnboardingStep::history);
    QCOMPARE(w.stored(), std::optional<QString>(QStringLiteral("{\"company\":\"") + kMark + QStringLiteral("\"}")));
    // Shows that the replaced text is fully usable: the next operation is accepted and its flag is
    // read back.
    waitForTask(w.repository.confirmNewCompany());
    QCOMPARE(w.load(), (OnboardingProgress{OnboardingStep::appearance, true}));
}

// Takes one workspace through three states: no company, a company not set up, and one that is.
// Only in the last does the call write; in the first two it returns without an error and leaves
// the store as it found it.
void OnboardingStateTest::completeAfterRestore()
{
    Workspace w;
    waitForTask(w.repository.completeAfterRestore());
    QVERIFY(!w.stored());
    w.addCompany(false);
    w.store(QStringLiteral("{}"));
    waitForTask(w.repository.completeAfterRestore());
    QCOMPARE(w.stored(), std::optional<QString>(QStringLiteral("{}")));

    w.execute(QStringLiteral("UPDATE companies SET setup_completed = 1"));
    waitForTask(w.repository.completeAfterRestore());
    // Only the mark and the completed flag are written. No invoice exists and neither newCompany
    // nor appearanceReviewed is set, yet the load below gives completed, so that flag is enough by
    // itself.
    QCOMPARE(w.stored(), std::optional<QString>(QStringLiteral("{\"company\":\"") + kMark +
                                                QStringLiteral("\",\"completed\":true}")));
    QCOMPARE(w.load().step, OnboardingStep::completed);
}

// Progress belongs to a single company, so with rows 1 and 2 the load throws and does not pick
// one. The error reaches the test through the awaited task.
void OnboardingStateTest::moreThanOneCompanyFailsTheLoad()
{
    Workspace w;
    w.addCompany(true);
    w.addCompany(true);
    QVERIFY_THROWS_EXCEPTION(Error, w.load());
}

// Fixed digests pin the key format. A change in spacing, escaping or the order of the three parts
// would give another key, and progress stored under the old one would no longer be found. The key
// is the readable prefix followed by 64 hexadecimal digits.
void OnboardingStateTest::storageKeyIsTheDigestOfTheCompactTriple()
{
    // The JSON text ["trevapp.account.prod","local","C:\\Korisnici\\Đorđe\\korvik_app.sqlite"]:
    // backslashes doubled, letters outside ASCII as they are.
    QCOMPARE(OnboardingRepository::storageKey(QStringLiteral("trevapp.account.prod"), QStringLiteral("local"),
                                              QStringLiteral("C:\\Korisnici\\Đorđe\\korvik_app.sqlite")),
             QStringLiteral("trevalo.onboarding.v1.5b97cdd0754eb95d1fa74cc2d48c3d2b7257507dde853b23822166e5dc60115c"));
    // Quotation marks and control characters are escaped: ["ns","u1","/tmp/a\"b\n.sqlite"].
    QCOMPARE(OnboardingRepository::storageKey(QStringLiteral("ns"), QStringLiteral("u1"),
                                              QStringLiteral("/tmp/a\"b\n.sqlite")),
             QStringLiteral("trevalo.onboarding.v1.0707f51a706e4bfe3825b2dacaac7f217b68a3ab5cc3e97a26469843b3daa61c"));
}

void OnboardingStateTest::usersAndWorkspacesKeepSeparateProgress()
{
    Workspace w;
    w.addCompany(true);
    // Both extra repositories share the database and the store and differ from the first in one
    // part of the key, the user here and the path below. Separate progress can therefore come only
    // from the key.
    const OnboardingRepository otherUser(w.db, w.preferences, QStringLiteral("trevapp.account.test"),
                                         QStringLiteral("u2"), QStringLiteral("/radni/korvik_app.sqlite"));
    const OnboardingRepository otherFile(w.db, w.preferences, QStringLiteral("trevapp.account.test"),
                                         QStringLiteral("u1"), QStringLiteral("/drugi/korvik_app.sqlite"));
    QVERIFY(otherUser.key() != w.repository.key());
    QVERIFY(otherFile.key() != w.repository.key());
    QVERIFY(otherUser.key() != otherFile.key());

    w.store(QStringLiteral("{}"));
    waitForTask(w.repository.confirmNewCompany());
    QCOMPARE(w.load().step, OnboardingStep::appearance);
    // The other user of the same file has nothing stored: a set-up company is completed for them.
    QCOMPARE(waitForTask(otherUser.load()).step, OnboardingStep::completed);
    // Reading for the second user must not leave a text behind, or their next load would find
    // onboarding under way.
    QVERIFY(!w.preferences->getString(otherUser.key()));
}

void OnboardingStateTest::providersKeyTheWorkspaceFileAndFollowTheSetupFlag()
{
    testsupport::AccountWorkspaceFixture fixture;
    auto &container = fixture.container();
    const auto repository = waitForTask(container.future(onboarding::onboardingRepositoryProvider));
    // The key is built from the account configuration, the user and the path of the main database,
    // so it is computed here from the same three values.
    QCOMPARE(repository->key(),
             OnboardingRepository::storageKey(fixture.config().keyNamespace(), fixture.user(), fixture.mainPath()));
    // This first load also stores the begun onboarding, which is why the step later becomes
    // history and not completed.
    QCOMPARE(waitForTask(container.future(onboarding::onboardingProgressProvider)).step, OnboardingStep::company);

    // A save of the company data invalidates the setup flag, and the progress follows it.
    fixture.execute(QStringLiteral("INSERT INTO companies (setup_completed) VALUES (1)"));
    // The row was inserted behind the providers' back, so the cached progress still says company.
    // Only the invalidation below makes it load again.
    QCOMPARE(waitForTask(container.future(onboarding::onboardingProgressProvider)).step, OnboardingStep::company);
    app::invalidateAfterSettingsSave(container);
    QCOMPARE(waitForTask(container.future(onboarding::onboardingProgressProvider)).step, OnboardingStep::history);
    const auto preferences = container.read(theme::appearancePreferencesProvider);
    // Compares the beginning only, since the row was inserted without a creation time and just its
    // id is known.
    QVERIFY(preferences->getString(repository->key())->startsWith(QStringLiteral("{\"company\":\"1:")));
}

// A database in memory has no path to tell it from another, so the address of its object takes
// that place in the key, after "memory:" and in decimal. Without a signed-in user the user part is
// "local".
void OnboardingStateTest::databaseInMemoryIsKeyedByItsObject()
{
    std::shared_ptr<database::AppDatabase> db = database::AppDatabase::atPath(QStringLiteral(":memory:"));
    std::vector<app::providers::Override> overrides;
    overrides.push_back(app::appDatabaseProvider.overrideWithValue(db));
    overrides.push_back(account::workspaceUserProvider.overrideWithValue(std::nullopt));
    // The explicit shared_ptr converts to the interface type, so that the override does not carry
    // the concrete class.
    overrides.push_back(theme::appearancePreferencesProvider.overrideWithValue(
        std::shared_ptr<platform::PreferencesStore>(std::make_shared<platform::MemoryPreferencesStore>())));
    app::providers::ProviderContainer container(std::move(overrides));
    const auto repository = waitForTask(container.future(onboarding::onboardingRepositoryProvider));
    const account::AccountConfig config = container.read(account::accountConfigProvider);
    // The test still holds db here, so the address belongs to a live object and is the one the
    // repository saw.
    QCOMPARE(repository->key(), OnboardingRepository::storageKey(
                                    config.keyNamespace(), QStringLiteral("local"),
                                    QStringLiteral("memory:") + QString::number(reinterpret_cast<quintptr>(db.get()))));
}

KORVIK_TEST_MAIN(OnboardingStateTest)
#include "onboarding_state_test.moc"
