#pragma once

// resolveInvoiceLimitDecision: turns a turnover-limit check into the user's decision, asking
// in a dialog on the page stack of `context` when an exceedance blocks or needs confirmation.
//
//   const InvoiceLimitUiDecision decision =
//       co_await resolveInvoiceLimitDecision(this, check, QStringLiteral("izdate fakturu"));
//   // decision.proceed, decision.confirmed (pass as the limit override), decision.warning
//
// The dialog is keyed "invoiceLimitDialog" with the buttons "invoiceLimitDialog-back" ("Nazad",
// blocking), "invoiceLimitDialog-cancel" ("Odustani") and "invoiceLimitDialog-continue"
// ("Nastavi"); Escape or a tap beside it gives false. No nested event loop.

#include "features/invoices/application/invoice_limit_decision.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace korvik::invoices {

QCoro::Task<InvoiceLimitUiDecision> resolveInvoiceLimitDecision(QWidget *context, InvoiceIssueLimitCheck check,
                                                                QString verb);

// The dialog alone: true only for "Nastavi"; false as well without a page stack.
QCoro::Task<bool> showInvoiceLimitDialog(QWidget *context, InvoiceLimitDialogContent content);

} // namespace korvik::invoices
