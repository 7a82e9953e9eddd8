// Not a test: takes the screenshots of the first run, the settings section and the account
// screens through the module's own start-up, in a scratch home, as a new user goes through
// them: the sign-in and sign-up form, the PIN prompt, "Početak rada", the agency form, each
// onboarding step, the shell (wide and narrow), the settings hub in three columns and in one,
// the agency, appearance and support pages, the PIN and password pages, and after a sign-out
// the remembered account and its PIN dialog. Run under Xvfb, with a Secret Service for the SEF
// key and the local backend running (one line):
//   xvfb-run -a -s "-screen 0 1400x900x24" scripts/with-secret-service
//   build/dev/tests/shell_screenshots docs/screenshots
#include "app/design/design_assets.h"
#include "app/entry/app_startup.h"
#include "app/hooks/task_runner.h"
#include "app/shell/app_shell.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "features/onboarding/presentation/start_option.h"
#include "features/settings/presentation/agency_form_page.h"
#include "features/settings/presentation/agency_page.h"
#include "features/settings/presentation/sef_agency_section.h"
#include "test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

using korvik::app::shell::AppShell;
using korvik::app::shell::DesignAction;
using korvik::app::shell::ShellSection;

bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

void grab(QWidget &window, int width, int height, const QString &path)
{
    // A notice that would close by itself is closed first: it is not what the picture is of.
    for (QWidget *close : window.findChildren<QWidget *>(QStringLiteral("centralActionFeedbackClose")))
        if (auto *button = qobject_cast<QAbstractButton *>(close); button && button->isVisible())
            button->click();
    window.resize(width, height);
    QTest::qWait(700);
    window.screen()->grabWindow(window.winId()).save(path);
    std::fprintf(stderr, "saved %s\n", qPrintable(path));
}

template <typename W> W *visible(QWidget &window, const QString &name)
{
    for (W *widget : window.findChildren<W *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

bool click(QWidget &window, const QString &name)
{
    if (!waitFor([&] { return visible<QPushButton>(window, name) != nullptr; }))
        return false;
    visible<QPushButton>(window, name)->click();
    return true;
}

bool type(QWidget &window, const QString &name, const QString &text)
{
    auto *edit = visible<QLineEdit>(window, name);
    if (!edit)
        return false;
    edit->setText(text);
    return true;
}

korvik::onboarding::OnboardingPage *onboardingAt(QWidget &window, korvik::onboarding::OnboardingStep step)
{
    auto *page = window.findChild<korvik::onboarding::OnboardingPage *>();
    return page && page->isVisible() && page->progress().step == step && !page->isBusy() ? page : nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    korvik::testsupport::isolateEnvironment();
    // The isolation points the session bus nowhere; scripts/with-secret-service hands its own.
    if (qEnvironmentVariableIsSet("KORVIK_PRIVATE_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("KORVIK_PRIVATE_BUS_ADDRESS"));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TrevaloScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvik"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    using korvik::onboarding::OnboardingStep;

    korvik::design::setDesignDataDirectory(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/data"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    window.move(10, 10);
    window.resize(1280, 720);
    window.show();
    korvik::app::startTask(korvik::app::startApplication(&window, nullptr));

    // A new user at the local backend (scripts/backend-local must be running): the sign-in
    // form, then the sign-up of a fresh account, which that backend confirms at once.
    const QString email = QStringLiteral("snimak-%1@example.com").arg(QDateTime::currentSecsSinceEpoch());
    const QString password = QStringLiteral("Snimak2025");
    if (!waitFor([&] { return visible<QLineEdit>(window, QStringLiteral("authEmail")) != nullptr; }))
        return 1;
    grab(window, 1280, 800, out + QStringLiteral("/account-sign-in.png"));
    click(window, QStringLiteral("authSwitchMode"));
    if (!waitFor([&] { return visible<QLineEdit>(window, QStringLiteral("authFirstName")) != nullptr; }))
        return 1;
    type(window, QStringLiteral("authFirstName"), QStringLiteral("Mila"));
    type(window, QStringLiteral("authLastName"), QStringLiteral("Perić"));
    type(window, QStringLiteral("authEmail"), email);
    type(window, QStringLiteral("password-register"), password);
    type(window, QStringLiteral("authRepeatPassword"), password);
    grab(window, 1280, 900, out + QStringLiteral("/account-sign-up.png"));
    click(window, QStringLiteral("authSubmit"));

    // The first run of the new workspace, with the PIN offered once after the sign-in.
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("gettingStartedPage")) != nullptr; }))
        return 2;
    if (waitFor([&] { return visible<QPushButton>(window, QStringLiteral("pinSetupLater")) != nullptr; })) {
        grab(window, 1280, 720, out + QStringLiteral("/account-pin-prompt.png"));
        click(window, QStringLiteral("pinSetupLater"));
    }
    grab(window, 1280, 720, out + QStringLiteral("/first-run-1-getting-started.png"));
    window.findChild<korvik::onboarding::StartOption *>()->choose();
    if (!waitFor([&] {
            auto *form = window.findChild<korvik::settings::AgencyFormPage *>();
            return form && form->isLoaded();
        }))
        return 3;
    type(window, QStringLiteral("field-name"), QStringLiteral("Studio Sever"));
    type(window, QStringLiteral("field-taxId"), QStringLiteral("100200300"));
    type(window, QStringLiteral("field-registrationNumber"), QStringLiteral("60012345"));
    type(window, QStringLiteral("field-address"), QStringLiteral("Bulevar oslobođenja 1"));
    type(window, QStringLiteral("field-city"), QStringLiteral("Novi Sad"));
    type(window, QStringLiteral("field-postalCode"), QStringLiteral("21000"));
    type(window, QStringLiteral("field-email"), QStringLiteral("kancelarija@sever.rs"));
    type(window, QStringLiteral("field-bankAccount"), QStringLiteral("160-0000000012345-67"));
    grab(window, 1280, 800, out + QStringLiteral("/first-run-2-agency-form.png"));
    click(window, QStringLiteral("agencySave"));

    if (!waitFor([&] { return onboardingAt(window, OnboardingStep::history) != nullptr; }))
        return 4;
    grab(window, 1280, 720, out + QStringLiteral("/first-run-3-history.png"));
    click(window, QStringLiteral("onboarding-Firma još nema izdatih faktura"));
    if (!waitFor([&] { return visible<QPushButton>(window, QStringLiteral("newCompanyDialog-confirm")) != nullptr; }))
        return 5;
    grab(window, 1280, 720, out + QStringLiteral("/first-run-4-new-company-dialog.png"));
    click(window, QStringLiteral("newCompanyDialog-confirm"));
    if (!waitFor([&] { return onboardingAt(window, OnboardingStep::appearance) != nullptr; }))
        return 6;
    grab(window, 1280, 720, out + QStringLiteral("/first-run-5-appearance.png"));
    click(window, QStringLiteral("onboarding-Podesiću kasnije"));
    if (!waitFor([&] { return onboardingAt(window, OnboardingStep::ready) != nullptr; }))
        return 7;
    grab(window, 1280, 720, out + QStringLiteral("/first-run-6-ready.png"));
    click(window, QStringLiteral("onboarding-Idi na početnu stranu"));

    if (!waitFor([&] { return window.findChild<AppShell *>() != nullptr; }))
        return 8;
    AppShell *shell = window.findChild<AppShell *>();
    grab(window, 1280, 720, out + QStringLiteral("/app-shell-1280x720.png"));
    grab(window, 640, 800, out + QStringLiteral("/app-shell-640x800.png"));

    // The settings section: the hub, then its pages.
    window.resize(1280, 800);
    korvik::app::startTask(shell->select(ShellSection::more));
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("morePage")) != nullptr; }))
        return 9;
    grab(window, 1280, 800, out + QStringLiteral("/settings-hub-1280x800.png"));
    grab(window, 420, 900, out + QStringLiteral("/settings-hub-420x900.png"));

    korvik::app::startTask(shell->open(ShellSection::more, DesignAction::agency));
    korvik::settings::AgencyPage *agency = nullptr;
    if (!waitFor([&] {
            agency = visible<korvik::settings::AgencyPage>(window, QStringLiteral("agencyPage"));
            return agency && agency->sefSection()->isLoaded();
        }))
        return 10;
    type(window, QStringLiteral("sef-apiKey"), QStringLiteral("a3f1c2e4-5b6d-47e8-9f0a-1b2c3d4e5f60"));
    click(window, QStringLiteral("sef-saveKey"));
    waitFor([&] {
        return agency->sefSection()->configuration() && agency->sefSection()->configuration()->hasUsableApiKey;
    });
    grab(window, 1280, 900, out + QStringLiteral("/settings-agency.png"));

    korvik::app::startTask(shell->open(ShellSection::more, DesignAction::support));
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("supportPage")) != nullptr; }))
        return 11;
    grab(window, 1280, 720, out + QStringLiteral("/settings-support.png"));

    // The appearance page with a navigation colour of the user's: the bar and the preview follow.
    korvik::app::startTask(shell->open(ShellSection::more, DesignAction::appearance));
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("appearancePage")) != nullptr; }))
        return 12;
    if (auto *sidebar = visible<QComboBox>(window, QStringLiteral("appearance-role-sidebar"))) {
        const int teal = sidebar->findText(QStringLiteral("Tirkizna"));
        sidebar->setCurrentIndex(teal);
        Q_EMIT sidebar->activated(teal);
    }
    grab(window, 1280, 900, out + QStringLiteral("/settings-appearance.png"));

    // The account pages of the hub: the PIN set with the account password, the password page.
    korvik::app::startTask(shell->select(ShellSection::more));
    if (!click(window, QStringLiteral("accountPinEntry")))
        return 13;
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("accountPinPage")) != nullptr; }))
        return 13;
    type(window, QStringLiteral("pinPageCurrentPassword"), password);
    type(window, QStringLiteral("pinPageNewPin"), QStringLiteral("4821"));
    type(window, QStringLiteral("pinPageConfirmPin"), QStringLiteral("4821"));
    click(window, QStringLiteral("pinPageSave"));
    if (!waitFor([&] {
            auto *save = visible<QPushButton>(window, QStringLiteral("pinPageSave"));
            return save && save->text() == QStringLiteral("Promeni PIN");
        }))
        return 14;
    grab(window, 1280, 720, out + QStringLiteral("/account-pin-page.png"));
    korvik::app::startTask(shell->select(ShellSection::more));
    if (!click(window, QStringLiteral("accountPasswordEntry")))
        return 15;
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("accountPasswordPage")) != nullptr; }))
        return 15;
    type(window, QStringLiteral("passwordFormCurrent"), password);
    grab(window, 1280, 720, out + QStringLiteral("/account-password-page.png"));

    // Signed out: the remembered account, and its PIN dialog.
    korvik::app::startTask(shell->signOut());
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("knownAccountsTitle")) != nullptr; }))
        return 16;
    grab(window, 1280, 800, out + QStringLiteral("/account-remembered.png"));
    QPushButton *row = nullptr;
    for (QPushButton *each : window.findChildren<QPushButton *>())
        if (each->isVisible() && each->objectName().startsWith(QStringLiteral("knownAccount-")) &&
            each->objectName() != QStringLiteral("knownAccountsTitle"))
            row = each;
    if (!row)
        return 17;
    row->click();
    if (!waitFor([&] { return visible<QLineEdit>(window, QStringLiteral("pinDialogPin")) != nullptr; }))
        return 18;
    type(window, QStringLiteral("pinDialogPin"), QStringLiteral("4821"));
    grab(window, 1280, 800, out + QStringLiteral("/account-pin-dialog.png"));
    return 0;
}
