/*
 * Keeps a multi-line text input exactly as tall as its wrapped text, with no scroll bars. Two
 * events lead to fitHeight(): a new document size and a resize, as a new width wraps the text
 * differently. heightForLines() is the one source of the height, used by the size hints and by the
 * fixed height alike.
 */
#include "features/invoices/presentation/editor/service_description_edit.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QCompleter>
#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>

namespace korvik::invoices {

ServiceDescriptionEdit::ServiceDescriptionEdit(forms::DescriptionController *controller, QWidget *parent)
    : forms::DescriptionTextEdit(controller, parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ServiceDescriptionEdit::fitHeight);
    fitHeight();
}

QSize ServiceDescriptionEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), heightForLines()};
}

QSize ServiceDescriptionEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightForLines()};
}

// An empty document still counts as one line. For example, 3 lines at a spacing of 16, a document
// margin of 4, no contents margins and a frame of 1 give 48 + 8 + 0 + 2 = 58.
int ServiceDescriptionEdit::heightForLines() const
{
    // The plain-text layout measures its height in visual lines, not pixels.
    const int lines = std::max(1, int(document()->documentLayout()->documentSize().height()));
    const QMargins margins = contentsMargins();
    const int documentMargin = int(document()->documentMargin());
    return lines * fontMetrics().lineSpacing() + 2 * documentMargin + margins.top() + margins.bottom() +
           2 * frameWidth();
}

void ServiceDescriptionEdit::fitHeight()
{
    const int height = heightForLines();
    // Acting only on a difference ends the cycle in which setFixedHeight() causes a resize that
    // calls this again. The minimumHeight() test covers a widget that happens to have the right
    // height but is not fixed to it yet.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void ServiceDescriptionEdit::resizeEvent(QResizeEvent *event)
{
    forms::DescriptionTextEdit::resizeEvent(event);
    fitHeight();
}

void ServiceDescriptionEdit::keyPressEvent(QKeyEvent *event)
{
    if (m_completer && m_completer->popup() && m_completer->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Returning before the base class also keeps Enter from adding a line break while the
            // popup is open. Other keys go on as ordinary typing.
            event->ignore();
            return;
        default:
            break;
        }
    }
    forms::DescriptionTextEdit::keyPressEvent(event);
}

void ServiceDescriptionEdit::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the press first, so listeners of pressed() run after it.
    forms::DescriptionTextEdit::mousePressEvent(event);
    emit pressed();
}

} // namespace korvik::invoices
