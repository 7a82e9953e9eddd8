/*
 * Shows a navigation entry: a button with icon and label, and a menu that can open below it on
 * hover. The item watches the button through an event filter: entering may open the menu, leaving
 * starts a one-shot timer, and entering the button or a menu row stops it, so the pointer has time
 * to cross from one to the other. A click closes the menu and then runs the handler. The menu is
 * created at its first opening, lives in the window and is reused until the item's destructor
 * takes it down.
 */
#include "app/design/design_nav_item.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_typography.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace korvik::design {

namespace {
constexpr int navIconSize = 20;
constexpr int iconGap = 7;
constexpr int padding = 10;

// Shared by sizeHint and paintEvent, so the label is measured in the font it is drawn in.
QFont labelFont(const QFont &base)
{
    return designFont(base, 13, QFont::Medium);
}

// Announced as a button that is selected or not; Qt's own button interface would call a
// button with a state a check box.
class NavButtonAccessible final : public QAccessibleWidget
{
public:
    explicit NavButtonAccessible(DesignNavButton *button) : QAccessibleWidget(button, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.selectable = true;
        st.selected = static_cast<const DesignNavButton *>(widget())->isSelected();
        return st;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const DesignNavButton *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<DesignNavButton *>(widget())->click();
    }
};

QAccessibleInterface *navButtonAccessibleFactory(const QString &className, QObject *object)
{
    // Qt asks by class name, namespace included, so a renamed or moved class must be changed here
    // as well. Null leaves the object to other factories.
    if (className == QLatin1String("korvik::design::DesignNavButton") && object && object->isWidgetType())
        return new NavButtonAccessible(static_cast<DesignNavButton *>(object));
    return nullptr;
}

void installNavButtonAccessibility()
{
    // A static local is initialised once, so the factory goes in with the first button, before
    // anything can ask for its interface.
    static const bool installed = [] {
        QAccessible::installFactory(navButtonAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

DesignNavButton::DesignNavButton(const QString &label, const QIcon &icon, bool selected, bool compact,
                                 bool opensOnHover, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), m_selected(selected), m_compact(compact), m_opensOnHover(opensOnHover), m_color(color)
{
    installNavButtonAccessibility();
    setObjectName(QStringLiteral("nav-") + label);
    setText(label);
    setIcon(icon);
    setAccessibleName(label);
    // Makes Qt repaint the button when the pointer enters or leaves, which highlightColor needs
    // because it reads underMouse().
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(compact ? 64 : 80, 42);
}

QSize DesignNavButton::sizeHint() const
{
    // Rounded up, with a pixel to spare: advances are fractional and a hint rounded down
    // would elide the label it was measured for.
    const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(labelFont(font())).horizontalAdvance(text()))) + 1;
    // A label measuring 40.3 counts as 41 + 1 = 42, giving 10 + 20 + 7 + 42 + 10 = 89. Shorter
    // ones are held at 80, or 64 when compact.
    return QSize(std::max(m_compact ? 64 : 80, padding + navIconSize + iconGap + textWidth + padding), 42);
}

QSize DesignNavButton::minimumSizeHint() const
{
    return QSize(m_compact ? 64 : 80, 42);
}

QColor DesignNavButton::backgroundColor() const
{
    return m_selected ? withOpacity(m_color, 0.12) : QColor(Qt::transparent);
}

QColor DesignNavButton::highlightColor() const
{
    const bool pressed = isDown();
    const bool hovered = underMouse();
    // Tested before the focus, so a button that does not open on hover shows no tint at all under
    // the pointer until it is pressed.
    if (!m_opensOnHover && hovered && !pressed)
        return Qt::transparent;
    if (pressed)
        return withOpacity(m_color, 0.10);
    if (hasFocus())
        return withOpacity(m_color, 0.10);
    if (hovered)
        return withOpacity(m_color, 0.08);
    return Qt::transparent;
}

void DesignNavButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box(rect());
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(box, 8, 8);
    // A second layer over the background, so a selected button still shows hover, focus and press.
    painter.setBrush(highlightColor());
    painter.drawRoundedRect(box, 8, 8);

    const QFont font = labelFont(this->font());
    const QFontMetrics metrics(font);
    // What is left for the label: 53 in a button 100 wide. If the label then takes 33, the content
    // is 60 wide and starts at x 20, centred as one block.
    const int available = width() - 2 * padding - navIconSize - iconGap;
    const QString label = metrics.elidedText(text(), Qt::ElideRight, std::max(0, available));
    const int contentWidth = navIconSize + iconGap + metrics.horizontalAdvance(label);
    const int x = (width() - contentWidth) / 2;
    paintTintedIcon(painter, icon(), QRectF(x, (height() - navIconSize) / 2.0, navIconSize, navIconSize), m_color);
    painter.setFont(font);
    painter.setPen(m_color);
    // The rectangle may reach past the button. The label is already elided to fit, so the extra
    // width only keeps it from being clipped by rounding.
    painter.drawText(QRect(x + navIconSize + iconGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

DesignNavItem::DesignNavItem(const QString &label, const QIcon &icon, bool selected, bool compact, bool opensOnHover,
                             const QColor &color, std::function<void()> onPressed, QList<DesignMenuEntry> menuEntries,
                             QWidget *parent)
    : QWidget(parent), m_label(label), m_opensOnHover(opensOnHover), m_onPressed(std::move(onPressed)),
      m_entries(std::move(menuEntries))
{
    setObjectName(QStringLiteral("nav-item-") + label);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new DesignNavButton(label, icon, selected, compact, opensOnHover, color, this);
    layout->addWidget(m_button);
    m_button->installEventFilter(this);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // Closed first, and nothing follows the handler, since it may lead to this item being
        // removed.
        closeMenu();
        if (m_onPressed)
            m_onPressed();
    });

    m_closeTimer.setObjectName(QStringLiteral("nav-close-timer"));
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            closeMenu();
    });
}

DesignNavItem::~DesignNavItem()
{
    m_closeTimer.stop();
    // The menu lives in the window, not in the item: take it down with the item. Later,
    // not now: a chosen entry may be what removes the item, from inside the menu's handler.
    if (m_menu) {
        // Hides the menu and takes its filter off the application at once, although the panel
        // itself is deleted later.
        m_menu->closeMenu();
        m_menu->deleteLater();
    }
}

bool DesignNavItem::isMenuOpen() const
{
    return m_menu && m_menu->isOpen();
}

void DesignNavItem::openMenu()
{
    // Does nothing without entries, so callers need not check for them, nor when the menu is
    // already open.
    if (m_entries.isEmpty() || isMenuOpen())
        return;
    if (!m_menu) {
        // The window is only the first parent: openBelow moves the panel along if the button has
        // since come into another window.
        m_menu = new DesignMenuPanel(m_entries, window());
        m_menu->setObjectName(QStringLiteral("nav-menu-") + m_label);
        connect(m_menu, &DesignMenuPanel::pointerEntered, this, &DesignNavItem::cancelClose);
        connect(m_menu, &DesignMenuPanel::pointerLeft, this, &DesignNavItem::scheduleClose);
    }
    // The focus is not taken, so hovering does not interrupt typing elsewhere. The panel's filter
    // still passes it the keys pressed while the button has the focus.
    m_menu->openBelow(m_button);
}

void DesignNavItem::closeMenu()
{
    // A close still pending would otherwise shut a menu opened again shortly afterwards.
    m_closeTimer.stop();
    if (m_menu)
        m_menu->closeMenu();
}

void DesignNavItem::cancelClose()
{
    m_closeTimer.stop();
}

void DesignNavItem::scheduleClose()
{
    // Starting a running timer restarts it, so the full delay counts from the last leave.
    m_closeTimer.start();
}

bool DesignNavItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_button) {
        if (event->type() == QEvent::Enter) {
            // Also for buttons that do not open on hover: coming back to the button keeps an open
            // menu open.
            cancelClose();
            if (m_opensOnHover && !m_entries.isEmpty())
                openMenu();
        } else if (event->type() == QEvent::Leave) {
            scheduleClose();
        }
    }
    // The button's events are only watched, not consumed, so it still handles its own enter and
    // leave.
    return QWidget::eventFilter(watched, event);
}

} // namespace korvik::design
