#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "core/database/database_errors.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/platform/known_folders.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/data/account_workspaces.h"
#include "features/account/domain/account_workspace_paths.h"
#include "features/account/presentation/account_stand_ins.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <stdexcept>

using namespace korvik::account;
using korvik::app::providers::Provider;
using korvik::app::providers::ProviderContainer;
using korvik::app::providers::ProviderScope;
using korvik::app::providers::Ref;

namespace {

// Two authorities that differ in each of their 64 characters. A workspace prepared under one is
// refused under the other, even for the same user id.
const QString kAuthority = QString(64, QLatin1Char('a'));
const QString kOtherAuthority = QString(64, QLatin1Char('b'));

// What the page reads after the sign-in: the path of the account's prepared workspace.
const Provider<QString> preparedWorkspaceProvider{QStringLiteral("preparedWorkspaceProvider"),
                                                  [](Ref &) -> QString { throw std::logic_error("not overridden"); }};

// The ways in which opening the workspace fails after the click: by SQLite, by a refusal of our
// own, and by an exception from a library.
enum class Workspace { damaged, boundToAnotherAccount, libraryFailure };

} // namespace

// Stands outside the unnamed namespace because the macro specializes a Qt template, which can't be
// done from within another namespace.
Q_DECLARE_METATYPE(Workspace)

class AccountKnownLoginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureOfTheSignInShowsItsUserText_data();
    void failureOfTheSignInShowsItsUserText();
    void localAccount_data();
    void localAccount();
};

void AccountKnownLoginTest::localAccount_data()
{
    QTest::addColumn<QString>("situation");
    // The backend calls in their exact order. An empty list is a claim too: no call may be made.
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signs in") << "known" << QStringList{"signIn"} << true;
    QTest::newRow("made at the first use") << "new" << QStringList{"signIn", "signUpWithProfile"} << true;
    QTest::newRow("a remembered session goes on without a request") << "restored" << QStringList() << true;
    QTest::newRow("the backend is down") << "offline" << QStringList{"signIn"} << false;
}

void AccountKnownLoginTest::localAccount()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, calls);
    QFETCH(bool, signedIn);
    auto backend = std::make_shared<korvik::testsupport::FakeAccountBackend>();
    // One refusal is enough for the new account: the first signIn fails, signUpWithProfile
    // follows, and the list of calls has two entries.
    backend->refusedSignIns = situation == QLatin1StringView("new") ? 1 : 0;
    backend->offline = situation == QLatin1StringView("offline");
    // The user has to be there before the account state starts, so that it counts as a restored
    // session and not as a new sign-in.
    if (situation == QLatin1StringView("restored"))
        backend->user = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    auto access = std::make_shared<AccountAccess>(backend, korvik::testsupport::memoryAccountStore(),
                                                  korvik::diagnostics::NavigationDiagnostics::instance(),
                                                  AccountAccess::ForgetUser());
    access->start();
    // Counts instead of setting a flag, so that a callback run twice for one click would fail the
    // comparison with 1.
    int callbacks = 0;
    AccountKnownLogin chooser(access, false, QString(), [&callbacks] { ++callbacks; });
    chooser.show();
    auto *row = chooser.findChild<QPushButton *>(QStringLiteral("knownAccount-local"));
    QVERIFY(row);
    QVERIFY(row->text().contains(localAccountCredentials()->email));
    row->click();
    auto *error = chooser.findChild<QLabel *>(QStringLiteral("accountKnownLoginError"));
    if (signedIn) {
        QTRY_COMPARE(callbacks, 1);
        QCOMPARE(access->state(), AccountAccessState::online);
    } else {
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), AccountKnownLogin::networkFailureText());
        // The callback leads on to the workspace, so it must not run when nobody was signed in.
        QCOMPARE(callbacks, 0);
    }
    QCOMPARE(backend->calls, calls);
    // The row must be usable again after success and failure alike, or the user could not try
    // again once the backend is back.
    QVERIFY(row->isEnabled());
}

void AccountKnownLoginTest::failureOfTheSignInShowsItsUserText_data()
{
    QTest::addColumn<Workspace>("workspace");
    QTest::addColumn<QString>("expected");
    QTest::newRow("damaged database: SQLite's text never shows")
        << Workspace::damaged << AccountKnownLogin::signInFailureText();
    // A refusal of our own is already written for the user and passes unchanged. The rows around
    // it must be replaced by the general text, as their wording comes from a library.
    QTest::newRow("our own refusal shows as it is")
        << Workspace::boundToAnotherAccount << QStringLiteral("Radni prostor pripada drugom nalogu.");
    QTest::newRow("library failure") << Workspace::libraryFailure << AccountKnownLogin::signInFailureText();
}

void AccountKnownLoginTest::failureOfTheSignInShowsItsUserText()
{
    QFETCH(Workspace, workspace);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    auto workspaces =
        std::make_shared<AccountWorkspaces>(std::make_shared<korvik::platform::RootedKnownFolders>(root.path()));
    const QString user = korvik::testsupport::FakeAccountBackend::localUserId();
    // The path must be the one that the workspaces work out for this user, or the damaged file
    // would lie where nobody opens it.
    const QString database = accountDatabasePath(QDir(root.path()).filePath(QStringLiteral("documents")), user);
    // Opening a file for writing doesn't create its folders, so the damaged row needs them
    // beforehand.
    QVERIFY(QDir().mkpath(QFileInfo(database).path()));
    if (workspace == Workspace::damaged) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An SQLite file begins with a fixed header text. These 8192 bytes are all the letter x,
        // so SQLite rejects the file as not being a database.
        QCOMPARE(file.write(QByteArray(8192, 'x')), 8192);
        file.close();
        // The page must meet SQLite's own failure, not one we already put in words.
        QVERIFY_THROWS_EXCEPTION(korvik::database::SqliteError, workspaces->prepare(user, kAuthority, std::nullopt));
    } else if (workspace == Workspace::boundToAnotherAccount) {
        // Binds the workspace to the other authority first. The page later asks for the same user
        // under kAuthority and is refused.
        workspaces->prepare(user, kOtherAuthority, std::nullopt);
    }

    std::vector<korvik::app::providers::Override> overrides;
    // Runs when the callback reads the provider, thus after the click and not while the page is
    // built. The failure therefore reaches the chooser as a failed sign-in.
    overrides.push_back(preparedWorkspaceProvider.overrideWith([workspaces, user, workspace](Ref &) -> QString {
        if (workspace == Workspace::libraryFailure)
            throw std::runtime_error("basic_string::_M_create");
        return workspaces->prepare(user, kAuthority, std::nullopt);
    }));
    // Declared before the page, so it is destroyed after it: the page holds a pointer to this
    // container through its scope.
    ProviderContainer container(std::move(overrides));
    QWidget page;
    ProviderScope::attach(&page, &container);
    auto *layout = new QVBoxLayout(&page);
    // Without an account state there is no request to make. The click leads to the callback, whose
    // read throws, and the chooser has to catch that and show a text.
    auto *chooser = new AccountKnownLogin(nullptr, false, QString(),
                                          [&page] { ProviderScope::require(&page).read(preparedWorkspaceProvider); });
    layout->addWidget(chooser);
    page.show();

    auto *row = page.findChild<QPushButton *>(QStringLiteral("knownAccount-local"));
    QVERIFY(row);
    row->click();
    auto *error = page.findChild<QLabel *>(QStringLiteral("accountKnownLoginError"));
    QVERIFY(error);
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), expected);
    // Holds for all three rows: the word would give away that a technical message got through.
    QVERIFY(!error->text().contains(QLatin1StringView("database")));
}

KORVIK_TEST_MAIN(AccountKnownLoginTest)
#include "account_known_login_test.moc"
