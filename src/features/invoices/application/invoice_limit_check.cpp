/*
 * Decides whether a projected document may go ahead under the two turnover limits, and builds the
 * failures that stop it. The two predicates sort an exceedance by the behaviour set for its limit,
 * enforce() turns them into an exception, and the exceptions carry the details along with a
 * readable message.
 */
#include "features/invoices/application/invoice_limit_check.h"

namespace korvik::invoices {

namespace {

using settings::LimitExceedBehavior;

QString limitMessage(const InvoiceIssueLimitCheck &check)
{
    if (check.hasBlockingExceedance())
        return QStringLiteral("Dokument prelazi limit prometa i ne može da se sačuva.");
    return QStringLiteral("Dokument prelazi limit prometa. Potvrdite da želite da nastavite.");
}

QString problemsMessage(const QStringList &problems)
{
    return QStringLiteral("Nedostaju podaci: ") + problems.join(QStringLiteral(", ")) + QLatin1Char('.');
}

} // namespace

// Each limit is paired with its own behaviour: a "block" setting matters only when that same limit
// is exceeded.
bool InvoiceIssueLimitCheck::hasBlockingExceedance() const
{
    return (projection.exceedsAnnualLimit() && annualBehavior == LimitExceedBehavior::block) ||
           (projection.exceedsRollingLimit() && rollingBehavior == LimitExceedBehavior::block);
}

// Can be true together with hasBlockingExceedance(), when one limit blocks and the other asks, so
// callers must test blocking first.
bool InvoiceIssueLimitCheck::requiresConfirmation() const
{
    return (projection.exceedsAnnualLimit() && annualBehavior == LimitExceedBehavior::requireConfirmation) ||
           (projection.exceedsRollingLimit() && rollingBehavior == LimitExceedBehavior::requireConfirmation);
}

void InvoiceIssueLimitCheck::enforce(bool allowOverride) const
{
    // The override answers only the confirmation; a blocking exceedance throws regardless of it.
    if (hasBlockingExceedance() || (requiresConfirmation() && !allowOverride))
        throw InvoiceLimitExceededException(*this);
}

// The base class is initialised before the member, so the message is built before the check is
// moved away.
InvoiceLimitExceededException::InvoiceLimitExceededException(InvoiceIssueLimitCheck check, std::source_location where)
    : StateError(limitMessage(check), where), m_check(std::move(check))
{
}

QString InvoiceLimitExceededException::kind() const
{
    return QStringLiteral("InvoiceLimitExceededException");
}

// The list is joined into the message first and moved afterwards, giving for example "Nedostaju
// podaci: Klijent, IBAN."
InvoiceIssueValidationException::InvoiceIssueValidationException(QStringList problems, std::source_location where)
    : StateError(problemsMessage(problems), where), m_problems(std::move(problems))
{
}

QString InvoiceIssueValidationException::kind() const
{
    return QStringLiteral("InvoiceIssueValidationException");
}

} // namespace korvik::invoices
