// A child process for the recovery test: writes revisions 1..N of one slot and prints each
// revision's number on its own line once write() has returned, so the parent knows which
// revisions were complete when it killed the child.

#include "core/platform/known_folders.h"
#include "features/invoices/data/invoice_recovery_store.h"

#include <QCoreApplication>

#include <cstdio>

using korvik::Json;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const auto folders = std::make_shared<korvik::platform::RootedKnownFolders>(QString::fromLocal8Bit(argv[1]));
    const int count = QString::fromLatin1(argv[2]).toInt();
    korvik::invoices::InvoiceRecoveryStore store(folders);
    korvik::invoices::RecoverySlot slot =
        store.open(QStringLiteral("new"), QStringLiteral("invoice:domestic"), QStringLiteral("scope:user:1"));
    // Large enough that a kill often lands inside a write.
    const std::string filler(48 * 1024, 'x');
    for (int revision = 1; revision <= count; ++revision) {
        Json state = Json::object();
        state["mark"] = revision;
        state["notes"] = filler;
        slot.write(state, QStringLiteral("2026-01-02T10:00:00"));
        std::printf("%d\n", revision);
        std::fflush(stdout);
    }
    return 0;
}
