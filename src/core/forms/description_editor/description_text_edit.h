#pragma once

#include "core/forms/description_editor/description_controller.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace korvik::forms {

class DescriptionHighlighter;

// The multi-line field of an item description: every edit and selection change goes
// through the controller, and the controller's masks are drawn on the text. The styles are
// painted by a highlighter, so they never enter the document or its undo history.
class DescriptionTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DescriptionTextEdit(DescriptionController *controller, QWidget *parent = nullptr);

    DescriptionController *controller() const { return m_controller; }

private:
    void pushToController();
    void pullFromController();
    QString editorText() const;

    QPointer<DescriptionController> m_controller;
    DescriptionHighlighter *m_highlighter = nullptr;
    bool m_syncing = false;
};

} // namespace korvik::forms
