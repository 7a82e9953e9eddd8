#pragma once

#include "app/design/design_menu_entry.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>

namespace korvik::design {

class DesignMenuPanel;

// The button of a navigation item (keyed "nav-" plus the label).
class DesignNavButton : public QAbstractButton
{
    Q_OBJECT

public:
    DesignNavButton(const QString &label, const QIcon &icon, bool selected, bool compact, bool opensOnHover,
                    const QColor &color, QWidget *parent);

    bool isSelected() const { return m_selected; }
    // The highlight laid over the background in the current pointer state (transparent
    // when there is none).
    QColor highlightColor() const;
    QColor backgroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    bool m_compact;
    bool m_opensOnHover;
    QColor m_color;
};

// One section of the top navigation: a button and its drop-down menu, which opens on hover
// when asked to and closes 240 ms after the pointer has left the button and every entry.
class DesignNavItem : public QWidget
{
    Q_OBJECT

public:
    static constexpr int closeDelayMs = 240;

    DesignNavItem(const QString &label, const QIcon &icon, bool selected, bool compact, bool opensOnHover,
                  const QColor &color, std::function<void()> onPressed, QList<DesignMenuEntry> menuEntries,
                  QWidget *parent = nullptr);
    ~DesignNavItem() override;

    DesignNavButton *button() const { return m_button; }
    bool isMenuOpen() const;
    DesignMenuPanel *menu() const { return m_menu; }
    const QTimer &closeTimer() const { return m_closeTimer; }

    void openMenu();
    void closeMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cancelClose();
    // Restarts the delayed close; each leave of the button or an entry calls it.
    void scheduleClose();

    QString m_label;
    bool m_opensOnHover;
    std::function<void()> m_onPressed;
    QList<DesignMenuEntry> m_entries;
    DesignNavButton *m_button;
    QPointer<DesignMenuPanel> m_menu;
    QTimer m_closeTimer;
};

} // namespace korvik::design
