/*
 * Holds the checks made before a document is issued and the values derived from it: the due date,
 * the turnover-book description and goods share, and the number of an advance invoice. The
 * functions keep no state between calls and work only from their arguments. Validation gathers its
 * findings as texts instead of stopping at the first, while the goods share goes through the money
 * helpers, which are handed a refusal text for sums that grow too large.
 */
#include "features/invoices/application/invoice_issue_rules.h"

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "features/invoices/domain/money_math.h"

#include <QRegularExpression>

#include <limits>

namespace korvik::invoices {

namespace {

constexpr qint64 kMaxDueDays = 3650;

// An absent text and one of only whitespace count the same, so an optional field cannot be
// satisfied by spaces.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

bool discountOutOfRange(qint64 basisPoints)
{
    // Basis points: 10000 is 100%, and both ends of the range are accepted.
    return basisPoints < 0 || basisPoints > 10000;
}

QString fixedDiscountProblem()
{
    return QStringLiteral("Fiksni rabat u RSD (najviše do iznosa fakture, bez procentualnog rabata)");
}

// The amount before the fixed discount, or none when the content's own figures cannot be
// formed (a discount out of range or an amount beyond 64 bits): the discount problem is then
// reported by its own check.
std::optional<qint64> beforeFixedDiscount(const InvoiceContent &content)
{
    try {
        return content.beforeFixedDiscountMinor();
    } catch (const Error &) {
        return std::nullopt;
    }
}

} // namespace

// Each check appends its own text, so the user sees the gaps together. The order of the checks is
// the order of the result, and item problems carry the item's position counted from 1, as in
// "Stavka 2: količina".
QStringList validateInvoiceForIssue(const InvoiceContent &content, bool requirePaymentDeadline)
{
    QStringList problems;
    if (!content.clientId)
        problems << QStringLiteral("Klijent");
    if (isBlank(content.issuePlace))
        problems << QStringLiteral("Mesto izdavanja");
    if (content.paymentTerms.trimmed().isEmpty())
        problems << QStringLiteral("Rok plaćanja");
    // Only this exact wording depends on a picked date; terms such as "15 dana" give their own.
    // Passing false for requirePaymentDeadline drops this check alone.
    if (requirePaymentDeadline && content.paymentTerms.trimmed() == QStringLiteral("Izabrati datum") &&
        !content.dueDate)
        problems << QStringLiteral("Datum dospeća");
    if (content.currency.trimmed().isEmpty())
        problems << QStringLiteral("Valuta");
    // A foreign document needs a currency other than RSD, bank identifiers for payment from
    // abroad, and an exchange rate that fits the issue date. Domestic documents skip the whole
    // block.
    if (content.market == InvoiceMarket::foreign) {
        if (content.currency.trimmed().toUpper() == QStringLiteral("RSD"))
            problems << QStringLiteral("Devizna valuta");
        if (isBlank(content.paymentIban))
            problems << QStringLiteral("IBAN");
        if (isBlank(content.paymentSwiftBic))
            problems << QStringLiteral("SWIFT/BIC");
        if (content.exchangeRateScaled < 1)
            problems << QStringLiteral("Kurs NBS/RSD");
        if (!InvoiceExchangeRatePolicy::matches(content.exchangeRateDate, content.issueDate))
            problems << QStringLiteral("Kurs za datum izdavanja");
    }
    if (isBlank(content.paymentAccount))
        problems << QStringLiteral("Broj računa za uplatu");
    // Without items the remaining checks have nothing to work on, so the discounts are not
    // examined either.
    if (content.items.isEmpty()) {
        problems << QStringLiteral("Najmanje jedna stavka");
        return problems;
    }
    const bool detailed = content.invoiceType == InvoiceType::detailed;
    bool itemDiscountSet = false;
    // Document and item discounts share one flag, so several bad percentages still give a single
    // message after the loop.
    bool discountProblem = discountOutOfRange(content.simpleDiscountBasisPoints);
    for (qsizetype i = 0; i < content.items.size(); ++i) {
        const InvoiceItemDraft &item = content.items.at(i);
        const QString prefix = QStringLiteral("Stavka ") + QString::number(i + 1);
        if (item.description.trimmed().isEmpty())
            problems << prefix + QStringLiteral(": naziv/opis");
        if (!item.turnoverKind)
            problems << prefix + QStringLiteral(": tip stavke");
        if (item.quantityMilli < 1)
            problems << prefix + QStringLiteral(": količina");
        if (detailed && isBlank(item.unit))
            problems << prefix + QStringLiteral(": jedinica mere");
        // The finer price wins when present. Otherwise the minor price is scaled by 100, so 1250
        // becomes 125000. A minor price above a hundredth of the 64-bit maximum is pinned to that
        // maximum, which avoids overflow and still counts as positive.
        const qint64 priceTenThousandths =
            item.unitPriceTenThousandths
                ? *item.unitPriceTenThousandths
                : (item.unitPriceMinor > std::numeric_limits<qint64>::max() / 100 ? std::numeric_limits<qint64>::max()
                                                                                  : item.unitPriceMinor * 100);
        if (priceTenThousandths <= 0)
            problems << prefix + QStringLiteral(": cena po jedinici");
        if (discountOutOfRange(item.discountBasisPoints))
            discountProblem = true;
        // Remembered for the fixed discount below, which cannot be combined with a percentage on
        // any item.
        if (item.discountBasisPoints != 0)
            itemDiscountSet = true;
    }
    if (discountProblem)
        problems << QStringLiteral("Rabat od 0 do 100%");
    const qint64 fixed = content.fixedDiscountRsdMinor;
    if (fixed < 0) {
        problems << fixedDiscountProblem();
    } else if (fixed > 0) {
        // A fixed discount equal to the amount before it is accepted; one minor unit more is not.
        // When that amount cannot be formed, the fixed discount is reported as well.
        const std::optional<qint64> before = beforeFixedDiscount(content);
        if (content.currency.trimmed() != QStringLiteral("RSD") || content.simpleDiscountBasisPoints != 0 ||
            itemDiscountSet || !before || fixed > *before)
            problems << fixedDiscountProblem();
    }
    return problems;
}

InvoiceDue invoiceDue(const QString &paymentTerms, const DateTime &issueDate, const std::optional<DateTime> &chosen)
{
    // The whole trimmed text must match, so "15 dana" passes and "oko 15 dana" does not. At most
    // four digits keeps the conversion to a number from failing.
    static const QRegularExpression days(QStringLiteral("^(\\d{1,4}) dana$"));
    const QRegularExpressionMatch match = days.match(paymentTerms.trimmed());
    if (match.hasMatch()) {
        const qint64 n = match.captured(1).toLongLong();
        // "9999 dana" matches the pattern but exceeds the cap, and is then treated like any other
        // text below.
        if (n <= kMaxDueDays) {
            // Days are added to the local calendar day and the local time of day is put back, so a
            // clock change in between does not shift the date. Issued on 20 January 2025 with "15
            // dana", the document is due on 4 February 2025.
            const QDate day = localDate(issueDate).addDays(n);
            const QDateTime local = issueDate.toLocal().toQDateTime();
            return {DateTime::fromQDateTime(QDateTime(day, local.time())), n};
        }
    }
    // The day count stays 0 even when the chosen date lies later than the issue date.
    return {chosen.value_or(issueDate), 0};
}

QString kpoEntryDescription(const QString &documentNumber, const std::optional<QString> &clientName,
                            const QList<QString> &itemDescriptions, const DateTime &supplyDate)
{
    QStringList parts{QStringLiteral("Faktura ") + documentNumber};
    if (clientName && !clientName->trimmed().isEmpty())
        parts << clientName->trimmed();
    // Stands when the list is empty or holds only blank descriptions.
    QString first = QStringLiteral("Usluge");
    for (const QString &description : itemDescriptions) {
        if (!description.trimmed().isEmpty()) {
            first = description.trimmed();
            break;
        }
    }
    parts << first;
    return parts.join(QStringLiteral(" - ")) + QStringLiteral(" - Datum prometa: ") +
           localDate(supplyDate).toString(QStringLiteral("dd.MM.yyyy.")); // digits only: no locale needed
}

qint64 kpoGoodsAmountMinor(const InvoiceContent &content, qint64 amountMinor)
{
    // The line totals are matched to the items by index, so both lists must keep the same order
    // and length.
    const QList<qint64> lines = content.lineTotalsMinor();
    qint64 total = 0;
    qint64 goods = 0;
    static const QString refusal = QStringLiteral("Ukupan iznos fakture je prevelik. Proverite stavke.");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        total = money::add(total, lines.at(i), refusal);
        const InvoiceTurnoverKind kind = content.items.at(i).turnoverKind.value_or(content.turnoverKind);
        if (kind == InvoiceTurnoverKind::goods)
            goods = money::add(goods, lines.at(i), refusal);
    }
    // Leaves before the division, which a total of 0 would make impossible.
    if (total <= 0 || goods <= 0)
        return 0;
    // With goods lines of 3000 in a total of 10000, an amount of 5005 gives 1501.5, rounded to
    // 1502. Scaling the given amount lets the share follow an RSD figure although the lines are in
    // the document's currency.
    return money::mulDivRoundHalfUp(amountMinor, goods, total, refusal);
}

QString advanceDisplayNumber(qint64 number, int year)
{
    // The width of 2 is a minimum: 7 in 2025 gives "AR-07/2025", and 123 gives "AR-123/2025".
    return QStringLiteral("AR-%1/%2").arg(number, 2, 10, QLatin1Char('0')).arg(year);
}

} // namespace korvik::invoices
