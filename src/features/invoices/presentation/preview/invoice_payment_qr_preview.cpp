/*
 * Draws the payment block of an invoice: a QR code with its text lines, or a single message.
 * InvoicePaymentQr decides which form applies, and the constructor builds the widgets for it.
 * showDocument later updates those widgets in place, or returns false if the form differs and the
 * caller has to build a new preview. Both take their texts from codeLines, so its order and length
 * tie the labels to their contents.
 */
#include "features/invoices/presentation/preview/invoice_payment_qr_preview.h"

#include "app/design/design_card.h"
#include "core/documents/pdf_qr_code.h"
#include "core/formatters/currency_formatter.h"
#include "features/invoices/application/invoice_payment_qr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

// The code on white with its quiet zone, drawn module by module at the widget's size.
class QrCodeView : public QWidget
{
public:
    QrCodeView(documents::QrModules modules, QWidget *parent) : QWidget(parent), m_modules(std::move(modules))
    {
        setObjectName(QStringLiteral("invoicePaymentQrCode"));
        setFixedSize(InvoicePaymentQrPreview::codeSize, InvoicePaymentQrPreview::codeSize);
        setAccessibleName(QStringLiteral("NBS IPS QR za plaćanje dokumenta"));
    }

    void setModules(documents::QrModules modules)
    {
        m_modules = std::move(modules);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // White is painted before the check for an empty code, so without modules a blank white
        // square remains.
        painter.fillRect(rect(), Qt::white);
        const int count = m_modules.size();
        if (count == 0)
            return;
        // The quiet zone is taken off both sides: 132 - 24 leaves 108 px, so a code of 45 modules
        // gets cells of 2.4 px. Fractional cells let a code of whatever size fill the same square.
        const qreal inner = width() - 2.0 * InvoicePaymentQrPreview::quietZone;
        const qreal cell = inner / count;
        // Without a pen no outline is drawn that would make dark modules bleed into light ones.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int y = 0; y < count; ++y)
            for (int x = 0; x < count; ++x)
                if (m_modules.isDark(x, y))
                    painter.drawRect(QRectF(InvoicePaymentQrPreview::quietZone + x * cell,
                                            InvoicePaymentQrPreview::quietZone + y * cell, cell, cell));
    }

private:
    documents::QrModules m_modules;
};

QLabel *line(const QString &text, QWidget *parent, bool strong = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Selectable text lets the user copy the account or the reference number.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (strong) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

// The lines beside the code, in order.
QStringList codeLines(const InvoiceDocumentData &document, const InvoicePaymentQr &qr)
{
    // A missing account, code or reference leaves its line in place with an empty value. The count
    // therefore stays at six, which showDocument needs because it updates labels by position.
    return {
        QStringLiteral("Skeniraj i plati"),
        document.issuerName,
        QStringLiteral("Račun: ") + document.paymentAccount.value_or(QString()),
        QStringLiteral("Iznos: ") + formatters::formatCurrency(document.outstandingMinor(), QStringLiteral("RSD")),
        QStringLiteral("Šifra: ") + qr.paymentCode.value_or(QString()) + QStringLiteral(" · Model: ") +
            QString::fromUtf16(InvoicePaymentQr::model),
        QStringLiteral("Poziv na broj: ") + qr.reference.value_or(QString()),
    };
}

// Labels whose text is unchanged are left alone, since typing in the form usually alters few of
// these lines.
void pushText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

InvoicePaymentQrPreview::InvoicePaymentQrPreview(const InvoiceDocumentData &document, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("invoicePaymentQrPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(document);
    // The message form is one label with no code view and an empty payload; showDocument
    // recognises it by exactly that.
    if (qr.message) {
        m_lines.append(line(QStringLiteral("QR: ") + *qr.message, this));
        m_lines.first()->setObjectName(QStringLiteral("invoicePaymentQrMessage"));
        layout->addWidget(m_lines.first());
        return;
    }
    // With neither message nor payload the widget hides itself and has no lines. showDocument then
    // returns false for whatever document comes next.
    if (!qr.payload) {
        hide();
        return;
    }
    m_payload = *qr.payload;
    auto *card = new design::DesignCard(this);
    card->setObjectName(QStringLiteral("invoicePaymentQrCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    m_code = new QrCodeView(documents::QrModules::encode(m_payload), card);
    row->addWidget(m_code, 0, Qt::AlignTop);
    auto *text = new QWidget(card);
    text->setFixedWidth(textWidth);
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QStringList texts = codeLines(document, qr);
    // The first line, the call to scan and pay, is the heading and the only one in heavier type.
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_lines.append(line(texts[i], text, i == 0));
    for (QLabel *label : m_lines)
        column->addWidget(label);
    column->addStretch(1);
    row->addWidget(text, 0, Qt::AlignTop);
    row->addStretch(1);
    layout->addWidget(card);
}

bool InvoicePaymentQrPreview::showDocument(const InvoiceDocumentData &document)
{
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(document);
    if (qr.message) {
        // A preview holding a code has m_code set, and an empty one has no lines; neither can take
        // a message in place.
        if (m_code || m_lines.size() != 1)
            return false;
        pushText(m_lines.first(), QStringLiteral("QR: ") + *qr.message);
        return true;
    }
    if (!qr.payload || !m_code)
        return false;
    // The code is encoded again just when the payload differs, so edits that do not affect the
    // payment skip that work.
    if (*qr.payload != m_payload) {
        m_payload = *qr.payload;
        // The cast holds because the constructor assigns nothing but a QrCodeView to m_code.
        static_cast<QrCodeView *>(m_code)->setModules(documents::QrModules::encode(m_payload));
    }
    const QStringList texts = codeLines(document, qr);
    // The index stays within m_lines, as a preview with a code was filled from the same six-line
    // list.
    for (qsizetype i = 0; i < texts.size(); ++i)
        pushText(m_lines[i], texts[i]);
    return true;
}

// Read back from the labels, so the result reflects the latest showDocument; an empty preview
// gives an empty list.
QStringList InvoicePaymentQrPreview::lines() const
{
    QStringList texts;
    for (QLabel *label : m_lines)
        texts << label->text();
    return texts;
}

} // namespace korvik::invoices
