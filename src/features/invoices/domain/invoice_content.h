#pragma once

#include "core/database/rows/row_support.h"
#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_enums.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// One item of a document's content as the editor hands it to the invoice service. The
// field names are those of the stored item row.
struct InvoiceItemDraft
{
    QString description;
    std::optional<QString> descriptionJson;
    qint64 quantityMilli = 1000;
    std::optional<QString> unit;
    qint64 unitPriceMinor = 0;
    // A price with three or four decimals, carried exactly beside its rounded minor units.
    std::optional<qint64> unitPriceTenThousandths;
    qint64 discountBasisPoints = 0;
    // Absent: the item follows the document's turnover kind.
    std::optional<InvoiceTurnoverKind> turnoverKind;
    std::optional<QString> sefUnitCode;
    std::optional<QString> sefTaxCategory;
    std::optional<QString> sefTaxExemptionReasonCode;

    // See lineGrossAmountMinor.
    qint64 grossAmountMinor() const;

    friend bool operator==(const InvoiceItemDraft &, const InvoiceItemDraft &) = default;
};

// One advance invoice applied to a final invoice.
struct AdvanceApplication
{
    qint64 advanceInvoiceId = 0;
    qint64 appliedAmountMinor = 0;

    friend bool operator==(const AdvanceApplication &, const AdvanceApplication &) = default;
};

// The editable content of a document. The money getters are exact integer arithmetic; a
// product or sum whose result leaves 64 bits throws RangeError with a Serbian text, and a
// discount outside 0..100 % or a negative amount under a discount throws the ArgumentError
// of InvoiceDiscount.
struct InvoiceContent
{
    std::optional<qint64> clientId;
    std::optional<QString> descriptionJson;
    std::optional<DateTime> proformaValidUntil;
    DateTime issueDate;
    DateTime supplyDate;
    InvoiceType invoiceType = InvoiceType::detailed;
    InvoiceTurnoverKind turnoverKind = InvoiceTurnoverKind::service;
    // The document's percentage discount; it applies to simple documents only.
    qint64 simpleDiscountBasisPoints = 0;
    qint64 fixedDiscountRsdMinor = 0;
    QString currency = QStringLiteral("RSD");
    QString paymentTerms;
    std::optional<QString> issuePlace;
    std::optional<QString> paymentAccount;
    std::optional<QString> responsiblePerson;
    QList<InvoiceItemDraft> items;
    std::optional<QString> note;
    InvoiceMarket market = InvoiceMarket::domestic;
    InvoiceLanguage language = InvoiceLanguage::serbian;
    qint64 exchangeRateScaled = 1000000;
    std::optional<DateTime> exchangeRateDate;
    QString exchangeRateSource = QStringLiteral("domestic");
    bool includeInAnnualLimit = true;
    bool includeInRollingLimit = true;
    std::optional<QString> paymentIban;
    std::optional<QString> paymentSwiftBic;
    std::optional<QString> paymentBankName;
    std::optional<DateTime> dueDate;
    std::optional<QString> sefTaxCategory;
    std::optional<QString> sefTaxExemptionReasonCode;
    std::optional<QString> sefOrderReference;
    std::optional<DateTime> advanceReceivedAt;
    QList<AdvanceApplication> advanceApplications;
    // Absent keeps the stored link; the editor always sets it, to none as well.
    database::Value<std::optional<qint64>> sourceProformaId;

    // The total after the percentage discounts: for a simple document the items' gross sum
    // less the document's discount, for a detailed one the sum of each item's gross amount
    // less its own discount.
    qint64 beforeFixedDiscountMinor() const;
    // The document total: the amount before the fixed discount less the fixed discount.
    qint64 totalAmountMinor() const;
    // The total in RSD: unchanged for a domestic document; for a foreign one
    // (total x rate + 500000) / 1000000.
    qint64 accountingAmountRsdMinor() const;
    // The stored total of the item at the index. The document total is shared out in
    // proportion to the items' amounts after their own discounts, cumulatively (each line
    // gets the rounded share of the running sum less the rounded share before it), so the
    // line totals add up to the document total exactly. Throws ArgumentError for an index
    // outside the items.
    qint64 lineTotalMinor(qsizetype index) const;
    // Every line total at once, in item order.
    QList<qint64> lineTotalsMinor() const;

    // All of the figures above from one pass over the items, for a screen that shows them
    // together at every keystroke. Throws as they do.
    struct Amounts
    {
        qint64 beforeFixedDiscountMinor = 0;
        qint64 totalMinor = 0;
        qint64 accountingRsdMinor = 0;
        QList<qint64> lineTotalsMinor;
    };
    Amounts amounts() const;

    friend bool operator==(const InvoiceContent &, const InvoiceContent &) = default;
};

} // namespace korvik::invoices
