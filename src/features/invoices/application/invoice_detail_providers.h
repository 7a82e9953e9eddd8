#pragma once

// The detail page's providers of the workspace object graph.

#include "app/providers/provider_family.h"
#include "features/invoices/domain/invoice_details.h"

#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// The details of one document, by invoice id, or none when it does not exist (any more). Read
// again after every new invoice list (any write to any document) and after an invalidation;
// auto-disposed.
extern const app::providers::FutureProviderFamily<std::optional<InvoiceDetails>, qint64> invoiceDetailProvider;

// Whether SEF is enabled for the company of the document, by invoice id: false when the
// document does not exist; auto-disposed.
extern const app::providers::FutureProviderFamily<bool, qint64> invoiceSefEnabledProvider;

} // namespace korvik::invoices
