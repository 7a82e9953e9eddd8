#pragma once

#include "core/json/json.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace korvik::platform {
class KnownFolders;
}

namespace korvik::invoices {

// The recovery slot of one document (or of the new documents of one kind) in its own folder:
// two slot files "0.json" and "1.json", the revision's parity choosing the file, so a write cut
// off at any point leaves the previous revision whole in the other file. Each payload is
// {"version": 1, "id", "kind", "document", "revision", "savedAt", "baseline", "state",
// "cleared", "sha256"}, the SHA-256 over the compact text of the others in that order. Reads,
// writes and clears are synchronous: a write is complete on disk when it returns. A payload
// is at most 4 MiB; a read takes a file of at most twice that whose hash matches its raw
// bytes (the hash written last) and only then parses it, nested at most 64 levels.
class RecoverySlot
{
public:
    RecoverySlot(QString folder, QString id, QString document, QString kind);

    // The newest valid payload (format version 1, this slot's kind and document, a state
    // object, a matching SHA-256) without its hash, keys in the order above; absent when there
    // is none or the newest is a clear. Unreadable and foreign files are skipped.
    std::optional<Json> read() const;
    // Writes the next revision: into "<n>.json.pending", flushed to disk, then renamed over
    // the slot file of the revision's parity. FileSystemError when it cannot be written or
    // the payload is larger than 4 MiB.
    void write(const Json &state, const std::optional<QString> &baseline, bool cleared = false);
    // Writes a cleared revision, then deletes the other slot file and both pending files.
    void clear();

    const QString &folder() const noexcept { return m_folder; }

private:
    // The newest valid payload, cleared ones included.
    std::optional<Json> newest() const;

    QString m_folder;
    QString m_id;
    QString m_document;
    QString m_kind;
    // The last revision this slot wrote or found; read from the files before the first write.
    std::optional<qint64> m_revision;
};

// Where the editor's recovery slots live: "invoice-recovery" under the application-support
// folder, one folder per slot named by the SHA-256 (lower-case hex) of the compact JSON array
// [scope, kind, document].
class InvoiceRecoveryStore
{
public:
    explicit InvoiceRecoveryStore(std::shared_ptr<const platform::KnownFolders> folders);

    // Creates the slot's folder when needed. FileSystemError when it cannot be made.
    RecoverySlot open(const QString &document, const QString &kind, const QString &scope) const;

private:
    std::shared_ptr<const platform::KnownFolders> m_folders;
};

} // namespace korvik::invoices
