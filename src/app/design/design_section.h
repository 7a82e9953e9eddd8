#pragma once

#include <QWidget>

namespace korvik::design {

// A titled block: the title (and an optional action beside it), 12 of space, the child.
class DesignSection : public QWidget
{
    Q_OBJECT

public:
    DesignSection(const QString &title, QWidget *child, QWidget *action = nullptr, QWidget *parent = nullptr);
};

} // namespace korvik::design
