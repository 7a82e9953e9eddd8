/*
 * Builds invoice database rows for tests of the SEF rules. A test fills a SefSpec, starting from
 * its defaults or from stornoReadySpec(), changes the fields its case is about and passes it to
 * sefRow(), which copies them into a row with fixed company, dates and amounts. The times are
 * constants, so results do not depend on the day the tests run.
 */
#pragma once

// Invoice rows for the SEF rule tests: a row is described by its SEF fields only; everything
// else is a plain issued domestic invoice.

#include "core/database/rows/invoice.h"
#include "core/time/date_time.h"

#include <QString>

#include <optional>

namespace korvik::invoices::testing {

// The defaults describe a locally created, sent invoice with no trace of SEF: identifiers and
// states are empty and the three flags are off.
struct SefSpec
{
    QString source = QStringLiteral("local_created");
    QString kind = QStringLiteral("invoice");
    QString status = QStringLiteral("sent");
    std::optional<QString> environment{};
    std::optional<QString> requestId{};
    std::optional<qint64> invoiceId{};
    std::optional<qint64> salesId{};
    std::optional<QString> sefStatus{};
    std::optional<QString> remoteStatus{};
    std::optional<QString> stornoState{};
    // These flags stand for times. Each one that is set makes sefRow() fill in a fixed moment;
    // otherwise the row keeps its default.
    bool checked = false;
    bool synced = false;
    bool attempted = false;
};

// Shared by name so that a test can compare against the moment of the status check without
// repeating it.
inline const DateTime sefCheckTime = DateTime::local(2025, 4, 1, 10, 30);

inline database::Invoice sefRow(const SefSpec &spec, qint64 id = 7)
{
    database::Invoice row;
    row.id = id;
    row.companyId = 1;
    row.source = spec.source;
    row.documentKind = spec.kind;
    row.status = spec.status;
    row.invoiceType = QStringLiteral("simple");
    row.currency = QStringLiteral("RSD");
    row.market = QStringLiteral("domestic");
    row.language = QStringLiteral("sr");
    row.turnoverKind = QStringLiteral("service");
    row.exchangeRateScaled = 1000000;
    row.exchangeRateSource = QStringLiteral("domestic");
    row.issueDate = DateTime::local(2025, 3, 5);
    row.supplyDate = row.issueDate;
    row.dueDate = DateTime::local(2025, 3, 20);
    row.totalAmountMinor = 1200000;
    // The currency is RSD, so the accounting amount is the total itself, 1200000, with no
    // conversion.
    row.accountingAmountRsdMinor = row.totalAmountMinor;
    row.sefImportEnvironment = spec.environment;
    row.sefRequestId = spec.requestId;
    row.sefInvoiceId = spec.invoiceId;
    row.sefSalesInvoiceId = spec.salesId;
    row.sefStatus = spec.sefStatus;
    row.sefRemoteStatus = spec.remoteStatus;
    row.sefStornoState = spec.stornoState;
    // With all three flags the times follow one another: attempted on 5 March at 12:00, synced on
    // 6 March at 8:00, checked on 1 April at 10:30.
    if (spec.checked)
        row.sefStatusCheckedAt = sefCheckTime;
    if (spec.synced)
        row.sefLastSyncedAt = DateTime::local(2025, 3, 6, 8);
    if (spec.attempted)
        row.sefLastAttemptAt = DateTime::local(2025, 3, 5, 12);
    row.createdAt = row.issueDate;
    row.updatedAt = row.issueDate;
    return row;
}

// A sent invoice SEF accepted and that the user may cancel there.
inline SefSpec stornoReadySpec()
{
    // Everything is filled in, so a test can clear or change one field and see that field alone
    // decide the outcome.
    SefSpec spec;
    spec.environment = QStringLiteral("production");
    spec.requestId = QStringLiteral("4b9f7c2e-0a51-4d7e-9d53-2f3a0c6b1e11");
    spec.invoiceId = 88;
    spec.salesId = 12;
    spec.sefStatus = QStringLiteral("sent");
    spec.remoteStatus = QStringLiteral("Approved");
    spec.checked = true;
    spec.synced = true;
    spec.attempted = true;
    return spec;
}

} // namespace korvik::invoices::testing
