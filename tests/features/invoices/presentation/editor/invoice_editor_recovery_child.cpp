// A child process for the crash test: runs the invoice editor on the workspace under the
// given root, types into it and, after the checkpoint that holds that input, prints
// "ready <fingerprint>"; then it waits to be killed.
//
//   invoice_editor_recovery_child <root> <diagnostics folder> new      a new domestic invoice
//   invoice_editor_recovery_child <root> <diagnostics folder> between  two checkpoints, then
//                                                                       more typing ("typed")
//   invoice_editor_recovery_child <root> <diagnostics folder> stored <id>  a stored draft
//   invoice_editor_recovery_child <root> <diagnostics folder> historical  "Unesi postojeću":
//                                     after a checkpoint, one more change and "Sačuvaj kao
//                                     nacrt"; "ready" once the page has closed
//   invoice_editor_recovery_child <root> <diagnostics folder> historical-unsaved  the same
//                                     entry, a checkpoint, then more typing ("typed") and no save

#include "recovery_support.h"

#include "core/diagnostics/navigation_diagnostics.h"
#include "features/invoices/presentation/editor/historical_invoice_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;

namespace {

void say(const QString &line)
{
    // What the parent reads after the kill is on disk before it hears the line.
    korvik::diagnostics::NavigationDiagnostics::instance().flush();
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// After typing newer than the last checkpoint: no tick may write it before the kill, however
// slowly the parent reacts under load.
[[noreturn]] void waitForTheKill()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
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

void choose(const korvik::testsupport::ScreenHost &host, const QString &name, const QString &text)
{
    auto *combo = editorWidget<QComboBox>(host, name);
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// An invoice of 2024, paid, entered as it was issued; the dates as the pickers would set them.
void fillHistorical(const korvik::testsupport::ScreenHost &host, InvoiceEditorPage *page, qint64 clientId)
{
    korvik::testsupport::typeInto(editorWidget<QLineEdit>(host, names::numberLabel), QStringLiteral("5/2024"));
    chooseClient(host, clientId);
    choose(host, names::historicalCurrencyField, QStringLiteral("EUR"));
    choose(host, names::historicalStatusField, QStringLiteral("PLAĆENA"));
    typeDescription(host, 1, QStringLiteral("Konsalting"));
    typePrice(host, 1, QStringLiteral("24000"));
    InvoiceEditorPageState &state = *page->state();
    state.set(&InvoiceEditorFields::issueDate, std::optional<QDate>(QDate(2024, 11, 20)));
    state.set(&InvoiceEditorFields::supplyDate, std::optional<QDate>(QDate(2024, 11, 20)));
    state.set(&InvoiceEditorFields::historicalPaidOn, std::optional<QDate>(QDate(2024, 12, 2)));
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
    const bool historical = scenario.startsWith(QStringLiteral("historical"));
    InvoiceEditorInputs inputs;
    if (scenario == QStringLiteral("stored"))
        inputs.invoiceId = args.value(4).toLongLong();
    QPointer<InvoiceEditorPage> page;
    if (historical) {
        // The page of "Unesi postojeću", built as the shell builds it.
        host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page([] { return new HistoricalInvoicePage; }));
        page = editorOf(host);
    } else {
        page = pushEditor(host, InvoiceEditorBackend::fromContainer(&fixture.workspace.container()), inputs);
    }
    if (!QTest::qWaitFor([&page] { return formShown(page) && page->recovery()->isActive(); }, 60000))
        return 3;

    int checkpoints = 0;
    QObject::connect(page->recovery(), &InvoiceEditorRecovery::checkpointed, page, [&] {
        ++checkpoints;
        const QString fingerprint = page->state()->fingerprint();
        if (scenario == QStringLiteral("historical")) {
            if (checkpoints > 1)
                return;
            // Not from inside the checkpoint: the save closes the page that runs it.
            QMetaObject::invokeMethod(
                page,
                [&host, &page] {
                    // Newer than the checkpoint: only the save can put this into the slot.
                    typePrice(host, 1, QStringLiteral("25000"));
                    const QString saved = page->state()->fingerprint();
                    QObject::connect(page, &QObject::destroyed, [saved] { say(QStringLiteral("ready ") + saved); });
                    editorWidget<QPushButton>(host, names::saveDraftButton)->click();
                },
                Qt::QueuedConnection);
            return;
        }
        if (scenario == QStringLiteral("historical-unsaved")) {
            if (checkpoints > 1)
                return;
            say(QStringLiteral("ready ") + fingerprint);
            typePrice(host, 1, QStringLiteral("9999"));
            say(QStringLiteral("typed"));
            waitForTheKill();
        }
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
            waitForTheKill();
        }
    });
    if (scenario == QStringLiteral("stored"))
        typePrice(host, 1, QStringLiteral("2500"));
    else if (historical)
        fillHistorical(host, page, fixture.clientId);
    else
        fillNewInvoice(host, page, fixture.clientId);
    return QApplication::exec();
}
