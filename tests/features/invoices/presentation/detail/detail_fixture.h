#pragma once

// A workspace with one company and client (InvoiceServiceFixture) and its documents, a provider
// container over it with the program's own detail providers (the credential and preference
// stores in memory), and the detail page inside a ScreenHost. The builders open further detail
// pages and, for the editor, a marked stand-in page.

#include "action_test_support.h"

#include "app/hooks/task_runner.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/invoices/application/payment_service.h"
#include "features/invoices/presentation/detail/invoice_detail_page.h"

#include <QLabel>

namespace korvik::invoices::testing {

inline DateTime day(int year, int month, int dayOfMonth)
{
    return DateTime::local(year, month, dayOfMonth, 10, 0);
}

// The stand-in the builders give for the editor: it remembers the id it was opened for.
inline QWidget *editorStandIn(const InvoiceEditorRequest &request)
{
    auto *page = new QLabel(QStringLiteral("editor"));
    page->setObjectName(QStringLiteral("editorStandIn"));
    page->setProperty("invoiceId", request.invoiceId ? QVariant(*request.invoiceId) : QVariant());
    return page;
}

inline InvoicePages detailPages()
{
    InvoicePages pages;
    pages.editor = editorStandIn;
    pages.detail = [](qint64 id) -> QWidget * { return new InvoiceDetailPage(id, detailPages()); };
    return pages;
}

class DetailFixture : public InvoiceServiceFixture
{
public:
    explicit DetailFixture(std::vector<app::providers::Override> extra = {})
    {
        statusGateway->database = database;
        repository = std::make_shared<InvoiceRepository>(database);
        stornoService = std::make_shared<InvoiceStornoService>(repository, service, stornoGateway, statusGateway);
        rewire(std::move(extra));
    }

    ~DetailFixture()
    {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new container over the same workspace, with the extra overrides first.
    void rewire(std::vector<app::providers::Override> extra = {})
    {
        host.reset();
        container.reset();
        const auto storno = stornoService;
        std::vector<app::providers::Override> overrides = std::move(extra);
        overrides.push_back(app::appDatabaseProvider.overrideWithValue(database));
        overrides.push_back(app::invoiceServiceProvider.overrideWithValue(service));
        overrides.push_back(app::invoiceStornoServiceProvider.overrideWith(
            [storno](app::providers::Ref) -> QCoro::Task<std::shared_ptr<InvoiceStornoService>> { co_return storno; }));
        overrides.push_back(app::credentialStoreProvider.overrideWithValue(
            std::shared_ptr<platform::CredentialStore>(std::make_shared<platform::MemoryCredentialStore>())));
        overrides.push_back(theme::appearancePreferencesProvider.overrideWithValue(
            std::shared_ptr<platform::PreferencesStore>(std::make_shared<platform::MemoryPreferencesStore>())));
        overrides.push_back(app::clockProvider.overrideWithValue(std::shared_ptr<const platform::Clock>(clock)));
        container = std::make_unique<app::providers::ProviderContainer>(std::move(overrides));
    }

    // Shows the detail page of the document pushed over a root page, as a card pushes it, and
    // waits until its details are there.
    InvoiceDetailPage *open(qint64 id, QSize size = {1280, 900})
    {
        host = std::make_unique<testsupport::ScreenHost>(
            container.get(),
            [] {
                auto *root = new QWidget;
                root->setObjectName(QStringLiteral("rootPage"));
                return root;
            },
            size);
        InvoicePages pages = detailPages();
        app::startTask(host->navigator()->push([pages, id] { return pages.makeDetail(id); }));
        InvoiceDetailPage *page = nullptr;
        for (int i = 0; i < 500 && !(page = host->topAs<InvoiceDetailPage>()); ++i)
            QTest::qWait(10);
        for (int i = 0; i < 500 && page && !page->findChild<QWidget *>(QStringLiteral("invoicePaymentCard")); ++i)
            QTest::qWait(10);
        return page;
    }

    // An issued advance of the amount (issuing records its receipt: it is paid at once).
    qint64 advance(qint64 totalMinor)
    {
        const qint64 id = testsupport::waitForTask(
            service->createDraft(clientId, InvoiceDocumentKind::advance, InvoiceMarket::domestic, now()));
        InvoiceContent content = issuableContent(clientId, now(), totalMinor);
        content.advanceReceivedAt = now();
        testsupport::waitForTask(service->sendInvoice(false, content, id, now()));
        return id;
    }

    // A sent invoice of 1.000,00 that applies `appliedMinor` of the advance.
    qint64 finalInvoice(qint64 advanceId, qint64 appliedMinor)
    {
        InvoiceContent content = issuableContent(clientId, now());
        content.advanceApplications = {AdvanceApplication{advanceId, appliedMinor}};
        return issue(content);
    }

    qint64 pay(qint64 invoiceId, qint64 amountMinor)
    {
        return testsupport::waitForTask(
            PaymentService(database, clock).add(amountMinor, invoiceId, std::nullopt, now()));
    }

    qint64 draft()
    {
        const qint64 id = testsupport::waitForTask(
            service->createDraft(clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, now()));
        testsupport::waitForTask(service->saveDraft(false, issuableContent(clientId, now()), id, now()));
        return id;
    }

    std::shared_ptr<InvoiceRepository> repository;
    std::shared_ptr<FakeStatusGateway> statusGateway = std::make_shared<FakeStatusGateway>();
    std::shared_ptr<FakeStornoGateway> stornoGateway = std::make_shared<FakeStornoGateway>();
    std::shared_ptr<InvoiceStornoService> stornoService;
    std::unique_ptr<app::providers::ProviderContainer> container;
    std::unique_ptr<testsupport::ScreenHost> host;
};

} // namespace korvik::invoices::testing
