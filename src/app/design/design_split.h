#pragma once

#include <QWidget>

namespace korvik::design {

// Main and side by side (7:3, 16 apart, aligned at the top) when offered at least
// `breakpoint`, else main above side at full width.
class DesignSplit : public QWidget
{
    Q_OBJECT

public:
    DesignSplit(QWidget *main, QWidget *side, int breakpoint, QWidget *parent = nullptr);

    bool isSideBySide() const;
};

} // namespace korvik::design
