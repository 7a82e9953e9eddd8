#pragma once

#include <QString>

namespace korvik::taxes {

// How often an obligation falls due. The order is the index period generation uses.
enum class TaxRecurrence { monthly, quarterly, annual, oneTime };

// The code stored in tax_obligations.recurrence_type ("monthly", "quarterly", "annual",
// "one_time") and the Serbian label.
QString taxRecurrenceCode(TaxRecurrence recurrence);
QString taxRecurrenceLabel(TaxRecurrence recurrence);

// The value whose stored code is exactly the text; any other text, an empty one too, is
// monthly, so a row written by a newer program still gets its monthly periods.
TaxRecurrence taxRecurrenceFromDatabase(const QString &code);

} // namespace korvik::taxes
