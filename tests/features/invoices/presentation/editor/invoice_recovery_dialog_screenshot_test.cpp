// Writes the recovery dialog over the editor (1400 x 900): a matching draft ("Nastavi") and a
// draft of a document changed since ("Zatvori"), into build/<preset>/screenshots/.
// Run under Xvfb for the real font rendering:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/invoice_recovery_dialog_screenshot_test

#include "design_test_support.h"
#include "recovery_support.h"
#include "test_main.h"

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;
namespace kit = korvik::design::testing;

class InvoiceRecoveryDialogScreenshotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit::useBundledFont(); }

    void dialog_data()
    {
        QTest::addColumn<bool>("matches");
        QTest::newRow("resume") << true;
        QTest::newRow("changed document") << false;
    }
    void dialog()
    {
        QFETCH(bool, matches);
        kit::applySampleTheme(false);
        // The support folder is the process's: the row before left its slot there.
        QDir(korvik::platform::StandardKnownFolders().applicationSupport() + QStringLiteral("/invoice-recovery"))
            .removeRecursively();
        EditorFixture fixture;
        signIn(fixture);
        const InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
        {
            // A draft as a killed editor leaves it: the state of an editor with typed input.
            ScreenHost first(
                &fixture.workspace.container(), [] { return new QLabel(); }, QSize(1400, 900));
            const QPointer<InvoiceEditorPage> page = pushEditor(first, backend, InvoiceEditorInputs{});
            QTRY_VERIFY(formShown(page));
            typeDescription(first, 1, QStringLiteral("Izrada veb sajta"));
            typePrice(first, 1, QStringLiteral("180000"));
            const korvik::Json state = page->state()->recoveryState();
            first.navigator()->pop();
            QTRY_VERIFY(!page);
            // Over the editor's last checkpoint; an older baseline stands for a changed document.
            slotOf(fixture).write(state, matches ? std::nullopt
                                                 : std::optional<QString>(QStringLiteral("2026-01-05T09:00:00.000")));
        }
        ScreenHost host(
            &fixture.workspace.container(), [] { return new QLabel(); }, QSize(1400, 900));
        pushEditor(host, backend, InvoiceEditorInputs{});
        QTRY_VERIFY(recoveryDialogShown(host));
        QVERIFY(windowTexts(host.window()).contains(recoveryDialogTitle));
        kit::settle(host.window());
        const QImage image = host.window()->grab().toImage();
        const QString name = matches ? QStringLiteral("/invoice-recovery-dialog.png")
                                     : QStringLiteral("/invoice-recovery-dialog-changed.png");
        QVERIFY(image.save(kit::screenshotFolder() + name));
        QCOMPARE(image.size(), host.window()->size());
    }
};

KORVIK_TEST_MAIN(InvoiceRecoveryDialogScreenshotTest)
#include "invoice_recovery_dialog_screenshot_test.moc"
