#pragma once

#include <QList>
#include <QWidget>

namespace korvik::design {

// The heading bar of a table: primary at 5%, rounded top corners, the column titles in one
// row in the label-medium style; `shares` gives each cell the flexible share of its column.
class DesignTableHeading : public QWidget
{
    Q_OBJECT

public:
    explicit DesignTableHeading(const QList<QWidget *> &cells, const QList<int> &shares = {},
                                QWidget *parent = nullptr);

    // Column titles as plain text cells.
    static DesignTableHeading *fromTitles(const QStringList &titles, const QList<int> &shares = {},
                                          QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvik::design
