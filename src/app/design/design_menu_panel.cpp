/*
 * Draws a drop-down menu as a child widget of the window and runs it by mouse and keyboard. Each
 * entry gets a row that reports hover and clicks to its panel; a submenu is another panel in the
 * same window, linked through m_parentPanel and m_submenu. The root alone installs the application
 * event filter, holds the level the keyboard is on, and emits the chosen and pointer signals, so
 * rows at any depth go through rootPanel(). A choice closes the root, and with it the submenus,
 * before the handler runs and the value is reported.
 */
#include "app/design/design_menu_panel.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_typography.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvik::design {

// Keeps the index of its entry rather than a copy and looks it up in the panel's list, which does
// not change after the panel is constructed.
class DesignMenuRow final : public QWidget
{
public:
    DesignMenuRow(DesignMenuPanel *panel, int index) : QWidget(panel), m_panel(panel), m_index(index)
    {
        const DesignMenuEntry &e = entry();
        switch (e.kind) {
        case DesignMenuEntry::Kind::Action:
        case DesignMenuEntry::Kind::Submenu:
            setObjectName(QStringLiteral("menu-entry-") + e.label);
            setFixedHeight(DesignMenuPanel::entryHeight);
            setCursor(Qt::PointingHandCursor);
            setAccessibleName(e.label);
            break;
        case DesignMenuEntry::Kind::Caption:
            setObjectName(QStringLiteral("menu-caption-") + e.label);
            setFixedHeight(32);
            setAccessibleName(e.label);
            break;
        case DesignMenuEntry::Kind::Divider:
            setObjectName(QStringLiteral("menu-divider"));
            // Room for the one-pixel line that paintEvent draws at y 8: 8 above, 1 for the line, 8
            // below.
            setFixedHeight(17);
            break;
        }
    }

    const DesignMenuEntry &entry() const { return m_panel->m_entries.at(m_index); }
    bool isInteractive() const
    {
        return entry().kind == DesignMenuEntry::Kind::Action || entry().kind == DesignMenuEntry::Kind::Submenu;
    }

    // Adds up the same gaps that paintEvent uses, so a row given this width shows its label whole.
    // For a label 100 wide, an action asks for 16 + 100 + 16 + 32 = 164 and a submenu, with its
    // chevron, for 194.
    QSize sizeHint() const override
    {
        const DesignMenuEntry &e = entry();
        const QFontMetrics metrics(designFont(TextStyle::BodyMedium, font()));
        int width = 16 + metrics.horizontalAdvance(e.label) + 16;
        if (e.kind != DesignMenuEntry::Kind::Caption)
            width += 20 + 12;
        if (e.kind == DesignMenuEntry::Kind::Submenu)
            width += 12 + 18;
        return QSize(width, height());
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_hovered = isInteractive();
        update();
        // Reported for captions and dividers too, so an owner that closes on leave sees the
        // pointer as still inside the menu.
        m_panel->rowEntered(this);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hovered = false;
        update();
        m_panel->rowLeft(this);
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that took the press, even when the pointer has moved
        // off it. Testing the position lets the user drag away to cancel.
        if (event->button() == Qt::LeftButton && isInteractive() && rect().contains(event->position().toPoint())) {
            event->accept();
            // The last use of the row here: the choice may lead the owner to delete the menu and
            // its rows.
            m_panel->rowActivated(this);
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    // Accepting the press keeps it from passing on to the parent widgets and brings the release to
    // this row.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void paintEvent(QPaintEvent *) override
    {
        const DesignColors colors = DesignColors::of(this);
        const DesignMenuEntry &e = entry();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (e.kind == DesignMenuEntry::Kind::Divider) {
            painter.fillRect(QRect(0, 8, width(), 1), colors.outlineVariant);
            return;
        }
        if (e.kind == DesignMenuEntry::Kind::Caption) {
            painter.setFont(designFont(TextStyle::LabelMedium, font()));
            painter.setPen(colors.onSurfaceVariant);
            painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, e.label);
            return;
        }
        // A submenu's row stays tinted while its submenu is open, although the pointer has moved
        // on into it. The three reasons share one tint and do not add up.
        if (m_hovered || m_panel->m_submenuRow == this || m_panel->m_keyboardEntry == m_index)
            painter.fillRect(rect(), withOpacity(colors.onSurface, 0.08));
        const QColor ink = e.destructive ? colors.error : colors.onSurface;
        int x = 16;
        paintTintedIcon(painter, e.icon, QRectF(x, (height() - 20) / 2.0, 20, 20), ink);
        x += 20 + 12;
        // The right edge of the label. In a row 200 wide the label runs from 48 to 184, or to 154
        // when a chevron takes 18 and its gap 12.
        int right = width() - 16;
        if (e.kind == DesignMenuEntry::Kind::Submenu) {
            paintTintedIcon(painter, designIcon(DesignIcon::ChevronRight),
                            QRectF(right - 18, (height() - 18) / 2.0, 18, 18), colors.onSurfaceVariant);
            right -= 18 + 12;
        }
        const QFont font = designFont(TextStyle::BodyMedium, this->font());
        painter.setFont(font);
        painter.setPen(ink);
        const QString text = QFontMetrics(font).elidedText(e.label, Qt::ElideRight, std::max(0, right - x));
        painter.drawText(QRect(x, 0, std::max(0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

private:
    // Kept separately because the panel is not the row's parent for long: adding the row to the
    // column layout moves it into the scrolled content widget.
    DesignMenuPanel *m_panel;
    int m_index;
    bool m_hovered = false;
};

DesignMenuPanel::DesignMenuPanel(QList<DesignMenuEntry> entries, QWidget *parent)
    : QWidget(parent), m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("design-menu"));
    setFocusPolicy(Qt::StrongFocus);
    // An explicit hide, so that the window does not show the panel along with its other children
    // before it is opened.
    hide();
    auto *layout = new QVBoxLayout(this);
    // One pixel at the sides leaves the painted outline uncovered. The 8 at the top is counted on
    // by openSubmenuFor to line up a submenu with its row.
    layout->setContentsMargins(1, 8, 1, 8);
    layout->setSpacing(0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("design-menu-entries"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < m_entries.size(); ++i) {
        auto *row = new DesignMenuRow(this, i);
        m_rows.append(row);
        column->addWidget(row);
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("design-menu-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width, so rows fill the panel and their tint reaches both
    // edges.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(content);
    // The panel paints the menu's surface; the scroll area only clips and moves the entries.
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
}

QSize DesignMenuPanel::sizeHint() const
{
    // A scroll area asks for far less than its content at most: the menu's own size is that
    // of all its entries, and openAt cuts it to the window.
    const QMargins margins = layout()->contentsMargins();
    // Three actions, for example, give 3 * 48 + 8 + 8 = 160 in height.
    return m_scroll->widget()->sizeHint() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

DesignMenuPanel::~DesignMenuPanel()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
    // The submenu is a child of the window, not of this panel, so Qt would not delete it here. The
    // pointer is null if the window has deleted it first.
    delete m_submenu;
}

DesignMenuPanel *DesignMenuPanel::rootPanel()
{
    DesignMenuPanel *panel = this;
    while (panel->m_parentPanel)
        panel = panel->m_parentPanel;
    return panel;
}

// Follows the chain of submenus downwards, since they are siblings of this panel in the window and
// isAncestorOf alone would miss them.
bool DesignMenuPanel::containsInTree(const QWidget *widget) const
{
    for (const DesignMenuPanel *panel = this; panel; panel = panel->m_submenu)
        if (widget == panel || panel->isAncestorOf(widget))
            return true;
    return false;
}

// Finds actions and submenus only, as captions and dividers are named differently. With equal
// labels the first row wins.
QWidget *DesignMenuPanel::entryWidget(const QString &label) const
{
    const QString name = QStringLiteral("menu-entry-") + label;
    for (DesignMenuRow *row : m_rows)
        if (row->objectName() == name)
            return row;
    return nullptr;
}

QString DesignMenuPanel::keyboardEntry() const
{
    DesignMenuRow *row = rowAt(m_keyboardEntry);
    return row ? row->entry().label : QString();
}

DesignMenuRow *DesignMenuPanel::rowAt(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

void DesignMenuPanel::takeFocus()
{
    // A second call while the menu is open keeps the first widget, so the menu does not remember
    // itself as the place to return to.
    if (!m_focusBefore)
        m_focusBefore = QApplication::focusWidget();
    setFocus(Qt::PopupFocusReason);
}

void DesignMenuPanel::openBelow(QWidget *anchor)
{
    m_anchor = anchor;
    QWidget *window = anchor->window();
    openAt(window, anchor->mapTo(window, QPoint(0, anchor->height())), -1);
}

// Places the panel in the window's coordinates. `flipRightEdge` is the x its right edge goes to
// when it does not fit on the right, or -1 to push it against the window's edge. In a window 1000
// wide, a submenu 240 wide wanted at 940 with a flip edge of 700 lands at 460; with -1 it would
// land at 760.
void DesignMenuPanel::openAt(QWidget *window, QPoint topLeft, int flipRightEdge)
{
    if (parentWidget() != window)
        setParent(window);
    const QSize natural = sizeHint();
    // Taller than the window: as tall as the window, and the entries scroll.
    const int shown = std::min(natural.height(), window->height());
    // When the entries scroll, the bar's width is added so that it does not take its space from
    // the labels. Labels too long for the limit of 360 are elided by their rows.
    const int scrollBar = shown < natural.height() ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    const int width = std::clamp(natural.width() + scrollBar, 200, 360);
    resize(width, shown);
    QPoint pos = topLeft;
    if (pos.x() + width > window->width())
        pos.setX(flipRightEdge >= 0 ? flipRightEdge - width : window->width() - width);
    // Applied after the flip, so the left edge stays in view even where there is too little room
    // on either side. The height was cut to the window's, so moving up is enough to fit
    // vertically.
    pos.setX(std::max(0, pos.x()));
    pos.setY(std::max(0, std::min(pos.y(), window->height() - height())));
    move(pos);
    raise();
    show();
    m_open = true;
    // Submenus are covered by the root's filter. A second filter would handle the same key twice,
    // and the flag keeps reopening from installing this one again.
    if (!m_parentPanel && !m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

// May be called on a closed menu, which then emits nothing. Submenus close first, each emitting
// its own closed().
void DesignMenuPanel::closeMenu()
{
    closeSubmenu();
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (!m_open)
        return;
    // Cleared before anything that can call back in, so a nested call stops at the check above and
    // closed() is emitted once per opening.
    m_open = false;
    setKeyboardEntry(-1);
    m_keyboardPanel = nullptr;
    // Read before hide(), which takes the focus away. The focus goes back only if the menu still
    // had it; a user who has moved elsewhere is left there.
    const bool hadFocus = hasFocus();
    hide();
    if (QPointer<QWidget> before = std::exchange(m_focusBefore, nullptr); before && hadFocus)
        before->setFocus(Qt::PopupFocusReason);
    emit closed();
}

// Closes the submenu but keeps the panel in m_submenu until openSubmenuFor replaces it, so ask
// isOpen() rather than test the pointer.
void DesignMenuPanel::closeSubmenu()
{
    if (m_submenu)
        m_submenu->closeMenu();
    DesignMenuRow *row = m_submenuRow;
    m_submenuRow = nullptr;
    if (row)
        row->update();
}

// An index without a row, such as -1, clears the mark. Both the old and the new row need a
// repaint, as the tint is read from m_keyboardEntry.
void DesignMenuPanel::setKeyboardEntry(int index)
{
    DesignMenuRow *before = rowAt(m_keyboardEntry);
    m_keyboardEntry = index;
    if (before)
        before->update();
    if (DesignMenuRow *row = rowAt(index)) {
        row->update();
        m_scroll->ensureWidgetVisible(row, 0, 0);
    }
}

// Goes to the next interactive row from `from`, wrapping at both ends and skipping captions and
// dividers. With 5 rows, 4 and step 1 give 0, while 0 and step -1 give 4. Starting from -1 or from
// the count reaches the first or last row. If no row is interactive, or there are none, the mark
// stays as it was.
void DesignMenuPanel::moveKeyboardEntry(int from, int step)
{
    const int count = int(m_rows.size());
    for (int i = 1; i <= count; ++i) {
        const int index = ((from + step * i) % count + count) % count;
        if (m_rows.at(index)->isInteractive()) {
            setKeyboardEntry(index);
            return;
        }
    }
}

bool DesignMenuPanel::takeKey(int key)
{
    DesignMenuPanel *root = rootPanel();
    // Only the root's m_keyboardPanel counts. When that submenu has been closed or deleted, for
    // instance by the pointer, keys fall back to the root.
    DesignMenuPanel *level =
        root->m_keyboardPanel && root->m_keyboardPanel->isOpen() ? root->m_keyboardPanel.data() : root;
    const int count = int(level->m_rows.size());
    switch (key) {
    case Qt::Key_Down:
        level->moveKeyboardEntry(level->m_keyboardEntry < 0 ? -1 : level->m_keyboardEntry, 1);
        return true;
    case Qt::Key_Up:
        level->moveKeyboardEntry(level->m_keyboardEntry < 0 ? count : level->m_keyboardEntry, -1);
        return true;
    case Qt::Key_Home:
        level->moveKeyboardEntry(-1, 1);
        return true;
    case Qt::Key_End:
        level->moveKeyboardEntry(count, -1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Right: {
        // Without an entry of the keyboard's, the key stays the anchor's (Space presses it).
        DesignMenuRow *row = level->rowAt(level->m_keyboardEntry);
        if (!row)
            return false;
        // Right on an action does nothing but is still taken, so it does not reach the anchor.
        if (key == Qt::Key_Right && row->entry().kind != DesignMenuEntry::Kind::Submenu)
            return true;
        if (row->entry().kind == DesignMenuEntry::Kind::Submenu) {
            // Leaves a submenu alone that the pointer has already opened; the keyboard then moves
            // into that same panel.
            level->openSubmenuFor(row);
            if (DesignMenuPanel *submenu = level->m_submenu) {
                root->m_keyboardPanel = submenu;
                submenu->moveKeyboardEntry(-1, 1);
            }
            return true;
        }
        level->rowActivated(row);
        return true;
    }
    case Qt::Key_Left:
        // At the root there is nothing to go back to, so Left is left to the widget with the
        // focus.
        if (!level->m_parentPanel)
            return false;
        // The parent level still has its own keyboard entry, so the mark is back on the submenu's
        // row.
        level->m_parentPanel->closeSubmenu();
        root->m_keyboardPanel = level->m_parentPanel;
        return true;
    default:
        return false;
    }
}

void DesignMenuPanel::keyPressEvent(QKeyEvent *event)
{
    // A menu opened without the filter (a submenu that has the focus) still takes its keys.
    if (takeKey(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// An action closes an open submenu; captions and dividers leave it open, so the pointer can pass
// over them.
void DesignMenuPanel::rowEntered(DesignMenuRow *row)
{
    emit rootPanel()->pointerEntered();
    if (row->entry().kind == DesignMenuEntry::Kind::Submenu)
        openSubmenuFor(row);
    else if (row->isInteractive())
        closeSubmenu();
}

void DesignMenuPanel::rowLeft(DesignMenuRow *)
{
    // Moving from row to row gives a leave and then an enter, so an owner should close after a
    // delay that pointerEntered() cancels.
    emit rootPanel()->pointerLeft();
}

void DesignMenuPanel::rowActivated(DesignMenuRow *row)
{
    if (row->entry().kind == DesignMenuEntry::Kind::Submenu)
        openSubmenuFor(row);
    else
        rootPanel()->choose(row->entry());
}

void DesignMenuPanel::openSubmenuFor(DesignMenuRow *row)
{
    if (m_submenuRow == row && m_submenu && m_submenu->isOpen())
        return;
    closeSubmenu();
    // Built anew for each opening. Deleting the old panel also deletes any submenu below it,
    // through the destructor.
    delete m_submenu;
    m_submenu = new DesignMenuPanel(row->entry().entries, parentWidget());
    m_submenu->setObjectName(QStringLiteral("design-submenu-") + row->entry().label);
    // Must be set before openAt, which would otherwise treat the panel as a root and install a
    // filter for it.
    m_submenu->m_parentPanel = this;
    m_submenuRow = row;
    QWidget *window = parentWidget();
    const QPoint rowTopLeft = row->mapTo(window, QPoint(0, 0));
    // Starts 8 higher than the row to make up for the top margin: for a row at y 148 the panel
    // goes to 140 and its first entry to 148. If it does not fit on the right, it goes to the left
    // of this panel.
    m_submenu->openAt(window, QPoint(geometry().right() + 1, rowTopLeft.y() - 8), geometry().left());
    row->update();
}

void DesignMenuPanel::choose(const DesignMenuEntry &entry)
{
    // Copy first: closing may lead the owner to rebuild or delete this menu.
    const QVariant value = entry.value;
    const std::function<void()> onChosen = entry.onChosen;
    // Handlers of closed() and onChosen may delete the panel; the value is then not reported.
    QPointer<DesignMenuPanel> self(this);
    closeMenu();
    if (onChosen)
        onChosen();
    if (self)
        emit chosen(value);
}

void DesignMenuPanel::paintEvent(QPaintEvent *)
{
    const DesignColors colors = DesignColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(colors.surface);
    // Half a pixel inwards, so the one-pixel outline falls on whole pixels and is not cut at the
    // edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

bool DesignMenuPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A press outside closes the menu but is not consumed, so it still reaches what was clicked. A
    // press on the anchor is left for the anchor to handle. The filter sees objects of every kind,
    // hence the type check before the cast.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto *widget = static_cast<QWidget *>(watched);
        const bool onAnchor = m_anchor && (widget == m_anchor || m_anchor->isAncestorOf(widget));
        if (!containsInTree(widget) && !onAnchor)
            closeMenu();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Consumed wherever the focus is, so Escape closes the menu and does nothing else.
        closeMenu();
        return true;
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Only keys meant for the menu: a hover menu stays open while the trader types
        // elsewhere in the window.
        const auto *widget = static_cast<QWidget *>(watched);
        const bool onAnchor = m_anchor && (widget == m_anchor || m_anchor->isAncestorOf(widget));
        if ((containsInTree(widget) || onAnchor) && takeKey(static_cast<QKeyEvent *>(event)->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

DesignMenuPanel *openDesignMenu(QWidget *anchor, QList<DesignMenuEntry> entries,
                                std::function<void(const QVariant &value)> onChosen)
{
    auto *panel = new DesignMenuPanel(std::move(entries), anchor->window());
    if (onChosen)
        QObject::connect(panel, &DesignMenuPanel::chosen, panel, std::move(onChosen));
    // Deferred deletion matters here: choose() emits chosen() after closed(), and the panel must
    // still exist then. Callers that keep the returned pointer should expect it to go away after
    // closing.
    QObject::connect(panel, &DesignMenuPanel::closed, panel, &QObject::deleteLater);
    panel->openBelow(anchor);
    // After opening, since a hidden widget does not get the focus at once.
    panel->takeFocus();
    return panel;
}

} // namespace korvik::design
