#pragma once

#include "features/invoices/application/invoice_limit_check.h"
#include "features/invoices/domain/invoice_content.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvik::invoices {

// The user's decision on a turnover-limit check: go on, whether an exceedance was confirmed,
// and the warning text to show with the success message.
struct InvoiceLimitUiDecision
{
    bool proceed = true;
    bool confirmed = false;
    std::optional<QString> warning;

    friend bool operator==(const InvoiceLimitUiDecision &, const InvoiceLimitUiDecision &) = default;
};

// One exceeded limit as the dialog shows it: the heading and six lines, "Ponašanje: " first.
struct InvoiceLimitDialogSection
{
    QString heading;
    QStringList lines;

    friend bool operator==(const InvoiceLimitDialogSection &, const InvoiceLimitDialogSection &) = default;
};

// The dialog of an exceedance that blocks or needs confirmation. A blocking one offers only
// "Nazad"; otherwise "Odustani" and "Nastavi".
struct InvoiceLimitDialogContent
{
    QString title;
    QList<InvoiceLimitDialogSection> sections;
    QString closing;
    bool blocking = false;

    friend bool operator==(const InvoiceLimitDialogContent &, const InvoiceLimitDialogContent &) = default;
};

// Whether either limit is exceeded (reaching a limit exactly is not).
bool invoiceLimitExceeded(const InvoiceIssueLimitCheck &check);
// "Upozorenje: " + the exceeded limits' parts joined by "; " + ".".
QString invoiceLimitWarningText(const InvoiceIssueLimitCheck &check);
// The dialog for a check whose exceedance blocks or needs confirmation; `verb` is the object
// of its closing sentence ("izdate fakturu", "sačuvate fakturu", "vratite fakturu iz storna").
InvoiceLimitDialogContent invoiceLimitDialogContent(const InvoiceIssueLimitCheck &check, const QString &verb);

// Shows the dialog and gives true only for "Nastavi"; a dismissed dialog gives false.
using InvoiceLimitAsk = std::function<QCoro::Task<bool>(InvoiceLimitDialogContent)>;

// The decision without its dialog: nothing exceeded goes on without a warning; exceedances
// that only warn go on with the warning and never ask; otherwise `ask` decides, and both
// proceed and confirmed follow its answer.
QCoro::Task<InvoiceLimitUiDecision> decideInvoiceLimit(InvoiceIssueLimitCheck check, QString verb, InvoiceLimitAsk ask);

// What the limit preview compares: a new evaluation is needed only when one of these changes.
// The amount is absent when it cannot be formed (it would leave 64 bits); such contents are
// left to the evaluation, which reports the failure.
struct InvoiceLimitInputs
{
    QDate issueDay;
    std::optional<qint64> accountingAmountRsdMinor;
    bool includeInAnnualLimit = true;
    bool includeInRollingLimit = true;
    std::optional<qint64> invoiceId;

    static InvoiceLimitInputs of(const InvoiceContent &content, std::optional<qint64> invoiceId);

    friend bool operator==(const InvoiceLimitInputs &, const InvoiceLimitInputs &) = default;
};

// The preview's lines for a result: the smallest remaining amount when it is not negative,
// then the annual and the rolling excess (error colour), each only for a limit the content
// counts toward. All absent when the content counts toward neither.
struct InvoiceLimitPreviewText
{
    std::optional<QString> remaining;
    std::optional<QString> annualExcess;
    std::optional<QString> rollingExcess;

    friend bool operator==(const InvoiceLimitPreviewText &, const InvoiceLimitPreviewText &) = default;
};

InvoiceLimitPreviewText invoiceLimitPreviewText(const InvoiceIssueLimitCheck &check, bool includeInAnnualLimit,
                                                bool includeInRollingLimit);

} // namespace korvik::invoices
