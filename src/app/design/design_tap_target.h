#pragma once

#include <QWidget>

#include <functional>

namespace korvik::design {

// A widget that is one tap target as a whole: a left click released inside it, or Space or
// Enter while it has the focus, runs its action. It tracks hover and press so subclasses can
// paint the highlight; without an action it leaves every event to QWidget.
class DesignTapTarget : public QWidget
{
    Q_OBJECT

public:
    explicit DesignTapTarget(QWidget *parent = nullptr);

    bool isTappable() const { return static_cast<bool>(m_onTap); }

protected:
    // Stores the action and makes the widget look and take the focus as a tap target does
    // (or as a plain widget does, without one).
    void setTapAction(std::function<void()> onTap);
    void runTapAction();
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_onTap;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace korvik::design
