#include "features/kpo/domain/kpo_row.h"

#include "features/invoices/domain/calendar_days.h"

namespace korvik::kpo {

invoices::InvoiceTurnoverKind KpoRow::turnoverKind() const
{
    return invoices::InvoiceTurnoverKind::fromStorage(invoice.turnoverKind);
}

qint64 KpoRow::productAmountMinor() const
{
    if (entry.productAmountMinor)
        return *entry.productAmountMinor;
    return turnoverKind() == invoices::InvoiceTurnoverKind::goods ? entry.amountMinor : 0;
}

qint64 KpoRow::productIncomeMinor() const
{
    return entry.isVoided ? 0 : productAmountMinor();
}

qint64 KpoRow::serviceIncomeMinor() const
{
    return entry.isVoided ? 0 : entry.amountMinor - productAmountMinor();
}

qint64 KpoRow::totalIncomeMinor() const
{
    return entry.isVoided ? 0 : entry.amountMinor;
}

QString KpoRow::description() const
{
    // Built from the supply date as it is now: after the date was changed the stored text
    // names another day, and cutting it would hide that.
    const QString suffix = QStringLiteral(" - Datum prometa: ") +
                           invoices::localDate(invoice.supplyDate).toString(QStringLiteral("dd.MM.yyyy."));
    if (entry.description.endsWith(suffix))
        return entry.description.chopped(suffix.size());
    return entry.description;
}

} // namespace korvik::kpo
