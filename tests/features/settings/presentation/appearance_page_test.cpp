/*
 * Checks the appearance page against the controller behind it and against the text saved in the
 * preferences. A choice made in a widget has to be in the controller by the next statement; only
 * the colour chooser's results and the failure notice are polled. choose() imitates a pick in a
 * combo box, controllerOf() reads the controller from the fixture's container and stored() the
 * saved text. The last test swaps in a controller over a store that can refuse writes.
 */
#include "app/design/trevalo_segmented_control.h"
#include "app/theme/appearance_controller.h"
#include "core/errors/errors.h"
#include "features/settings/presentation/appearance_page.h"
#include "features/settings/presentation/theme_preview.h"
#include "settings_page_fixture.h"
#include "test_main.h"

#include <QComboBox>
#include <QSlider>

using namespace korvik;
using settings::AppearancePage;
using settings::testing::SettingsPageFixture;
using theme::AppAccent;
using theme::Brightness;
using theme::Color;
using theme::PaletteRole;
using theme::ThemeMode;

namespace {

// A preferences store whose writes fail once `failing` is set, like a full disk.
class FailingPreferencesStore final : public platform::PreferencesStore
{
public:
    // False at first, so the page comes up normally and only the change under test meets the
    // failure.
    bool failing = false;
    void remove(const QString &key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

protected:
    std::optional<QString> read(const QString &key) const override
    {
        // Tells a missing key from one saved with an empty value.
        return m_values.contains(key) ? std::optional(m_values.value(key)) : std::nullopt;
    }
    void write(const QString &key, const QString &value) override
    {
        // Throws before the insert, so a failed write leaves the earlier value in place.
        if (failing)
            throw FileSystemError(QStringLiteral("Podešavanja nije moguće upisati."), key);
        m_values.insert(key, value);
    }

private:
    QMap<QString, QString> m_values;
};

void choose(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // Qt sends activated() only for a pick by the user and not for setCurrentIndex(), so it is
    // emitted by hand.
    Q_EMIT box->activated(index);
}

// With nothing saved this is an empty string, in which the contains() checks find nothing.
QString stored(const SettingsPageFixture &f)
{
    return f.preferences->getString(theme::AppearanceSettings::preferencesKey).value_or(QString());
}

} // namespace

class AppearancePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modeAndAccentAreSavedAtOnce();
    void roleColoursAndGradientPerBrightness();
    void customColourComesFromTheChooser();
    void failedSaveKeepsTheShownAppearance();

private:
    static std::shared_ptr<theme::AppearanceController> controllerOf(SettingsPageFixture &f)
    {
        return f.container->read(theme::appearanceProvider);
    }
};

void AppearancePageTest::modeAndAccentAreSavedAtOnce()
{
    SettingsPageFixture f;
    AppearancePage *page = f.show<AppearancePage>([] { return new AppearancePage; });
    QVERIFY(page);
    page->findChild<QWidget *>(QStringLiteral("appearance-mode"))
        ->findChild<QAbstractButton *>(QStringLiteral("segment-Tamna"))
        ->click();
    QCOMPARE(controllerOf(f)->value().mode(), ThemeMode::Dark);
    page->findChild<QWidget *>(QStringLiteral("appearance-accent"))
        ->findChild<QAbstractButton *>(QStringLiteral("segment-Zelena"))
        ->click();
    QCOMPARE(controllerOf(f)->value().accent(), AppAccent::Green);
    // Both values are looked for after the second choice, so saving the accent must not have
    // dropped the mode.
    QVERIFY(stored(f).contains(QStringLiteral("\"mode\":\"dark\"")));
    QVERIFY(stored(f).contains(QStringLiteral("\"accent\":\"green\"")));
    // Everything else stays as it was.
    QCOMPARE(controllerOf(f)->value().lightPalette(), theme::ThemePalette());
}

void AppearancePageTest::roleColoursAndGradientPerBrightness()
{
    SettingsPageFixture f;
    AppearancePage *page = f.show<AppearancePage>([] { return new AppearancePage; });
    QVERIFY(page);
    choose(page->roleBox(PaletteRole::Primary), QStringLiteral("Crvena"));
    QCOMPARE(controllerOf(f)->value().lightPalette().color(PaletteRole::Primary),
             std::optional<Color>(Color::fromArgb(0xFFAC303B)));
    // The slider counts in hundredths: 20 becomes a gradient of 0.20.
    page->gradientSlider()->setValue(20);
    QCOMPARE(controllerOf(f)->value().lightPalette().gradient(), 0.20);

    // The dark theme has a palette of its own.
    page->editBrightness(Brightness::Dark);
    QCOMPARE(page->roleBox(PaletteRole::Primary)->currentText(), QStringLiteral("Podrazumevano"));
    // The dark palette's slider stands at 12, untouched by the 20 just set for the light one.
    QCOMPARE(page->gradientSlider()->value(), 12);
    choose(page->roleBox(PaletteRole::Sidebar), QStringLiteral("Bela"));
    QCOMPARE(controllerOf(f)->value().darkPalette().color(PaletteRole::Sidebar),
             std::optional<Color>(Color::fromArgb(0xFFFFFFFF)));
    QCOMPARE(controllerOf(f)->value().lightPalette().color(PaletteRole::Sidebar), std::nullopt);

    // "Podrazumevano" takes the role's colour out again.
    page->editBrightness(Brightness::Light);
    QCOMPARE(page->roleBox(PaletteRole::Primary)->currentText(), QStringLiteral("Crvena"));
    choose(page->roleBox(PaletteRole::Primary), QStringLiteral("Podrazumevano"));
    // Back to no value at all; the default colour is not written out in its place.
    QCOMPARE(controllerOf(f)->value().lightPalette().color(PaletteRole::Primary), std::nullopt);
    // 4294967295 is 0xFFFFFFFF, the opaque white picked for the dark sidebar, saved as a decimal
    // ARGB number. It has to survive the later change to the light palette.
    QVERIFY(stored(f).contains(QStringLiteral("\"darkPalette\":{\"colors\":{\"sidebar\":4294967295}")));
}

void AppearancePageTest::customColourComesFromTheChooser()
{
    SettingsPageFixture f;
    // Half transparent on purpose: the alpha of 0x80 has to become 0xFF in the palette.
    std::optional<QColor> answer = QColor(0x12, 0x34, 0x56, 0x80);
    // Takes the place of a colour dialog. `answer` is captured by reference, so the test can
    // change the reply between two picks; an empty one means cancelled.
    auto chooser = [&answer](QWidget *, QColor) -> QCoro::Task<std::optional<QColor>> { co_return answer; };
    AppearancePage *page = f.show<AppearancePage>([chooser] { return new AppearancePage(chooser); });
    QVERIFY(page);
    choose(page->roleBox(PaletteRole::Card), QStringLiteral("Druga boja..."));
    // Stored opaque, and the box names the colour it has.
    QTRY_COMPARE(controllerOf(f)->value().lightPalette().color(PaletteRole::Card),
                 std::optional<Color>(Color::fromArgb(0xFF123456)));
    QCOMPARE(page->roleBox(PaletteRole::Card)->currentText(), QStringLiteral("Prilagođena #123456"));

    // Cancelling the chooser changes nothing and puts the box back.
    answer.reset();
    choose(page->roleBox(PaletteRole::Card), QStringLiteral("Druga boja..."));
    // choose() has moved the box to "Druga boja...", so the old text only returns once the page
    // has dealt with the empty answer.
    QTRY_COMPARE(page->roleBox(PaletteRole::Card)->currentText(), QStringLiteral("Prilagođena #123456"));
    QCOMPARE(controllerOf(f)->value().lightPalette().color(PaletteRole::Card),
             std::optional<Color>(Color::fromArgb(0xFF123456)));
}

void AppearancePageTest::failedSaveKeepsTheShownAppearance()
{
    // The test and the controller share this store, so `failing` can be switched on after the page
    // is up.
    auto store = std::make_shared<FailingPreferencesStore>();
    std::vector<app::providers::Override> overrides;
    overrides.push_back(theme::appearanceProvider.overrideWith(
        [store](app::providers::Ref &) { return std::make_shared<theme::AppearanceController>(store); }));
    // The override goes in with the fixture's construction, before the page is created.
    SettingsPageFixture f(std::move(overrides));
    AppearancePage *page = f.show<AppearancePage>([] { return new AppearancePage; });
    QVERIFY(page);
    store->failing = true;
    // Called directly and not by a click, since the returned false is part of what is checked.
    QVERIFY(!page->chooseMode(ThemeMode::Dark));
    QTRY_COMPARE(f.notice(), QStringLiteral("Izgled nije sačuvan. Pokušajte ponovo."));
    f.closeNotice();
    QCOMPARE(controllerOf(f)->value().mode(), ThemeMode::Light);
    auto *mode =
        qobject_cast<design::TrevaloSegmentedControl *>(page->findChild<QWidget *>(QStringLiteral("appearance-mode")));
    // The control has to agree with the controller: after the failed save neither may stand at
    // Dark.
    QCOMPARE(mode->selected().toInt(), int(ThemeMode::Light));
}

KORVIK_TEST_MAIN(AppearancePageTest)
#include "appearance_page_test.moc"
