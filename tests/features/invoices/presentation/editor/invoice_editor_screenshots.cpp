// Not a test: a new domestic invoice in the editor at 1400 x 900 and 800 x 900, light and
// dark, and the blocking turnover-limit dialog, on a scratch workspace (the tests'
// EditorFixture) with a client, two rows and the default note. Run under Xvfb (one line):
//   xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/invoice_editor_screenshots docs/screenshots
#include "editor_fixture.h"
#include "test_environment.h"

#include "app/design/design_assets.h"
#include "app/providers/provider_scope.h"
#include "core/forms/description_editor/description_controller.h"
#include "design_test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace korvik;
using namespace korvik::invoices;

// Gives the condition up to 400 tries with 50 ms between them, about 20 seconds, and lets the
// event loop run meanwhile so that loading and painting go on. The condition is evaluated once
// more for the result, so it must be repeatable without harm.
bool waitFor(const std::function<bool()> &condition)
{
    // The condition is tested before the wait, so one that already holds returns without any
    // delay.
    for (int i = 0; i < 400 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

// Answers every confirmation with yes at once. An open question would otherwise hold the save
// before it reached the limit dialog.
QCoro::Task<bool> yes(QWidget *, QString, QString, QString, QString)
{
    co_return true;
}

// Takes one picture. Each call builds its own window, navigator and editor page, so the edits of
// one shot cannot show in the next; only the fixture's workspace is shared. It returns false when
// the form, the primary button or the limit dialog does not turn up.
bool shoot(testing::EditorFixture &fixture, bool dark, QSize size, const QString &price, bool limitDialog,
           const QString &path)
{
    design::testing::applySampleTheme(dark);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    app::providers::ProviderScope::attach(&window, &fixture.workspace.container());
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new app::navigation::Navigator;
    layout->addWidget(navigator);
    InvoiceEditorDialogs dialogs = InvoiceEditorDialogs::standard();
    dialogs.confirm = yes;
    InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
    // The builder captures the backend and the dialogs by value, so it does not depend on the
    // locals of this function.
    navigator->pushRoute(app::navigation::RouteSpec::page(
        [backend, dialogs] { return new InvoiceEditorPage(InvoiceEditorInputs{}, backend, dialogs); }));
    window.resize(size);
    window.show();
    InvoiceEditorPage *page = nullptr;
    // The page can be there before its form is, so both are awaited. The assignment inside the
    // condition also leaves `page` set for the steps below.
    if (!waitFor([&] { return (page = window.findChild<InvoiceEditorPage *>()) && page->form(); }))
        return false;
    InvoiceEditorPageState *state = page->state();
    page->changeType(InvoiceType::detailed);
    const auto customers = page->customers();
    if (!customers.isEmpty())
        page->selectClient(customers.first());
    // A new document starts with one row, so taking the first needs no check; the second row has
    // to be added.
    InvoiceItemFields *first = state->items().first();
    first->description()->load(std::nullopt, QStringLiteral("Izrada veb sajta\nDizajn, razvoj i postavljanje"));
    first->setUnit(QStringLiteral("kom"));
    first->setPrice(price);
    // This row comes to 3 x 12000 = 36000, whatever price the caller chose for the first one.
    InvoiceItemFields *second = state->addItem();
    second->description()->load(std::nullopt, QStringLiteral("Održavanje sajta"));
    second->setQuantity(QStringLiteral("3"));
    second->setUnit(QStringLiteral("mes"));
    second->setPrice(QStringLiteral("12000"));
    // A fixed pause, as there is no single condition for "everything is laid out and painted". It
    // comes before both the grab and the click on the primary button.
    QTest::qWait(600);
    if (limitDialog) {
        auto *primary = page->findChild<QPushButton *>(editor_names::primaryButton);
        if (!primary)
            return false;
        primary->click();
        QWidget *dialog = nullptr;
        // Finding the dialog is not enough, because a widget exists before it is shown; the grab
        // needs it visible.
        if (!waitFor([&] {
                return (dialog = window.findChild<QWidget *>(QStringLiteral("invoiceLimitDialog"))) &&
                       dialog->isVisible();
            }))
            return false;
        QTest::qWait(400);
    }
    // The pixels are taken from the screen and not rendered from the widget, so the window must
    // really be shown and fit the display. That is why the virtual screen has the size of the
    // largest shot.
    window.screen()->grabWindow(window.winId()).save(path);
    std::fprintf(stderr, "saved %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to run before QApplication is constructed, since Qt reads environment variables at that
    // point.
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TrevaloScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvik"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // Resolved from the executable's own directory, so the tool can be started from any working
    // directory.
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/data");
    design::setDesignDataDirectory(data);
    design::testing::useBundledFont();

    // Created after the application and therefore destroyed before it. All five shots read the
    // same client from this workspace.
    testing::EditorFixture fixture;
    const QString price = QStringLiteral("85000");
    int failed = 0;
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const QSize size : {QSize(1400, 900), QSize(800, 900)}) {
            const QString name =
                QStringLiteral("/invoice-editor-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(theme);
            // A failed shot is counted and the loop goes on, so one missing picture does not cost
            // the others. `name` already begins with the slash.
            if (!shoot(fixture, dark, size, price, false, out + name))
                ++failed;
        }
    }
    // A price of 7000000 is above the 6M annual limit on its own, so the dialog comes up without
    // any earlier invoices. It is the one shot that presses the primary button, and it comes last,
    // after the plain editor pictures.
    if (!shoot(fixture, false, QSize(1400, 900), QStringLiteral("7000000"), true,
               out + QStringLiteral("/invoice-editor-limit-dialog.png")))
        ++failed;
    // The exit code is the number of shots that failed, so zero means that each call of `shoot`
    // got to its end.
    return failed;
}
