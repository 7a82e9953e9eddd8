#pragma once

#include "core/database/rows/bank_account.h"
#include "core/database/rows/catalog_item.h"
#include "core/database/rows/client.h"
#include "core/forms/date_picker/korvik_date_picker.h"
#include "features/invoices/application/invoice_limit_check.h"
#include "features/invoices/domain/invoice_advances.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/presentation/editor/invoice_exchange_calculator.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvik::invoices {

// The user's answer to a turnover-limit check.
struct InvoiceEditorLimitDecision
{
    bool proceed = false;
    bool confirmed = false;
    QString warning;
};

// One entry of "Poveži predračun": the pro-forma's id and its line.
struct InvoiceProformaOption
{
    qint64 id = 0;
    QString text;
};

// The choice made in "Poveži predračun": a pro-forma, or none for "Ukloni vezu".
struct InvoiceProformaChoice
{
    std::optional<qint64> proformaId;
};

// Every dialog and screen the editor awaits, as functions: standard() opens the program's
// (in the page's overlay or on its page stack, never in a nested event loop); a test puts
// its own in place of one.
struct InvoiceEditorDialogs
{
    std::function<QCoro::Task<bool>(QWidget *context, QString title, QString text, QString confirm, QString cancel)>
        confirm;
    std::function<QCoro::Task<std::optional<database::Client>>(QWidget *context, InvoiceMarket market)> addClient;
    std::function<QCoro::Task<std::optional<database::CatalogItem>>(QWidget *context, QString currency)>
        pickCatalogItem;
    std::function<QCoro::Task<std::optional<QDate>>(QWidget *context, forms::DatePickerRequest request)> pickDate;
    // "Rabat za sve stavke": the basis points, or nothing when cancelled.
    std::function<QCoro::Task<std::optional<qint64>>(QWidget *context)> globalDiscount;
    std::function<QCoro::Task<InvoiceEditorLimitDecision>(QWidget *context, InvoiceIssueLimitCheck check, QString verb)>
        limitDecision;

    // Foreign documents, advances and the pro-forma link (invoice_editor_foreign_dialogs.cpp).
    // "Dodaj devizni račun": the bank-account dialog of the agency for a new account in
    // `currency`; the stored account, or nothing.
    std::function<QCoro::Task<std::optional<database::BankAccount>>(QWidget *context, QString currency)>
        addForeignAccount;
    // "Poveži predračun": the chosen option, or nothing when dismissed.
    std::function<QCoro::Task<std::optional<InvoiceProformaChoice>>(
        QWidget *context, QList<InvoiceProformaOption> options, bool offerUnlink)>
        pickProforma;
    // InvoiceAdvancePicker: the advances chosen, or nothing when cancelled.
    std::function<QCoro::Task<std::optional<QList<InvoiceDocumentAdvance>>>(
        QWidget *context, QList<AvailableAdvance> available, QList<InvoiceDocumentAdvance> current, qint64 maxAmount)>
        pickAdvances;
    // "NBS kalkulator": what to apply, or nothing.
    std::function<QCoro::Task<std::optional<InvoiceCalculatorResult>>(QWidget *context, InvoiceCalculatorInputs inputs)>
        exchangeCalculator;

    static InvoiceEditorDialogs standard();
    // Sets the four above to the program's.
    static void addForeignDialogs(InvoiceEditorDialogs &dialogs);
};

} // namespace korvik::invoices
