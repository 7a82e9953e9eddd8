/*
 * Drives the company setup gate through its views by deciding when, and with what result, each
 * computation of the onboarding progress ends. The provider is overridden so that every
 * computation takes a new completer from the script, which the test later completes or fails. Each
 * round invalidates the provider, flushes the container so that the computation starts, and only
 * then settles it. The checks cover which view is shown and whether the same widget stays in
 * place.
 */
#include "app/hooks/completer.h"
#include "app/providers/provider_container.h"
#include "app/root/company_setup_gate.h"
#include "app/shell/app_shell.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"
#include "features/onboarding/application/onboarding_providers.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "test_main.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <deque>

using namespace korvik;
using app::root::CompanySetupGate;
using onboarding::OnboardingProgress;
using onboarding::OnboardingStep;
using Shown = CompanySetupGate::Shown;

namespace {

// Each computation of the progress waits for the next completer the test hands out.
struct Script
{
    // Oldest computation first: next() appends at the back, while complete() and fail() settle the
    // front and remove it.
    std::deque<app::Completer<OnboardingProgress>> pending;

    QCoro::Task<OnboardingProgress> next()
    {
        pending.emplace_back();
        return pending.back().future();
    }
    void complete(OnboardingStep step)
    {
        // Fails when no computation is waiting, which usually means that the provider was not
        // invalidated and flushed before; front() on an empty deque would be undefined.
        QVERIFY(!pending.empty());
        pending.front().complete(OnboardingProgress{step, false});
        pending.pop_front();
    }
    void fail()
    {
        QVERIFY(!pending.empty());
        pending.front().fail(std::make_exception_ptr(StateError(QStringLiteral("Neuspelo čitanje."))));
        pending.pop_front();
    }
};

} // namespace

class CompanySetupGateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstFailureShowsTheFixedText();
    void stepsChooseThePageAndRecomputationsKeepIt();

private:
    // The override keeps a reference to the script, so the script must outlive the container. The
    // tests declare script, container and gate in that order, and destruction runs the other way
    // round.
    std::unique_ptr<app::providers::ProviderContainer> containerFor(Script &script)
    {
        std::vector<app::providers::Override> overrides;
        overrides.push_back(onboarding::onboardingProgressProvider.overrideWith(
            [&script](app::providers::Ref) { return script.next(); }));
        return std::make_unique<app::providers::ProviderContainer>(std::move(overrides));
    }

    QTemporaryDir m_logs;
};

void CompanySetupGateTest::initTestCase()
{
    diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void CompanySetupGateTest::firstFailureShowsTheFixedText()
{
    Script script;
    auto container = containerFor(script);
    CompanySetupGate gate(*container, std::nullopt);
    QCOMPARE(gate.shown(), Shown::Loading);
    QVERIFY(gate.findChild<QWidget *>(QStringLiteral("loadingView")));
    // No event loop runs between the constructor and this call, so building the gate must already
    // have started the first computation.
    script.fail();
    QTRY_COMPARE(gate.shown(), Shown::Failure);
    QCOMPARE(gate.findChild<QLabel *>(QStringLiteral("companySetupFailure"))->text(),
             QStringLiteral("Podatke nije moguće učitati. Pokušajte ponovo."));
}

void CompanySetupGateTest::stepsChooseThePageAndRecomputationsKeepIt()
{
    Script script;
    auto container = containerFor(script);
    CompanySetupGate gate(*container, std::nullopt);
    gate.resize(1000, 700);
    gate.show();
    script.complete(OnboardingStep::company);
    QTRY_COMPARE(gate.shown(), Shown::GettingStarted);
    // A QPointer turns null when its widget is deleted, which lets the test see later that the old
    // page is really gone and not just hidden.
    QPointer<QWidget> gettingStarted = gate.content();

    // While the progress is computed again, the page stays.
    container->invalidate(onboarding::onboardingProgressProvider);
    container->flush();
    // The new computation is still waiting in the script here, so the gate has to keep the page
    // instead of going back to the loading view.
    QCOMPARE(gate.content(), gettingStarted.data());
    script.complete(OnboardingStep::history);
    QTRY_COMPARE(gate.shown(), Shown::Onboarding);
    QPointer<onboarding::OnboardingPage> page = qobject_cast<onboarding::OnboardingPage *>(gate.content());
    QVERIFY(page);
    // Polled, because the replaced page may be deleted only after the new one is shown.
    QTRY_VERIFY(!gettingStarted);

    // The onboarding page stays in place through its steps and is handed each progress.
    container->invalidate(onboarding::onboardingProgressProvider);
    container->flush();
    script.complete(OnboardingStep::appearance);
    QTRY_COMPARE(page->progress().step, OnboardingStep::appearance);
    QCOMPARE(gate.content(), page.data());

    // A failed recomputation keeps what is shown.
    container->invalidate(onboarding::onboardingProgressProvider);
    container->flush();
    script.fail();
    // Nothing visible changes after a failure, so there is no condition to poll for; a fixed wait
    // gives the failure time to reach the gate.
    QTest::qWait(50);
    QCOMPARE(gate.shown(), Shown::Onboarding);
    QCOMPARE(gate.content(), page.data());

    // An expected message has to be announced before it is logged, and the test fails if it never
    // comes.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    container->invalidate(onboarding::onboardingProgressProvider);
    container->flush();
    script.complete(OnboardingStep::completed);
    QTRY_COMPARE(gate.shown(), Shown::Shell);
    QVERIFY(gate.findChild<app::shell::AppShell *>());
    QTRY_VERIFY(!page);
    // The shell goes when gate leaves scope at the closing brace, so its message is announced as
    // the last statement.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell disposed; section=dashboard");
}

KORVIK_TEST_MAIN(CompanySetupGateTest)
#include "company_setup_gate_test.moc"
