#pragma once

#include <QWidget>

namespace korvik::app {

// Stands in for the root widget until the start-up gates exist.
class PlaceholderRoot : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderRoot(QWidget *parent = nullptr);
};

} // namespace korvik::app
