/*
 * Turns a finished AppTheme into the two forms Qt widgets understand: one long style sheet string
 * and a QPalette. Colours go into the sheet through qssColor and into the palette through
 * toQColor. The sheet is built by appending rules from general to specific, and where two rules
 * weigh the same the later one wins, so the order of the appends is part of the result. Both
 * functions only read the theme and apply nothing themselves, so a changed theme needs both called
 * again.
 */
#include "app/theme/app_style_sheet.h"

#include "app/theme/app_theme.h"

#include <QColor>

namespace korvik::theme {

namespace {

// Builds the rule for labels whose textStyle property equals the given name. Each arg call fills
// the lowest-numbered marker left, so the order of the calls must follow %1 to %4.
QString textStyleRule(const QString &name, const TextStyle &style)
{
    return QStringLiteral("QLabel[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; color: %4; }\n")
        .arg(name)
        .arg(style.pixelSize)
        .arg(style.weight)
        .arg(qssColor(style.color));
}

} // namespace

QString qssColor(const Color &color)
{
    const QColor c = color.toQColor();
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    // Alpha is written on the 0 to 255 scale of QColor::alpha, so a colour with alpha 153 ends in
    // 153 and not in 0.6.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Colours used by several rules are converted once at the top; the rest are converted where they
// are used. The property selectors weigh more than the plain type selectors, which lets a variant
// override only the attributes it names and inherit the others from the base rule.
QString appStyleSheet(const AppTheme &t)
{
    const QString fg = qssColor(t.foreground);
    const QString surface = qssColor(t.surface);
    const QString primary = qssColor(t.schemeColor(&MaterialColorScheme::primary));
    const QString outlineVariant = qssColor(t.schemeColor(&MaterialColorScheme::outlineVariant));
    const QString onSurfaceVariant = qssColor(t.schemeColor(&MaterialColorScheme::onSurfaceVariant));
    const QString error = qssColor(t.schemeColor(&MaterialColorScheme::error));
    const ButtonStyle add = t.visual.addButtonStyle();

    QString sheet;
    sheet += QStringLiteral("* { font-family: \"%1\"; letter-spacing: 0px; }\n").arg(AppTheme::fontFamily);
    // A bare type selector has the lowest weight after "*", so this is the fallback text colour
    // for widgets without a rule of their own.
    sheet += QStringLiteral("QWidget { color: %1; }\n").arg(fg);
    // Weighs the same as QPushButton:disabled further down; that rule wins for buttons because it
    // comes later.
    sheet += QStringLiteral("QWidget:disabled { color: %1; }\n").arg(qssColor(t.foreground.withOpacity(0.6)));
    sheet += QStringLiteral("QMainWindow, QStackedWidget#pageStack { background: %1; }\n").arg(qssColor(t.background));
    sheet += QStringLiteral("QDialog { background: %1; border-radius: 8px; }\n").arg(surface);

    // Filled buttons are the default; variants opt out through a property.
    sheet += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                            " min-height: 18px; padding: 12px 18px; font-size: 14px; font-weight: 500; }\n"
                            "QPushButton:disabled { background: %3; color: %4; }\n")
                 .arg(qssColor(t.filledBackground), qssColor(t.filledForeground), qssColor(t.filledDisabledBackground),
                      qssColor(t.filledDisabledForeground));
    // The padding is one pixel smaller than on a filled button to make room for the border: 11 + 1
    // = 12 and 17 + 1 = 18, so both kinds have the same size. This rule weighs as much as
    // QPushButton:disabled and follows it, so a disabled outlined button keeps its background and
    // changes only its text colour.
    sheet += QStringLiteral("QPushButton[variant=\"outlined\"] { background: %1; color: %2;"
                            " border: 1px solid %3; padding: 11px 17px; }\n"
                            "QPushButton[variant=\"outlined\"]:disabled { color: %4; }\n")
                 .arg(qssColor(t.outlinedBackground), qssColor(t.outlinedForeground), outlineVariant,
                      qssColor(t.outlinedDisabledForeground));
    // Border, radius, height and font come from the base QPushButton rule. The transparent
    // background also holds when disabled, because this rule comes after QPushButton:disabled.
    sheet +=
        QStringLiteral("QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 12px 12px; }\n"
                       "QPushButton[variant=\"text\"]:disabled { color: %2; }\n")
            .arg(primary, qssColor(t.foreground.withOpacity(0.38)));
    // The four-string arg fills %1 to %4 in one pass, and the single calls after it then take %5,
    // %6 and %7 in turn. With the default ButtonStyle the button is 24 + 2 * 12 = 48 pixels high,
    // which matches the style's minimumHeight; changing the vertical padding changes that sum.
    sheet += QStringLiteral("QPushButton[variant=\"add\"] { background: %1; color: %2; min-height: 24px;"
                            " padding: %5px %6px; border-radius: %7px; }\n"
                            "QPushButton[variant=\"add\"]:disabled { background: %3; color: %4; }\n")
                 .arg(qssColor(add.background), qssColor(add.foreground), qssColor(add.disabledBackground),
                      qssColor(add.disabledForeground))
                 .arg(add.paddingVertical)
                 .arg(add.paddingHorizontal)
                 .arg(add.cornerRadius);
    // The :checked part takes effect only on buttons that were made checkable.
    sheet += QStringLiteral("QPushButton[variant=\"segment\"] { background: %1; color: %2; min-height: 20px; }\n"
                            "QPushButton[variant=\"segment\"]:checked { background: %3; color: %4; }\n")
                 .arg(qssColor(t.segmentUnselectedBackground), fg, qssColor(t.segmentSelectedBackground),
                      qssColor(t.segmentSelectedForeground));
    sheet += QStringLiteral("QToolButton { background: transparent; border: none; color: %1; }\n").arg(fg);
    // A descendant selector: the property sits on the bar, not on the buttons, so tool buttons
    // elsewhere keep the plain rule above even when checked.
    sheet += QStringLiteral("QWidget[navigationBar=\"true\"] QToolButton:checked { font-weight: bold; color: %1;"
                            " background: %2; border-radius: 12px; }\n")
                 .arg(primary, qssColor(t.navigationBarIndicator));

    // Input fields: filled with the surface, outline-variant border, primary when focused.
    const QString inputs = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox");
    // The whole selector list goes in as %1. Padding 11 plus border 1 again gives 12 pixels above
    // and below the text.
    sheet += QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 8px;"
                            " padding: 11px 12px; selection-background-color: %5; }\n")
                 .arg(inputs, surface, fg, outlineVariant, primary);
    // The state is spelled out for each type because a ":focus" appended to the shared list would
    // apply to its last selector only.
    sheet += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus,"
                            " QSpinBox:focus, QDoubleSpinBox:focus { border: 1.5px solid %1; }\n")
                 .arg(primary);
    // The error rule weighs the same as the :focus rule, so focus needs its own error variant:
    // with both property and state it outweighs plain :focus whatever the order. Every %1 in the
    // string is replaced by the one arg call.
    sheet += QStringLiteral("QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QPlainTextEdit[error=\"true\"],"
                            " QComboBox[error=\"true\"] { border: 1px solid %1; }\n"
                            "QLineEdit[error=\"true\"]:focus, QTextEdit[error=\"true\"]:focus,"
                            " QPlainTextEdit[error=\"true\"]:focus, QComboBox[error=\"true\"]:focus"
                            " { border: 2px solid %1; }\n")
                 .arg(error);
    // %2 appears twice, so the error text and the required mark share one colour.
    sheet += QStringLiteral("QLabel[role=\"fieldLabel\"] { color: %1; }\n"
                            "QLabel[role=\"fieldError\"] { color: %2; font-size: 12px; }\n"
                            "QLabel[role=\"fieldWarning\"] { color: %3; font-size: 12px; }\n"
                            "QLabel[role=\"requiredMark\"] { color: %2; }\n")
                 .arg(onSurfaceVariant, error, qssColor(t.visual.warning));
    // The drop-down list of a combo box is an item view of its own and does not match the
    // QComboBox rule, so it is coloured here.
    sheet += QStringLiteral("QComboBox QAbstractItemView { background: %1; color: %2; }\n").arg(surface, fg);

    sheet += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; border-radius: 8px; }\n")
                 .arg(qssColor(t.card), qssColor(t.cardBorder));
    sheet += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; background: %1;"
                            " border: none; max-height: 1px; }\n")
                 .arg(outlineVariant);

    // The highlight is the primary colour at 8 percent opacity, a tint laid over the menu that
    // leaves the item text readable in its normal colour.
    sheet +=
        QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; }\n"
                       "QMenu::item:selected { background: %4; }\n"
                       "QMenu::item:disabled { color: %5; }\n")
            .arg(surface, fg, outlineVariant, qssColor(t.schemeColor(&MaterialColorScheme::primary).withOpacity(0.08)),
                 qssColor(t.foreground.withOpacity(0.6)));
    sheet +=
        QStringLiteral("QToolTip { background: %1; color: %2; border: none; border-radius: 6px; padding: 4px 8px; }\n")
            .arg(qssColor(t.tooltipBackground), qssColor(t.tooltipForeground));

    // Unselected tabs carry a transparent 2px bottom border so that the coloured one of the
    // selected tab takes no extra room; without it the tab text would shift on selection.
    sheet += QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }\n"
                            "QTabBar::tab { background: transparent; color: %2; padding: 10px 16px;"
                            " border-bottom: 2px solid transparent; }\n"
                            "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }\n")
                 .arg(outlineVariant, onSurfaceVariant, primary);

    // The header rule reuses %2 and %3, so header text and lines follow the table's text and grid
    // colours.
    sheet += QStringLiteral("QTableView, QTreeView, QListView { background: %1; color: %2; gridline-color: %3;"
                            " border: none; font-size: 14px; }\n"
                            "QHeaderView::section { background: %4; color: %2; min-height: 42px; border: none;"
                            " border-bottom: 1px solid %3; padding: 0 12px; font-size: 14px; font-weight: 500; }\n")
                 .arg(surface, fg, outlineVariant, qssColor(t.tableHeading));

    // The names are what labels put in their textStyle property. A name with no rule here fails
    // silently: the label keeps the general text colour and its default size.
    sheet += textStyleRule(QStringLiteral("headlineSmall"), t.headlineSmall);
    sheet += textStyleRule(QStringLiteral("titleLarge"), t.titleLarge);
    sheet += textStyleRule(QStringLiteral("titleMedium"), t.titleMedium);
    sheet += textStyleRule(QStringLiteral("titleSmall"), t.titleSmall);
    sheet += textStyleRule(QStringLiteral("bodyLarge"), t.bodyLarge);
    sheet += textStyleRule(QStringLiteral("bodyMedium"), t.bodyMedium);
    sheet += textStyleRule(QStringLiteral("bodySmall"), t.bodySmall);
    return sheet;
}

// Serves code that asks the palette instead of the style sheet, such as ShellTopBar::paintEvent,
// which takes its bottom line from Mid. Roles that are not set here keep the values of a default
// QPalette.
QPalette appPalette(const AppTheme &t)
{
    QPalette p;
    const QColor fg = t.foreground.toQColor();
    const QColor disabled = t.foreground.withOpacity(0.6).toQColor();
    // setColor without a group writes the active, inactive and disabled groups together.
    p.setColor(QPalette::Window, t.background.toQColor());
    p.setColor(QPalette::WindowText, fg);
    p.setColor(QPalette::Base, t.surface.toQColor());
    p.setColor(QPalette::AlternateBase, t.card.toQColor());
    p.setColor(QPalette::Text, fg);
    p.setColor(QPalette::PlaceholderText, t.foreground.withOpacity(0.7).toQColor());
    p.setColor(QPalette::Button, t.surface.toQColor());
    p.setColor(QPalette::ButtonText, fg);
    p.setColor(QPalette::ToolTipBase, t.tooltipBackground.toQColor());
    p.setColor(QPalette::ToolTipText, t.tooltipForeground.toQColor());
    p.setColor(QPalette::Highlight, t.schemeColor(&MaterialColorScheme::primary).toQColor());
    p.setColor(QPalette::HighlightedText, t.schemeColor(&MaterialColorScheme::onPrimary).toQColor());
    p.setColor(QPalette::Link, t.schemeColor(&MaterialColorScheme::primary).toQColor());
    p.setColor(QPalette::Mid, t.schemeColor(&MaterialColorScheme::outlineVariant).toQColor());
    p.setColor(QPalette::Shadow, t.cardShadow.toQColor());
    // Must stay after the calls above: they also write the disabled group and would replace the
    // dimmed text with the normal foreground.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

} // namespace korvik::theme
