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

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const int count = m_modules.size();
        if (count == 0)
            return;
        const qreal inner = width() - 2.0 * InvoicePaymentQrPreview::quietZone;
        const qreal cell = inner / count;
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
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (strong) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

} // namespace

InvoicePaymentQrPreview::InvoicePaymentQrPreview(const InvoiceDocumentData &document, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("invoicePaymentQrPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(document);
    if (qr.message) {
        m_lines.append(line(QStringLiteral("QR: ") + *qr.message, this));
        m_lines.first()->setObjectName(QStringLiteral("invoicePaymentQrMessage"));
        layout->addWidget(m_lines.first());
        return;
    }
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
    row->addWidget(new QrCodeView(documents::QrModules::encode(m_payload), card), 0, Qt::AlignTop);
    auto *text = new QWidget(card);
    text->setFixedWidth(textWidth);
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_lines = {
        line(QStringLiteral("Skeniraj i plati"), text, true),
        line(document.issuerName, text),
        line(QStringLiteral("Račun: ") + document.paymentAccount.value_or(QString()), text),
        line(QStringLiteral("Iznos: ") + formatters::formatCurrency(document.outstandingMinor(), QStringLiteral("RSD")),
             text),
        line(QStringLiteral("Šifra: ") + qr.paymentCode.value_or(QString()) + QStringLiteral(" · Model: ") +
                 QString::fromUtf16(InvoicePaymentQr::model),
             text),
        line(QStringLiteral("Poziv na broj: ") + qr.reference.value_or(QString()), text),
    };
    for (QLabel *label : m_lines)
        column->addWidget(label);
    column->addStretch(1);
    row->addWidget(text, 0, Qt::AlignTop);
    row->addStretch(1);
    layout->addWidget(card);
}

QStringList InvoicePaymentQrPreview::lines() const
{
    QStringList texts;
    for (QLabel *label : m_lines)
        texts << label->text();
    return texts;
}

} // namespace korvik::invoices
