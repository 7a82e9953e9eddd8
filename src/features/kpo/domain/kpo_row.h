#pragma once

#include "core/database/rows/invoice.h"
#include "core/database/rows/kpo_entry.h"
#include "features/invoices/domain/invoice_enums.h"

#include <QString>
#include <QtGlobal>

namespace korvik::kpo {

// One line of the turnover book: the entry (its entry date replaced by the issue date of its
// document, the only date the book shows), the document, and the line's 1-based place in the
// sorted book or period. The stored entry number is never shown. Amounts in minor RSD.
struct KpoRow
{
    database::KpoEntry entry;
    database::Invoice invoice;
    int ordinal = 0;

    // goods only for a document stored as "goods".
    invoices::InvoiceTurnoverKind turnoverKind() const;
    // The stored goods part; without one, the whole amount of a goods document, else 0.
    // Ignores voiding (the filter of the book tests these raw parts).
    qint64 productAmountMinor() const;
    // The incomes: 0 for a voided entry.
    qint64 productIncomeMinor() const;
    qint64 serviceIncomeMinor() const;
    qint64 totalIncomeMinor() const;
    // The stored description without " - Datum prometa: dd.MM.yyyy." of the document's
    // current supply day; a description that does not end in exactly that text is whole.
    QString description() const;

    friend bool operator==(const KpoRow &, const KpoRow &) = default;
};

} // namespace korvik::kpo
