#pragma once

#include "core/time/date_time.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace korvik::invoices {

// The payment term of a document: a number of days after the issue date, no deadline at
// all, a due date picked by hand, or a date still to be picked. At most one of `days` and
// `manualDueDate` is set; days == noDeadlineDays means no deadline.
class InvoicePaymentTerm
{
public:
    static constexpr int noDeadlineDays = -2;
    static constexpr int maxDays = 3650;
    // The day counts the field offers, in this order.
    static const QList<int> &presetDays();

    // Neither member set: a date still has to be picked (also the default value).
    InvoicePaymentTerm() = default;
    static InvoicePaymentTerm unset() { return {}; }
    static InvoicePaymentTerm none() { return InvoicePaymentTerm(noDeadlineDays, std::nullopt); }
    // Throws ArgumentError for a count below 0 or above maxDays.
    static InvoicePaymentTerm ofDays(int days);
    static InvoicePaymentTerm manual(QDate dueDate);

    // The company's default term: blank, "/", "-", "—" and "Nema" give none; digits with
    // " dana" in any letter case (at most maxDays) give days; anything else gives unset.
    static InvoicePaymentTerm fromDefault(const QString &text);
    // A stored document's term: "Nema" none, "Izabrati datum" unset; "n dana" gives days only
    // when n days after the issue day is the stored due day; anything else is the stored due
    // day by hand (unset when nothing is stored).
    static InvoicePaymentTerm fromStored(const std::optional<DateTime> &dueDate, const DateTime &issueDate,
                                         const QString &paymentTerms);

    const std::optional<int> &days() const { return m_days; }
    const std::optional<QDate> &manualDueDate() const { return m_manualDueDate; }
    bool isNone() const { return m_days == noDeadlineDays; }
    bool isUnset() const { return !m_days && !m_manualDueDate; }
    bool isManual() const { return m_manualDueDate.has_value(); }
    bool isDays() const { return m_days && *m_days >= 0; }

    // The due day for an issue day: none for none and unset.
    std::optional<QDate> dueDate(QDate issueDate) const;
    // "Nema", "Izabrati datum", "dd.MM.yyyy." or "n dana".
    QString storageLabel() const;

    friend bool operator==(const InvoicePaymentTerm &, const InvoicePaymentTerm &) = default;

private:
    InvoicePaymentTerm(std::optional<int> days, std::optional<QDate> manualDueDate)
        : m_days(days), m_manualDueDate(manualDueDate)
    {
    }

    std::optional<int> m_days;
    std::optional<QDate> m_manualDueDate;
};

// One entry of the payment-term drop-down.
struct InvoicePaymentTermEntry
{
    static constexpr int pickDateValue = -1;

    int value = 0;
    QString label;

    friend bool operator==(const InvoicePaymentTermEntry &, const InvoicePaymentTermEntry &) = default;
};

// The drop-down for a term: "Nema" (noDeadlineDays), the term's own day count when it is not
// a preset, the presets, then "Izabrati datum" (pickDateValue).
QList<InvoicePaymentTermEntry> invoicePaymentTermEntries(const InvoicePaymentTerm &term);
// The index of the entry shown as chosen: the one of the term's days, else the last.
qsizetype invoicePaymentTermEntryIndex(const QList<InvoicePaymentTermEntry> &entries, const InvoicePaymentTerm &term);
// What the closed drop-down shows on its last entry: the manual date, else "Izabrati datum".
QString invoicePaymentTermPickLabel(const InvoicePaymentTerm &term);
// "n dana".
QString invoicePaymentDaysLabel(int days);

} // namespace korvik::invoices

Q_DECLARE_METATYPE(korvik::invoices::InvoicePaymentTerm)
