/*
 * Exercises an appearance controller against in-memory stores: load() reads one JSON text under a
 * fixed key and takes the state from Loading to Ready, or to Failed when the read throws, while
 * save() stores new settings and signals the change. The controller works on the very store it was
 * given, so each test declares the store first and lets it outlive the controller. A store with
 * failure switches shows that errors reach the caller and that the value stays readable
 * afterwards.
 */
#include "app/theme/appearance_controller.h"
#include "core/errors/errors.h"
#include "core/platform/memory_preferences_store.h"
#include "test_main.h"

#include <QSignalSpy>

using namespace korvik::theme;

namespace {

// A store whose reads or writes fail the way a broken settings file does.
class FailingPreferences : public korvik::platform::PreferencesStore
{
public:
    // Both switches start off, so this behaves like the plain memory store until a test flips one;
    // a flip after load() affects later calls alone.
    bool failReads = false;
    bool failWrites = false;
    korvik::platform::MemoryPreferencesStore inner;

    void remove(const QString &key) override { inner.remove(key); }
    QStringList keys() const override { return inner.keys(); }

protected:
    std::optional<QString> read(const QString &key) const override
    {
        if (failReads)
            throw korvik::FileSystemError(QStringLiteral("Čitanje nije uspelo."), QStringLiteral("prefs.ini"));
        return inner.getString(key);
    }
    void write(const QString &key, const QString &value) override
    {
        // Thrown before inner is touched, so a failed write leaves no key behind.
        if (failWrites)
            throw korvik::FileSystemError(QStringLiteral("Upis nije uspeo."), QStringLiteral("prefs.ini"));
        inner.setString(key, value);
    }
};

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
    korvik::platform::MemoryPreferencesStore prefs;
    prefs.setString(QStringLiteral("lumeno.appearance.v1"), QStringLiteral(R"({"mode":"dark","accent":"green"})"));
    AppearanceController controller(prefs);
    // Construction reads nothing: until load() runs the state is Loading and value() already gives
    // usable defaults.
    QCOMPARE(controller.state(), AppearanceController::State::Loading);
    QCOMPARE(controller.value(), AppearanceSettings());
    controller.load();
    QCOMPARE(controller.state(), AppearanceController::State::Ready);
    QCOMPARE(controller.value().mode(), ThemeMode::Dark);
    QCOMPARE(controller.value().accent(), AppAccent::Green);
}

void AppearanceControllerTest::loadsDefaultsWhenNothingIsStored()
{
    korvik::platform::MemoryPreferencesStore prefs;
    AppearanceController controller(prefs);
    controller.load();
    QCOMPARE(controller.state(), AppearanceController::State::Ready);
    QCOMPARE(controller.value(), AppearanceSettings());
}

void AppearanceControllerTest::saveWritesThenPublishes()
{
    korvik::platform::MemoryPreferencesStore prefs;
    AppearanceController controller(prefs);
    controller.load();
    // The spy is attached after load(), so a signal from loading cannot be counted as one from
    // save().
    QSignalSpy changed(&controller, &AppearanceController::changed);
    const AppearanceSettings dark = AppearanceSettings().copyWith(ThemeMode::Dark);
    controller.save(dark);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller.value(), dark);
    // The stored text is the full form: fields left at their defaults are written out too, as
    // null, blue or 0.12.
    QCOMPARE(prefs.getString(QStringLiteral("lumeno.appearance.v1")),
             std::optional<QString>(QStringLiteral(
                 R"({"mode":"dark","accent":"blue","sidebar":null,"customSidebar":null,)"
                 R"("lightPalette":{"colors":{},"gradient":0.12},"darkPalette":{"colors":{},"gradient":0.12}})")));
    // Another container reading the same store sees the same appearance.
    AppearanceController other(prefs);
    other.load();
    QCOMPARE(other.value(), dark);
}

void AppearanceControllerTest::failedWriteKeepsTheShownValue()
{
    FailingPreferences prefs;
    AppearanceController controller(prefs);
    controller.load();
    QSignalSpy changed(&controller, &AppearanceController::changed);
    prefs.failWrites = true;
    QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, controller.save(AppearanceSettings().copyWith(ThemeMode::Dark)));
    // The store is written before the value changes, so the exception leaves the light mode in
    // place, sends no signal and stores no key.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(controller.value().mode(), ThemeMode::Light);
    QVERIFY(prefs.keys().isEmpty());
}

void AppearanceControllerTest::failedReadShowsDefaults()
{
    FailingPreferences prefs;
    prefs.failReads = true;
    AppearanceController controller(prefs);
    // load() does not swallow the error: it records Failed, keeps the defaults and lets the
    // exception through to the caller.
    QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, controller.load());
    QCOMPARE(controller.state(), AppearanceController::State::Failed);
    QCOMPARE(controller.value(), AppearanceSettings());
}

KORVIK_TEST_GUILESS_MAIN(AppearanceControllerTest)
#include "appearance_controller_test.moc"
