// Not a test: the detail page of a domestic sent invoice that applies a paid advance and has
// one payment, light and dark, and its SEF panel, on a scratch workspace (the tests'
// DetailFixture). Run under Xvfb (one line):
//   xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/invoice_detail_screenshots docs/screenshots
#include "detail_fixture.h"
#include "test_environment.h"

#include "app/design/design_assets.h"
#include "design_test_support.h"
#include "features/invoices/application/invoice_detail_providers.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;

// Polls the condition up to 400 times, 25 ms apart, so it gives up after about ten seconds. The
// wait runs the event loop, which lets the page's timers and pending work go on meanwhile.
bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 400 && !condition(); ++i)
        QTest::qWait(25);
    // Asked again after the loop, so a condition met during the last wait still counts. It
    // therefore has to be free of side effects.
    return condition();
}

// Looks through every visible top-level window, because a panel may sit in a window of its own
// rather than in the page's. Null when none holds the name.
QWidget *visibleWidget(const QString &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = window->isVisible() ? window->findChild<QWidget *>(name) : nullptr)
            return found;
    }
    return nullptr;
}

bool shoot(DetailFixture &fixture, qint64 id, bool dark, bool panel, const QString &path)
{
    // The theme is set before the page is opened, so the page is built with it.
    design::testing::applySampleTheme(dark);
    InvoiceDetailPage *page = fixture.open(id, QSize(1400, 900));
    if (!page)
        return false;
    fixture.host->window()->setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    // A fixed pause for layout and painting, because the picture is taken from the screen.
    QTest::qWait(300);
    if (panel) {
        fixture.host->click(QStringLiteral("invoiceSefCard"));
        if (!waitFor([] { return visibleWidget(QStringLiteral("invoiceSefPanel")) != nullptr; }))
            return false;
        QTest::qWait(400);
    }
    QWidget *window = fixture.host->window();
    // Grabs the window's area of the screen instead of rendering the widget, which is why a
    // display is needed.
    window->screen()->grabWindow(window->winId()).save(path);
    std::fprintf(stderr, "saved %s\n", qPrintable(path));
    // The panel is closed before the host goes. In the shots without a panel nothing is found
    // here.
    if (auto *dialog = visibleWidget(QStringLiteral("invoiceSefPanel")))
        dialog->window()->close();
    fixture.host.reset();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes before QApplication, which reads environment variables while it is constructed.
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TrevaloScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvik"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // Relative to the executable: from build/dev/tests this resolves to build/dev/bin/data.
    design::setDesignDataDirectory(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/data"));
    design::testing::useBundledFont();

    DetailFixture fixture;
    // Amounts are in minor units, so 3000000 is 30.000,00. The advance must exist first, because
    // the invoice below refers to it by id.
    const qint64 advance = fixture.advance(3000000);
    InvoiceContent content = issuableContent(fixture.clientId, fixture.now(), 12000000);
    content.advanceApplications = {AdvanceApplication{advance, 3000000}};
    content.note = QStringLiteral("Plaćanje u roku od 15 dana na tekući račun naveden u zaglavlju.");
    content.items.first().description = QStringLiteral("Izrada veb sajta: dizajn, razvoj i postavljanje");
    // The texts of the runs, joined, must equal the plain description above: "Izrada veb sajta" in
    // bold, then ": dizajn, razvoj i postavljanje".
    content.items.first().descriptionJson =
        QStringLiteral(R"([{"text":"Izrada veb sajta","bold":true,"italic":false,"underline":false},)"
                       R"({"text":": dizajn, razvoj i postavljanje","bold":false,"italic":false,"underline":false}])");
    const qint64 id = fixture.issue(content);
    fixture.pay(id, 4000000);
    // Writes the SEF state straight into the row, so nothing has to be sent. The status check is
    // 300 seconds after the last attempt (1749540000 against 1749539700).
    fixture.execute(QStringLiteral("UPDATE invoices SET sef_status = 'sent', sef_invoice_id = 811204, "
                                   "sef_sales_invoice_id = 1904417, sef_request_id = "
                                   "'5f0c2a9e-8d1b-4c7a-9f3e-2b6d4a1c8e70', sef_remote_status = 'Approved', "
                                   "sef_status_checked_at = 1749540000, sef_last_attempt_at = "
                                   "1749539700 WHERE id = ") +
                    QString::number(id));
    fixture.execute(QStringLiteral("UPDATE clients SET address = 'Bulevar kralja Aleksandra 73', city = 'Beograd', "
                                   "postal_code = '11000', registration_number = '21034567'"));
    // The invoice row has client columns of its own, so the address goes into both tables with the
    // same values.
    fixture.execute(QStringLiteral("UPDATE invoices SET client_address = 'Bulevar kralja Aleksandra 73', "
                                   "client_city = 'Beograd', client_postal_code = '11000', client_country = 'Srbija', "
                                   "client_registration_number = '21034567' WHERE id = ") +
                    QString::number(id));
    // The provider is keyed by invoice, so it can be overridden only once the id is known.
    fixture.rewire({invoiceSefEnabledProvider(id).overrideWithValue(true)});

    // A failed shot does not stop the others. Their number becomes the exit code, 0 when all three
    // succeed.
    int failed = 0;
    if (!shoot(fixture, id, false, false, out + QStringLiteral("/invoice-detail-light.png")))
        ++failed;
    if (!shoot(fixture, id, true, false, out + QStringLiteral("/invoice-detail-dark.png")))
        ++failed;
    if (!shoot(fixture, id, false, true, out + QStringLiteral("/invoice-detail-sef-panel.png")))
        ++failed;
    return failed;
}
