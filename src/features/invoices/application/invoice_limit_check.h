#pragma once

#include "core/errors/errors.h"
#include "features/dashboard/domain/turnover_projection.h"
#include "features/settings/domain/limit_exceed_behavior.h"

#include <QStringList>

namespace korvik::invoices {

// A document projected against both turnover limits, with what the company wants done when
// one of them is exceeded.
struct InvoiceIssueLimitCheck
{
    dashboard::TurnoverProjection projection;
    settings::LimitExceedBehavior annualBehavior = settings::LimitExceedBehavior::block;
    settings::LimitExceedBehavior rollingBehavior = settings::LimitExceedBehavior::block;

    bool hasBlockingExceedance() const;
    bool requiresConfirmation() const;
    // What an issue or save does with this check: throws InvoiceLimitExceededException when an
    // excess blocks, or needs a confirmation that allowOverride does not give.
    void enforce(bool allowOverride) const;

    friend bool operator==(const InvoiceIssueLimitCheck &, const InvoiceIssueLimitCheck &) = default;
};

// A document that a turnover limit keeps from being saved or issued. The check travels with
// the failure, so the screen can show the figures and ask again with the override.
class InvoiceLimitExceededException : public StateError
{
public:
    explicit InvoiceLimitExceededException(InvoiceIssueLimitCheck check,
                                           std::source_location where = std::source_location::current());

    const InvoiceIssueLimitCheck &check() const noexcept { return m_check; }
    QString kind() const override;

private:
    InvoiceIssueLimitCheck m_check;
};

// A document that cannot be issued: the problems are user texts in the order of the checks.
class InvoiceIssueValidationException : public StateError
{
public:
    explicit InvoiceIssueValidationException(QStringList problems,
                                             std::source_location where = std::source_location::current());

    const QStringList &problems() const noexcept { return m_problems; }
    QString kind() const override;

private:
    QStringList m_problems;
};

} // namespace korvik::invoices
