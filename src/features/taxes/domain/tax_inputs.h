#pragma once

#include "core/errors/errors.h"
#include "core/time/date_time.h"
#include "features/taxes/domain/tax_recurrence.h"
#include "features/taxes/domain/tax_schedule.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvik::taxes {

// One decision as the form or the import gives it. references is a map from year to the
// payment reference, in insertion order.
struct TaxDecisionInput
{
    int year = 0;
    qint64 amountMinor = 0;
    QString recipient;
    QString account;
    QString paymentCode;
    QString model;
    QString purpose; // template with the optional "{year}" and "{period}"
    QList<QPair<int, QString>> references;
    DateTime effectiveFrom;
};

// A new obligation with its first decision. initialPayments maps a period month of the
// decision year to the date it was paid (or none), applied in insertion order.
struct TaxObligationInput
{
    QString name;
    TaxRecurrence recurrence = TaxRecurrence::monthly;
    DateTime validFrom;
    TaxDecisionInput decision;
    std::optional<int> annualDueMonth;
    std::optional<int> annualDueDay;
    std::optional<DateTime> oneTimeDueDate;
    TaxSchedule schedule;
    QList<QPair<int, std::optional<DateTime>>> initialPayments;
};

// Every missing or invalid field of one validation, in rule order; the text is the messages
// joined by line feeds.
class TaxValidationException : public Error
{
public:
    explicit TaxValidationException(QStringList messages, std::source_location where = std::source_location::current());
    const QStringList &messages() const noexcept { return m_messages; }
    QString kind() const override;

private:
    QStringList m_messages;
};

QStringList validateTaxDecision(const TaxDecisionInput &decision);
QStringList validateTaxObligationDefinition(const QString &name, TaxRecurrence recurrence,
                                            std::optional<int> annualDueMonth, std::optional<int> annualDueDay,
                                            const std::optional<DateTime> &oneTimeDueDate);
QStringList validateTaxObligation(const TaxObligationInput &input);

} // namespace korvik::taxes
