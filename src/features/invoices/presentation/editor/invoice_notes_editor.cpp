/*
 * Lets the user tick note templates, write a custom note and store that note as a new template.
 * setNotes pushes the owner's state in with signals blocked, while user edits update m_selectedIds
 * or the text field and emit changed(), after which the owner reads the values back. m_boxes and
 * m_templates run in parallel, entry by entry, so a change to the templates has to be followed by
 * rebuildLines. addCustomNote awaits the function given by setAddNote or bindToWorkspace and then
 * updates the list, the selection and the text together.
 */
#include "features/invoices/presentation/editor/invoice_notes_editor.h"

#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/section_heading.h"
#include "features/settings/data/invoice_settings_repository.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QVBoxLayout>

namespace korvik::invoices {

using settings::InvoiceNoteTemplate;

namespace {

constexpr int kCustomNoteLines = 4;

} // namespace

InvoiceNotesEditor::InvoiceNotesEditor(QWidget *parent)
    : QWidget(parent), m_lines(new QVBoxLayout),
      m_empty(new QLabel(QStringLiteral("Nema definisanih napomena u podešavanjima."))),
      m_customNote(new QPlainTextEdit), m_addButton(new QPushButton(QStringLiteral("Dodaj napomenu")))
{
    setObjectName(QStringLiteral("invoiceNotesEditor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new forms::SectionHeading(QStringLiteral("Napomene"), true));
    m_empty->setObjectName(QStringLiteral("invoiceNotesEmpty"));
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
    column->addLayout(m_lines);

    auto *label = new QLabel(QStringLiteral("Prilagođena napomena"));
    label->setProperty("role", QStringLiteral("fieldLabel"));
    label->setBuddy(m_customNote);
    column->addWidget(label);
    m_customNote->setObjectName(QStringLiteral("customInvoiceNoteField"));
    m_customNote->setPlaceholderText(QStringLiteral("Unesite dodatnu napomenu po želji"));
    // Tab moves on to the next widget instead of typing a tab character into the note.
    m_customNote->setTabChangesFocus(true);
    const QFontMetrics metrics(m_customNote->font());
    // Text lines plus the document margin and frame on both edges: with a line spacing of 16, a
    // margin of 4 and a frame of 1 this gives 4 * 16 + 2 * 4 + 2 * 1 = 74 pixels.
    m_customNote->setFixedHeight(kCustomNoteLines * metrics.lineSpacing() +
                                 2 * int(m_customNote->document()->documentMargin()) + 2 * m_customNote->frameWidth());
    column->addWidget(m_customNote);
    connect(m_customNote, &QPlainTextEdit::textChanged, this, &InvoiceNotesEditor::changed);

    m_addButton->setObjectName(QStringLiteral("addInvoiceNoteButton"));
    m_addButton->setProperty("variant", QStringLiteral("text"));
    m_addButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    connect(m_addButton, &QPushButton::clicked, this, [this] { app::startTask(addCustomNote()); });
    column->addWidget(m_addButton, 0, Qt::AlignLeft);
    rebuildLines();
    refreshButton();
}

void InvoiceNotesEditor::setNotes(const QList<InvoiceNoteTemplate> &templates, const QSet<QString> &selectedIds,
                                  const QString &customNote)
{
    // Compared before the assignment below. With equal templates the check boxes survive, so an
    // owner may push the state back from its changed() handler without deleting the box that is
    // still emitting.
    const bool rebuild = templates != m_templates;
    m_templates = templates;
    m_selectedIds = selectedIds;
    if (rebuild)
        rebuildLines();
    else
        refreshLines();
    // Setting the same text again would reset the cursor and the undo history while the user
    // types.
    if (m_customNote->toPlainText() != customNote) {
        const QSignalBlocker blocker(m_customNote);
        m_customNote->setPlainText(customNote);
    }
}

void InvoiceNotesEditor::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    m_customNote->setReadOnly(!editable);
    m_customNote->setEnabled(editable);
    for (QCheckBox *box : std::as_const(m_boxes))
        box->setEnabled(editable);
    refreshButton();
}

void InvoiceNotesEditor::setAddNote(AddNote addNote)
{
    m_addNote = std::move(addNote);
}

void InvoiceNotesEditor::bindToWorkspace(app::providers::ProviderContainer &container)
{
    std::shared_ptr<settings::InvoiceSettingsRepository> repository =
        container.read(app::invoiceSettingsRepositoryProvider);
    // The lambda shares ownership of the repository, so it stays usable for as long as the editor
    // holds the function.
    setAddNote([repository](QString text) { return repository->addNote(std::move(text)); });
    // The connection does not keep the container alive; once it is gone, libraryChanged does
    // nothing here.
    QPointer<app::providers::ProviderContainer> guard(&container);
    connect(this, &InvoiceNotesEditor::libraryChanged, this, [guard] {
        if (guard)
            guard->invalidate(app::invoiceSettingsProvider);
    });
}

QString InvoiceNotesEditor::customNote() const
{
    return m_customNote->toPlainText();
}

void InvoiceNotesEditor::rebuildLines()
{
    // Deleting a box also takes it out of the layout and drops its connection.
    for (QCheckBox *box : std::as_const(m_boxes))
        delete box;
    m_boxes.clear();
    for (const InvoiceNoteTemplate &note : std::as_const(m_templates)) {
        auto *box = new QCheckBox(note.text, this);
        box->setObjectName(QStringLiteral("invoiceNote-") + note.id);
        box->setEnabled(m_editable);
        // Copied for the lambda, because the note reference points into m_templates, which later
        // pushes replace.
        const QString id = note.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool ticked) {
            if (ticked)
                m_selectedIds.insert(id);
            else
                m_selectedIds.remove(id);
            emit changed();
        });
        m_lines->addWidget(box);
        m_boxes.append(box);
    }
    m_empty->setVisible(m_templates.isEmpty());
    refreshLines();
}

// Brings the ticks in line with m_selectedIds without emitting changed(). Selected ids that have
// no template get no box but stay in the set.
void InvoiceNotesEditor::refreshLines()
{
    for (qsizetype i = 0; i < m_boxes.size(); ++i) {
        QCheckBox *box = m_boxes.at(i);
        const bool ticked = m_selectedIds.contains(m_templates.at(i).id);
        if (box->isChecked() != ticked) {
            const QSignalBlocker blocker(box);
            box->setChecked(ticked);
        }
    }
}

void InvoiceNotesEditor::refreshButton()
{
    m_addButton->setVisible(m_editable);
    m_addButton->setEnabled(!m_busy);
}

QCoro::Task<> InvoiceNotesEditor::addCustomNote()
{
    const QString text = customNote();
    // Blankness is judged on the trimmed text, but the note is passed on as typed. Without an add
    // function the click has no effect.
    if (m_busy || !m_editable || text.trimmed().isEmpty() || !m_addNote)
        co_return;
    QPointer<InvoiceNotesEditor> self(this);
    m_busy = true;
    refreshButton();
    // A copy in this frame, so the callable outlives both a later setAddNote and the editor itself
    // during the wait.
    const AddNote addNote = m_addNote;
    std::optional<InvoiceNoteTemplate> added;
    try {
        added = co_await addNote(text);
    } catch (...) {
        added = std::nullopt;
    }
    // The editor may have been destroyed during the wait, so no member is touched before this
    // test.
    if (!self)
        co_return;
    if (added) {
        // The returned note can already be listed, for example when a push delivered it during the
        // wait; it is then only ticked, not appended twice.
        const bool known = std::any_of(m_templates.cbegin(), m_templates.cend(),
                                       [&added](const InvoiceNoteTemplate &note) { return note.id == added->id; });
        if (!known) {
            m_templates.append(*added);
            rebuildLines();
        }
        // Inserted after a possible rebuild, so refreshLines is what ticks the box, whether it is
        // new or was there before.
        m_selectedIds.insert(added->id);
        refreshLines();
        {
            // Blocked so that the new tick and the emptied note reach the owner as one changed(),
            // not as two with a half-updated state in between.
            const QSignalBlocker blocker(m_customNote);
            m_customNote->clear();
        }
        emit changed();
        emit libraryChanged();
        forms::showActionFeedback(this, QStringLiteral("Napomena je dodata u biblioteku."));
    } else {
        forms::showActionFeedback(this, QStringLiteral("Napomena nije sačuvana."), forms::FeedbackKind::Error);
    }
    // Cleared after the signals, so isBusy() is still true inside their directly connected
    // handlers.
    m_busy = false;
    refreshButton();
}

} // namespace korvik::invoices
