// Not a test: the invoice settings page at 1400 x 900 in the light and the dark theme, with
// the live preview of the sample invoice beside the form, on a scratch workspace with an
// agency, a bank account and a logo. Run under Xvfb (one line):
//   xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/invoice_settings_screenshots docs/screenshots
#include "account_workspace_fixture.h"
#include "app/design/design_assets.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/documents/pdf_theme.h"
#include "design_test_support.h"
#include "features/invoices/presentation/preview/invoice_live_preview.h"
#include "features/invoices/presentation/preview/invoice_pdf_viewer.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/domain/invoice_branding.h"
#include "features/settings/presentation/invoice_settings_page.h"
#include "invoice_document_fixtures.h"
#include "task_wait.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace korvik;

// Polls up to 400 times at 50 ms, about 20 seconds, and runs the event loop meanwhile so that
// loading can go on. The condition is tested once more at the end, so one that comes true in the
// last pause still counts.
bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 400 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

void prepareAgency(testsupport::AccountWorkspaceFixture &workspace)
{
    settings::InvoiceBranding branding;
    branding.logo = settings::InvoiceLogo{testsupport::fixtureLogoPng(), 45.0};
    // The encoded branding, logo included, goes into logo_path. It is placed inside a quoted SQL
    // literal, so each single quote in it is doubled; otherwise the first one would end the
    // literal.
    workspace.execute(
        QStringLiteral("INSERT INTO companies (name, tax_id, registration_number, address, city, postal_code, phone, "
                       "email, responsible_person, invoice_number_prefix, invoice_number_digits, "
                       "invoice_number_order, invoice_separator1, invoice_separator2, setup_completed, logo_path) "
                       "VALUES ('Studio Korvik Marija Petrović PR', '112233445', '66778899', 'Kneza Miloša 12', "
                       "'Beograd', '11000', '+381 11 123 4567', 'marija@korvik.rs', 'Marija Petrović', 'INV', 3, "
                       "'label,sequence,year', '-', '/', 1, '%1')")
            .arg(branding.encode().replace(QLatin1Char('\''), QStringLiteral("''"))));
    settings::BankAccountInput account;
    account.label = QStringLiteral("Glavni račun");
    account.accountNumber = testsupport::kFixtureAccount;
    // Waits until the account is stored, so the page loads a complete agency.
    testsupport::waitForTask(workspace.container().read(app::bankAccountRepositoryProvider)->add(account));
}

// Returns false without writing a file when the page or its viewer is not ready in time. The
// window is built anew for each theme, while the workspace is shared.
bool shoot(testsupport::AccountWorkspaceFixture &workspace, bool dark, const QString &path)
{
    // Applied before any widget exists, so the page is built in the requested theme from the
    // start.
    design::testing::applySampleTheme(dark);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    // Attached before the navigator builds the page, so the providers are there when the page
    // starts loading.
    app::providers::ProviderScope::attach(&window, &workspace.container());
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new app::navigation::Navigator;
    // The layout hands the navigator to the window, which deletes it with its pages when this
    // function ends.
    layout->addWidget(navigator);
    settings::InvoiceSettingsPage *page = nullptr;
    navigator->pushRoute(
        app::navigation::RouteSpec::page([&page] { return page = new settings::InvoiceSettingsPage; }));
    window.resize(1400, 900);
    window.show();
    if (!waitFor([&] { return page && page->isLoaded() && page->preview()->viewer(); }))
        return false;
    // Qt PDF renders the page images on threads of its own, after the view is laid out.
    QTest::qWait(3000);
    // This copies pixels from the screen and does not render the widget again, so the window must
    // be shown and uncovered by then.
    window.screen()->grabWindow(window.winId()).save(path);
    std::fprintf(stderr, "saved %s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes before QApplication, because Qt already reads environment variables while the
    // application object is built.
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TrevaloScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvik"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // Found from the executable's directory, so the program can be started from anywhere.
    // applicationDirPath() needs the application object created above.
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/data");
    design::setDesignDataDirectory(data);
    documents::setPdfDataDirectory(data);
    design::testing::useBundledFont();

    testsupport::AccountWorkspaceFixture workspace;
    prepareAgency(workspace);
    // The exit code tells which picture failed: 1 for light, 2 for dark. If the dark one fails,
    // the light one is already on disk.
    if (!shoot(workspace, false, out + QStringLiteral("/invoice-settings-light.png")))
        return 1;
    if (!shoot(workspace, true, out + QStringLiteral("/invoice-settings-dark.png")))
        return 2;
    return 0;
}
