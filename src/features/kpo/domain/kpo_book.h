#pragma once

#include "core/database/rows/company.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/kpo/domain/kpo_row.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace korvik::kpo {

// One year of the turnover book, a value that the screen and the PDF share read-only: the
// company row as it was when the book's stream started (none without a row), the rows in
// book order and, for a filtered book, the kind it keeps.
struct KpoBook
{
    int year = 0;
    std::optional<database::Company> company;
    QList<KpoRow> rows;
    std::optional<invoices::InvoiceTurnoverKind> turnoverKind;

    // The whole income of the rows that are not voided.
    qint64 totalMinor() const;
    // With no kind the book itself; with goods the rows with a goods part, with service the
    // rows with a service part, judged by the raw amounts (a voided row with such a part
    // stays, at zero income). Rows keep their ordinals, so the numbering shows gaps.
    KpoBook filtered(std::optional<invoices::InvoiceTurnoverKind> kind) const;

    friend bool operator==(const KpoBook &, const KpoBook &) = default;
};

} // namespace korvik::kpo
