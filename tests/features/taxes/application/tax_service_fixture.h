/*
 * Sets up the tax service on a workspace database and gives the tests blocking calls to it. The
 * constructor builds repository and service over one database and then fills in the company.
 * create and catchUp wait for the service's tasks, details and period read the result back through
 * the repository, and run executes a function on a session. The service and create use the shared
 * fake clock, while catchUp takes its own time and leaves that clock alone.
 */
#pragma once

// A workspace of "Agencija Primer", "Bulevar 1", "Beograd" with the tax repository and
// service over it, a fake clock, and the running example: monthly "Porez" valid from
// 10.03.2025 with its 2025 decision of 12 345,67 RSD.

#include "account_workspace_fixture.h"
#include "ips_qr_rules.h"
#include "task_wait.h"

#include "core/database/app_database.h"
#include "core/database/company_row.h"
#include "core/database/rows/tax_reference.h"
#include "core/platform/clock.h"
#include "features/taxes/application/tax_service.h"
#include "features/taxes/data/tax_repository.h"
#include "features/taxes/domain/tax_payment_data.h"

#include <QTest>

namespace korvik::taxes::testing {

// The reference number is 31, the year and 0001, so 2025 gives 3120250001, and the decision takes
// effect on 1 January of its year.
inline TaxDecisionInput runningDecision(int year = 2025, qint64 amountMinor = 1234567)
{
    TaxDecisionInput decision;
    decision.year = year;
    decision.amountMinor = amountMinor;
    decision.recipient = QStringLiteral("Poreska uprava");
    decision.account = QStringLiteral("840-4848-37");
    decision.paymentCode = QStringLiteral("253");
    decision.model = QStringLiteral("97");
    decision.purpose = QStringLiteral("Porez {period}");
    decision.references = {{year, QStringLiteral("31") + QString::number(year) + QStringLiteral("0001")}};
    decision.effectiveFrom = DateTime::local(year, 1, 1);
    return decision;
}

// Starts on the 10th on purpose: March still counts as the first month although the validity
// begins inside it. There are no initial payments, so creating it stores no periods.
inline TaxObligationInput runningObligation()
{
    TaxObligationInput input;
    input.name = QStringLiteral("Porez");
    input.recurrence = TaxRecurrence::monthly;
    input.validFrom = DateTime::local(2025, 3, 10);
    input.decision = runningDecision();
    return input;
}

class TaxServiceFixture
{
public:
    TaxServiceFixture()
    {
        database = workspace.database();
        repository = std::make_shared<TaxRepository>(database);
        service = std::make_shared<TaxService>(database, repository, clock);
        // The company row must exist before the UPDATE can fill it. Name, address and city
        // together make the payer field of the QR texts.
        auto work = [](database::Session &session) {
            database::ensureCompanyRow(session);
            session.execute(QStringLiteral("UPDATE companies SET name = 'Agencija Primer', address = 'Bulevar 1', "
                                           "city = 'Beograd'"));
        };
        testsupport::waitForFuture(database->run(std::move(work)));
    }

    // Blocks until fn has run, so a lambda may capture the caller's locals by reference.
    template <typename Fn> auto run(Fn fn) { return testsupport::waitForFuture(database->run(std::move(fn))); }

    qint64 create(const TaxObligationInput &input)
    {
        return testsupport::waitForTask(service->createObligation(input, clock->now()));
    }

    // The argument alone decides which periods have ended, so a test can catch up to 2026 while
    // the clock stays in June 2025. Returns the number of periods inserted.
    int catchUp(DateTime now) { return testsupport::waitForTask(service->ensureGeneratedPeriods(now)); }

    TaxObligationDetails details(qint64 obligationId)
    {
        const std::optional<TaxObligationDetails> found =
            testsupport::waitForFuture(repository->getDetails(obligationId));
        // An unknown id ends the test program instead of returning an empty value. A test that
        // expects an obligation to be gone asks the repository directly.
        if (!found)
            qFatal("no obligation %lld", obligationId);
        return *found;
    }

    // An annual period is stored with month 0, so it is found with period(id, 2025, 0). A period
    // that does not exist ends the program, as in details.
    database::TaxPeriod period(qint64 obligationId, int year, int month)
    {
        for (const database::TaxPeriod &row : details(obligationId).periods) {
            if (row.obligationYear == year && row.obligationMonth == month)
                return row;
        }
        qFatal("no period %d/%d", month, year);
    }

    // Every tax row as text, to compare before and after a failed operation.
    QStringList snapshot()
    {
        // The tables are appended in a fixed order: obligations, decisions, references, periods.
        // With nothing stored the list is empty.
        return run([](database::Session &session) {
            QStringList rows;
            for (const database::SqlRow &row : session.rawSelect(QStringLiteral("SELECT * FROM tax_obligations")))
                rows << database::TaxObligation::fromSqlRow(row).toString();
            for (const database::SqlRow &row : session.rawSelect(QStringLiteral("SELECT * FROM tax_decisions")))
                rows << database::TaxDecision::fromSqlRow(row).toString();
            for (const database::SqlRow &row : session.rawSelect(QStringLiteral("SELECT * FROM tax_references")))
                rows << database::TaxReference::fromSqlRow(row).toString();
            for (const database::SqlRow &row : session.rawSelect(QStringLiteral("SELECT * FROM tax_periods")))
                rows << database::TaxPeriod::fromSqlRow(row).toString();
            return rows;
        });
    }

    // Every stored QR text passes the independent rule check; an unpaid period's equals the
    // one its payment data build.
    void verifyQrTexts()
    {
        // The rows are collected first and checked outside the lambda, because a failing QCOMPARE
        // returns without a value and needs a void function. It leaves only this method; the
        // calling test goes on, but is marked as failed.
        const QList<database::TaxPeriod> periods = run([](database::Session &session) {
            QList<database::TaxPeriod> rows;
            for (const database::SqlRow &row : session.rawSelect(QStringLiteral("SELECT * FROM tax_periods")))
                rows << database::TaxPeriod::fromSqlRow(row);
            return rows;
        });
        for (const database::TaxPeriod &row : periods) {
            for (const std::optional<QString> &qr : {row.qrPayload, row.correctionQrPayload}) {
                if (qr)
                    QCOMPARE(testsupport::ipsQrRuleViolations(*qr), QStringList());
            }
            if (row.status == QLatin1String("unpaid") && row.qrPayload)
                QCOMPARE(*row.qrPayload, TaxPaymentData::fromPeriod(row).qr());
        }
    }

    // Declared first and so destroyed last, after the service, the repository and the database
    // pointer.
    testsupport::AccountWorkspaceFixture workspace;
    std::shared_ptr<database::AppDatabase> database;
    // On this day May 2025 is the last month that has ended. The service holds the same object, so
    // set and advance take effect in it at once.
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(DateTime::local(2025, 6, 5, 10));
    std::shared_ptr<TaxRepository> repository;
    std::shared_ptr<TaxService> service;
};

} // namespace korvik::taxes::testing
