// The item table, the totals and the payment data with the QR code of InvoicePdfWriter.

#include "core/documents/pdf_qr_code.h"
#include "core/documents/pdf_table.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "features/invoices/application/invoice_pdf_text.h"
#include "features/invoices/application/invoice_pdf_writer.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "features/invoices/domain/money_math.h"

#include <QPainter>

#include <algorithm>

namespace korvik::invoices {

using documents::PdfDocumentBuilder;
using documents::PdfTextBlock;
using documents::PdfTextRun;
using documents::PdfTextStyle;
using settings::InvoicePdfBlock;
using settings::InvoiceTextSection;

namespace {

constexpr double kQrSideMm = 32;
constexpr double kQrBlockWidthMm = 40;

QString moneyText(qint64 amountMinor, const QString &currency)
{
    return formatters::formatCurrency(amountMinor, currency.trimmed().isEmpty() ? QStringLiteral("RSD") : currency);
}

} // namespace

void InvoicePdfWriter::writeItems()
{
    applyVerticalOffset(InvoicePdfBlock::items);
    const QRectF content = m_builder.contentRect();
    const auto [left, right] = movedSpan(InvoicePdfBlock::items, content.left(), content.right());
    const bool detailed = m_data.invoiceType == InvoiceType::detailed;
    const QString currency = QStringLiteral(" (") + m_data.currency.trimmed() + QLatin1Char(')');

    QList<documents::PdfTableColumn> columns;
    columns << documents::PdfTableColumn{m_labels.description, detailed ? 4.2 : 5.0, Qt::AlignLeft};
    if (detailed) {
        columns << documents::PdfTableColumn{m_labels.unit, 1.0, Qt::AlignHCenter}
                << documents::PdfTableColumn{m_labels.quantity, 1.0, Qt::AlignRight}
                << documents::PdfTableColumn{m_labels.price + currency, 1.6, Qt::AlignRight}
                << documents::PdfTableColumn{m_labels.discount, 1.0, Qt::AlignRight};
    }
    columns << documents::PdfTableColumn{m_labels.amount + currency, 1.7, Qt::AlignRight};

    documents::PdfTable::Look look;
    look.heading = style(InvoiceTextSection::items, Role::strong);
    look.heading.color = m_theme.accent;
    look.cell = style(InvoiceTextSection::items, Role::body);
    look.headingFill = m_theme.band;
    look.rule = m_theme.rule;
    look.paddingX = mm(1.5);
    look.paddingY = mm(1.4);
    look.ruleWidth = PdfDocumentBuilder::pt(0.5);

    documents::PdfTable table(m_builder, columns, look, left, right - left);
    table.begin();
    for (const InvoiceDocumentLine &line : m_data.lines)
        table.addRow(itemCells(line, detailed));
    table.end();
    m_builder.advance(mm(3));
}

void InvoicePdfWriter::writeTotals()
{
    applyVerticalOffset(InvoicePdfBlock::totals);
    const QRectF content = m_builder.contentRect();
    const double width = content.width() * 0.48;
    const auto [left, right] = movedSpan(InvoicePdfBlock::totals, content.right() - width, content.right());

    static const QString refusal = QStringLiteral("Ukupan iznos fakture je prevelik. Proverite stavke.");
    qint64 gross = 0;
    for (const InvoiceDocumentLine &line : m_data.lines)
        gross = money::add(gross, line.grossAmountMinor(), refusal);

    struct Row
    {
        QString label;
        QString value;
        bool strong = false;
        bool ruleAbove = false;
    };
    QList<Row> rows;
    if (gross != m_data.totalAmountMinor) {
        rows.append({m_labels.beforeDiscounts, moneyText(gross, m_data.currency)});
        rows.append(
            {m_labels.discounts, moneyText(money::subtract(m_data.totalAmountMinor, gross, refusal), m_data.currency)});
    }
    rows.append({m_labels.total, moneyText(m_data.totalAmountMinor, m_data.currency), true, !rows.isEmpty()});
    for (const InvoiceDocumentAdvance &advance : m_data.advances) {
        rows.append({m_labels.advance + QLatin1Char(' ') + advance.number,
                     moneyText(-advance.appliedAmountMinor, m_data.currency)});
    }
    if (!m_data.advances.isEmpty())
        rows.append({m_labels.amountDue, moneyText(m_data.amountDueMinor(), m_data.currency), true, true});

    QList<std::pair<PdfTextBlock, PdfTextBlock>> blocks;
    double height = 0;
    const double labelWidth = (right - left) * 0.55;
    for (const Row &row : std::as_const(rows)) {
        const Role role = row.strong ? Role::strong : Role::body;
        blocks.append({m_builder.text(row.label, style(InvoiceTextSection::totals, role), labelWidth),
                       m_builder.text(row.value, style(InvoiceTextSection::totals, role, Qt::AlignRight),
                                      right - left - labelWidth)});
        height += std::max(blocks.last().first.height(), blocks.last().second.height()) + mm(row.ruleAbove ? 2.2 : 1);
    }
    if (height > m_builder.contentRect().height()) {
        // Only absurd typography gets here: let the rows run over pages one by one.
        height = 0;
    }
    m_builder.ensureSpace(height);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const double rowHeight = std::max(blocks.at(i).first.height(), blocks.at(i).second.height());
        m_builder.ensureSpace(rowHeight + mm(2.2));
        if (rows.at(i).ruleAbove) {
            const double y = m_builder.cursor() + mm(0.6);
            const QColor rule = m_theme.ink;
            const double ruleWidth = PdfDocumentBuilder::pt(0.7);
            const double ruleLeft = left;
            const double ruleRight = right;
            m_builder.paint([=](QPainter &painter) {
                painter.save();
                painter.setPen(QPen(rule, ruleWidth));
                painter.drawLine(QPointF(ruleLeft, y), QPointF(ruleRight, y));
                painter.restore();
            });
            m_builder.advance(mm(1.2));
        }
        m_builder.drawText(blocks.at(i).first, left, m_builder.cursor());
        m_builder.drawText(blocks.at(i).second, left + labelWidth, m_builder.cursor());
        m_builder.advance(rowHeight + mm(1));
    }
    m_builder.advance(mm(blockGapMm));
}

void InvoicePdfWriter::writePayment()
{
    QList<std::pair<QString, QString>> rows;
    const auto add = [&rows](const QString &label, const std::optional<QString> &value) {
        if (value && !value->trimmed().isEmpty())
            rows.append({label, value->trimmed()});
    };
    add(m_labels.paymentAccount, m_data.paymentAccount);
    if (m_data.isForeign()) {
        add(m_labels.iban, m_data.paymentIban);
        add(m_labels.swiftBic, m_data.paymentSwiftBic);
        add(m_labels.bank, m_data.paymentBankName);
        if (m_data.exchangeRateScaled > 0) {
            QString rate = InvoiceExchangeRatePolicy::format(m_data.exchangeRateScaled) + QLatin1Char(' ') +
                           m_labels.ratePer + QLatin1Char(' ') + m_data.currency.trimmed();
            if (m_data.exchangeRateDate)
                rate += QStringLiteral(" (") + formatters::formatDate(*m_data.exchangeRateDate) + QLatin1Char(')');
            rows.append({m_labels.exchangeRate, rate});
        }
        rows.append({m_labels.amountRsd, formatters::formatRsd(m_data.accountingAmountRsdMinor)});
    }
    if (m_data.kind != InvoiceDocumentKind::advance)
        add(m_labels.paymentTerms, m_data.paymentTerms);

    const bool withQr = m_qr.payload.has_value();
    if (rows.isEmpty() && !withQr)
        return;
    applyVerticalOffset(InvoicePdfBlock::payment);
    const QRectF content = m_builder.contentRect();
    const double qrWidth = mm(kQrBlockWidthMm);
    const double paymentRight = withQr ? content.right() - qrWidth - mm(6) : content.right();
    const auto [left, right] = movedSpan(InvoicePdfBlock::payment, content.left(), paymentRight);
    const PdfTextBlock heading =
        m_builder.text(m_labels.paymentDetails, style(InvoiceTextSection::payment, Role::strong), right - left);
    // Labels as wide as they need up to a limit, so the values stay near them.
    const double labelWidth = std::min((right - left) * 0.4, mm(36));
    const double rowsHeight = labelledRows(rows, InvoiceTextSection::payment, left, right - left, labelWidth, 0, false);
    const double paymentHeight = rows.isEmpty() ? 0 : heading.height() + mm(1) + rowsHeight;

    // The QR block: the code as vector modules with the payment code and reference under it.
    PdfTextStyle captionStyle = style(InvoiceTextSection::payment, Role::label, Qt::AlignHCenter);
    PdfTextBlock caption;
    PdfTextBlock codes;
    double qrHeight = 0;
    double qrLeft = 0;
    const double qrDy = mm(m_branding.layout.offsetOf(InvoicePdfBlock::qr).dyMm);
    if (withQr) {
        const double dx = mm(m_branding.layout.offsetOf(InvoicePdfBlock::qr).dxMm);
        qrLeft = std::clamp(content.right() - qrWidth + dx, m_safe.left(), m_safe.right() - qrWidth);
        caption = m_builder.text(QStringLiteral("IPS QR"),
                                 style(InvoiceTextSection::payment, Role::strong, Qt::AlignHCenter), qrWidth);
        codes = m_builder.text(QStringLiteral("Šifra: ") + m_qr.paymentCode.value_or(QString()) +
                                   QStringLiteral(" · Model: 00\nPoziv na broj: ") + m_qr.reference.value_or(QString()),
                               captionStyle, qrWidth);
        qrHeight = caption.height() + mm(1) + mm(kQrSideMm) + mm(1.5) + codes.height();
    }

    m_builder.ensureSpace(std::max(paymentHeight, qrHeight + std::max(0.0, qrDy)));
    const double top = m_builder.cursor();
    double bottom = top;
    if (!rows.isEmpty()) {
        m_builder.drawText(heading, left, top);
        bottom = top + heading.height() + mm(1);
        bottom += labelledRows(rows, InvoiceTextSection::payment, left, right - left, labelWidth, bottom, true);
    }
    if (withQr) {
        double y = std::clamp(top + qrDy, m_builder.contentRect().top(), m_builder.contentRect().bottom());
        m_builder.drawText(caption, qrLeft, y);
        y += caption.height() + mm(1);
        const QRectF square(qrLeft + (qrWidth - mm(kQrSideMm)) / 2, y, mm(kQrSideMm), mm(kQrSideMm));
        const documents::QrModules modules = documents::QrModules::encode(*m_qr.payload);
        m_builder.paint([square, modules](QPainter &painter) { documents::paintQrCode(painter, square, modules); });
        y += mm(kQrSideMm) + mm(1.5);
        m_builder.drawText(codes, qrLeft, y);
        bottom = std::max(bottom, y + codes.height());
    }
    m_builder.setCursor(bottom + mm(blockGapMm));
}

} // namespace korvik::invoices
