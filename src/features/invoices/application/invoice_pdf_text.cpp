#include "features/invoices/application/invoice_pdf_text.h"

#include "core/documents/formatted_description.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_pdf_labels.h"
#include "features/invoices/domain/invoice_discount.h"

#include <QStringList>

namespace korvik::invoices {

namespace {

QString trimmed(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

QString joinNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(separator);
}

QString labelled(const QString &label, const std::optional<QString> &value)
{
    const QString text = trimmed(value);
    return text.isEmpty() ? QString() : label + QStringLiteral(": ") + text;
}

QString partyLines(const QStringList &lines)
{
    return joinNonEmpty(lines, QStringLiteral("\n"));
}

} // namespace

QString issuerLines(const InvoiceDocumentData &data, const InvoicePdfLabels &labels)
{
    return partyLines({
        trimmed(data.issuerAddress),
        joinNonEmpty({trimmed(data.issuerPostalCode), trimmed(data.issuerCity)}, QStringLiteral(" ")),
        joinNonEmpty({labelled(labels.taxId, data.issuerTaxId),
                      labelled(labels.registrationNumber, data.issuerRegistrationNumber)},
                     QStringLiteral("   ")),
        joinNonEmpty({labelled(labels.phone, data.issuerPhone), labelled(labels.email, data.issuerEmail)},
                     QStringLiteral("   ")),
    });
}

QString clientLines(const InvoiceDocumentData &data, const InvoicePdfLabels &labels)
{
    return partyLines({
        trimmed(data.clientAddress),
        joinNonEmpty({trimmed(data.clientPostalCode), trimmed(data.clientCity)}, QStringLiteral(" ")),
        trimmed(data.clientCountry),
        labelled(labels.taxId, data.clientTaxId),
        labelled(labels.registrationNumber, data.clientRegistrationNumber),
    });
}

QList<std::pair<QString, QString>> detailRows(const InvoiceDocumentData &data, const InvoicePdfLabels &labels)
{
    using formatters::formatDate;
    QList<std::pair<QString, QString>> rows;
    rows.append({labels.issueDate, formatDate(data.issueDate)});
    if (data.kind == InvoiceDocumentKind::advance) {
        if (data.advanceReceivedAt)
            rows.append({labels.advanceReceivedAt, formatDate(*data.advanceReceivedAt)});
    } else {
        rows.append({labels.supplyDate, formatDate(data.supplyDate)});
    }
    if (data.dueDate)
        rows.append({labels.dueDate, formatDate(*data.dueDate)});
    if (!trimmed(data.issuePlace).isEmpty())
        rows.append({labels.issuePlace, trimmed(data.issuePlace)});
    if (data.kind == InvoiceDocumentKind::proforma && data.proformaValidUntil)
        rows.append({labels.validUntil, formatDate(*data.proformaValidUntil)});
    return rows;
}

QString amountNumber(qint64 amountMinor)
{
    // The display form of money without its code (which ends in a no-break space).
    return formatters::formatCurrency(amountMinor, QString()).chopped(1);
}

QString scaledNumber(qint64 value, int decimals)
{
    if (decimals == 2)
        return amountNumber(value);
    qint64 divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    const QString whole = amountNumber(qint64(magnitude / quint64(divisor)) * 100).chopped(3);
    const QString fraction = QString::number(magnitude % quint64(divisor)).rightJustified(decimals, QLatin1Char('0'));
    return (value < 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') + fraction;
}

QList<QList<documents::PdfTextRun>> itemCells(const InvoiceDocumentLine &line, bool detailed)
{
    QList<documents::PdfTextRun> description;
    const documents::FormattedDescription rich =
        documents::FormattedDescription::read(line.descriptionJson, line.description);
    for (const documents::DescriptionRun &run : rich.runs())
        description << documents::PdfTextRun{run.text, run.bold, run.italic, run.underline};
    const auto cell = [](const QString &text) { return QList<documents::PdfTextRun>{{text}}; };

    const qint64 gross = line.grossAmountMinor();
    if (!detailed)
        return {description, cell(amountNumber(gross))};
    const QString price = line.unitPriceTenThousandths ? scaledNumber(*line.unitPriceTenThousandths, 4)
                                                       : amountNumber(line.unitPriceMinor);
    const QString discount =
        line.discountBasisPoints > 0 ? InvoiceDiscount::format(line.discountBasisPoints) + QLatin1Char('%') : QString();
    const qint64 net =
        line.discountBasisPoints > 0 && gross >= 0 && line.discountBasisPoints <= InvoiceDiscount::maxBasisPoints
            ? InvoiceDiscount::net(gross, line.discountBasisPoints)
            : gross;
    return {description,
            cell(line.unit.value_or(QString()).trimmed()),
            cell(formatters::formatQuantity(line.quantityMilli)),
            cell(price),
            cell(discount),
            cell(amountNumber(net))};
}

} // namespace korvik::invoices
