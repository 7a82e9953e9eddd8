/*
 * Starts the application once for each way the desktop agent can turn out and checks that the root
 * view appears in all of them. The test plays the runner's side of the messenger pair and counts
 * the "show" calls that reach it. A data row sets the agent, the runner's answer and the expected
 * count.
 */
#include "app/entry/app_startup.h"
#include "app/hooks/task_runner.h"
#include "core/channels/local_messenger_pair.h"
#include "core/channels/method_channel.h"
#include "core/errors/errors.h"
#include "core/platform/memory_credential_store.h"
#include "features/account/application/account_providers.h"
#include "test_main.h"

#include <QWidget>

using korvik::channels::LocalMessengerPair;
using korvik::channels::MethodChannel;

namespace {

// The co_return after the throw is never reached, but it makes this function a coroutine. The
// error is therefore kept in the returned task and surfaces when the task is awaited, not when the
// agent is called.
QCoro::Task<> failingAgent()
{
    throw korvik::Error(QStringLiteral("tray"));
    co_return;
}

QCoro::Task<> workingAgent()
{
    co_return;
}

} // namespace

class AppStartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rootViewComesUp_data();
    void rootViewComesUp();
};

void AppStartupTest::rootViewComesUp_data()
{
    QTest::addColumn<bool>("standIn");
    QTest::addColumn<bool>("agentFails");
    QTest::addColumn<bool>("showFails");
    QTest::addColumn<int>("shows");
    QTest::newRow("desktop agent of the build") << true << false << false << 0;
    QTest::newRow("agent started") << false << false << false << 0;
    // A failed agent leads to one request to show the window. The next row has that request fail
    // too and still expects the root view.
    QTest::newRow("agent failed, window shown") << false << true << false << 1;
    QTest::newRow("agent and show failed") << false << true << true << 1;
}

void AppStartupTest::rootViewComesUp()
{
    QFETCH(bool, standIn);
    QFETCH(bool, agentFails);
    QFETCH(bool, showFails);
    QFETCH(int, shows);
    LocalMessengerPair messengers;
    MethodChannel runner(messengers.runnerSide(), QStringLiteral("korvik_app/desktop_agent"));
    int showCalls = 0;
    runner.setMethodCallHandler([&](const korvik::channels::MethodCall &call, korvik::channels::MethodResult result) {
        if (call.method == QLatin1StringView("show"))
            ++showCalls;
        if (showFails)
            result.error(QStringLiteral("window_unavailable"));
        else
            result.success();
    });
    QWidget window;
    // Stays empty in the row with standIn set, so startApplication is handed no agent at all.
    std::function<QCoro::Task<>()> agent;
    if (!standIn)
        agent = agentFails ? failingAgent : workingAgent;
    // The account's keys stay in memory: the test never reaches the keyring.
    std::vector<korvik::app::providers::Override> overrides;
    overrides.push_back(korvik::account::accountCredentialStoreProvider.overrideWithValue(
        std::shared_ptr<korvik::platform::CredentialStore>(
            std::make_shared<korvik::platform::MemoryCredentialStore>())));
    korvik::app::startTask(
        korvik::app::startApplication(&window, &messengers.applicationSide(), agent, std::move(overrides)));
    // Start-up runs as a task, so the view is polled for. The count is read as soon as the view
    // exists, which means the show request must have been made by then.
    QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("korvikApp")));
    QCOMPARE(showCalls, shows);
}

KORVIK_TEST_MAIN(AppStartupTest)
#include "app_startup_test.moc"
