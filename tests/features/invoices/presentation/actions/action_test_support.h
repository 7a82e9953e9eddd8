/*
 * Runs one invoice action at a time against a real controller and test database, with both SEF
 * gateways replaced by counting fakes. The constructor and rewire build repository, storno
 * service, provider container and screen host in that order, each over the one before. A test then
 * calls run for an action that ends without input, or start followed by waitFor, clicks and a wait
 * on the task when dialogs need answers. The controller reports back through callbacks, which add
 * to the counters and the opened list that tests assert on. After replacing a service, a test must
 * call rewire, since the container holds the old one.
 */
#pragma once

// A workspace with one company and client (InvoiceServiceFixture), a provider container whose
// invoice and storno services are the test's own, and a screen inside a ScreenHost.

#include "invoice_service_fixture.h"
#include "screen_host.h"
#include "task_wait.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "features/invoices/application/invoice_storno_service.h"
#include "features/invoices/application/sef_storno_gateways.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/presentation/actions/invoice_action_controller.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <functional>

namespace korvik::invoices::testing {

// Answers "Approved"; `sqlOnRefresh` stands for what SEF's answer writes on the row.
struct FakeStatusGateway : SefStatusGateway
{
    std::shared_ptr<database::AppDatabase> database;
    // Empty means the refresh leaves the row alone and just returns its answer.
    QString sqlOnRefresh;
    int calls = 0;
    QCoro::Task<QString> refreshStatus(qint64) override
    {
        ++calls;
        if (!sqlOnRefresh.isEmpty()) {
            // The lambda owns a copy of the text, so a later change to sqlOnRefresh cannot alter a
            // statement already handed to the database.
            const QString sql = sqlOnRefresh;
            auto work = [sql](database::Session &session) { session.execute(sql); };
            co_await database->run(std::move(work));
        }
        co_return QStringLiteral("Approved");
    }
};

struct FakeStornoGateway : SefStornoGateway
{
    int calls = 0;
    QCoro::Task<> storno(qint64, QString) override
    {
        ++calls;
        co_return;
    }
};

class ActionsFixture : public InvoiceServiceFixture
{
public:
    explicit ActionsFixture(std::optional<FakeTurnover> turnover = std::nullopt) : InvoiceServiceFixture(turnover)
    {
        // The base constructor and the member initializers have run by now, so both the database
        // and the gateway exist.
        statusGateway->database = database;
        rewire();
    }

    // (Re)makes the container and the screen over the fixture's current services.
    void rewire()
    {
        // The host was given a raw pointer to the container, so it has to go first.
        host.reset();
        container.reset();
        repository = std::make_shared<InvoiceRepository>(database);
        stornoService = std::make_shared<InvoiceStornoService>(repository, service, stornoGateway, statusGateway);
        // A local copy lets the override share ownership of the service without capturing the
        // fixture.
        const auto storno = stornoService;
        std::vector<app::providers::Override> overrides = {
            app::appDatabaseProvider.overrideWithValue(database),
            app::invoiceServiceProvider.overrideWithValue(service),
            app::invoiceStornoServiceProvider.overrideWith(
                [storno](app::providers::Ref) -> QCoro::Task<std::shared_ptr<InvoiceStornoService>> {
                    co_return storno;
                }),
        };
        // The constructor has already called rewire, so overrides added by a test take effect at
        // its next rewire.
        overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
        container = std::make_unique<app::providers::ProviderContainer>(std::move(overrides));
        host = std::make_unique<testsupport::ScreenHost>(container.get(), [this] {
            // Written when the host calls this builder; a screen pointer kept from before a rewire
            // is stale.
            screen = new QWidget;
            screen->setObjectName(QStringLiteral("fakeScreen"));
            return screen;
        });
    }

    // The callbacks capture the fixture, so it must outlive any action started with them.
    InvoiceActionCallbacks callbacks()
    {
        InvoiceActionCallbacks c;
        c.onChanged = [this]() -> QCoro::Task<> {
            ++changes;
            co_return;
        };
        c.onDeleted = [this] { ++deletions; };
        c.onOpenInvoice = [this](qint64 id) -> QCoro::Task<> {
            opened.append(id);
            co_return;
        };
        c.onError = [this](std::exception_ptr) { ++errors; };
        return c;
    }

    // Starts the action; the caller answers its dialogs, then waits for it.
    QCoro::Task<> start(qint64 id, InvoiceAction action, bool unsaved = false)
    {
        InvoiceDetails details;
        // The row is read here, so SQL a test ran earlier is already in the details the controller
        // gets.
        details.invoice = invoice(id);
        auto controller = std::make_shared<InvoiceActionController>(screen, details, callbacks(), unsaved);
        controller->setClock(clock);
        return runHeld(controller, action);
    }
    // The by-value pointer lives in the coroutine frame and keeps the controller alive until run
    // finishes; start drops its own reference as soon as it returns.
    static QCoro::Task<> runHeld(std::shared_ptr<InvoiceActionController> controller, InvoiceAction action)
    {
        co_await controller->run(action);
    }
    void run(qint64 id, InvoiceAction action, bool unsaved = false)
    {
        testsupport::waitForTask(start(id, action, unsaved));
    }

    // The top page's widget of that name once it shows.
    template <typename T = QWidget> T *waitFor(const QString &name)
    {
        T *found = nullptr;
        // Up to 300 waits of 10 ms, about 3 seconds, during which the event loop lets the action
        // proceed. The result is null on timeout, so callers check it.
        for (int i = 0; i < 300 && !found; ++i) {
            found = host->find<T>(name);
            if (!found)
                QTest::qWait(10);
        }
        return found;
    }

    // Picks the day in the open date picker.
    static bool pickDay(QDate day)
    {
        QDialog *picker = nullptr;
        for (int i = 0; i < 300 && !picker; ++i) {
            // The picker is a window of its own, so it is looked for among the application's
            // top-level widgets and not through the host.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == u"korvikDatePicker" && w->isVisible())
                    picker = qobject_cast<QDialog *>(w);
            }
            if (!picker)
                QTest::qWait(10);
        }
        if (!picker)
            return false;
        // 7 June 2025 gives the name datePickerDay-2025-06-07. A day without such a button returns
        // false and leaves the picker open.
        auto *dayButton = picker->findChild<QAbstractButton *>(
            QStringLiteral("datePickerDay-%1").arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
        if (!dayButton)
            return false;
        dayButton->click();
        picker->findChild<QPushButton *>(QStringLiteral("datePickerConfirm"))->click();
        return true;
    }

    // Given to every container rewire makes, after the fixture's own.
    std::vector<app::providers::Override> extraOverrides;
    std::shared_ptr<InvoiceRepository> repository;
    std::shared_ptr<FakeStatusGateway> statusGateway = std::make_shared<FakeStatusGateway>();
    std::shared_ptr<FakeStornoGateway> stornoGateway = std::make_shared<FakeStornoGateway>();
    std::shared_ptr<InvoiceStornoService> stornoService;
    // Declared before host, so it is destroyed after the host that points to it.
    std::unique_ptr<app::providers::ProviderContainer> container;
    std::unique_ptr<testsupport::ScreenHost> host;
    QWidget *screen = nullptr;
    int changes = 0;
    int deletions = 0;
    int errors = 0;
    QList<qint64> opened;
};

} // namespace korvik::invoices::testing
