#pragma once

#include "core/database/rows/bank_account.h"
#include "core/database/rows/invoice.h"
#include "core/time/date_time.h"
#include "features/invoices/application/exchange_rate_service.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_limit_check.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/domain/invoice_advances.h"
#include "features/invoices/domain/invoice_content.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"
#include "features/settings/domain/invoice_settings.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::invoices {

// Every read and write the editor awaits, as functions: the program's come from the
// workspace's providers at the moment of use, a test puts its own in place of one of them
// (a counting limit evaluation, a read that never answers).
struct InvoiceEditorBackend
{
    std::function<DateTime()> now;
    std::function<QCoro::Task<InvoiceDefaults>(DateTime date)> defaults;
    std::function<QCoro::Task<std::optional<database::BankAccount>>(QString number)> findAccount;
    std::function<QCoro::Task<std::optional<InvoiceDetails>>(qint64 invoiceId)> details;
    std::function<QCoro::Task<settings::InvoiceSettings>()> settings;
    std::function<QCoro::Task<std::optional<database::Invoice>>(qint64 proformaId)> linkedInvoice;
    std::function<QCoro::Task<InvoiceIssueLimitCheck>(InvoiceContent content, std::optional<qint64> invoiceId)>
        evaluateLimits;
    // The save transaction: one AppDatabase transaction running runInvoiceEditorSave.
    std::function<QCoro::Task<qint64>(InvoiceEditorSaveJob job)> save;
    // The live preview's PDF; empty builds it with InvoicePdfDocument::buildData.
    std::function<QCoro::Task<QByteArray>(InvoiceDocumentData data)> buildPreview;
    // InvoiceService.createInvoiceFromProforma: the id of the invoice made from the pro-forma.
    std::function<QCoro::Task<qint64>(DateTime now, qint64 proformaId)> convertProforma;
    // The central bank's middle rate (exchangeRateServiceProvider); fails with
    // ExchangeRateLookupException.
    std::function<QCoro::Task<ExchangeRateQuote>(QString currency, QDate date)> exchangeRate;
    // InvoiceAdvanceRepository::available.
    std::function<QCoro::Task<QList<AvailableAdvance>>(qint64 clientId, QString currency,
                                                       std::optional<qint64> excludingInvoiceId)>
        availableAdvances;
    // InvoiceRepository::draftProformas.
    std::function<QCoro::Task<QList<database::Invoice>>(qint64 clientId, QString currency)> draftProformas;

    // The program's backend over a workspace container (read when each function runs).
    static InvoiceEditorBackend fromContainer(app::providers::ProviderContainer *container);
    // The save transaction of `service` over `database`.
    static std::function<QCoro::Task<qint64>(InvoiceEditorSaveJob job)>
    saveThrough(std::shared_ptr<database::AppDatabase> database, std::shared_ptr<InvoiceService> service);
};

} // namespace korvik::invoices
