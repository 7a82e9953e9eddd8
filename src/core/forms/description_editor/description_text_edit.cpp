/*
 * Joins a plain-text widget and the controller in both directions. Edits and cursor moves push the
 * raw text and the selection into the controller; its changed() pulls them back, for example after
 * a bullet or a load. m_syncing is set during either transfer, so the signals a transfer raises do
 * not start another. Both end with a rehighlight, because masks can change while the text stays
 * the same.
 */
#include "core/forms/description_editor/description_text_edit.h"

#include "core/forms/description_editor/description_controller.h"

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace korvik::forms {

// Reads the masks from the controller whenever a block is drawn and keeps no copy. It is owned by
// the document, so the controller is held weakly in case it goes first.
class DescriptionHighlighter : public QSyntaxHighlighter
{
public:
    DescriptionHighlighter(QTextDocument *document, DescriptionController *controller)
        : QSyntaxHighlighter(document), m_controller(controller)
    {
    }

protected:
    void highlightBlock(const QString &text) override
    {
        if (!m_controller)
            return;
        const QList<int> &styles = m_controller->styles();
        // A block's position counts the separators before it as one unit each, just as the
        // controller's text does: in "ab\ncd" the second block starts at 3 and its "c" uses mask
        // 3.
        const int offset = currentBlock().position();
        for (int i = 0; i < text.size(); ++i) {
            const qsizetype at = offset + i;
            // After typing, the highlighter can run before the new text has been pushed, while the
            // mask list is still too short. The rehighlight after the push fills in the rest.
            if (at >= styles.size())
                break;
            const int mask = styles.at(at);
            if (mask == 0)
                continue;
            QTextCharFormat format;
            format.setFontWeight((mask & DescriptionController::Bold) ? 700 : 400);
            format.setFontItalic((mask & DescriptionController::Italic) != 0);
            format.setFontUnderline((mask & DescriptionController::Underline) != 0);
            setFormat(i, 1, format);
        }
    }

private:
    QPointer<DescriptionController> m_controller;
};

DescriptionTextEdit::DescriptionTextEdit(DescriptionController *controller, QWidget *parent)
    : QPlainTextEdit(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("descriptionField"));
    m_highlighter = new DescriptionHighlighter(document(), controller);
    pullFromController();
    connect(document(), &QTextDocument::contentsChanged, this, &DescriptionTextEdit::pushToController);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &DescriptionTextEdit::pushToController);
    connect(this, &QPlainTextEdit::selectionChanged, this, &DescriptionTextEdit::pushToController);
    connect(controller, &DescriptionController::changed, this, &DescriptionTextEdit::pullFromController);
}

QString DescriptionTextEdit::editorText() const
{
    // toPlainText() would turn no-break spaces into spaces; the raw text keeps every unit and
    // only its paragraph separators need to become line breaks.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Both replacements swap one unit for one, so cursor positions in the document also serve as
    // indexes into this text and the masks.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void DescriptionTextEdit::pushToController()
{
    if (m_syncing || !m_controller)
        return;
    const QTextCursor cursor = textCursor();
    m_syncing = true;
    // setValue emits changed() before it returns, which calls pullFromController; the flag makes
    // that call return at once. Anchor and position are passed unsorted, so the direction of the
    // selection survives.
    m_controller->setValue(editorText(), cursor.anchor(), cursor.position());
    m_highlighter->rehighlight();
    m_syncing = false;
}

void DescriptionTextEdit::pullFromController()
{
    if (m_syncing || !m_controller)
        return;
    m_syncing = true;
    if (editorText() != m_controller->text()) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        // Inserting over a full selection is an ordinary edit that can be undone; setPlainText
        // would clear the undo history.
        all.insertText(m_controller->text());
    }
    const int length = int(m_controller->text().size());
    const int base = m_controller->selectionBase();
    const int extent = m_controller->selectionExtent();
    if (base >= 0 && extent >= 0) {
        QTextCursor cursor(document());
        // setPosition ignores a position beyond the end, so both are limited to the length. The
        // anchor is placed first, then the cursor is moved away from it. An unset selection (-1)
        // leaves the cursor as it is.
        cursor.setPosition(qMin(base, length));
        cursor.setPosition(qMin(extent, length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    m_highlighter->rehighlight();
    m_syncing = false;
}

} // namespace korvik::forms
