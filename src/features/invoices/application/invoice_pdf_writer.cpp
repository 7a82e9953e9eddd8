#include "features/invoices/application/invoice_pdf_writer.h"

#include "core/formatters/date_formatter.h"
#include "features/invoices/application/invoice_pdf_text.h"

#include <QImage>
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

// Content margins in millimetres; the page numbers sit in the bottom margin.
const QMarginsF kMarginsMm(16, 14, 16, 18);
// Nothing may come closer to the paper's edge than this (a little inside the 10 mm every
// printer keeps free, for glyphs that reach past their line box).
constexpr double kEdgeMm = 10.5;
constexpr double kLogoMaxHeightMm = 28;

struct SectionLook
{
    double sizePt;
    bool bodyBold;
};

SectionLook sectionLook(InvoiceTextSection section)
{
    switch (section) {
    case InvoiceTextSection::title:
        return {20, true};
    case InvoiceTextSection::totals:
        return {9, false};
    case InvoiceTextSection::items:
        return {8, false};
    case InvoiceTextSection::footer:
        return {7.5, false};
    case InvoiceTextSection::issuer:
    case InvoiceTextSection::client:
    case InvoiceTextSection::details:
    case InvoiceTextSection::payment:
    case InvoiceTextSection::notes:
        break;
    }
    return {8.5, false};
}

} // namespace

InvoicePdfWriter::InvoicePdfWriter(const InvoiceDocumentData &data, const documents::PdfTheme &theme)
    : m_data(data), m_theme(theme), m_labels(InvoicePdfLabels::of(data.language)),
      m_branding(settings::InvoiceBranding::decode(data.brandingJson)), m_qr(InvoicePaymentQr::fromDocument(data)),
      m_builder(data.title() + QLatin1Char(' ') + data.numberLabel, kMarginsMm)
{
    m_safe = m_builder.pageRect().adjusted(mm(kEdgeMm), mm(kEdgeMm), -mm(kEdgeMm), -mm(kEdgeMm));
}

QFont InvoicePdfWriter::font(InvoiceTextSection section, Role role) const
{
    const SectionLook look = sectionLook(section);
    const settings::InvoiceTextStyle chosen = m_branding.typography.styleOf(section);
    const double size = chosen.sizePt.value_or(look.sizePt);
    const bool bodyBold = chosen.bold.value_or(look.bodyBold);
    const QString family = settings::invoiceFontFamilyName(chosen.family);
    switch (role) {
    case Role::body:
        return m_theme.font(size, bodyBold, family);
    case Role::strong:
        return m_theme.font(size, true, family);
    case Role::label:
        return m_theme.font(size * 0.9, bodyBold, family);
    case Role::large:
        return m_theme.font(size * 1.25, true, family);
    }
    return m_theme.font(size, bodyBold, family);
}

PdfTextStyle InvoicePdfWriter::style(InvoiceTextSection section, Role role, Qt::Alignment alignment) const
{
    PdfTextStyle result;
    result.font = font(section, role);
    result.color = role == Role::label ? m_theme.muted : m_theme.ink;
    if (section == InvoiceTextSection::title)
        result.color = m_theme.accent;
    result.alignment = alignment;
    return result;
}

std::pair<double, double> InvoicePdfWriter::movedSpan(InvoicePdfBlock block, double left, double right) const
{
    const double dx = mm(m_branding.layout.offsetOf(block).dxMm);
    const double minimum = std::min(mm(30), right - left);
    const double movedLeft = std::clamp(left + dx, m_safe.left(), m_safe.right() - minimum);
    const double movedRight = std::clamp(right + dx, movedLeft + minimum, m_safe.right());
    return {movedLeft, movedRight};
}

void InvoicePdfWriter::applyVerticalOffset(InvoicePdfBlock block)
{
    const double dy = mm(m_branding.layout.offsetOf(block).dyMm);
    if (dy != 0)
        m_builder.advance(dy);
}

QByteArray InvoicePdfWriter::write()
{
    writeHeader();
    writeParties();
    writeItems();
    writeTotals();
    writePayment();
    writeNotes();
    writeResponsiblePerson();
    return m_builder.finish(
        [this](QPainter &painter, int pageIndex, int count) { decoratePage(painter, pageIndex, count); });
}

double InvoicePdfWriter::labelledRows(const QList<std::pair<QString, QString>> &rows, InvoiceTextSection section,
                                      double left, double width, double labelWidth, double top, bool draw)
{
    const double gap = mm(2);
    double y = top;
    for (const auto &[label, value] : rows) {
        const PdfTextBlock labelBlock = m_builder.text(label, style(section, Role::label), labelWidth - gap);
        const PdfTextBlock valueBlock = m_builder.text(value, style(section, Role::body), width - labelWidth);
        if (draw) {
            m_builder.drawText(labelBlock, left, y);
            m_builder.drawText(valueBlock, left + labelWidth, y);
        }
        y += std::max(labelBlock.height(), valueBlock.height()) + mm(0.6);
    }
    return y - top;
}

void InvoicePdfWriter::writeHeader()
{
    applyVerticalOffset(InvoicePdfBlock::header);
    const QRectF content = m_builder.contentRect();
    const auto [left, right] = movedSpan(InvoicePdfBlock::header, content.left(), content.right());
    const double width = right - left;
    const double leftWidth = width * 0.56;
    const double rightWidth = width * 0.40;
    const double top = m_builder.cursor();

    double leftHeight = 0;
    if (m_branding.logo) {
        const QImage logo = QImage::fromData(m_branding.logo->png, "PNG");
        if (!logo.isNull() && logo.width() > 0 && logo.height() > 0) {
            double logoWidth = std::min(mm(m_branding.logo->widthMm), leftWidth);
            double logoHeight = logoWidth * logo.height() / logo.width();
            if (logoHeight > mm(kLogoMaxHeightMm)) {
                logoWidth *= mm(kLogoMaxHeightMm) / logoHeight;
                logoHeight = mm(kLogoMaxHeightMm);
            }
            const QRectF target(left, top, logoWidth, logoHeight);
            m_builder.paint([logo, target](QPainter &painter) {
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(target, logo);
                painter.restore();
            });
            leftHeight = logoHeight + mm(3);
        }
    }
    const PdfTextBlock name =
        m_builder.text(m_data.issuerName, style(InvoiceTextSection::issuer, Role::large), leftWidth);
    m_builder.drawText(name, left, top + leftHeight);
    leftHeight += name.height() + mm(0.8);
    const PdfTextBlock lines =
        m_builder.text(issuerLines(m_data, m_labels), style(InvoiceTextSection::issuer, Role::body), leftWidth);
    m_builder.drawText(lines, left, top + leftHeight);
    leftHeight += lines.height();

    const double rightLeft = right - rightWidth;
    const PdfTextBlock title =
        m_builder.text(m_data.title(), style(InvoiceTextSection::title, Role::body, Qt::AlignRight), rightWidth);
    m_builder.drawText(title, rightLeft, top);
    double rightHeight = title.height() + mm(1);
    PdfTextStyle numberStyle = style(InvoiceTextSection::title, Role::strong, Qt::AlignRight);
    numberStyle.font.setPointSizeF(std::max(7.0, numberStyle.font.pointSizeF() * 0.55));
    numberStyle.color = m_theme.ink;
    const PdfTextBlock number =
        m_builder.text(m_labels.number + QStringLiteral(": ") + m_data.numberLabel, numberStyle, rightWidth);
    m_builder.drawText(number, rightLeft, top + rightHeight);
    rightHeight += number.height();

    const double bottom = top + std::max(leftHeight, rightHeight) + mm(3);
    const QColor accent = m_theme.accent;
    const double ruleWidth = PdfDocumentBuilder::pt(1.2);
    m_builder.paint([=](QPainter &painter) {
        painter.save();
        painter.setPen(QPen(accent, ruleWidth));
        painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
        painter.restore();
    });
    m_builder.setCursor(bottom + mm(blockGapMm));
}

void InvoicePdfWriter::writeParties()
{
    const QRectF content = m_builder.contentRect();
    const double gap = mm(6);
    const double column = (content.width() - gap) / 2;
    const auto [clientLeft, clientRight] = movedSpan(InvoicePdfBlock::client, content.left(), content.left() + column);
    const auto [detailsLeft, detailsRight] =
        movedSpan(InvoicePdfBlock::details, content.right() - column, content.right());
    const double clientDy = mm(m_branding.layout.offsetOf(InvoicePdfBlock::client).dyMm);
    const double detailsDy = mm(m_branding.layout.offsetOf(InvoicePdfBlock::details).dyMm);

    const double clientWidth = clientRight - clientLeft;
    const PdfTextBlock heading =
        m_builder.text(m_labels.client.toUpper(), style(InvoiceTextSection::client, Role::label), clientWidth);
    const PdfTextBlock name =
        m_builder.text(m_data.clientName, style(InvoiceTextSection::client, Role::strong), clientWidth);
    const PdfTextBlock lines =
        m_builder.text(clientLines(m_data, m_labels), style(InvoiceTextSection::client, Role::body), clientWidth);
    const double clientHeight = heading.height() + mm(0.8) + name.height() + mm(0.6) + lines.height();

    const QList<std::pair<QString, QString>> rows = detailRows(m_data, m_labels);
    const double detailsWidth = detailsRight - detailsLeft;
    const double detailsHeight =
        labelledRows(rows, InvoiceTextSection::details, detailsLeft, detailsWidth, detailsWidth * 0.45, 0, false);

    const double needed = std::max(clientHeight + std::max(0.0, clientDy), detailsHeight + std::max(0.0, detailsDy));
    m_builder.ensureSpace(needed);
    const double top = m_builder.cursor();
    const double clientTop =
        std::clamp(top + clientDy, m_builder.contentRect().top(), m_builder.contentRect().bottom());
    double y = clientTop;
    m_builder.drawText(heading, clientLeft, y);
    y += heading.height() + mm(0.8);
    m_builder.drawText(name, clientLeft, y);
    y += name.height() + mm(0.6);
    m_builder.drawText(lines, clientLeft, y);
    y += lines.height();
    const double detailsTop =
        std::clamp(top + detailsDy, m_builder.contentRect().top(), m_builder.contentRect().bottom());
    const double detailsBottom = detailsTop + labelledRows(rows, InvoiceTextSection::details, detailsLeft, detailsWidth,
                                                           detailsWidth * 0.45, detailsTop, true);
    m_builder.setCursor(std::max(y, detailsBottom) + mm(blockGapMm));
}

void InvoicePdfWriter::writeNotes()
{
    const QString note = m_data.note.value_or(QString()).trimmed();
    if (note.isEmpty())
        return;
    applyVerticalOffset(InvoicePdfBlock::notes);
    const QRectF content = m_builder.contentRect();
    const auto [left, right] = movedSpan(InvoicePdfBlock::notes, content.left(), content.right());
    const PdfTextBlock heading =
        m_builder.text(m_labels.notes, style(InvoiceTextSection::notes, Role::strong), right - left);
    const PdfTextBlock body = m_builder.text(note, style(InvoiceTextSection::notes, Role::body), right - left);
    // The heading stays with the first lines of the note.
    m_builder.ensureSpace(heading.height() + mm(1) + body.height(0, std::min(3, body.lineCount())));
    m_builder.drawText(heading, left, m_builder.cursor());
    m_builder.advance(heading.height() + mm(1));
    m_builder.flowText(body, left);
    m_builder.advance(mm(blockGapMm));
}

void InvoicePdfWriter::writeResponsiblePerson()
{
    const QString person = m_data.responsiblePerson.value_or(QString()).trimmed();
    if (person.isEmpty())
        return;
    applyVerticalOffset(InvoicePdfBlock::footer);
    const QRectF content = m_builder.contentRect();
    const auto [left, right] = movedSpan(InvoicePdfBlock::footer, content.left(), content.right());
    const double width = std::min(right - left, mm(80));
    const PdfTextBlock label =
        m_builder.text(m_labels.responsiblePerson, style(InvoiceTextSection::footer, Role::label), width);
    const PdfTextBlock name = m_builder.text(person, style(InvoiceTextSection::footer, Role::strong), width);
    const double lineGap = mm(9);
    m_builder.ensureSpace(label.height() + name.height() + lineGap);
    const double top = m_builder.cursor();
    m_builder.drawText(label, left, top);
    m_builder.drawText(name, left, top + label.height() + mm(0.5));
    const double signature = top + label.height() + name.height() + lineGap;
    const QColor rule = m_theme.rule;
    const double ruleWidth = PdfDocumentBuilder::pt(0.6);
    m_builder.paint([=](QPainter &painter) {
        painter.save();
        painter.setPen(QPen(rule, ruleWidth));
        painter.drawLine(QPointF(left, signature), QPointF(left + width, signature));
        painter.restore();
    });
    m_builder.setCursor(signature + mm(blockGapMm));
}

void InvoicePdfWriter::decoratePage(QPainter &painter, int pageIndex, int pageCount) const
{
    const QRectF content = m_builder.contentRect();
    PdfTextStyle footer = style(InvoiceTextSection::footer, Role::label);
    footer.font = m_theme.font(7.5, false, footer.font.family());
    const double top = m_builder.pageRect().bottom() - mm(15);
    const PdfTextBlock left = PdfTextBlock(m_builder.device(), m_data.title() + QLatin1Char(' ') + m_data.numberLabel,
                                           footer, content.width() * 0.6);
    left.draw(painter, QPointF(content.left(), top));
    footer.alignment = Qt::AlignRight;
    const PdfTextBlock page = PdfTextBlock(m_builder.device(), m_labels.page.arg(pageIndex + 1).arg(pageCount), footer,
                                           content.width() * 0.35);
    page.draw(painter, QPointF(content.right() - content.width() * 0.35, top));
}

} // namespace korvik::invoices
