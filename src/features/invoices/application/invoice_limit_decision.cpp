/*
 * Turns a limit check into what the user sees and decides: a warning line, a dialog and the
 * preview under the form. decideInvoiceLimit() ties the first two together, testing for an
 * exceedance, building the warning and asking through the supplied callback only when a limit
 * blocks or needs confirmation. The preview is separate and takes the content's own choice of
 * limits. Amounts stay in minor units until they are formatted for display.
 */
#include "features/invoices/application/invoice_limit_decision.h"

#include "core/errors/errors.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "features/invoices/domain/calendar_days.h"

#include <algorithm>

namespace korvik::invoices {

namespace {

using formatters::formatDate;
using formatters::formatRsd;

// Without a recorded breach date the turnover date stands in.
QDate breachDay(const dashboard::TurnoverProjection &projection)
{
    return projection.rollingBreachDate.value_or(projection.turnoverDate);
}

// The amounts are all of one type, so the compiler will not notice swapped arguments: limit,
// turnover before, document amount, projected turnover, excess.
InvoiceLimitDialogSection section(QString heading, settings::LimitExceedBehavior behavior, qint64 limit, qint64 before,
                                  qint64 amount, qint64 projected, qint64 excess)
{
    return {std::move(heading),
            {QStringLiteral("Ponašanje: ") + behavior.label(),
             QStringLiteral("Konfigurisani limit: ") + formatRsd(limit),
             QStringLiteral("Promet pre fakture: ") + formatRsd(before),
             QStringLiteral("Iznos fakture: ") + formatRsd(amount),
             QStringLiteral("Projektovani promet: ") + formatRsd(projected),
             QStringLiteral("Prekoračenje: ") + formatRsd(excess)}};
}

} // namespace

bool invoiceLimitExceeded(const InvoiceIssueLimitCheck &check)
{
    return check.projection.exceedsAnnualLimit() || check.projection.exceedsRollingLimit();
}

// Expects at least one exceeded limit, since the sentence is built from the exceeded parts;
// decideInvoiceLimit() makes sure of that before calling.
QString invoiceLimitWarningText(const InvoiceIssueLimitCheck &check)
{
    const dashboard::TurnoverProjection &p = check.projection;
    QStringList parts;
    if (p.exceedsAnnualLimit())
        parts << QStringLiteral("Korvik limit ") + formatRsd(p.annualLimitMinor) +
                     QStringLiteral(", projektovani promet ") + formatRsd(p.projectedAnnualTurnoverMinor());
    // The breach turnover is dereferenced without a check, here and in the dialog, so the
    // projection must hold one whenever exceedsRollingLimit() is true.
    if (p.exceedsRollingLimit())
        parts << QStringLiteral("Rolling/PDV limit ") + formatRsd(p.rollingLimitMinor) +
                     QStringLiteral(", projektovani promet ") + formatRsd(*p.rollingBreachTurnoverMinor) +
                     QStringLiteral(" na dan ") + formatDate(breachDay(p));
    return QStringLiteral("Upozorenje: ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}

InvoiceLimitDialogContent invoiceLimitDialogContent(const InvoiceIssueLimitCheck &check, const QString &verb)
{
    const dashboard::TurnoverProjection &p = check.projection;
    InvoiceLimitDialogContent content;
    // One blocking limit makes the whole dialog blocking, even if the other limit only asks for
    // confirmation. Both still get their section when exceeded.
    content.blocking = check.hasBlockingExceedance();
    content.title = content.blocking ? QStringLiteral("Prekoračenje limita — akcija je blokirana")
                                     : QStringLiteral("Potvrdite prekoračenje limita");
    if (p.exceedsAnnualLimit())
        content.sections << section(QStringLiteral("Korvik limit · ") + QString::number(p.turnoverDate.year()) +
                                        QLatin1Char('.'),
                                    check.annualBehavior, p.annualLimitMinor, p.annualTurnoverMinor,
                                    p.invoiceAmountMinor, p.projectedAnnualTurnoverMinor(), p.annualExcessMinor());
    // The turnover before the document is worked back from the decision turnover by taking the
    // document's amount off.
    if (p.exceedsRollingLimit())
        content.sections << section(QStringLiteral("Rolling/PDV limit · 12 meseci do ") + formatDate(breachDay(p)),
                                    check.rollingBehavior, p.rollingLimitMinor,
                                    p.rollingDecisionTurnoverMinor() - p.invoiceAmountMinor, p.invoiceAmountMinor,
                                    *p.rollingBreachTurnoverMinor, p.rollingExcessMinor());
    // The verb completes either sentence: "izdate fakturu" gives "Da li želite da izdate fakturu
    // uprkos prekoračenju?"
    if (content.blocking)
        content.closing = QStringLiteral("Podešavanje „Blokiraj“ ne dozvoljava da ") + verb + QLatin1Char('.');
    else
        content.closing = QStringLiteral("Da li želite da ") + verb + QStringLiteral(" uprkos prekoračenju?");
    return content;
}

// The parameters are taken by value because the coroutine may be suspended while the dialog is
// open, and references to the caller's objects could dangle by then.
QCoro::Task<InvoiceLimitUiDecision> decideInvoiceLimit(InvoiceIssueLimitCheck check, QString verb, InvoiceLimitAsk ask)
{
    // The default decision is to proceed, unconfirmed and without a warning.
    if (!invoiceLimitExceeded(check))
        co_return InvoiceLimitUiDecision{};
    const QString warning = invoiceLimitWarningText(check);
    // Proceeds with confirmed left false, as nobody was asked.
    if (!check.hasBlockingExceedance() && !check.requiresConfirmation())
        co_return InvoiceLimitUiDecision{true, false, warning};
    // A blocking check is asked about too, so that the user sees why; stopping then depends on the
    // callback answering false.
    const bool answer = co_await ask(invoiceLimitDialogContent(check, verb));
    co_return InvoiceLimitUiDecision{answer, answer, warning};
}

// Reduces the content to the values compared between previews. The issue date is cut to its local
// day, so a change of time within that day does not count as a change.
InvoiceLimitInputs InvoiceLimitInputs::of(const InvoiceContent &content, std::optional<qint64> invoiceId)
{
    InvoiceLimitInputs inputs;
    inputs.issueDay = localDate(content.issueDate);
    // A failure becomes an absent amount instead of escaping, so inputs can be taken from a
    // half-edited form. Two contents whose amounts both fail compare equal if the other fields
    // match.
    try {
        inputs.accountingAmountRsdMinor = content.accountingAmountRsdMinor();
    } catch (const Error &) {
        inputs.accountingAmountRsdMinor = std::nullopt;
    }
    inputs.includeInAnnualLimit = content.includeInAnnualLimit;
    inputs.includeInRollingLimit = content.includeInRollingLimit;
    inputs.invoiceId = invoiceId;
    return inputs;
}

InvoiceLimitPreviewText invoiceLimitPreviewText(const InvoiceIssueLimitCheck &check, bool includeInAnnualLimit,
                                                bool includeInRollingLimit)
{
    const dashboard::TurnoverProjection &p = check.projection;
    QList<qint64> remaining;
    // What is left of each limit once this document is counted; negative means exceeded. The
    // annual figure subtracts annualAmountMinor, the rolling one the decision turnover.
    if (includeInAnnualLimit)
        remaining << p.annualLimitMinor - p.annualTurnoverMinor - p.annualAmountMinor;
    if (includeInRollingLimit)
        remaining << p.rollingLimitMinor - p.rollingDecisionTurnoverMinor();
    InvoiceLimitPreviewText text;
    // Also keeps min_element() below from being dereferenced on an empty list.
    if (remaining.isEmpty())
        return text;
    // The tighter limit decides. With 200000 left under the annual limit and 100000 under the
    // rolling one, the text shows 100000. If either is negative, the line is left out, even when
    // the other limit still has room.
    const qint64 smallest = *std::min_element(remaining.cbegin(), remaining.cend());
    if (smallest >= 0)
        text.remaining = QStringLiteral("Posle ove fakture ostaje ") + formatRsd(smallest);
    // The flag is tested as well as the projection, so an exceedance of a limit the document does
    // not count toward stays out of the preview.
    if (includeInAnnualLimit && p.exceedsAnnualLimit())
        text.annualExcess = QStringLiteral("6M: prekoračenje za ") + formatRsd(p.annualExcessMinor());
    if (includeInRollingLimit && p.exceedsRollingLimit())
        text.rollingExcess = QStringLiteral("8M: prekoračenje za ") + formatRsd(p.rollingExcessMinor());
    return text;
}

} // namespace korvik::invoices
