#pragma once

// Draft recovery in the editor's screen tests: the signed-in local user, the slot an editor
// writes, the editor page pushed with the program's dialogs.

#include "diagnostics_lines.h"
#include "editor_fixture.h"
#include "fake_account_backend.h"

#include "core/forms/description_editor/description_controller.h"
#include "core/forms/recovery_checkpoint.h"
#include "core/platform/known_folders.h"
#include "features/account/application/account_access.h"
#include "features/invoices/data/invoice_recovery_store.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/editor/invoice_editor_recovery.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace korvik::invoices::testing {

inline const QString recoveryDialogTitle = QStringLiteral("Pronađen je nedovršen nacrt fakture.");
inline const QString resumeQuestion = QStringLiteral("Želite li da nastavite prethodni unos?");

// Recovery needs a signed-in user; the fixture's account state is not started.
inline void signIn(EditorFixture &fixture)
{
    auto &backend = static_cast<testsupport::FakeAccountBackend &>(fixture.workspace.access()->backend());
    backend.user = testsupport::FakeAccountBackend::localUserId();
    fixture.workspace.access()->start();
}

// The slot the workspace's editors use for `document` and `kind` ("invoice:domestic", ...).
inline RecoverySlot slotOf(EditorFixture &fixture, const QString &document = QStringLiteral("new"),
                           const QString &kind = QStringLiteral("invoice:domestic"))
{
    const InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
    const std::optional<QString> scope = testsupport::waitForTask(backend.recoveryScope());
    if (!scope)
        qFatal("recovery needs a signed-in user");
    return backend.openRecoverySlot(document, kind, *scope);
}

// The stored state of the slot, absent when there is none.
inline std::optional<Json> storedState(const RecoverySlot &slot)
{
    const std::optional<Json> payload = slot.read();
    if (!payload)
        return std::nullopt;
    return payload->at("state");
}

inline QString compact(const Json &value)
{
    return QString::fromUtf8(json::toCompact(value));
}

// Every file of the slot's folder with its bytes and change time.
inline QStringList slotFiles(const RecoverySlot &slot)
{
    QStringList files;
    const QDir folder(slot.folder());
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile file(info.filePath());
        file.open(QIODevice::ReadOnly);
        files << info.fileName() + QLatin1Char(' ') + QString::number(info.lastModified().toMSecsSinceEpoch()) +
                     QLatin1Char(' ') + QString::fromLatin1(file.readAll().toBase64());
    }
    return files;
}

// Makes every write of the slot fail, and undoes that. The tests run as root, whom folder
// permissions do not stop, so the pending files' names are taken by folders instead.
inline void blockWrites(const RecoverySlot &slot)
{
    for (const char *name : {"0.json.pending", "1.json.pending"})
        QDir(slot.folder()).mkdir(QString::fromLatin1(name));
}
inline void allowWrites(const RecoverySlot &slot)
{
    for (const char *name : {"0.json.pending", "1.json.pending"})
        QDir(slot.folder()).rmdir(QString::fromLatin1(name));
}

inline int countLines(const QString &line)
{
    return int(diagnosticsLines().count(line));
}

// The editor pushed on the host's stack; `prepare` runs on the page before it is shown (a
// historical entry hands in its part of the state there).
inline QPointer<InvoiceEditorPage> pushEditor(testsupport::ScreenHost &host, InvoiceEditorBackend backend,
                                              InvoiceEditorInputs inputs,
                                              std::function<void(InvoiceEditorPage *)> prepare = {})
{
    QPointer<InvoiceEditorPage> made;
    host.navigator()->pushRoute(app::navigation::RouteSpec::page([inputs, backend, prepare, &made] {
        auto *page = new InvoiceEditorPage(inputs, backend, InvoiceEditorDialogs::standard());
        if (prepare)
            prepare(page);
        made = page;
        return page;
    }));
    return made;
}

inline bool recoveryDialogShown(const testsupport::ScreenHost &host)
{
    auto *dialog = host.window()->findChild<QWidget *>(QStringLiteral("invoiceRecoveryDialog"));
    return dialog && dialog->isVisible();
}

inline bool formShown(const InvoiceEditorPage *page)
{
    return page && page->form() && page->form()->isVisible();
}

inline QString noticeOf(const InvoiceEditorPage *page)
{
    return page ? page->state()->fields().recoveryNotice.value_or(QString()) : QString();
}

} // namespace korvik::invoices::testing
