#pragma once

#include "app/design/design_icons.h"
#include "app/theme/color.h"

#include <QColor>
#include <QWidget>

namespace korvik::design {

// A circle 44 across whose icon and colour tell the kind of a tax by its name.
class LumenoTaxIcon : public QWidget
{
    Q_OBJECT

public:
    struct Style
    {
        DesignIcon icon;
        QColor circle;
    };

    // The same dark ink in light and dark themes: the circles are always light.
    static constexpr QRgb iconInk = theme::colors::navigationNavy;

    explicit LumenoTaxIcon(const QString &taxName, QWidget *parent = nullptr);

    // The first matching rule wins: "porez", then "zdrav", then "nezapos", else a person.
    static Style styleFor(const QString &taxName);
    Style style() const { return m_style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
};

} // namespace korvik::design
