// The editor's recovery slot files, which anything on the disk may have changed: the input
// as one slot file, and as the other signed with a valid hash (so that the parse behind the
// hash check is reached too).

#include "core/errors/errors.h"
#include "core/json/json.h"
#include "features/invoices/data/invoice_recovery_store.h"
#include "fuzz_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        korvik::fuzz::propertyFailed("the slot file could not be written");
}

// The input as the compact text of a payload's other members, with its hash appended the
// way the slot writes it.
QByteArray signedSlotFile(const QByteArray &body)
{
    if (!body.endsWith('}'))
        return body;
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
    return body.left(body.size() - 1) + ",\"sha256\":\"" + hash + "\"}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    const QByteArray input = korvik::fuzz::bytes(data, size);
    writeFile(QDir(folder.path()).filePath(QStringLiteral("0.json")), input);
    writeFile(QDir(folder.path()).filePath(QStringLiteral("1.json")), signedSlotFile(input));

    const korvik::invoices::RecoverySlot slot(folder.path(), QStringLiteral("fuzz"), QStringLiteral("new"),
                                              QStringLiteral("invoice"));
    const std::optional<korvik::Json> payload = slot.read();
    if (!payload)
        return 0;
    // What the read gives is a value the program can copy and write out.
    korvik::fuzz::require(payload->at("state").is_object(), "a recovered payload holds a state object");
    const korvik::Json copy = *payload;
    korvik::fuzz::require(korvik::json::parse(korvik::json::toCompact(copy)) == *payload,
                          "a recovered payload writes and reads back the same");
    return 0;
}
