#pragma once

#include "app/design/design_menu_entry.h"

#include <QPointer>
#include <QWidget>

namespace korvik::design {

class DesignMenuRow;

// A drop-down menu drawn as a panel inside the window rather than as a popup window.
// A popup grabs the mouse, so menus that open on hover could never notice the pointer
// leaving; inside the window every entry sees its own enter and leave.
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

    QList<DesignMenuEntry> m_entries;
    QPointer<DesignMenuPanel> m_submenu;
    QPointer<DesignMenuRow> m_submenuRow;
    QPointer<QWidget> m_anchor;
    DesignMenuPanel *m_parentPanel = nullptr;
    bool m_open = false;
    bool m_filtering = false;
};

// Opens a menu below `anchor` that deletes itself once closed, and reports the chosen
// value to `onChosen` (for menus opened by a click, such as a page's further actions).
DesignMenuPanel *openDesignMenu(QWidget *anchor, QList<DesignMenuEntry> entries,
                                std::function<void(const QVariant &value)> onChosen = {});

} // namespace korvik::design
