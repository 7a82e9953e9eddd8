#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvik::settings {

// One note of the company's library.
struct InvoiceNoteTemplate
{
    QString id;
    QString text;
    bool isDefault = false;

    friend bool operator==(const InvoiceNoteTemplate &, const InvoiceNoteTemplate &) = default;
};

// A stored document note split into the templates it contains and the rest.
struct InvoiceNoteSelection
{
    QStringList selectedIds;
    QString customNote;

    friend bool operator==(const InvoiceNoteSelection &, const InvoiceNoteSelection &) = default;
};

// The note templates of the company with the document name, kept together in
// `companies.default_invoice_notes`. See README.md for the stored form.
struct InvoiceNoteLibrary
{
    QList<InvoiceNoteTemplate> templates;
    // "Faktura" or "Račun"; absent when the company has not chosen.
    std::optional<QString> documentName;

    // Reads the column. Text that is not the versioned JSON is the legacy form: one default
    // template per non-empty trimmed line. Never fails.
    static InvoiceNoteLibrary decode(const QString &stored);
    // The compact versioned JSON.
    QString encode() const;

    // The document names a company may choose, in the order the settings offer them.
    static QStringList documentNames();
    // Trimmed, every run of white space made one blank.
    static QString normalizeText(const QString &text);

    // Splits a document's stored note at blank lines into the ids of the templates it holds
    // (each paragraph matches one template at most once, templates in order) and the rest,
    // rejoined by a blank line.
    static InvoiceNoteSelection selectFromStored(const std::optional<QString> &storedNote,
                                                 const QList<InvoiceNoteTemplate> &templates);
    // The texts of the selected templates in template order, each once, then the trimmed
    // custom note unless it is empty or already among them, joined by a blank line.
    static QString compose(const QList<InvoiceNoteTemplate> &templates, const QStringList &selectedIds,
                           const QString &customNote = QString());

    friend bool operator==(const InvoiceNoteLibrary &, const InvoiceNoteLibrary &) = default;
};

} // namespace korvik::settings
