// Renders the "Klijenti" and "Katalog" sections of the shell over a workspace with sample
// partners and items, offscreen with QWidget::grab(), into build/<preset>/screenshots/:
// clients-list.png, client-form.png, catalog-page.png (copies in docs/screenshots/).

#include "account_workspace_fixture.h"
#include "design_test_support.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "app/shell/app_shell.h"
#include "core/database/app_database.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "features/catalog/data/catalog_repository.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/clients/data/client_repository.h"
#include "features/clients/presentation/client_form_page.h"
#include "features/clients/presentation/clients_page.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace korvik;
using app::shell::AppShell;
using app::shell::DesignAction;
using app::shell::ShellSection;
using testsupport::waitForFuture;
using testsupport::waitForTask;

namespace {

// Sample row kept as UTF-16 literals. Each text must end in a null character, since the conversion
// is given no length, and a value the partner lacks is written as an empty literal.
struct Partner
{
    const char16_t *name;
    const char16_t *taxId;
    const char16_t *city;
    const char16_t *email;
    clients::ClientMarket market;
    clients::PartnerRole role;
};

// Writes all rows in one transaction and waits for it, so the data is complete before a shell is
// built. The lambda captures nothing and creates its rows itself, so it does not depend on this
// function's locals when it runs.
void fillWorkspace(database::AppDatabase &db)
{
    auto work = [](database::Session &session) {
        // Covers both markets and all three roles, with some tax numbers and addresses left empty.
        // The test waits for exactly five clients, so adding a row here means changing that number
        // too; the same goes for the items below.
        const Partner partners[] = {
            {u"Studio Mirna d.o.o.", u"101883817", u"Novi Sad", u"office@mirna.rs", clients::ClientMarket::domestic,
             clients::PartnerRole::customer},
            {u"Konto plus", u"108459223", u"Beograd", u"", clients::ClientMarket::domestic, clients::PartnerRole::both},
            {u"Čistoća Kraljevo", u"", u"Kraljevo", u"kontakt@cistoca.rs", clients::ClientMarket::domestic,
             clients::PartnerRole::supplier},
            {u"Export GmbH", u"DE811569869", u"Berlin", u"buchhaltung@export.de", clients::ClientMarket::foreign,
             clients::PartnerRole::customer},
            {u"Novi list a.d.", u"100001234", u"Niš", u"", clients::ClientMarket::domestic,
             clients::PartnerRole::customer},
        };
        for (const Partner &partner : partners) {
            clients::ClientFields fields;
            fields.name = QString::fromUtf16(partner.name);
            fields.taxId = QString::fromUtf16(partner.taxId);
            fields.city = QString::fromUtf16(partner.city);
            fields.email = QString::fromUtf16(partner.email);
            clients::ClientRepository::create(session, fields, partner.role, partner.market);
        }
        const struct
        {
            const char16_t *name;
            const char16_t *description;
            const char16_t *kind;
            const char16_t *unit;
            // Amount in minor units, so 15000000 is 150,000.00 RSD and 25000 is 250.00 EUR. A
            // negative value marks an item without a price.
            qint64 price;
            const char16_t *currency;
        } items[] = {
            {u"Izrada sajta", u"Dizajn, izrada i postavljanje", u"service", u"projekat", 15000000, u"RSD"},
            {u"Konsultacije", u"", u"service", u"sat", 600000, u"RSD"},
            {u"Održavanje sajta", u"Mesečno održavanje i izmene", u"service", u"mesec", 25000, u"EUR"},
            {u"Prevod dokumentacije", u"", u"service", u"strana", -1, u"EUR"},
            {u"USB ključ 64 GB", u"", u"product", u"kom", 149000, u"RSD"},
        };
        for (const auto &item : items) {
            catalog::CatalogItemDraft draft;
            draft.name = QString::fromUtf16(item.name);
            draft.description = QString::fromUtf16(item.description);
            draft.kind = QString::fromUtf16(item.kind);
            draft.unit = QString::fromUtf16(item.unit);
            draft.currency = QString::fromUtf16(item.currency);
            // For the item with -1 the draft's price is left untouched, so the marker itself never
            // reaches the repository.
            if (item.price >= 0)
                draft.priceMinor = item.price;
            catalog::CatalogRepository::save(session, draft);
        }
    };
    waitForFuture(db.transaction(std::move(work)));
}

} // namespace

class SectionScreenshotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Font and theme are set before any widget exists, so every picture is drawn with the same
    // ones.
    void initTestCase()
    {
        diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
        design::testing::useBundledFont();
        design::testing::applySampleTheme(false);
    }

    // Takes the three pictures in one pass through a single shell. The fixture is declared before
    // the window and so outlives it, which keeps the database and the container alive while the
    // shell is being destroyed.
    void clientsAndCatalog()
    {
        testsupport::AccountWorkspaceFixture workspace;
        fillWorkspace(*workspace.database());
        QWidget window;
        // Attached before the shell is created, so the container is already in place on the window
        // when its pages look for their services.
        app::providers::ProviderScope::attach(&window, &workspace.container());
        auto *layout = new QVBoxLayout(&window);
        // Without margins the shell fills the whole window and the pictures have no border.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *root = new app::navigation::Navigator;
        layout->addWidget(root);
        QPointer<AppShell> shell;
        root->pushRoute(app::navigation::RouteSpec::page([&shell] { return shell = new AppShell; }));
        window.resize(1280, 860);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(waitForTask(shell->select(ShellSection::clients)));
        clients::ClientsPage *list = nullptr;
        // The page and its rows may arrive after the selection ends, so both are checked on every
        // try. The assignment inside the condition picks up the page as soon as it exists.
        QTRY_VERIFY((list = shell->findChild<clients::ClientsPage *>()) && list->shownClientIds().size() == 5);
        design::testing::settle(&window);
        save(window, QStringLiteral("clients-list.png"));

        app::startTask(shell->open(ShellSection::clients, DesignAction::client));
        clients::ClientFormPage *form = nullptr;
        QTRY_VERIFY((form = shell->findChild<clients::ClientFormPage *>()));
        // The typed values only fill the picture; nothing in this test saves them as a sixth
        // client.
        form->findChild<QLineEdit *>(QStringLiteral("clientName"))->setText(QStringLiteral("Agencija Sever"));
        form->findChild<QLineEdit *>(QStringLiteral("clientTaxId"))->setText(QStringLiteral("109876543"));
        form->findChild<QLineEdit *>(QStringLiteral("clientCity"))->setText(QStringLiteral("Subotica"));
        design::testing::settle(&window);
        save(window, QStringLiteral("client-form.png"));

        // The form is still open with its typed text. Nothing here answers a leave question, so
        // the selection has to get past the form by itself.
        QVERIFY(waitForTask(shell->select(ShellSection::catalog)));
        catalog::CatalogPage *catalogPage = nullptr;
        QTRY_VERIFY((catalogPage = shell->findChild<catalog::CatalogPage *>()) &&
                    catalogPage->shownItemIds().size() == 5);
        design::testing::settle(&window);
        save(window, QStringLiteral("catalog-page.png"));
    }

private:
    // Checks the size before writing. A screen scale of 2 would give 2560 by 1720 pixels, and
    // contents that force the window larger would also stop the test before a file is replaced.
    void save(QWidget &window, const QString &name)
    {
        const QImage image = window.grab().toImage();
        QCOMPARE(image.size(), QSize(1280, 860));
        QVERIFY(image.save(design::testing::screenshotFolder() + QLatin1Char('/') + name));
    }

    QTemporaryDir m_logs;
};

KORVIK_TEST_MAIN(SectionScreenshotTest)
#include "section_screenshot_test.moc"
