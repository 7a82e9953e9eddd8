#pragma once

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace korvik::invoices {

// "invoiceRecoveryDialog": "Pronađen je nedovršen nacrt fakture." over a barrier that a tap
// beside it does not close. A matching draft asks "Želite li da nastavite prethodni unos?"
// with "Odbaci" (false) and "Nastavi" (true); a draft of an older version of the document
// gives the changed-document text with "Odbaci" (false) and "Zatvori" (no answer). Absent
// also when the dialog goes away otherwise or there is no overlay.
QCoro::Task<std::optional<bool>> showInvoiceRecoveryDialog(QWidget *context, bool matches);

} // namespace korvik::invoices
