#pragma once

#include "features/settings/domain/invoice_note_library.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvik::forms {
class Form;
}

namespace korvik::settings {

class InvoiceSettingsDraft;

// The note templates: each with its default tick, its text (edited in place, refused blank
// at saving) and "Obriši"; a new text is added through the repository's addNote, which
// stores it at once or hands back the template that already has that text.
class InvoiceNoteTemplatesSection : public QWidget
{
    Q_OBJECT

public:
    using AddNote = std::function<QCoro::Task<InvoiceNoteTemplate>(QString text)>;

    InvoiceNoteTemplatesSection(InvoiceSettingsDraft *draft, forms::Form &form, AddNote addNote,
                                QWidget *parent = nullptr);

    // Shows the draft's templates anew.
    void showTemplates();

    QLineEdit *newNote() const { return m_newNote; }
    QPushButton *addButton() const { return m_add; }
    bool isBusy() const { return m_busy; }
    // Adds the text typed into the new-note field; a second call while one runs does nothing.
    QCoro::Task<> add();

private:
    QWidget *makeRow(const InvoiceNoteTemplate &note);
    void updateEnabled();

    InvoiceSettingsDraft *m_draft;
    forms::Form &m_form;
    AddNote m_addNote;
    bool m_busy = false;
    QVBoxLayout *m_rows;
    QLineEdit *m_newNote;
    QPushButton *m_add;
};

} // namespace korvik::settings
