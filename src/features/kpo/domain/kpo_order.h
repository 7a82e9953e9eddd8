#pragma once

#include "features/kpo/domain/kpo_row.h"

#include <QList>
#include <QStringView>

namespace korvik::kpo {

// Sorts the rows into book order and numbers them 1..n. The order is the company's stored
// `kpo_sort_order`: "invoice_number" sorts by the document's sequence (none last), then
// document id, then entry id; any other text, or none, by the issue day first, then the same
// keys. A document's sequence is its invoice number, else the one number its display number
// holds for its invoice year (or its issue year). Each row's keys are computed once, so the
// comparison itself only compares numbers; the entry id makes the order total.
QList<KpoRow> orderedBookRows(QList<KpoRow> rows, QStringView sortOrderCode);

} // namespace korvik::kpo
