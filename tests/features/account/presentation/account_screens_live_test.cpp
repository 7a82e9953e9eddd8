// The account screens against the real account backend on the run's private cluster, over
// loopback HTTPS: the program's own start-up of the account state (accountAccessProvider over
// an in-memory credential store), the root view and the screens as the user meets them.

#include "app/background/desktop_agent.h"
#include "app/navigation/navigator.h"
#include "app/root/company_setup_gate.h"
#include "app/root/korvik_app.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/platform/known_folders.h"
#include "core/platform/memory_credential_store.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_pin_service.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/data/account_workspaces.h"
#include "features/account/presentation/account_auth_form.h"
#include "features/account/presentation/account_known_login.h"
#include "features/account/presentation/account_password_page.h"
#include "features/account/presentation/account_pin_page.h"
#include "live_backend.h"
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace korvik::account;
using korvik::app::providers::Override;
using korvik::app::root::CompanySetupGate;
using korvik::app::root::KorvikApp;
using korvik::backendtest::Json;
using korvik::platform::MemoryCredentialStore;
using korvik::testsupport::AccountClientSide;
using korvik::testsupport::LiveBackend;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::waitForTask;

namespace {

// Used for each account created in this file. signedInAccess relies on that and takes only an
// e-mail.
const QString kPassword = QStringLiteral("Lozinka2025");

// The visible widget `name` of type W anywhere under `root`.
template <typename W = QWidget> W *visible(QWidget *root, const QString &name)
{
    // findChildren also returns hidden widgets, so a name alone is not enough. The null result for
    // no match lets the callers ask again until the widget appears.
    for (W *widget : root->findChildren<W *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// The widget that takes the keys once its window is active (offscreen windows often are not).
bool hasKeyboard(QWidget *widget)
{
    // Accepts null as "no", so the result of visible() can be passed straight in while the widget
    // is still missing.
    return widget && widget->window()->focusWidget() == widget;
}

QString noticeIn(QWidget *root)
{
    auto *label = visible<QLabel>(root, QStringLiteral("centralActionFeedbackMessage"));
    // Empty when no notice is shown, so the same function serves to wait for a text and to wait
    // until the notice has gone.
    return label ? label->text() : QString();
}

void closeNotices(QWidget *root)
{
    for (auto *button : root->findChildren<QAbstractButton *>(QStringLiteral("centralActionFeedbackOk")))
        if (button->isVisible())
            button->click();
}

// How many requests of `path` (and `method`, when given) the server logged.
int requests(LiveBackend &backend, const std::string &path, const std::string &method = {})
{
    // Refused requests count as well. An empty method takes them all, while "PUT" on the user path
    // picks out the changes.
    int count = 0;
    for (const Json &entry : backend.authRequests())
        if (entry["path"].get<std::string>() == path &&
            (method.empty() || entry["method"].get<std::string>() == method))
            ++count;
    return count;
}

} // namespace

// Runs the whole program against a server of its own for each test. init makes the backend, the
// folders and the credential store, and startProgram builds the application over them. stopProgram
// destroys only the application, so stopping and starting again acts as a restart with everything
// stored still in place. The last two tests leave the application out and show a single screen
// over a client side.
class AccountScreensLiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void signUpEndsAtTheConfirmationOrInTheWorkspace_data();
    void signUpEndsAtTheConfirmationOrInTheWorkspace();
    void wrongPasswordShowsTheSignInText();
    void passwordResetAsksOnceOnlyWithAnEmail_data();
    void passwordResetAsksOnceOnlyWithAnEmail();
    void pinSetThroughThePromptSignsInAfterARestartAndLocksAfterFiveWrongOnes();
    void passwordChangeRefusals_data();
    void passwordChangeRefusals();
    void forgettingARememberedAccountRemovesItsKeys();

private:
    // The program as it starts: the root view over the backend and this run's credentials.
    void startProgram();
    void stopProgram();
    // The credential store of the program holds full keys, such as the namespace, a dot and
    // "pin-prompt." with the user id. The entries() of a client side are read without this prefix.
    QString prefix() const { return config().keyNamespace() + QLatin1Char('.'); }
    // Takes the address from the running backend, so it may be called only after the backend has
    // started.
    AccountConfig config() const
    {
        return AccountConfig(QStringLiteral("production"), m_backend->url(),
                             QString::fromLatin1(korvik::backendtest::kPublishableKey));
    }
    void signInWithPassword(QWidget *root, const QString &email, const QString &password);
    // The account state of a client side that signed `email` in (its session stored).
    std::shared_ptr<AccountAccess> signedInAccess(AccountClientSide &side, const QString &email);
    // Says no while the program is stopped or the gate doesn't exist yet, which makes it fit for
    // waiting.
    bool showsWorkspace() const
    {
        auto *gate = m_app ? m_app->findChild<CompanySetupGate *>() : nullptr;
        return gate && gate->isVisible();
    }

    QTemporaryDir m_logs;
    std::unique_ptr<LiveBackend> m_backend;
    std::unique_ptr<QTemporaryDir> m_root;
    std::shared_ptr<AccountWorkspaces> m_workspaces;
    // Outlives the application on purpose: the remembered accounts, sessions and PINs in it are
    // what a restart finds again.
    std::shared_ptr<MemoryCredentialStore> m_credentials;
    // Declared last, so that it would also be destroyed first, before the backend and stores it
    // works with.
    std::unique_ptr<KorvikApp> m_app;
};

void AccountScreensLiveTest::initTestCase()
{
    korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void AccountScreensLiveTest::init()
{
    // Runs before each test and each data row, so no account or logged request carries over and
    // the request counts can be exact.
    m_backend = std::make_unique<LiveBackend>();
    QVERIFY2(m_backend->start(), qPrintable(m_backend->output()));
    m_root = std::make_unique<QTemporaryDir>();
    // The temporary folder starts out empty, so the documents folder for the workspaces is made
    // here.
    QDir().mkpath(m_root->path() + "/documents");
    m_workspaces =
        std::make_shared<AccountWorkspaces>(std::make_shared<korvik::platform::RootedKnownFolders>(m_root->path()));
    m_credentials = std::make_shared<MemoryCredentialStore>();
}

void AccountScreensLiveTest::cleanup()
{
    // The application goes first, while its server still answers. The desktop agent is one object
    // for the whole process, so its registration is cleared by hand, or the next test would
    // inherit it.
    stopProgram();
    korvik::app::background::DesktopAgent::instance().registerOpenWorkspace(std::nullopt);
    m_backend.reset();
}

void AccountScreensLiveTest::startProgram()
{
    std::vector<Override> overrides;
    overrides.push_back(accountConfigProvider.overrideWithValue(config()));
    // The same store is handed over at each start, cast to the interface that the program knows.
    overrides.push_back(accountCredentialStoreProvider.overrideWithValue(
        std::shared_ptr<korvik::platform::CredentialStore>(m_credentials)));
    // The server speaks HTTPS with a certificate of its own, so the client is told to trust it.
    overrides.push_back(
        accountTrustedCertificatesProvider.overrideWithValue(m_backend->endpoint().trustedCertificates));
    m_app = std::make_unique<KorvikApp>(m_workspaces, std::move(overrides));
    m_app->resize(1280, 800);
    m_app->show();
    QTRY_COMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    auto *chooser = m_app->findChild<AccountKnownLogin *>();
    QVERIFY(chooser);
    // Callers look for remembered accounts right after this, and for their absence too. Before the
    // list is loaded, a missing row would prove nothing.
    QTRY_VERIFY(chooser->isLoaded());
}

void AccountScreensLiveTest::stopProgram()
{
    // An announced message that never comes fails the test, so it is announced only if a shell
    // exists to be disposed of.
    if (m_app && m_app->findChild<QWidget *>(QStringLiteral("appShell")))
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Trevalo navigation: shell disposed.*"));
    m_app.reset();
}

void AccountScreensLiveTest::signInWithPassword(QWidget *root, const QString &email, const QString &password)
{
    QLineEdit *input = nullptr;
    // The form may appear only after a step before it has finished. Once the e-mail field is
    // visible, the password field beside it is used without a further wait.
    QTRY_VERIFY((input = visible<QLineEdit>(root, QStringLiteral("authEmail"))));
    korvik::testsupport::typeInto(input, email);
    korvik::testsupport::typeInto(visible<QLineEdit>(root, QStringLiteral("password-login")), password);
    // Enter in the password field submits.
    QTest::keyClick(visible<QLineEdit>(root, QStringLiteral("password-login")), Qt::Key_Return);
}

std::shared_ptr<AccountAccess> AccountScreensLiveTest::signedInAccess(AccountClientSide &side, const QString &email)
{
    auto access = std::make_shared<AccountAccess>(
        side.backend, side.store, korvik::diagnostics::NavigationDiagnostics::instance(), AccountAccess::ForgetUser());
    // Started before the sign-in, so that the account state is already running when the backend's
    // user changes.
    access->start();
    waitForTask(side.backend->signIn(email, kPassword));
    return access;
}

void AccountScreensLiveTest::signUpEndsAtTheConfirmationOrInTheWorkspace_data()
{
    QTest::addColumn<bool>("autoconfirm");
    QTest::newRow("a backend that asks for the confirmation") << false;
    QTest::newRow("a backend that confirms at sign-up") << true;
}

void AccountScreensLiveTest::signUpEndsAtTheConfirmationOrInTheWorkspace()
{
    QFETCH(bool, autoconfirm);
    korvik::backendtest::BackendProcess::Options options;
    options.autoconfirm = autoconfirm;
    // Replaces the backend that init made, because the confirmation setting is an option of its
    // start. This has to come before startProgram, which takes the address and certificates from
    // the current backend.
    m_backend = std::make_unique<LiveBackend>(options);
    QVERIFY2(m_backend->start(), qPrintable(m_backend->output()));
    startProgram();
    QWidget *root = m_app.get();
    // No remembered account: only the form, the e-mail field first.
    QVERIFY(!visible(root, QStringLiteral("knownAccountsTitle")));
    QVERIFY(!visible(root, QStringLiteral("knownAccountOther")));
    QTRY_VERIFY(hasKeyboard(visible<QLineEdit>(root, QStringLiteral("authEmail"))));
    // Switches the form from signing in to registering. The name field exists visibly only in the
    // second mode, so its appearance marks the end of the switch.
    visible<QPushButton>(root, QStringLiteral("authSwitchMode"))->click();
    QTRY_VERIFY(visible(root, QStringLiteral("authFirstName")));
    korvik::testsupport::typeInto(visible<QLineEdit>(root, QStringLiteral("authFirstName")), QStringLiteral("Mila"));
    korvik::testsupport::typeInto(visible<QLineEdit>(root, QStringLiteral("authLastName")), QStringLiteral("Perić"));
    korvik::testsupport::typeInto(visible<QLineEdit>(root, QStringLiteral("authEmail")),
                                  QStringLiteral("  mila@example.com "));
    korvik::testsupport::typeInto(visible<QLineEdit>(root, QStringLiteral("password-register")), kPassword);
    korvik::testsupport::typeInto(visible<QLineEdit>(root, QStringLiteral("authRepeatPassword")), kPassword);
    QTest::keyClick(visible<QLineEdit>(root, QStringLiteral("authRepeatPassword")), Qt::Key_Return);

    if (!autoconfirm) {
        QTRY_VERIFY(visible(root, QStringLiteral("authBackToLogin")));
        QVERIFY(visible(root, QStringLiteral("authCreated")));
        // Signing up without a confirmation must not open a workspace, so the program is still at
        // the choice of account.
        QCOMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
        visible<QPushButton>(root, QStringLiteral("authBackToLogin"))->click();
        QTRY_VERIFY(visible(root, QStringLiteral("password-login")));
        // Back at the sign-in, the e-mail is kept just as it was typed, spaces included, but the
        // password has to be entered again.
        QCOMPARE(visible<QLineEdit>(root, QStringLiteral("authEmail"))->text(), QStringLiteral("  mila@example.com "));
        QVERIFY(visible<QLineEdit>(root, QStringLiteral("password-login"))->text().isEmpty());
    } else {
        // Signed in at once: the new account's first run begins.
        QTRY_VERIFY(m_app->viewKey().startsWith(QStringLiteral("workspace:")));
        QTRY_VERIFY(showsWorkspace());
        QTRY_VERIFY(m_app->findChild<QWidget *>(QStringLiteral("gettingStartedPage")));
    }
    // Both rows send a sign-up, so its content is checked once for both. The first logged one is
    // taken.
    const Json signUp = [&] {
        for (const Json &entry : m_backend->authRequests())
            if (entry["path"].get<std::string>() == "/auth/v1/signup")
                return entry;
        return Json();
    }();
    QCOMPARE(signUp["body"]["email"].get<std::string>(), std::string("mila@example.com"));
    QCOMPARE(signUp["body"]["data"]["first_name"].get<std::string>(), std::string("Mila"));
}

void AccountScreensLiveTest::wrongPasswordShowsTheSignInText()
{
    // An empty id would mean that the account was not created, and the refusal below would then
    // prove nothing about the password.
    QVERIFY(!m_backend->createUser(QStringLiteral("ana@example.com"), kPassword).isEmpty());
    startProgram();
    signInWithPassword(m_app.get(), QStringLiteral("ana@example.com"), QStringLiteral("Pogresna99"));
    QTRY_COMPARE(noticeIn(m_app.get()), AccountAuthForm::loginFailureText());
    QCOMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    // Exactly one request: a wrong password must not be tried again behind the user's back.
    QCOMPARE(requests(*m_backend, "/auth/v1/token"), 1);
}

void AccountScreensLiveTest::passwordResetAsksOnceOnlyWithAnEmail_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("notice");
    // No account is created in this test, and the notice is still this one. The wording leaves
    // open whether the address is known.
    QTest::newRow("with an e-mail") << "ana@example.com" << 1 << "Ako nalog postoji, stići će poruka za reset lozinke.";
    QTest::newRow("without an e-mail") << "" << 0 << "Ispravite podatak:";
}

void AccountScreensLiveTest::passwordResetAsksOnceOnlyWithAnEmail()
{
    QFETCH(QString, email);
    QFETCH(int, requests);
    QFETCH(QString, notice);
    startProgram();
    QWidget *root = m_app.get();
    QLineEdit *input = nullptr;
    QTRY_VERIFY((input = visible<QLineEdit>(root, QStringLiteral("authEmail"))));
    korvik::testsupport::typeInto(input, email);
    visible<QPushButton>(root, QStringLiteral("authResetPassword"))->click();
    // Compares only the beginning, because the notice for a missing e-mail goes on with the detail
    // that is checked at the end.
    QTRY_VERIFY(noticeIn(root).startsWith(notice));
    auto *form = m_app->findChild<AccountAuthForm *>();
    // The requests are counted only once the form has finished, so that one still on its way is
    // not missed.
    QTRY_VERIFY(!form->isBusy());
    // The fetched variable of the same name hides the function, so the function is called through
    // the global scope.
    QCOMPARE(::requests(*m_backend, "/auth/v1/recover"), requests);
    QCOMPARE(visible(root, QStringLiteral("authResetHints")) != nullptr, requests == 1);
    if (requests == 0)
        QVERIFY(noticeIn(root).contains(QStringLiteral("Unesite email adresu.")));
}

void AccountScreensLiveTest::pinSetThroughThePromptSignsInAfterARestartAndLocksAfterFiveWrongOnes()
{
    // The program is started three times over one credential store: to set the PIN, to unlock with
    // it, and to use up the attempts.
    const QString user = m_backend->createUser(QStringLiteral("pin@example.com"), kPassword);
    startProgram();
    signInWithPassword(m_app.get(), QStringLiteral("pin@example.com"), kPassword);
    QTRY_VERIFY(showsWorkspace());

    // The prompt asks once after the sign-in; "Podesi PIN" opens the PIN page.
    QPushButton *accept = nullptr;
    QTRY_VERIFY((accept = visible<QPushButton>(m_app.get(), QStringLiteral("pinSetupAccept"))));
    accept->click();
    AccountPinPage *page = nullptr;
    QTRY_VERIFY((page = visible<AccountPinPage>(m_app.get(), QStringLiteral("accountPinPage"))));
    QCOMPARE(visible<QPushButton>(page, QStringLiteral("pinPageSave"))->text(), QStringLiteral("Postavi PIN"));
    // Setting a PIN asks for the password again, even though the user has just signed in with it.
    korvik::testsupport::typeInto(page->findChild<QLineEdit *>(QStringLiteral("pinPageCurrentPassword")), kPassword);
    korvik::testsupport::typeInto(page->findChild<QLineEdit *>(QStringLiteral("pinPageNewPin")), "4821");
    korvik::testsupport::typeInto(page->findChild<QLineEdit *>(QStringLiteral("pinPageConfirmPin")), "4821");
    page->findChild<QPushButton *>(QStringLiteral("pinPageSave"))->click();
    QTRY_COMPARE(page->message(), QStringLiteral("PIN je sačuvan."));
    // The page must now know of the PIN by itself: the save button offers a change, removal
    // becomes possible, and the typed PIN is cleared.
    QTRY_VERIFY(page->hasPin());
    QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("pinPageSave"))->text(), QStringLiteral("Promeni PIN"));
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("pinPageRemove"))->isVisible());
    QVERIFY(page->findChild<QLineEdit *>(QStringLiteral("pinPageNewPin"))->text().isEmpty());
    // The stored mark is what keeps the prompt from coming back, so it must survive the restart
    // that follows.
    QCOMPARE(m_credentials->entries().value(prefix() + "pin-prompt." + user), QStringLiteral("done"));

    // Quit and start again: the remembered account, unlocked with its PIN.
    stopProgram();
    startProgram();
    QWidget *root = m_app.get();
    QPushButton *row = nullptr;
    QTRY_VERIFY((row = visible<QPushButton>(root, QStringLiteral("knownAccount-") + user)));
    // With an account remembered, its row has the keyboard at the start instead of the e-mail
    // field.
    QTRY_VERIFY(hasKeyboard(row));
    row->click();
    QLineEdit *pin = nullptr;
    QTRY_VERIFY((pin = visible<QLineEdit>(root, QStringLiteral("pinDialogPin"))));
    korvik::testsupport::typeInto(pin, "4821");
    QTest::keyClick(pin, Qt::Key_Return);
    QTRY_VERIFY(showsWorkspace());
    // The key names both the backend's namespace and the user, so the same user id on another
    // backend would give another view.
    QCOMPARE(m_app->viewKey(), QStringLiteral("workspace:") + config().keyNamespace() + ":" + user);
    QVERIFY(!visible(root, QStringLiteral("pinSetupAccept"))); // a user with a PIN is not asked again

    // Five wrong PINs, then the lock even for the right one.
    stopProgram();
    startProgram();
    // The old root was destroyed with the stopped program. The row and the PIN field are looked up
    // again for the same reason.
    root = m_app.get();
    QTRY_VERIFY((row = visible<QPushButton>(root, QStringLiteral("knownAccount-") + user)));
    row->click();
    QTRY_VERIFY((pin = visible<QLineEdit>(root, QStringLiteral("pinDialogPin"))));
    auto *unlock = visible<QPushButton>(root, QStringLiteral("pinDialogUnlock"));
    // Attempts 1 to 5 type 1111 and are told that the PIN is wrong. Attempt 6 types the right 4821
    // and still meets the lock, so the lock must be decided before the PIN is compared.
    for (int attempt = 1; attempt <= 6; ++attempt) {
        korvik::testsupport::typeInto(pin, attempt == 6 ? QStringLiteral("4821") : QStringLiteral("1111"));
        unlock->click();
        const QString expected = attempt == 6
                                     ? QStringLiteral("Previše pokušaja. Sačekajte 15 minuta ili koristite lozinku.")
                                     : QStringLiteral("PIN nije ispravan.");
        // Each attempt may take up to a minute here, far more than the usual five seconds of a
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(noticeIn(root), expected, 60000);
        // A click on a disabled button does nothing, so the next attempt has to wait until this
        // one has ended.
        QTRY_VERIFY(unlock->isEnabled());
        // Attempts 1 to 5 show the same text. A notice left open would satisfy the next wait at
        // once, before that attempt had been judged.
        closeNotices(root);
        QTRY_VERIFY(noticeIn(root).isEmpty());
    }
    QCOMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    // "Prijavi se lozinkom" stays: it closes the dialog and shows the form for that account.
    visible<QPushButton>(root, QStringLiteral("pinDialogPassword"))->click();
    QTRY_VERIFY(visible(root, QStringLiteral("password-login")));
    QCOMPARE(visible<QLineEdit>(root, QStringLiteral("authEmail"))->text(), QStringLiteral("pin@example.com"));
}

void AccountScreensLiveTest::passwordChangeRefusals_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overRateLimit"); // the service refuses the sign-in for now
    QTest::newRow("wrong current password") << "Pogresna99"
                                            << "NovaLozinka7"
                                            << "Trenutna lozinka nije ispravna." << false;
    // The current password is right here, so the sign-in with it succeeds and the refusal concerns
    // the new password alone.
    QTest::newRow("the same password") << kPassword << kPassword << "Nova lozinka mora biti različita od trenutne."
                                       << false;
    QTest::newRow("too many sign-in attempts")
        << kPassword << "NovaLozinka7"
        << "Previše pokušaja prijave. Pokušajte ponovo za nekoliko minuta." << true;
}

void AccountScreensLiveTest::passwordChangeRefusals()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(QString, text);
    QFETCH(bool, overRateLimit);
    m_backend->createUser(QStringLiteral("lozinka@example.com"), kPassword);
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    auto access = signedInAccess(side, QStringLiteral("lozinka@example.com"));
    // The sign-in that prepared the account has already made token requests. Counting from here
    // makes the later comparison independent of how many.
    const int tokensBefore = requests(*m_backend, "/auth/v1/token");
    std::shared_ptr<AccountBackend> backend = side.backend;
    ScreenHost host(nullptr, [backend] { return new AccountPasswordPage(backend); });
    auto *form = host.top()->findChild<AccountPasswordForm *>();
    QTRY_VERIFY(hasKeyboard(host.find<QLineEdit>(QStringLiteral("passwordFormCurrent"))));
    // Set only after the account has signed in, as the same path serves that sign-in. From here on
    // the service answers it with status 429.
    if (overRateLimit)
        m_backend->fault("/auth/v1/token", 429, "over_request_rate_limit");
    host.type(QStringLiteral("passwordFormCurrent"), current);
    host.type(QStringLiteral("passwordFormNew"), next);
    host.type(QStringLiteral("passwordFormConfirm"), next);
    QTest::keyClick(host.find<QLineEdit>(QStringLiteral("passwordFormConfirm")), Qt::Key_Return);
    // The refusal appears twice, in the form and as a notice, and both must say the same.
    QTRY_COMPARE(form->message(), text);
    QTRY_COMPARE(host.notice(), text);
    // The fields keep their text.
    QCOMPARE(host.find<QLineEdit>(QStringLiteral("passwordFormCurrent"))->text(), current);
    QCOMPARE(host.find<QLineEdit>(QStringLiteral("passwordFormConfirm"))->text(), next);
    // The change signed in again with the current password first.
    QCOMPARE(requests(*m_backend, "/auth/v1/token"), tokensBefore + 1);
    // Where the sign-in itself fails, no change may be sent. The row with the same password is
    // left out, because its sign-in succeeds and the change may go on to the server.
    if (current != kPassword || overRateLimit)
        QCOMPARE(requests(*m_backend, "/auth/v1/user", "PUT"), 0);
    // A refused change must not cost the user the session, although a sign-in failed on the way.
    QCOMPARE(access->state(), AccountAccessState::online);
}

void AccountScreensLiveTest::forgettingARememberedAccountRemovesItsKeys()
{
    const QString user = m_backend->createUser(QStringLiteral("zaborav@example.com"), kPassword);
    const QString other = m_backend->createUser(QStringLiteral("ostaje@example.com"), kPassword);
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    // The order matters twice: the first sign-in comes first in the stored list, and the second
    // leaves its account as the signed-in one, which is the one to be forgotten.
    waitForTask(side.backend->signIn(QStringLiteral("ostaje@example.com"), kPassword));
    waitForTask(side.backend->signIn(QStringLiteral("zaborav@example.com"), kPassword));
    AccountPinService pins(side.store);
    // Also writes the mark of the PIN prompt, as the checks below show, so the account has three
    // keys of its own to lose.
    waitForTask(pins.setPin(user, QStringLiteral("2468")));
    QVERIFY(side.entries().contains("session." + user));
    QVERIFY(side.entries().contains("pin." + user));
    QVERIFY(side.entries().contains("pin-prompt." + user));
    QStringList forgotten;
    // Made after both sign-ins, so it finds the current user at its start. The callback collects
    // the forgotten ids, to show that it runs once and only for this account.
    auto access = std::make_shared<AccountAccess>(side.backend, side.store,
                                                  korvik::diagnostics::NavigationDiagnostics::instance(),
                                                  [&forgotten](const QString &id) { forgotten << id; });
    access->start();
    QCOMPARE(access->userId(), std::optional<QString>(user));

    ScreenHost host(nullptr, [access] { return new AccountKnownLogin(access, false, QString(), {}); });
    auto *chooser = host.topAs<AccountKnownLogin>();
    QTRY_COMPARE(chooser->accounts().size(), 2);
    QCOMPARE(chooser->accounts().at(0).first, other); // the stored order
    host.click(QStringLiteral("forget-account-") + user);
    QPushButton *confirm = nullptr;
    // The confirmation is looked for from the window down, since it need not lie inside the
    // chooser.
    QTRY_VERIFY((confirm = visible<QPushButton>(host.window(), QStringLiteral("forgetAccountConfirm"))));
    confirm->click();
    QTRY_COMPARE(chooser->message(), QStringLiteral("Zapamćeni nalog je uklonjen sa ovog računara."));
    // The store is read only after the work has ended. The message alone doesn't say that the
    // chooser has finished.
    QTRY_VERIFY(!chooser->isBusy());
    const QMap<QString, QString> entries = side.entries();
    QVERIFY(!entries.contains("session." + user));
    QVERIFY(!entries.contains("pin." + user));
    QVERIFY(!entries.contains("pin-prompt." + user));
    // Forgetting must be exact: the list loses this id but keeps the other one, whose session
    // stays stored as well.
    QVERIFY(!entries.value("known-accounts").contains(user));
    QVERIFY(entries.value("known-accounts").contains(other));
    QVERIFY(entries.contains("session." + other));
    QCOMPARE(forgotten, QStringList{user});
    // It was the signed-in account: the backend signed out first.
    QCOMPARE(side.backend->currentUserId(), QString());
    QCOMPARE(requests(*m_backend, "/auth/v1/logout"), 1);
    QCOMPARE(chooser->accounts().size(), 1);
    // The list is already shorter at this point, but the row on the screen may go a little later,
    // so its removal is waited for.
    QTRY_VERIFY(!host.find(QStringLiteral("knownAccount-") + user));
}

KORVIK_TEST_MAIN(AccountScreensLiveTest)
#include "account_screens_live_test.moc"
