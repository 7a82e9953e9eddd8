#include "features/invoices/data/invoice_recovery_store.h"

#include "core/errors/errors.h"
#include "core/platform/known_folders.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.invoices.recovery")

constexpr qint64 kFormatVersion = 1;
// A state is the editor's typed input: kilobytes, tens of them for an invoice of a thousand
// items. The slot writes no payload beyond this (the editor then shows that the draft is not
// kept), and reads no file beyond twice it: a larger one is not ours, whatever it holds.
constexpr qint64 kMaxPayloadBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxSlotFileBytes = 2 * kMaxPayloadBytes;
// The writer puts the hash last, so a slot file is the compact text of the other members with
// this and the hash's 64 hex digits before its closing brace.
constexpr QByteArrayView kHashMember = ",\"sha256\":\"";
constexpr qsizetype kHashDigits = 64;

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString slotFileName(qint64 revision)
{
    return revision % 2 == 0 ? QStringLiteral("0.json") : QStringLiteral("1.json");
}

// The compact text of the members before the hash, when `bytes` end with a hash over exactly
// that text; checked on the bytes as read, before anything parses them.
std::optional<QByteArray> hashedBody(const QByteArray &bytes)
{
    const qsizetype tail = kHashMember.size() + kHashDigits + 2; // the closing quote and brace
    if (bytes.size() <= tail || !bytes.endsWith("\"}"))
        return std::nullopt;
    const qsizetype at = bytes.size() - tail;
    if (QByteArrayView(bytes).sliced(at, kHashMember.size()) != kHashMember)
        return std::nullopt;
    const QByteArray stored = bytes.sliced(at + kHashMember.size(), kHashDigits);
    QByteArray body = bytes.left(at) + '}';
    if (sha256Hex(body).toLatin1() != stored)
        return std::nullopt;
    return body;
}

[[noreturn]] void writeFailed(const QString &path)
{
    throw FileSystemError(QStringLiteral("Nacrt za oporavak nije moguće sačuvati."), path);
}

// Flushes the file's bytes to the disk itself, not only to the kernel: after a power cut the
// rename must not point at a file whose data never arrived.
bool syncToDisk(int descriptor)
{
    return ::fsync(descriptor) == 0;
}

void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

RecoverySlot::RecoverySlot(QString folder, QString id, QString document, QString kind)
    : m_folder(std::move(folder)), m_id(std::move(id)), m_document(std::move(document)), m_kind(std::move(kind))
{
}

std::optional<Json> RecoverySlot::newest() const
{
    std::optional<Json> best;
    qint64 bestRevision = 0;
    for (const QString &name : {QStringLiteral("0.json"), QStringLiteral("1.json")}) {
        // Size, then the hash over the raw bytes, then the (nesting-limited) parse: a damaged or
        // foreign file is skipped before anything is built from it.
        QFile file(QDir(m_folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSlotFileBytes)
            continue;
        const std::optional<QByteArray> text = hashedBody(file.read(kMaxSlotFileBytes + 1));
        if (!text)
            continue;
        Json body;
        try {
            body = json::parse(*text);
        } catch (const Error &) {
            continue;
        }
        if (!body.is_object())
            continue;
        const auto version = json::toInt64(body.value("version", Json()));
        const auto revision = json::toInt64(body.value("revision", Json()));
        if (version != kFormatVersion || !revision || *revision < 1 ||
            json::toQString(body.value("kind", Json())) != m_kind ||
            json::toQString(body.value("document", Json())) != m_document || !body.value("state", Json()).is_object() ||
            !body.value("cleared", Json()).is_boolean())
            continue;
        if (!best || *revision > bestRevision) {
            bestRevision = *revision;
            best = std::move(body);
        }
    }
    return best;
}

std::optional<Json> RecoverySlot::read() const
{
    std::optional<Json> payload = newest();
    if (!payload || payload->at("cleared").get<bool>())
        return std::nullopt;
    return payload;
}

void RecoverySlot::write(const Json &state, const std::optional<QString> &baseline, bool cleared)
{
    if (!m_revision) {
        const std::optional<Json> current = newest();
        m_revision = current ? json::toInt64(current->at("revision")).value_or(0) : 0;
    }
    const qint64 revision = *m_revision + 1;

    Json payload = Json::object();
    payload["version"] = kFormatVersion;
    payload["id"] = json::toUtf8(m_id);
    payload["kind"] = json::toUtf8(m_kind);
    payload["document"] = json::toUtf8(m_document);
    payload["revision"] = revision;
    payload["savedAt"] = json::toUtf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    payload["baseline"] = baseline ? json::string(*baseline) : Json();
    payload["state"] = state.is_object() ? state : Json::object();
    payload["cleared"] = cleared;
    payload["sha256"] = json::toUtf8(sha256Hex(json::toCompact(payload)));
    const QByteArray bytes = json::toCompact(payload);
    if (bytes.size() > kMaxPayloadBytes)
        writeFailed(QDir(m_folder).filePath(slotFileName(revision)));

    const QString target = QDir(m_folder).filePath(slotFileName(revision));
    const QString pending = target + QStringLiteral(".pending");
    QFile file(pending);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush() ||
        !syncToDisk(file.handle()))
        writeFailed(pending);
    file.close();
    // rename() replaces the slot file in one step: a reader sees the old revision or the new
    // one, never a mix. QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(target).constData()) != 0)
        writeFailed(target);
    syncFolder(m_folder);
    m_revision = revision;
}

void RecoverySlot::clear()
{
    write(Json::object(), std::nullopt, true);
    const QDir folder(m_folder);
    const QString other = slotFileName(*m_revision + 1);
    for (const QString &name : {other, QStringLiteral("0.json.pending"), QStringLiteral("1.json.pending")}) {
        const QString path = folder.filePath(name);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            writeFailed(path);
    }
    qCDebug(lc) << "recovery slot cleared at revision" << *m_revision;
}

InvoiceRecoveryStore::InvoiceRecoveryStore(std::shared_ptr<const platform::KnownFolders> folders)
    : m_folders(std::move(folders))
{
}

RecoverySlot InvoiceRecoveryStore::open(const QString &document, const QString &kind, const QString &scope) const
{
    const Json identity = Json::array({json::toUtf8(scope), json::toUtf8(kind), json::toUtf8(document)});
    const QString id = sha256Hex(json::toCompact(identity));
    const QString folder = QDir(m_folders->applicationSupport()).filePath(QStringLiteral("invoice-recovery/") + id);
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Folder za oporavak nacrta nije moguće napraviti."), folder);
    return RecoverySlot(folder, id, document, kind);
}

} // namespace korvik::invoices
