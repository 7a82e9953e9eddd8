// A child process for the crash test: runs the invoice editor on the workspace under the
// given root, types into it and, after the checkpoint that holds that input, prints
// "ready <fingerprint>"; then it waits to be killed.
//
//   invoice_editor_recovery_child <root> <diagnostics folder> new      a new domestic invoice
//   invoice_editor_recovery_child <root> <diagnostics folder> between  two checkpoints, then
//                                                                       more typing ("typed")
//   invoice_editor_recovery_child <root> <diagnostics folder> stored <id>  a stored draft

#include "recovery_support.h"

#include "core/diagnostics/navigation_diagnostics.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Everything typed in one turn of the event loop, so the next checkpoint holds all of it.
void fillNewInvoice(const korvik::testsupport::ScreenHost &host, InvoiceEditorPage *page, qint64 clientId)
{
    chooseClient(host, clientId);
    typeDescription(host, 1, QStringLiteral("Izrada sajta"));
    typePrice(host, 1, QStringLiteral("1500,50"));
    editorWidget<QPushButton>(host, names::addItemButton)->click();
    QCoreApplication::processEvents();
    typeDescription(host, 2, QStringLiteral("Hosting"));
    typePrice(host, 2, QStringLiteral("200"));
    inRow<QCheckBox>(host, 2, names::itemCatalog)->setChecked(true);
    InvoiceEditorPageState &state = *page->state();
    state.set(&InvoiceEditorFields::notesText, QStringLiteral("Plaćanje odmah."));
    state.set(&InvoiceEditorFields::selectedNotes, QStringList{QStringLiteral("t2"), QStringLiteral("t1")});
    state.set(&InvoiceEditorFields::includeInRollingLimit, false);
    state.set(&InvoiceEditorFields::fixedDiscountMode, true);
    state.set(&InvoiceEditorFields::fixedDiscountText, QStringLiteral("100"));
}

} // namespace

int main(int argc, char *argv[])
{
    // The parent's support folder: same environment, same test mode and names.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TrevaloTest"));
    QCoreApplication::setApplicationName(QStringLiteral("KorvikTest"));
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString scenario = args.at(3);
    korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(args.at(2));

    EditorFixture fixture(args.at(1), EditorFixture::Existing);
    signIn(fixture);
    korvik::testsupport::ScreenHost host(&fixture.workspace.container(), [] { return new QLabel(); });
    InvoiceEditorInputs inputs;
    if (scenario == QStringLiteral("stored"))
        inputs.invoiceId = args.value(4).toLongLong();
    const QPointer<InvoiceEditorPage> page =
        pushEditor(host, InvoiceEditorBackend::fromContainer(&fixture.workspace.container()), inputs);
    if (!QTest::qWaitFor([&page] { return formShown(page) && page->recovery()->isActive(); }, 60000))
        return 3;

    int checkpoints = 0;
    QObject::connect(page->recovery(), &InvoiceEditorRecovery::checkpointed, page, [&] {
        ++checkpoints;
        const QString fingerprint = page->state()->fingerprint();
        if (scenario != QStringLiteral("between")) {
            say(QStringLiteral("ready ") + fingerprint);
            return;
        }
        if (checkpoints == 1) {
            typePrice(host, 1, QStringLiteral("1600"));
        } else if (checkpoints == 2) {
            say(QStringLiteral("ready ") + fingerprint);
            // Newer than the last checkpoint: the kill lands before the next tick.
            typePrice(host, 1, QStringLiteral("9999"));
            say(QStringLiteral("typed"));
        }
    });
    if (scenario == QStringLiteral("stored"))
        typePrice(host, 1, QStringLiteral("2500"));
    else
        fillNewInvoice(host, page, fixture.clientId);
    return QApplication::exec();
}
