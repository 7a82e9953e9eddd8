/*
 * Sets up a database with invoices and turnover-book entries for tests that need stored data. The
 * constructor optionally writes a company and then calls rewire, which builds a container reading
 * this database and the fake clock. Tests add rows through add or raw SQL through execute; both
 * block until the database has finished, so the next statement sees the result. Anything that
 * keeps a pointer to the container must be created after the last rewire, which destroys the old
 * one.
 */
#pragma once

// A workspace for the turnover-book tests: the company row (with a number format) and
// documents with their turnover-book entries written as the invoice service stores them, and
// a provider container over it whose clock is a fake. TZ=Europe/Belgrade (CTest).

#include "account_workspace_fixture.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "core/database/rows/kpo_entry.h"
#include "core/platform/clock.h"
#include "core/platform/credential_store.h"
#include "task_wait.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>

namespace korvik::kpo::testing {

// Callers fill this with designated initializers, which C++ accepts only in declaration order, so
// moving a field breaks those calls.
struct KpoDoc
{
    DateTime issued = DateTime::local(2025, 3, 5);
    std::optional<DateTime> supplied{}; // the issue date when absent
    std::optional<qint64> number{};
    std::optional<QString> displayNumber{};
    QString kind = QStringLiteral("service");
    qint64 amountMinor = 100000;
    std::optional<qint64> goodsMinor{};
    bool voided = false;
    // Given without the supply-date ending, which add appends.
    QString description = QStringLiteral("Usluge");
};

// Member order matters: db is taken from workspace, so it must be declared after it, and container
// comes last so that it is destroyed first, while the database and the clock still exist.
struct KpoWorkspace
{
    testsupport::AccountWorkspaceFixture workspace;
    std::shared_ptr<database::AppDatabase> db = workspace.database();
    // The tests rely on the date lying in 2025, since the page takes its first year from this
    // clock. The concrete FakeClock type is kept so that a test can call set on it.
    std::shared_ptr<platform::FakeClock> clock =
        std::make_shared<platform::FakeClock>(DateTime::local(2025, 6, 1, 10, 0));
    std::unique_ptr<app::providers::ProviderContainer> container;

    explicit KpoWorkspace(bool withCompany = true)
    {
        if (withCompany)
            execute(QStringLiteral(
                "INSERT INTO companies (name, tax_id, registration_number, address, city, activity_code, "
                "invoice_number_prefix, kpo_sort_order) VALUES ('Agencija Sever', '101202303', '20304050', "
                "'Bulevar 1', 'Novi Sad', '6201', 'F', 'supply_date')"));
        rewire();
    }

    // A new container over the same database, as a reopened workspace has.
    void rewire(std::vector<app::providers::Override> overrides = {})
    {
        // The old container goes before the new one is built, so two never share the database at
        // once.
        container.reset();
        overrides.push_back(app::appDatabaseProvider.overrideWithValue(db));
        // The cast gives the override the const Clock pointer type, while the fixture and the
        // container still share one clock object.
        overrides.push_back(app::clockProvider.overrideWithValue(std::shared_ptr<const platform::Clock>(clock)));
        container = std::make_unique<app::providers::ProviderContainer>(std::move(overrides));
    }

    void execute(const QString &sql)
    {
        auto work = [sql](database::Session &session) { return session.execute(sql); };
        testsupport::waitForFuture(db->run(std::move(work)));
    }

    // The document and its entry in one transaction; returns the invoice id.
    qint64 add(KpoDoc doc)
    {
        // The work holds its own copy of the document, so nothing in it refers to the caller's
        // argument.
        auto work = [doc](database::Session &s) {
            const DateTime supplied = doc.supplied.value_or(doc.issued);
            // The last date is 15 * 86400 seconds, that is 15 days, after issue, in step with the
            // payment terms below. As in the invoice service, a year is set just when there is a
            // number.
            auto row = database::InvoicesCompanion::insert(
                1, doc.issued, supplied, doc.issued.addSeconds(15 * 86400),
                {.turnoverKind = doc.kind,
                 .invoiceNumber = doc.number,
                 .invoiceYear = doc.number ? std::optional<qint64>(doc.issued.date().year()) : std::nullopt,
                 .displayNumber = doc.displayNumber,
                 .status = QStringLiteral("sent"),
                 .accountingAmountRsdMinor = doc.amountMinor,
                 .paymentTerms = QStringLiteral("15 dana"),
                 .totalAmountMinor = doc.amountMinor,
                 .createdAt = doc.issued,
                 .updatedAt = doc.issued});
            const qint64 id = s.insert(QStringLiteral("invoices"), row.toColumns(), row.toString());
            // Entry numbers follow the order of the add calls: an empty table gives 0 + 1 = 1, the
            // next call 2. They are independent of the ordinals the book assigns after sorting.
            const qint64 number = s.rawSelect(QStringLiteral("SELECT COALESCE(MAX(entry_number), 0) + 1 AS n "
                                                             "FROM kpo_entries"))
                                      .first()
                                      .requireInteger(QStringLiteral("n"));
            // With the default values this stores "Usluge - Datum prometa: 05.03.2025.", the
            // ending that KpoRow::description() removes again while the supply date is unchanged.
            // Tests therefore expect plain "Usluge" on the page.
            const QString description = doc.description + QStringLiteral(" - Datum prometa: ") +
                                        supplied.date().toString(QStringLiteral("dd.MM.yyyy."));
            const auto entry =
                database::KpoEntriesCompanion::insert(id, number, supplied, QString::number(number), description,
                                                      doc.amountMinor, {.productAmountMinor = doc.goodsMinor});
            const qint64 entryId = s.insert(QStringLiteral("kpo_entries"), entry.toColumns(), entry.toString());
            // The entry is inserted as a normal one and then marked, so a voided entry keeps its
            // amount and description.
            if (doc.voided)
                s.execute(QStringLiteral("UPDATE kpo_entries SET is_voided = 1 WHERE id = ?"), {entryId});
            return id;
        };
        return testsupport::waitForFuture(db->transaction(std::move(work)));
    }

    // Every request made so far has run and its deliveries have arrived.
    void settle()
    {
        auto nothing = [](database::Session &) {};
        testsupport::waitForFuture(db->run(nothing));
        // Handling the first round of events can post further ones, for which the second call
        // gives a turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace korvik::kpo::testing
