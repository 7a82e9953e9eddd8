#pragma once

#include <QString>

#include <optional>

namespace korvik::invoices {

struct InvoiceDocumentData;

// The IPS payment QR code of a document: its payload with the reference and payment code it
// carries, or the reason it cannot be offered. Everything is absent when the company's
// branding switches the payment QR off.
struct InvoicePaymentQr
{
    // "221": payment for goods and services.
    static constexpr char16_t paymentCodeText[] = u"221";
    // Model 00: the reference carries no control digits.
    static constexpr char16_t model[] = u"00";

    std::optional<QString> payload;
    std::optional<QString> reference;
    std::optional<QString> paymentCode;
    std::optional<QString> message;

    // K:PR | V:01 | C:1 | R: the payment account (18 digits) | N: the issuer's name and city,
    // at most 70 | I: what is left to pay in RSD | SF:221 | S: "Plaćanje po fakturi " and
    // the number label, at most 35, the words dropped from the end before the number is cut |
    // RO: "00" and the reference (left out without one).
    // Unavailable for a foreign or non-RSD document, when nothing is left to pay, and when
    // the account fails its control number; all absent for an unpaid document whose total
    // is 0 (nothing billed yet).
    static InvoicePaymentQr fromDocument(const InvoiceDocumentData &document);
};

// The payment reference of a number label: its runs of digits joined by "-", as many whole
// runs as fit into 23 characters ("12/2025" gives "12-2025"; a first run longer than that is
// cut); empty when the label has no digits.
QString invoicePaymentReference(const QString &numberLabel);

// The text with white space runs made one blank and the field separator "|" taken out, cut
// to at most `maximum` UTF-16 code units without splitting a character.
QString ipsFieldText(const QString &text, qsizetype maximum);

} // namespace korvik::invoices
