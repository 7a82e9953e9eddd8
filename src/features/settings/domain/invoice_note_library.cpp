/*
 * Stores a company's note templates as versioned JSON and moves between a document's single note
 * text and the templates chosen for it. Decoding tries the JSON form first and falls back to plain
 * lines. compose joins the chosen texts with blank lines, and selectFromStored splits at blank
 * lines to find them again by their text, since a document's note carries no template ids.
 */
#include "features/settings/domain/invoice_note_library.h"

#include "core/errors/errors.h"
#include "core/json/json.h"

#include <QRegularExpression>
#include <QSet>

namespace korvik::settings {

namespace {

// Format and version together tell the JSON form from plain text; encode writes both and
// versionedLibrary demands both.
constexpr const char *kFormat = "invoice-note-library";
constexpr int kVersion = 1;

InvoiceNoteLibrary legacyLibrary(const QString &stored)
{
    InvoiceNoteLibrary library;
    const QStringList lines = stored.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        // Numbering follows the templates accepted so far, so blank lines leave no gaps: "A", an
        // empty line and "B" give default_1 and default_2. The ids depend on position alone.
        library.templates.append(
            {QStringLiteral("default_") + QString::number(library.templates.size() + 1), text, true});
    }
    return library;
}

// Used for both reading and writing, so a name outside the offered list is neither loaded nor
// stored.
std::optional<QString> documentNameOf(const QString &name)
{
    if (InvoiceNoteLibrary::documentNames().contains(name))
        return name;
    return std::nullopt;
}

// An absent result means the text is not in this form and sends decode to the line parser. Once
// format and version match, a library is returned whatever else is wrong, so its JSON is not taken
// for note lines.
std::optional<InvoiceNoteLibrary> versionedLibrary(const QString &stored)
{
    Json root;
    try {
        root = json::parse(stored);
    } catch (const Error &) {
        return std::nullopt;
    }
    if (!root.is_object())
        return std::nullopt;
    const auto format = root.find("format");
    const auto version = root.find("version");
    if (format == root.end() || json::toQString(*format) != QLatin1String(kFormat) || version == root.end() ||
        json::toInt64(*version) != kVersion)
        return std::nullopt;

    InvoiceNoteLibrary library;
    if (const auto name = root.find("documentName"); name != root.end()) {
        if (const auto text = json::toQString(*name))
            library.documentName = documentNameOf(*text);
    }
    const auto templates = root.find("templates");
    // The document name read above survives when the template list is missing or is not an array.
    if (templates == root.end() || !templates->is_array())
        return library;
    // Selections refer to templates by id, so ids must be unique; the first valid entry with an id
    // wins. A broken entry is skipped before its id is recorded and does not block a later one.
    QSet<QString> seen;
    for (const Json &entry : *templates) {
        if (!entry.is_object())
            continue;
        const auto id = entry.contains("id") ? json::toQString(entry.at("id")) : std::nullopt;
        const auto text = entry.contains("text") ? json::toQString(entry.at("text")) : std::nullopt;
        // A broken entry is left out rather than failing the whole library: the other
        // templates stay usable.
        if (!id || id->isEmpty() || !text || text->trimmed().isEmpty() || seen.contains(*id))
            continue;
        seen.insert(*id);
        // Anything but a JSON true counts as not default; the type test guards get, which throws
        // on another type.
        const bool isDefault =
            entry.contains("isDefault") && entry.at("isDefault").is_boolean() && entry.at("isDefault").get<bool>();
        library.templates.append({*id, *text, isDefault});
    }
    return library;
}

} // namespace

InvoiceNoteLibrary InvoiceNoteLibrary::decode(const QString &stored)
{
    if (auto library = versionedLibrary(stored))
        return *library;
    return legacyLibrary(stored);
}

QString InvoiceNoteLibrary::encode() const
{
    Json root = Json::object();
    root["format"] = kFormat;
    root["version"] = kVersion;
    const std::optional<QString> name = documentName ? documentNameOf(*documentName) : std::nullopt;
    root["documentName"] = name ? json::string(*name) : Json(nullptr);
    Json list = Json::array();
    for (const InvoiceNoteTemplate &note : templates) {
        Json entry = Json::object();
        entry["id"] = json::string(note.id);
        entry["text"] = json::string(note.text);
        entry["isDefault"] = note.isDefault;
        list.push_back(std::move(entry));
    }
    root["templates"] = std::move(list);
    return QString::fromUtf8(json::toCompact(root));
}

QStringList InvoiceNoteLibrary::documentNames()
{
    return {QStringLiteral("Faktura"), QStringLiteral("Račun")};
}

QString InvoiceNoteLibrary::normalizeText(const QString &text)
{
    return text.simplified();
}

InvoiceNoteSelection InvoiceNoteLibrary::selectFromStored(const std::optional<QString> &storedNote,
                                                          const QList<InvoiceNoteTemplate> &templates)
{
    InvoiceNoteSelection selection;
    if (!storedNote)
        return selection;
    QStringList paragraphs;
    // Windows line breaks are unified first because the pattern below looks for two \n with
    // nothing but blanks or tabs between them.
    const QString normalizedBreaks = storedNote->trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString &paragraph : normalizedBreaks.split(QRegularExpression(QStringLiteral("\\n[ \\t]*\\n")))) {
        const QString trimmed = paragraph.trimmed();
        if (!trimmed.isEmpty())
            paragraphs.append(trimmed);
    }
    for (const InvoiceNoteTemplate &note : templates) {
        // A template matches a whole paragraph, not a part of one. With templates "Hvala" and "Rok
        // 7 dana", the note "Hvala", "Nova adresa", "Rok 7 dana" selects both and leaves "Nova
        // adresa" as the custom note.
        const qsizetype at = paragraphs.indexOf(note.text.trimmed());
        if (at < 0)
            continue;
        selection.selectedIds.append(note.id);
        // Removing one occurrence uses it up: a second identical paragraph stays for another
        // template with the same text, or ends in the custom note.
        paragraphs.removeAt(at);
    }
    selection.customNote = paragraphs.join(QStringLiteral("\n\n"));
    return selection;
}

QString InvoiceNoteLibrary::compose(const QList<InvoiceNoteTemplate> &templates, const QStringList &selectedIds,
                                    const QString &customNote)
{
    QStringList parts;
    // Walking the templates rather than the ids fixes the order and ignores ids that no longer
    // have a template.
    for (const InvoiceNoteTemplate &note : templates) {
        if (selectedIds.contains(note.id))
            parts.append(note.text);
    }
    const QString custom = customNote.trimmed();
    // Without the second test, a custom note that repeats a selected template would appear twice
    // in the document.
    if (!custom.isEmpty() && !parts.contains(custom))
        parts.append(custom);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace korvik::settings
