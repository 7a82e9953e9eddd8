#include "app/theme/appearance_controller.h"
#include "app/theme/string_preferences.h"
#include "core/errors/errors.h"
#include "test_main.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>

#include <map>

using namespace korvik::theme;

namespace {

class MemoryPreferences : public StringPreferences
{
public:
    std::map<QString, QString> values;
    bool failWrites = false;
    bool failReads = false;

    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        if (failReads)
            throw korvik::FileSystemError(QStringLiteral("Čitanje nije uspelo."), QStringLiteral("prefs"));
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }

    QCoro::Task<> setString(QString key, QString value) override
    {
        if (failWrites)
            throw korvik::FileSystemError(QStringLiteral("Upis nije uspeo."), QStringLiteral("prefs"));
        values[key] = value;
        co_return;
    }
};

// QCoro's waitFor does not pass a task's exception on (it would wait for ever): run the task
// inside a coroutine that catches it.
std::exception_ptr failureOf(QCoro::Task<> task)
{
    std::exception_ptr failure;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(run());
    return failure;
}

} // namespace

class AppearanceControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsTheStoredValue();
    void loadsDefaultsWhenNothingIsStored();
    void saveWritesThenPublishes();
    void failedWriteKeepsTheShownValue();
    void failedReadShowsDefaults();
};

void AppearanceControllerTest::loadsTheStoredValue()
{
    MemoryPreferences prefs;
    prefs.values[QStringLiteral("lumeno.appearance.v1")] = QStringLiteral(R"({"mode":"dark","accent":"green"})");
    AppearanceController controller(prefs);
    QCOMPARE(controller.state(), AppearanceController::State::Loading);
    QCOMPARE(controller.value(), AppearanceSettings());
    QCoro::waitFor(controller.load());
    QCOMPARE(controller.state(), AppearanceController::State::Ready);
    QCOMPARE(controller.value().mode(), ThemeMode::Dark);
    QCOMPARE(controller.value().accent(), AppAccent::Green);
}

void AppearanceControllerTest::loadsDefaultsWhenNothingIsStored()
{
    MemoryPreferences prefs;
    AppearanceController controller(prefs);
    QCoro::waitFor(controller.load());
    QCOMPARE(controller.state(), AppearanceController::State::Ready);
    QCOMPARE(controller.value(), AppearanceSettings());
}

void AppearanceControllerTest::saveWritesThenPublishes()
{
    MemoryPreferences prefs;
    AppearanceController controller(prefs);
    QCoro::waitFor(controller.load());
    QSignalSpy changed(&controller, &AppearanceController::changed);
    const AppearanceSettings dark = AppearanceSettings().copyWith(ThemeMode::Dark);
    QCoro::waitFor(controller.save(dark));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller.value(), dark);
    QCOMPARE(prefs.values.at(QStringLiteral("lumeno.appearance.v1")), dark.encode());
}

void AppearanceControllerTest::failedWriteKeepsTheShownValue()
{
    MemoryPreferences prefs;
    AppearanceController controller(prefs);
    QCoro::waitFor(controller.load());
    QSignalSpy changed(&controller, &AppearanceController::changed);
    prefs.failWrites = true;
    const std::exception_ptr failure = failureOf(controller.save(AppearanceSettings().copyWith(ThemeMode::Dark)));
    QVERIFY(failure);
    QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, std::rethrow_exception(failure));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(controller.value().mode(), ThemeMode::Light);
    QVERIFY(prefs.values.empty());
}

void AppearanceControllerTest::failedReadShowsDefaults()
{
    MemoryPreferences prefs;
    prefs.failReads = true;
    AppearanceController controller(prefs);
    const std::exception_ptr failure = failureOf(controller.load());
    QVERIFY(failure);
    QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, std::rethrow_exception(failure));
    QCOMPARE(controller.state(), AppearanceController::State::Failed);
    QCOMPARE(controller.value(), AppearanceSettings());
}

KORVIK_TEST_GUILESS_MAIN(AppearanceControllerTest)
#include "appearance_controller_test.moc"
