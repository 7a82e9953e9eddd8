/*
 * Turns payment-term text into an InvoicePaymentTerm, and that value back into a label, a due day
 * and drop-down entries. Text from a company default or a stored document passes through one of
 * two readers, which share daysOf for the "n dana" form. The two fixed texts serve both as stored
 * values and as entry labels, so what storageLabel writes for them is what fromStored compares
 * against. The entry builder puts the pick-a-date entry last, and the index lookup relies on that
 * position.
 */
#include "features/invoices/domain/invoice_payment_term.h"

#include "core/errors/errors.h"
#include "core/formatters/date_formatter.h"
#include "features/invoices/domain/calendar_days.h"

#include <QRegularExpression>

namespace korvik::invoices {

namespace {

const QString &pickDateText()
{
    static const QString text = QStringLiteral("Izabrati datum");
    return text;
}

const QString &noneText()
{
    static const QString text = QStringLiteral("Nema");
    return text;
}

// The day count of "n dana" (any letter case, the blanks as given), or none above the
// longest term. The whole text must match; the caller trims or not as its rule says.
std::optional<int> daysOf(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A digit run too long for an int is past the longest term anyway.
    const QString digits = match.captured(1);
    bool ok = false;
    // Nine digits reach 999999999 at most, which fits an int; a longer run leaves ok false and is
    // refused below.
    const int days = digits.size() <= 9 ? digits.toInt(&ok) : 0;
    if (!ok || days > InvoicePaymentTerm::maxDays)
        return std::nullopt;
    return days;
}

} // namespace

const QList<int> &InvoicePaymentTerm::presetDays()
{
    static const QList<int> days{3, 7, 15, 30, 45, 60, 90};
    return days;
}

InvoicePaymentTerm InvoicePaymentTerm::ofDays(int days)
{
    // The lower bound keeps noDeadlineDays (-2) from entering as a count; none() is the factory
    // that sets it.
    if (days < 0 || days > maxDays)
        throw ArgumentError(QStringLiteral("days"), QStringLiteral("Rok plaćanja mora biti od 0 do 3650 dana."));
    return InvoicePaymentTerm(days, std::nullopt);
}

InvoicePaymentTerm InvoicePaymentTerm::manual(QDate dueDate)
{
    return InvoicePaymentTerm(std::nullopt, dueDate);
}

InvoicePaymentTerm InvoicePaymentTerm::fromDefault(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)\\s+dana$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("/") || trimmed == QStringLiteral("-") ||
        trimmed == QStringLiteral("—") || trimmed == noneText())
        return none();
    // daysOf has already dropped counts above maxDays, so "4000 dana" ends as unset here and
    // ofDays does not throw.
    if (const std::optional<int> days = daysOf(trimmed, pattern))
        return ofDays(*days);
    return unset();
}

InvoicePaymentTerm InvoicePaymentTerm::fromStored(const std::optional<DateTime> &dueDate, const DateTime &issueDate,
                                                  const QString &paymentTerms)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]+)\\s+dana\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = paymentTerms.trimmed();
    if (trimmed == noneText())
        return none();
    if (trimmed == pickDateText())
        return unset();
    // Both moments are reduced to calendar days, so a time of day cannot spoil the comparison
    // below.
    const std::optional<QDate> storedDay = dueDate ? std::optional<QDate>(localDate(*dueDate)) : std::nullopt;
    if (const std::optional<int> days = daysOf(paymentTerms, pattern)) {
        // Issued on 1 March with "15 dana", a due day of 16 March gives 15 days; a stored 20 March
        // contradicts the text and is kept as a manual date.
        if (storedDay && localDate(issueDate).addDays(*days) == *storedDay)
            return ofDays(*days);
    }
    // A document saved without a due date has nothing to show by hand: the date is still to
    // be picked.
    if (!storedDay)
        return unset();
    return manual(*storedDay);
}

std::optional<QDate> InvoicePaymentTerm::dueDate(QDate issueDate) const
{
    if (m_manualDueDate)
        return m_manualDueDate;
    // isDays() leaves out the -2 of no deadline, which would otherwise give a day before the issue
    // date.
    if (isDays())
        return issueDate.addDays(*m_days);
    return std::nullopt;
}

QString InvoicePaymentTerm::storageLabel() const
{
    if (isNone())
        return noneText();
    // fromStored does not parse this date back; it takes the day from the stored due date.
    if (m_manualDueDate)
        return formatters::formatDate(*m_manualDueDate);
    if (isDays())
        return invoicePaymentDaysLabel(*m_days);
    return pickDateText();
}

QList<InvoicePaymentTermEntry> invoicePaymentTermEntries(const InvoicePaymentTerm &term)
{
    QList<InvoicePaymentTermEntry> entries{{InvoicePaymentTerm::noDeadlineDays, noneText()}};
    const QList<int> &presets = InvoicePaymentTerm::presetDays();
    // A preset is not added again, as it would appear twice. A term of 20 days gives the values
    // -2, 20, 3, 7 and so on up to 90, then -1.
    if (term.isDays() && !presets.contains(*term.days()))
        entries.append({*term.days(), invoicePaymentDaysLabel(*term.days())});
    for (int days : presets)
        entries.append({days, invoicePaymentDaysLabel(days)});
    entries.append({InvoicePaymentTermEntry::pickDateValue, pickDateText()});
    return entries;
}

qsizetype invoicePaymentTermEntryIndex(const QList<InvoicePaymentTermEntry> &entries, const InvoicePaymentTerm &term)
{
    if (term.days()) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).value == *term.days())
                return i;
        }
    }
    // Manual and unset terms have no days and land here, on the pick-a-date entry. The list must
    // not be empty, or the result is -1.
    return entries.size() - 1;
}

QString invoicePaymentTermPickLabel(const InvoicePaymentTerm &term)
{
    if (term.manualDueDate())
        return formatters::formatDate(*term.manualDueDate());
    return pickDateText();
}

QString invoicePaymentDaysLabel(int days)
{
    return QString::number(days) + QStringLiteral(" dana");
}

} // namespace korvik::invoices
