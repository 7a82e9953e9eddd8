#pragma once

// All row types and companions of the workspace tables, in creation order (kept unsorted on
// purpose: the order is the one the schema creates them in).

// clang-format off
#include "core/database/rows/catalog_item.h"
#include "core/database/rows/company.h"
#include "core/database/rows/client.h"
#include "core/database/rows/bank_account.h"
#include "core/database/rows/invoice.h"
#include "core/database/rows/invoice_item.h"
#include "core/database/rows/incoming_invoice.h"
#include "core/database/rows/kpo_entry.h"
#include "core/database/rows/payment.h"
#include "core/database/rows/invoice_advance_allocation.h"
#include "core/database/rows/invoice_audit_entry.h"
#include "core/database/rows/tax_obligation.h"
#include "core/database/rows/tax_decision.h"
#include "core/database/rows/tax_reference.h"
#include "core/database/rows/tax_period.h"
#include "core/database/rows/backup_preference.h"
#include "core/database/rows/sef_sync_ledger.h"
// clang-format on
