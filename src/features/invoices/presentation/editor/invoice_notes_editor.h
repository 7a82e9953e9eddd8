#pragma once

// InvoiceNotesEditor: the "Napomene" block: the company's note templates to tick, the custom
// note, and "Dodaj napomenu", which adds the custom note to the note library.
//
//   auto *notes = new InvoiceNotesEditor(parent);
//   notes->setAddNote([repository](QString text) { return repository->addNote(std::move(text)); });
//   connect(notes, &InvoiceNotesEditor::libraryChanged, ...); // invalidate invoiceSettingsProvider
//   // (bindToWorkspace(container) does both over the workspace's settings repository)
//   notes->setNotes(templates, selectedIds, customNote);     // refresh; pushes emit nothing
//   notes->setEditable(editable);
//   connect(notes, &InvoiceNotesEditor::changed, ...);       // then read templates(),
//                                                            // selectedIds(), customNote()
//
// A template line is the check box "invoiceNote-<id>", the custom note "customInvoiceNoteField",
// the button "addInvoiceNoteButton" (shown only while editable).

#include "features/settings/domain/invoice_note_library.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::invoices {

class InvoiceNotesEditor : public QWidget
{
    Q_OBJECT

public:
    using AddNote = std::function<QCoro::Task<settings::InvoiceNoteTemplate>(QString text)>;

    explicit InvoiceNotesEditor(QWidget *parent = nullptr);

    void setNotes(const QList<settings::InvoiceNoteTemplate> &templates, const QSet<QString> &selectedIds,
                  const QString &customNote);
    void setEditable(bool editable);
    void setAddNote(AddNote addNote);
    // setAddNote over the container's settings repository, and libraryChanged invalidating
    // invoiceSettingsProvider.
    void bindToWorkspace(app::providers::ProviderContainer &container);

    const QList<settings::InvoiceNoteTemplate> &templates() const { return m_templates; }
    const QSet<QString> &selectedIds() const { return m_selectedIds; }
    QString customNote() const;
    bool isBusy() const { return m_busy; }
    bool isEditable() const { return m_editable; }

    // What "Dodaj napomenu" does; awaitable for tests. Nothing while busy or for a blank note.
    QCoro::Task<> addCustomNote();

signals:
    void changed();
    // A template was added to (or found in) the company's library.
    void libraryChanged();

private:
    void rebuildLines();
    void refreshLines();
    void refreshButton();

    QVBoxLayout *m_lines;
    QLabel *m_empty;
    QPlainTextEdit *m_customNote;
    QPushButton *m_addButton;
    QList<QCheckBox *> m_boxes;
    QList<settings::InvoiceNoteTemplate> m_templates;
    QSet<QString> m_selectedIds;
    AddNote m_addNote;
    bool m_editable = true;
    bool m_busy = false;
};

} // namespace korvik::invoices
