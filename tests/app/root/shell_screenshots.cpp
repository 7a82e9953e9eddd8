// Not a test: takes the screenshots of the first run and of the settings section through the
// module's own start-up, in a scratch home, as a new user goes through them: the account
// chooser, "Početak rada", the agency form, each onboarding step, the shell (wide and
// narrow), the settings hub in three columns and in one, and the agency, appearance and
// support pages. Run under Xvfb, with a Secret Service for the SEF key (one line):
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

    // The local account signs in at the local backend: scripts/backend-local must be running.
    const QString accountButton = QStringLiteral("knownAccount-local");
    if (!waitFor([&] { return window.findChild<QPushButton *>(accountButton) != nullptr; }))
        return 1;
    grab(window, 1280, 720, out + QStringLiteral("/account-chooser.png"));
    window.findChild<QPushButton *>(accountButton)->click();

    // The first run of the new workspace.
    if (!waitFor([&] { return visible<QWidget>(window, QStringLiteral("gettingStartedPage")) != nullptr; }))
        return 2;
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
    return 0;
}
