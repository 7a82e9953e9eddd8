#pragma once

#include <QWidget>

namespace korvik::forms {

class DescriptionController;

// Bold, italic, underline and bullet-line buttons for the description being edited. The
// buttons never show whether a style is active; changed() follows every action.
class DescriptionToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit DescriptionToolbar(DescriptionController *controller, QWidget *parent = nullptr);

signals:
    void changed();
};

} // namespace korvik::forms
