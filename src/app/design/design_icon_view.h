#pragma once

#include "app/design/design_colors.h"

#include <QIcon>
#include <QWidget>

namespace korvik::design {

// An icon at a fixed size, tinted at paint time with a colour taken from the theme.
class DesignIconView : public QWidget
{
    Q_OBJECT

public:
    using Ink = DesignInk;

    DesignIconView(const QIcon &icon, int size, Ink ink, QWidget *parent = nullptr);

    void setInk(Ink ink);
    QColor currentColor() const;
    int iconSize() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    int m_size;
    Ink m_ink;
};

} // namespace korvik::design
