#pragma once

#include "app/design/design_menu_entry.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace korvik::design {

class DesignMenuRow;

// A drop-down menu drawn as a panel inside the window rather than as a popup window.
// A popup grabs the mouse, so menus that open on hover could never notice the pointer
// leaving; inside the window every entry sees its own enter and leave.
//
// A menu taller than the window scrolls. The keyboard reaches every entry: Up, Down, Home
// and End move the keyboard's entry (kept in view), Enter, Return or Space choose it, Right
// opens a submenu and Left closes it, Escape closes the menu. Keys count while the focus is
// in the menu or on its anchor; a menu opened by a click (openDesignMenu) takes the focus
// and gives it back when it closes.
class DesignMenuPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int entryHeight = 48;

    explicit DesignMenuPanel(QList<DesignMenuEntry> entries, QWidget *parent = nullptr);
    ~DesignMenuPanel() override;

    // Opens below `anchor`, inside its window, and keeps within the window's edges.
    void openBelow(QWidget *anchor);
    // Closes this menu and every submenu opened from it.
    void closeMenu();
    bool isOpen() const { return m_open; }

    // The entry row showing `label` (objectName "menu-entry-" plus the label), at this level.
    QWidget *entryWidget(const QString &label) const;
    // The label of the entry the keyboard is on at this level, or empty.
    QString keyboardEntry() const;
    // The part of the entries the menu shows when it is shorter than they are.
    QScrollArea *scrollArea() const { return m_scroll; }
    // Takes the keyboard focus, given back to the widget that had it when the menu closes.
    void takeFocus();

    QSize sizeHint() const override;
    // The submenu open from this menu, or null.
    DesignMenuPanel *openSubmenu() const { return m_submenu; }
    const QList<DesignMenuEntry> &entries() const { return m_entries; }

signals:
    // An action entry at any depth was chosen; the menu has already closed.
    void chosen(const QVariant &value);
    // The pointer entered or left one of the entries, at any depth.
    void pointerEntered();
    void pointerLeft();
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DesignMenuRow;

    DesignMenuPanel *rootPanel();
    bool containsInTree(const QWidget *widget) const;
    void openAt(QWidget *window, QPoint topLeft, int flipRightEdge);
    void rowEntered(DesignMenuRow *row);
    void rowLeft(DesignMenuRow *row);
    void rowActivated(DesignMenuRow *row);
    void openSubmenuFor(DesignMenuRow *row);
    void closeSubmenu();
    void choose(const DesignMenuEntry &entry);
    // The menu, at the deepest level the keyboard is on, takes a key; false when it is not
    // one of the menu's.
    bool takeKey(int key);
    void moveKeyboardEntry(int from, int step);
    void setKeyboardEntry(int index);
    DesignMenuRow *rowAt(int index) const;

    QList<DesignMenuEntry> m_entries;
    QPointer<DesignMenuPanel> m_submenu;
    QPointer<DesignMenuRow> m_submenuRow;
    QPointer<QWidget> m_anchor;
    DesignMenuPanel *m_parentPanel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QList<DesignMenuRow *> m_rows;
    int m_keyboardEntry = -1;
    // The level the keyboard is on (the root's; this menu or one of its open submenus).
    QPointer<DesignMenuPanel> m_keyboardPanel;
    QPointer<QWidget> m_focusBefore;
    bool m_open = false;
    bool m_filtering = false;
};

// Opens a menu below `anchor` that deletes itself once closed, and reports the chosen
// value to `onChosen` (for menus opened by a click, such as a page's further actions).
DesignMenuPanel *openDesignMenu(QWidget *anchor, QList<DesignMenuEntry> entries,
                                std::function<void(const QVariant &value)> onChosen = {});

} // namespace korvik::design
