#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace korvik::design {

// A card of the theme (card colour, radius 8, a 1 px border, a faint shadow) that can be
// one tap target. Without an action it does not react to the pointer at all.
class DesignCard : public QWidget
{
    Q_OBJECT

public:
    explicit DesignCard(QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return static_cast<bool>(m_onTap); }
    // A fill of the card's own in place of the theme's card colour; invalid restores it.
    void setFill(const QColor &fill);
    // Runs the action as a tap would.
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    virtual QColor fillColor() const;

private:
    std::function<void()> m_onTap;
    QColor m_fill;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace korvik::design
