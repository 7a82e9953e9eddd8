#pragma once

#include "core/forms/description_editor/description_text_edit.h"

class QCompleter;

namespace korvik::invoices {

// The description input of ServiceDescriptionField: one line that grows with the text, and
// the keys a completer popup needs. QCompleter hands key presses to the widget's event()
// directly (no event filter sees them), and only takes Enter, Tab and Escape itself when the
// widget leaves them unaccepted, so that has to happen here.
class ServiceDescriptionEdit : public forms::DescriptionTextEdit
{
    Q_OBJECT

public:
    ServiceDescriptionEdit(forms::DescriptionController *controller, QWidget *parent = nullptr);

    void setCompleter(QCompleter *completer) { m_completer = completer; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int heightForLines() const;
    void fitHeight();

    QCompleter *m_completer = nullptr;
};

} // namespace korvik::invoices
