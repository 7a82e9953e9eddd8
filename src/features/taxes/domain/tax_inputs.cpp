/*
 * Checks tax input before it is used, collecting the names of the failing fields instead of
 * stopping at the first one. The validators return lists of Serbian messages, where an empty list
 * means that no rule failed, and they throw nothing themselves. The exception type carries such a
 * list, both joined as its text and as separate entries.
 */
#include "features/taxes/domain/tax_inputs.h"

namespace korvik::taxes {

namespace {

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

// The base class is initialised first, so the text is joined before the list is moved into the
// member.
TaxValidationException::TaxValidationException(QStringList messages, std::source_location where)
    : Error(messages.join(QLatin1Char('\n')), where), m_messages(std::move(messages))
{
}

QString TaxValidationException::kind() const
{
    return QStringLiteral("TaxValidationException");
}

QStringList validateTaxDecision(const TaxDecisionInput &decision)
{
    QStringList messages;
    // Both bounds are allowed: 2000 and 2200 pass.
    if (decision.year < 2000 || decision.year > 2200)
        messages << QStringLiteral("Godina rešenja");
    if (decision.amountMinor < 1)
        messages << QStringLiteral("Iznos");
    if (blank(decision.recipient))
        messages << QStringLiteral("Primalac");
    if (blank(decision.account))
        messages << QStringLiteral("Račun primaoca");
    if (blank(decision.paymentCode))
        messages << QStringLiteral("Šifra plaćanja");
    if (blank(decision.model))
        messages << QStringLiteral("Model");
    if (blank(decision.purpose))
        messages << QStringLiteral("Svrha uplate");
    // A reference for the decision's own year is required; those for other years don't count. A
    // 2024 decision with only a 2023 reference reports "Poziv na broj 2024".
    bool ownReference = false;
    for (const auto &[year, reference] : decision.references) {
        if (year == decision.year && !blank(reference))
            ownReference = true;
    }
    if (!ownReference)
        messages << QStringLiteral("Poziv na broj ") + QString::number(decision.year);
    return messages;
}

QStringList validateTaxObligationDefinition(const QString &name, TaxRecurrence recurrence,
                                            std::optional<int> annualDueMonth, std::optional<int> annualDueDay,
                                            const std::optional<DateTime> &oneTimeDueDate)
{
    QStringList messages;
    if (blank(name))
        messages << QStringLiteral("Naziv obaveze");
    // Month and day are needed together, and only for an annual obligation.
    if (recurrence == TaxRecurrence::annual && (!annualDueMonth || !annualDueDay))
        messages << QStringLiteral("Datum dospeća godišnje obaveze");
    if (recurrence == TaxRecurrence::oneTime && !oneTimeDueDate)
        messages << QStringLiteral("Datum dospeća jednokratne obaveze");
    return messages;
}

QStringList validateTaxObligation(const TaxObligationInput &input)
{
    QStringList messages;
    // Compared as local calendar dates, so a schedule may end on the day it starts. No end date
    // skips the check.
    if (input.schedule.endDate && *input.schedule.endDate < input.validFrom.toLocal().date())
        messages << QStringLiteral("Kraj perioda je pre početka.");
    messages << validateTaxObligationDefinition(input.name, input.recurrence, input.annualDueMonth, input.annualDueDay,
                                                input.oneTimeDueDate);
    messages << validateTaxDecision(input.decision);
    return messages;
}

} // namespace korvik::taxes
