/*
 * Lets plain test code drive the asynchronous service: a helper hands its work to the database or
 * starts a task, then blocks until it has finished. Issuing goes through the service in two steps,
 * draft and send, while the reading helpers query the tables directly, so a test sees what was
 * stored and not what the service reports. Service and tests share one clock, which starts on 10
 * June 2025 at 9:30. Service and raw SQL share one database as well, so a test can change a row
 * between two service calls.
 */
#pragma once

// A workspace with one company and one client, and an invoice service over it; the limit
// tests give the turnover projection a stand-in with fixed figures (the projection has tests
// of its own).

#include "account_workspace_fixture.h"
#include "task_wait.h"

#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "core/database/select_query.h"
#include "core/platform/clock.h"
#include "features/clients/data/client_repository.h"
#include "features/invoices/application/invoice_service.h"

#include <QTest>

namespace korvik::invoices::testing {

// Gives content that passes the issue check of a domestic invoice as it stands, so a test changes
// just the field it is about. Issue and supply date are the same day.
inline InvoiceContent issuableContent(qint64 clientId, DateTime issued, qint64 priceMinor = 100000)
{
    InvoiceContent content;
    content.clientId = clientId;
    content.issueDate = issued;
    content.supplyDate = issued;
    content.issuePlace = QStringLiteral("Beograd");
    content.paymentTerms = QStringLiteral("15 dana");
    content.paymentAccount = QStringLiteral("160-0000000000001-11");
    InvoiceItemDraft item;
    item.description = QStringLiteral("Izrada sajta");
    item.unit = QStringLiteral("sat");
    // The quantity counts in thousandths, so 1000 is one hour and the document's total equals
    // priceMinor: by default 100000, which is 1.000,00.
    item.quantityMilli = 1000;
    item.unitPriceMinor = priceMinor;
    item.turnoverKind = InvoiceTurnoverKind::service;
    content.items = {item};
    return content;
}

// The projection's stand-in: the turnover so far plus the document against the limits.
struct FakeTurnover
{
    // Amounts are in hundredths: the annual limit is 6.000.000,00 and the rolling one
    // 8.000.000,00. One turnover figure serves both periods.
    qint64 annualTurnoverMinor = 0;
    qint64 annualLimitMinor = 600'000'000;
    qint64 rollingLimitMinor = 800'000'000;

    TurnoverProjector projector() const
    {
        // The function keeps its own copy because the object it was made from may be gone by the
        // time the service calls it; the fixture's constructor argument is.
        const FakeTurnover self = *this;
        return [self](database::Session &, qint64 annual, std::optional<qint64>, qint64 amount, qint64 rolling,
                      const DateTime &date) {
            dashboard::TurnoverProjection p;
            p.turnoverDate = date.toLocal().date();
            p.annualTurnoverMinor = self.annualTurnoverMinor;
            p.rollingTurnoverMinor = self.annualTurnoverMinor;
            p.invoiceAmountMinor = amount;
            p.annualAmountMinor = annual;
            p.rollingAmountMinor = rolling;
            p.annualLimitMinor = self.annualLimitMinor;
            p.rollingLimitMinor = self.rollingLimitMinor;
            // Reaching the limit exactly is no breach. With 599'950'000 so far, a document of
            // 100'000 gives 600'050'000: above the annual limit, yet below 800'000'000, so no
            // rolling breach date is set.
            if (rolling > 0 && self.annualTurnoverMinor + rolling > self.rollingLimitMinor) {
                p.rollingBreachDate = p.turnoverDate;
                p.rollingBreachTurnoverMinor = self.annualTurnoverMinor + rolling;
            }
            return p;
        };
    }
};

class InvoiceServiceFixture
{
public:
    // Without a stand-in the service projects with the turnover book itself.
    explicit InvoiceServiceFixture(std::optional<FakeTurnover> turnover = std::nullopt)
    {
        database = workspace.database();
        service =
            std::make_shared<InvoiceService>(database, clock, turnover ? turnover->projector() : TurnoverProjector());
        // Company and client are written in one transaction, and the constructor waits for it, so
        // clientId is usable as soon as the fixture exists.
        auto work = [](database::Session &session) {
            InvoiceService::ensureCompany(session);
            clients::ClientFields client;
            client.name = QStringLiteral("Klijent d.o.o.");
            client.taxId = QStringLiteral("100000001");
            return clients::ClientRepository::create(session, client);
        };
        clientId = testsupport::waitForFuture(database->transaction(std::move(work)));
    }

    // A draft of the kind, issued with the content; returns its id.
    qint64 issue(const InvoiceContent &content, InvoiceDocumentKind kind = InvoiceDocumentKind::invoice)
    {
        // The draft is made for the fixture's own client, while the market comes from the content.
        const qint64 id = testsupport::waitForTask(service->createDraft(clientId, kind, content.market, now()));
        // The override is off, so a refused limit or a failed check leaves here as an exception
        // and no id is returned.
        testsupport::waitForTask(service->sendInvoice(false, content, id, now()));
        return id;
    }

    // Returns a snapshot. After another service call it has to be read again; a copy taken earlier
    // keeps its old values.
    database::Invoice invoice(qint64 id)
    {
        auto work = [id](database::Session &session) {
            return database::Invoice::fromSqlRow(
                session.selectSingle(database::SelectQuery::from(QStringLiteral("invoices"))
                                         .where(database::Filter::eq(QStringLiteral("id"), database::sqlInteger(id)))));
        };
        return testsupport::waitForFuture(database->run(std::move(work)));
    }

    QList<database::SqlRow> rows(const QString &sql, QList<database::SqlValue> params = {})
    {
        // The statement and its values are captured by copy, because the work runs on the
        // database's side and not in this function.
        auto work = [sql, params](database::Session &session) { return session.rawSelect(sql, params); };
        return testsupport::waitForFuture(database->run(std::move(work)));
    }

    // Goes past the service and its checks, which is how tests set company settings or put a
    // document into a state of their choosing.
    void execute(const QString &sql)
    {
        auto work = [sql](database::Session &session) { session.execute(sql); };
        testsupport::waitForFuture(database->run(std::move(work)));
    }

    // A table name cannot be bound as a parameter, so it is joined into the statement; pass
    // literals only.
    qint64 count(const QString &table)
    {
        return rows(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).first().requireInteger(QStringLiteral("n"));
    }

    DateTime now() const { return clock->now(); }

    // Declared first and so destroyed last: the service and this object's hold on the database are
    // released before the workspace goes. The clock's initializer also runs before the constructor
    // body, which hands the clock to the service.
    testsupport::AccountWorkspaceFixture workspace;
    std::shared_ptr<database::AppDatabase> database;
    std::shared_ptr<platform::FakeClock> clock =
        std::make_shared<platform::FakeClock>(DateTime::local(2025, 6, 10, 9, 30));
    std::shared_ptr<InvoiceService> service;
    qint64 clientId = 0;
};

} // namespace korvik::invoices::testing
