/*
 * Lists the saved invoice notes as editable rows with a line for adding one. Edits and deletions
 * go into the shared draft by note id, while a new note first goes through the m_addNote callback
 * and enters the draft only when that succeeds. The constructor leaves the list empty, so
 * showTemplates() has to be called once the draft holds its settings. It also rebuilds the rows
 * after an addition or a deletion; typing in a row changes only the draft, so the row keeps its
 * focus.
 */
#include "features/settings/presentation/invoice_note_templates_section.h"

#include "app/hooks/task_runner.h"
#include "core/errors/user_text.h"
#include "core/forms/form_validators.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/form_field.h"
#include "features/settings/presentation/invoice_settings_draft.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::settings {

namespace {

// Shared by the row validator and add(), so that an empty note is refused with the same words in
// both.
const QString kEmptyNote = QStringLiteral("Unesite napomenu.");

// Changes the template `id` of the draft, wherever it stands in the list now.
void editTemplate(InvoiceSettingsDraft *draft, const QString &id,
                  const std::function<void(InvoiceNoteTemplate &)> &edit)
{
    // An id that is no longer in the list matches nothing, so a signal from a row whose note was
    // just deleted changes no other note.
    draft->update([&id, &edit](InvoiceSettings &settings) {
        for (InvoiceNoteTemplate &note : settings.noteLibrary.templates)
            if (note.id == id)
                edit(note);
    });
}

} // namespace

// The form is kept by reference because fields are registered with it each time rows are built,
// not only here; it has to outlive the section.
InvoiceNoteTemplatesSection::InvoiceNoteTemplatesSection(InvoiceSettingsDraft *draft, forms::Form &form,
                                                         AddNote addNote, QWidget *parent)
    : QWidget(parent), m_draft(draft), m_form(form), m_addNote(std::move(addNote))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *rows = new QWidget;
    // The rows have a layout of their own, so showTemplates() can empty it completely without
    // touching the line for new notes.
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    column->addWidget(rows);

    auto *addRow = new QWidget;
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    m_newNote = new QLineEdit;
    m_newNote->setObjectName(QStringLiteral("invoiceSettings-newNote"));
    m_newNote->setPlaceholderText(QStringLiteral("Tekst nove napomene"));
    m_add = new QPushButton(QStringLiteral("Dodaj napomenu"));
    m_add->setObjectName(QStringLiteral("invoiceSettings-addNote"));
    addLayout->addWidget(m_newNote, 1);
    addLayout->addWidget(m_add);
    column->addWidget(addRow);
    connect(m_add, &QPushButton::clicked, this, [this] { app::startTask(add()); });
    connect(m_newNote, &QLineEdit::returnPressed, this, [this] { app::startTask(add()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsCard(QStringLiteral("Napomene"), content));
}

void InvoiceNoteTemplatesSection::showTemplates()
{
    // Taking an item out of a layout frees neither the item nor its widget, so both are deleted
    // here. The widgets go at once, which is why this must not run inside a signal from one of the
    // rows.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<InvoiceNoteTemplate> &templates = m_draft->value().noteTemplates();
    if (templates.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("Nema sačuvanih napomena."));
        empty->setObjectName(QStringLiteral("invoiceNotesEmpty"));
        m_rows->addWidget(empty);
    }
    for (const InvoiceNoteTemplate &note : templates)
        m_rows->addWidget(makeRow(note));
}

QWidget *InvoiceNoteTemplatesSection::makeRow(const InvoiceNoteTemplate &note)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("invoiceNote-") + note.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *isDefault = new QCheckBox(QStringLiteral("Podrazumevana"));
    isDefault->setObjectName(QStringLiteral("invoiceNoteDefault"));
    // Set before the handler is connected, so building a row does not count as an edit.
    isDefault->setChecked(note.isDefault);
    auto *text = new QLineEdit(note.text);
    auto *field =
        forms::FormField::labelled(m_form, text, QStringLiteral("invoiceNoteText"), QStringLiteral("Napomena"));
    // The check uses the normalized text, as add() does, so a text that normalizes to nothing is
    // refused in both places. An absent value is passed on as absent.
    field->setValidator([](const std::optional<QString> &value) {
        return forms::requiredFieldValidator(value ? std::optional(InvoiceNoteLibrary::normalizeText(*value)) : value,
                                             kEmptyNote);
    });
    auto *remove = new QPushButton(QStringLiteral("Obriši"));
    remove->setObjectName(QStringLiteral("invoiceNoteDelete"));
    layout->addWidget(isDefault);
    layout->addWidget(field, 1);
    layout->addWidget(remove, 0, Qt::AlignTop);

    // The handlers outlive the note passed in, which is only a reference, so they carry a copy of
    // its id and look the note up again on each change.
    const QString id = note.id;
    // Only this note's mark is changed; the marks of the other notes stay, so more than one can be
    // a default.
    connect(isDefault, &QCheckBox::toggled, this,
            [this, id](bool on) { editTemplate(m_draft, id, [on](InvoiceNoteTemplate &t) { t.isDefault = on; }); });
    // This signal comes only from typing, not from text set by the program, so no filling flag is
    // needed. The text is stored as typed, without normalizing.
    connect(text, &QLineEdit::textEdited, this, [this, id](const QString &value) {
        editTemplate(m_draft, id, [&value](InvoiceNoteTemplate &t) { t.text = value; });
    });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        m_draft->update([&id](InvoiceSettings &settings) {
            settings.noteLibrary.templates.removeIf([&id](const InvoiceNoteTemplate &t) { return t.id == id; });
        });
        // Rebuilt on the next turn: the button that was clicked belongs to the row.
        QMetaObject::invokeMethod(this, &InvoiceNoteTemplatesSection::showTemplates, Qt::QueuedConnection);
    });
    return row;
}

// Disables only the button. Return in the text field still starts add(), which the m_busy check
// there turns away.
void InvoiceNoteTemplatesSection::updateEnabled()
{
    m_add->setEnabled(!m_busy);
}

// Adds the typed note: empty and duplicate texts are turned away before the callback is awaited.
// The input is cleared after a success or a duplicate, but a failure leaves the text there for
// another try.
QCoro::Task<> InvoiceNoteTemplatesSection::add()
{
    if (m_busy)
        co_return;
    const QString text = InvoiceNoteLibrary::normalizeText(m_newNote->text());
    if (text.isEmpty()) {
        forms::showActionFeedback(this, kEmptyNote, forms::FeedbackKind::Validation);
        co_return;
    }
    // Compared with the draft, so notes edited but not yet saved count too. Both sides are
    // normalized, because row edits are stored as typed.
    for (const InvoiceNoteTemplate &note : m_draft->value().noteTemplates()) {
        if (InvoiceNoteLibrary::normalizeText(note.text) == text) {
            m_newNote->clear();
            forms::showActionFeedback(this, QStringLiteral("Napomena sa tim tekstom već postoji."),
                                      forms::FeedbackKind::Information);
            co_return;
        }
    }
    // The section may be destroyed during the wait; this pointer then turns null and the coroutine
    // ends without using any member.
    QPointer<InvoiceNoteTemplatesSection> self(this);
    m_busy = true;
    updateEnabled();
    std::optional<InvoiceNoteTemplate> added;
    std::exception_ptr failure;
    try {
        added = co_await m_addNote(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    updateEnabled();
    if (failure) {
        forms::showActionFeedback(this,
                                  userFacingText(failure, QStringLiteral("Napomena nije dodata. Pokušajte ponovo.")),
                                  forms::FeedbackKind::Error);
        co_return;
    }
    // Without a failure the awaited result was assigned, so it can be read. From here on the
    // callback's note is used, with its id, not the typed text.
    const InvoiceNoteTemplate note = *added;
    m_draft->markTemplateKnown(note.id);
    m_draft->update([&note](InvoiceSettings &settings) {
        QList<InvoiceNoteTemplate> &templates = settings.noteLibrary.templates;
        // The draft may have received this note during the wait; without the check by id it would
        // be listed twice.
        if (std::none_of(templates.cbegin(), templates.cend(),
                         [&note](const InvoiceNoteTemplate &t) { return t.id == note.id; }))
            templates.append(note);
    });
    m_newNote->clear();
    // Rebuilding directly is possible here, since add() is started from the line for new notes,
    // whose widgets are not among the deleted rows.
    showTemplates();
}

} // namespace korvik::settings
