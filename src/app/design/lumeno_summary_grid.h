#pragma once

#include <QList>
#include <QWidget>

namespace korvik::design {

// Summary cards side by side in equal shares and equal heights when offered at least 840,
// else stacked; 16 between them either way.
class LumenoSummaryGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sideBySideWidth = 840;

    explicit LumenoSummaryGrid(const QList<QWidget *> &children, QWidget *parent = nullptr);

    bool isSideBySide() const;
};

} // namespace korvik::design
