#pragma once

#include "features/invoices/domain/invoice_enums.h"

#include <QString>

namespace korvik::invoices {

// The texts of the invoice PDF in the document's language.
struct InvoicePdfLabels
{
    QString number;
    QString taxId;
    QString registrationNumber;
    QString phone;
    QString email;
    QString client;
    QString issueDate;
    QString supplyDate;
    QString advanceReceivedAt;
    QString dueDate;
    QString issuePlace;
    QString validUntil;
    QString paymentTerms;
    QString currency;
    QString description;
    QString unit;
    QString quantity;
    QString price;
    QString discount;
    QString amount;
    QString beforeDiscounts;
    QString discounts;
    QString total;
    QString advance;
    QString amountDue;
    QString iban;
    QString swiftBic;
    QString bank;
    QString exchangeRate;
    QString ratePer;
    QString amountRsd;
    QString paymentDetails;
    QString paymentAccount;
    QString notes;
    QString responsiblePerson;
    // "Strana %1 / %2"
    QString page;

    static const InvoicePdfLabels &of(InvoiceLanguage language);
};

} // namespace korvik::invoices
