#pragma once

#include <QList>
#include <QWidget>

namespace korvik::design {

// Actions, each 42 high, in one row of equal shares when offered at least 520, else
// stacked at full width; every action is followed by 8 of space, the last one too.
class LumenoActionRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 520;
    static constexpr int actionHeight = 42;

    explicit LumenoActionRow(const QList<QWidget *> &actions, QWidget *parent = nullptr);

    bool isSideBySide() const;
};

} // namespace korvik::design
