/*
 * Lets the user choose the theme mode, the accent, and a palette for the light and the dark theme.
 * A choice makes a changed copy of current(), save hands it to the appearance controller, and the
 * controller's changed signal runs refresh, which sets the controls from the stored value. refresh
 * also runs when the edited brightness switches and after a failed save, which is how the controls
 * return to what is stored. While it runs, m_refreshing keeps the slider's movement from being
 * saved as a choice. Until showEvent has obtained the controller, the page shows defaults and save
 * returns false.
 */
#include "features/settings/presentation/appearance_page.h"

#include "app/design/design_top_bar.h"
#include "app/design/field_wheel.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_surface.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_scope.h"
#include "app/theme/appearance_controller.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/section_heading.h"
#include "features/settings/presentation/settings_page_support.h"
#include "features/settings/presentation/theme_preview.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace korvik::settings {

using theme::AppAccent;
using theme::AppearanceSettings;
using theme::Brightness;
using theme::Color;
using theme::PaletteRole;
using theme::ThemeMode;

namespace {

// The items of a role's box after the named colours.
constexpr int kDefaultItem = 0;
// The data of the entry that opens the colour dialog. Named and custom colours carry a number
// there, whose text never equals this word, so the handler can tell them apart.
const QString kCustomMarker = QStringLiteral("custom");

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(18, 18);
    // A new pixmap holds undefined pixels; clearing it leaves the corners outside the rounded
    // square see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(color);
    // The half-pixel offsets put the outline on whole pixels: a pen of width 1 centred on 1.5
    // covers 1 to 2, and at the far edge, 16.5, it covers 16 to 17, inside the 18 of the pixmap.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 4, 4);
    return QIcon(pixmap);
}

// The chooser used when the constructor is given none. It returns no colour when the dialog is
// cancelled or gone.
QCoro::Task<std::optional<QColor>> askWithColorDialog(QWidget *parent, QColor initial)
{
    // open(), not exec(): no nested event loop inside a coroutine.
    QPointer<QColorDialog> dialog = new QColorDialog(initial, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Izaberite boju"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog deletes itself on closing and also dies with its parent, so the pointer is tested
    // before the colour is read from it.
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->selectedColor();
}

} // namespace

QString AppearancePage::failureText()
{
    return QStringLiteral("Izgled nije sačuvan. Pokušajte ponovo.");
}

// An empty std::function tests false, and the page then falls back to the colour dialog.
AppearancePage::AppearancePage(ColorChooser chooser, QWidget *parent)
    : QWidget(parent), m_chooser(chooser ? std::move(chooser) : ColorChooser(askWithColorDialog))
{
    setObjectName(QStringLiteral("appearancePage"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildModeCard());
    column->addWidget(buildAccentCard());
    column->addWidget(buildPaletteCard());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::LumenoPageScaffold(settingsScrollArea(content),
                                                     new design::DesignTopBar(QStringLiteral("Izgled aplikacije"))));
    // No controller is known yet, so this shows the defaults of AppearanceSettings; showEvent
    // refreshes again once it has one.
    refresh();
}

QWidget *AppearancePage::buildModeCard()
{
    // The segments carry the enum as an int, and the callback casts it back. The selection given
    // here lasts only until the first refresh.
    m_mode = design::makeTrevaloSegmentedControl<int>({{int(ThemeMode::System), QStringLiteral("Sistemska")},
                                                       {int(ThemeMode::Light), QStringLiteral("Svetla")},
                                                       {int(ThemeMode::Dark), QStringLiteral("Tamna")}},
                                                      int(ThemeMode::Light),
                                                      [this](const int &mode) { chooseMode(ThemeMode(mode)); });
    m_mode->setObjectName(QStringLiteral("appearance-mode"));
    return settingsCard(QStringLiteral("Tema"), m_mode);
}

QWidget *AppearancePage::buildAccentCard()
{
    QList<design::TrevaloSegment<int>> segments;
    // The segments come from the theme's own list, so an accent added there appears here without a
    // change.
    for (AppAccent accent : theme::allAccents())
        segments.append({int(accent), theme::label(accent)});
    m_accent = design::makeTrevaloSegmentedControl<int>(segments, int(AppAccent::Blue),
                                                        [this](const int &accent) { chooseAccent(AppAccent(accent)); });
    m_accent->setObjectName(QStringLiteral("appearance-accent"));
    return settingsCard(QStringLiteral("Akcentna boja"), m_accent);
}

QWidget *AppearancePage::buildPaletteCard()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_edited = design::makeTrevaloSegmentedControl<int>(
        {{int(Brightness::Light), QStringLiteral("Svetla tema")},
         {int(Brightness::Dark), QStringLiteral("Tamna tema")}},
        int(Brightness::Light), [this](const int &brightness) { editBrightness(Brightness(brightness)); });
    m_edited->setObjectName(QStringLiteral("appearance-brightness"));
    column->addWidget(m_edited);
    m_preview = new ThemePreview;
    m_preview->setMaximumWidth(640);
    column->addWidget(m_preview);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (PaletteRole role : theme::allPaletteRoles()) {
        auto *name = new QLabel(theme::label(role));
        grid->addWidget(name, row, 0);
        auto *roleBox = new QComboBox;
        design::takeWheelOnlyWhenFocused(roleBox);
        roleBox->setMinimumWidth(220);
        roleBox->setMaximumWidth(360);
        roleBox->setObjectName(QStringLiteral("appearance-role-") + theme::memberName(role));
        // activated comes only from the user's own pick, not from setCurrentIndex, so refilling a
        // box in refresh saves nothing. It also comes when the entry already shown is picked
        // again, so the colour dialog can be opened anew.
        connect(roleBox, &QComboBox::activated, this, [this, role, roleBox](int index) {
            const QVariant value = roleBox->itemData(index);
            if (index == kDefaultItem)
                setRoleColor(role, std::nullopt);
            else if (value.toString() == kCustomMarker)
                app::startTask(chooseCustomColor(role));
            else
                setRoleColor(role, Color::opaqueFromArgb(value.toLongLong()));
        });
        grid->addWidget(roleBox, row, 1);
        m_roleBoxes.insert(role, roleBox);
        ++row;
    }
    // The empty third column takes the spare width, which keeps the boxes next to their labels.
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);

    m_gradientLabel = new QLabel;
    m_gradientLabel->setObjectName(QStringLiteral("appearance-gradientLabel"));
    column->addWidget(m_gradientLabel);
    m_gradient = new QSlider(Qt::Horizontal);
    m_gradient->setMaximumWidth(480);
    m_gradient->setObjectName(QStringLiteral("appearance-gradient"));
    // Adding 0.5 rounds to the nearest step where a plain cast would cut: 0.29 * 100 is slightly
    // below 29 in binary and would become 28.
    m_gradient->setRange(0, int(theme::ThemePalette::maxGradient * 100 + 0.5));
    // Saved when the handle is let go (or moved by the keyboard), not at every pixel of a drag.
    connect(m_gradient, &QSlider::valueChanged, this, [this](int value) {
        // The label follows the handle during a drag too; only the saving waits.
        m_gradientLabel->setText(QStringLiteral("Prelaz navigacije: %1 %").arg(value));
        if (!m_refreshing && !m_gradient->isSliderDown())
            setGradient(value / 100.0);
    });
    // During a drag valueChanged saved nothing because the handle was down, so the final value is
    // saved here. If it equals the stored one, setGradient returns without writing.
    connect(m_gradient, &QSlider::sliderReleased, this, [this] { setGradient(m_gradient->value() / 100.0); });
    column->addWidget(m_gradient);

    return settingsCard(QStringLiteral("Boje"), box);
}

void AppearancePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_controller)
        return;
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        return;
    try {
        m_controller = container->read(theme::appearanceProvider);
    } catch (...) {
        // m_controller stays null, so the next show event tries again.
        return; // the page keeps the defaults it shows
    }
    connect(m_controller.get(), &theme::AppearanceController::changed, this, &AppearancePage::refresh);
    // The signal tells only of later changes, so the values already stored are shown by this call.
    refresh();
}

// Returns a copy, with the defaults standing in when there is no controller, so callers need no
// null check.
AppearanceSettings AppearancePage::current() const
{
    return m_controller ? m_controller->value() : AppearanceSettings();
}

// Switches which palette is shown and edited; nothing is saved.
void AppearancePage::editBrightness(Brightness brightness)
{
    m_brightness = brightness;
    refresh();
}

void AppearancePage::refresh()
{
    // setValue below emits valueChanged at once, while the handle is up; without the flag a mere
    // redraw would be saved as a choice.
    m_refreshing = true;
    const AppearanceSettings settings = current();
    m_mode->setSelected(int(settings.mode()));
    m_accent->setSelected(int(settings.accent()));
    m_edited->setSelected(int(m_brightness));
    const theme::ThemePalette &palette = settings.palette(m_brightness);
    for (PaletteRole role : theme::allPaletteRoles()) {
        QComboBox *box = m_roleBoxes.value(role);
        // Holds back the index signals that clearing, filling and selecting would send for values
        // the user did not pick.
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItem(QStringLiteral("Podrazumevano"));
        const std::optional<Color> chosen = palette.color(role);
        int selected = kDefaultItem;
        for (theme::SidebarColor named : theme::allSidebarColors()) {
            const Color value = theme::color(named);
            box->addItem(swatch(value.toQColor()), theme::label(named), QVariant::fromValue(qint64(value.argb())));
            // The item just added is the last one: the third named colour makes the count 4 and
            // has index 3, as index 0 is the default.
            if (chosen && *chosen == value)
                selected = box->count() - 1;
        }
        // Named colours start at index 1, so a chosen colour with the selection still at 0 matched
        // none of them. It gets an entry of its own, labelled with its hex name.
        if (chosen && selected == kDefaultItem) {
            box->addItem(swatch(chosen->toQColor()), QStringLiteral("Prilagođena ") + chosen->toQColor().name(),
                         QVariant::fromValue(qint64(chosen->argb())));
            selected = box->count() - 1;
        }
        // Never selected here. After the user picks it the box shows it only until the next
        // refresh.
        box->addItem(QStringLiteral("Druga boja..."), kCustomMarker);
        box->setCurrentIndex(selected);
    }
    const int strength = int(palette.gradient() * 100 + 0.5);
    m_gradient->setValue(strength);
    // setValue emits nothing when the value stays the same, as with a stored 0 on a new slider, so
    // the label is also written directly.
    m_gradientLabel->setText(QStringLiteral("Prelaz navigacije: %1 %").arg(strength));
    m_preview->setTheme(settings, m_brightness);
    m_refreshing = false;
}

bool AppearancePage::save(const AppearanceSettings &settings)
{
    // Without a controller there is nothing to write to: the call reports failure without a
    // notice.
    if (!m_controller)
        return false;
    try {
        m_controller->save(settings);
    } catch (...) {
        forms::showActionFeedback(this, failureText(), forms::FeedbackKind::Error);
        // The control the user touched already shows the new choice, so it is set back to the
        // stored one.
        refresh();
        return false;
    }
    return true;
}

bool AppearancePage::chooseMode(ThemeMode mode)
{
    return save(current().copyWith(mode));
}

bool AppearancePage::chooseAccent(AppAccent accent)
{
    return save(current().withAccent(accent));
}

// An absent colour removes the role's own colour, which brings back the default. Only the palette
// of the edited brightness is replaced.
bool AppearancePage::setRoleColor(PaletteRole role, const std::optional<Color> &color)
{
    const AppearanceSettings settings = current();
    const theme::ThemePalette &palette = settings.palette(m_brightness);
    return save(
        settings.withPalette(m_brightness, color ? palette.withColor(role, *color) : palette.withoutColor(role)));
}

bool AppearancePage::setGradient(double strength)
{
    const AppearanceSettings settings = current();
    // qFuzzyCompare works relative to the size of its arguments and is of no use near 0, so both
    // sides are moved up by 1. An unchanged strength counts as success without a write.
    if (qFuzzyCompare(1.0 + settings.palette(m_brightness).gradient(), 1.0 + strength))
        return true;
    return save(settings.withPalette(m_brightness, settings.palette(m_brightness).withGradient(strength)));
}

QCoro::Task<> AppearancePage::chooseCustomColor(PaletteRole role)
{
    QPointer<AppearancePage> self(this);
    // Remembers the theme the question was asked for, since the user may switch while the chooser
    // waits.
    const Brightness brightness = m_brightness;
    const std::optional<Color> shown = current().palette(brightness).color(role);
    // A copy in this frame keeps the function alive during the wait even if the page, which owns
    // the original, is destroyed.
    const ColorChooser chooser = m_chooser;
    const std::optional<QColor> picked =
        co_await chooser(this, shown ? shown->toQColor() : theme::color(AppAccent::Blue).toQColor());
    if (!self)
        co_return;
    // After a switch of brightness the colour would land in the other theme's palette, so it is
    // dropped just like a cancelled choice.
    if (!picked || brightness != m_brightness) {
        refresh(); // back to the stored choice in the box
        co_return;
    }
    setRoleColor(role, Color::fromArgb(picked->rgba()));
}

} // namespace korvik::settings
