#pragma once

#include "app/design/design_card.h"

#include <QIcon>

#include <optional>

namespace korvik::design {

class DesignLabel;

// A figure card: icon tile, label, value and an optional caption, tinted with its accent
// (the primary colour unless given); a highlighted one is filled with the accent.
class DesignMetric : public DesignCard
{
    Q_OBJECT

public:
    DesignMetric(const QString &label, const QString &value, const std::optional<QString> &caption, const QIcon &icon,
                 const std::optional<QColor> &color = std::nullopt, bool highlighted = false,
                 std::function<void()> onTap = {}, QWidget *parent = nullptr);

    QColor accent() const;
    QColor textColor() const;
    bool isHighlighted() const { return m_highlighted; }

protected:
    QColor fillColor() const override;

private:
    std::optional<QColor> m_color;
    bool m_highlighted;
};

} // namespace korvik::design
