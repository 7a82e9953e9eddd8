#pragma once

#include "features/invoices/application/invoice_document_data.h"

#include <QWidget>

class QLabel;

namespace korvik::invoices {

// The IPS payment QR code of a document as its PDF carries it: with a payload, a card with
// the code (132 px, a quiet zone of 12, white) beside six lines of what it pays; with an
// unavailability message, "QR: " and the message; with neither (the payment QR is off in
// the branding), nothing.
class InvoicePaymentQrPreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr int codeSize = 132;
    static constexpr int quietZone = 12;
    static constexpr int textWidth = 230;

    explicit InvoicePaymentQrPreview(const InvoiceDocumentData &document, QWidget *parent = nullptr);

    // Shows `document` in place when its block keeps its form (a code, or a message), so a
    // section the user opened stays open; false when the block must be made anew.
    bool showDocument(const InvoiceDocumentData &document);
    // The payload drawn, or empty.
    const QString &payload() const { return m_payload; }
    // The lines shown beside the code, or the message line.
    QStringList lines() const;

private:
    QString m_payload;
    QWidget *m_code = nullptr;
    QList<QLabel *> m_lines;
};

} // namespace korvik::invoices
