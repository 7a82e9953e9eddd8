#pragma once

#include <QWidget>

namespace korvik::design {

// A content frame: the child is exactly as wide as the space offered but never wider than
// `maxWidth`; a capped child is placed by `alignment` (top centre unless given).
class LumenoContent : public QWidget
{
    Q_OBJECT

public:
    static constexpr int contentMaxWidth = 1800;

    explicit LumenoContent(QWidget *child, int maxWidth = contentMaxWidth,
                           Qt::Alignment alignment = Qt::AlignTop | Qt::AlignHCenter, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    int maxWidth() const { return m_maxWidth; }

private:
    QWidget *m_child;
    int m_maxWidth;
};

} // namespace korvik::design
