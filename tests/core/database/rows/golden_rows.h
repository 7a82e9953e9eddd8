#pragma once

// One full row of each workspace table in its backup JSON form (ISO-8601 local date-times),
// written out key by key in column order. Every table's last nullable field is null, so the
// texts also show how nulls are written. Foreign keys name row 1 (advances: row 2), so the
// rows can be stored together in a fresh workspace.

namespace korvik::database::testdata {

// catalog_items
inline const char *const goldenCatalogItem =
    R"({"id":1,"kind":"kind 2","name":"name 3","description":"description 4","unit":"unit 5",)"
    R"("priceMinor":null,"currency":"currency 7"})";
// companies
inline const char *const goldenCompany =
    R"({"defaultTurnoverKind":"defaultTurnoverKind 1","reminderSettingsJson":"reminderSettingsJson 2",)"
    R"("id":1,"name":"name 4","taxId":"taxId 5","registrationNumber":"registrationNumber 6",)"
    R"("address":"address 7","city":"city 8","postalCode":"postalCode 9",)"
    R"("sefDefaultTaxCategory":"sefDefaultTaxCategory 10",)"
    R"("sefDefaultTaxExemptionReasonCode":"sefDefaultTaxExemptionReasonCode 11","phone":"phone 12",)"
    R"("email":"email 13","activityCode":"activityCode 14","bankAccount":"bankAccount 15",)"
    R"("setupCompleted":true,"nextInvoiceNumber":119,"invoiceNumberYear":126,)"
    R"("invoiceNumberPrefix":"invoiceNumberPrefix 19","invoiceNumberDigits":140,)"
    R"("invoiceYearDigits":147,"invoicePrefixSeparator":"invoicePrefixSeparator 22",)"
    R"("invoiceYearSeparator":"invoiceYearSeparator 23","invoiceNumberOrder":"invoiceNumberOrder 24",)"
    R"("invoiceSeparator1":"invoiceSeparator1 25","invoiceSeparator2":"invoiceSeparator2 26",)"
    R"("nextKpoNumber":189,"kpoSortOrder":"kpoSortOrder 28","blockInvoiceLimitExceeding":false,)"
    R"("annualTurnoverLimitMinor":210,"rollingTurnoverLimitMinor":217,)"
    R"("annualLimitBehavior":"annualLimitBehavior 32","rollingLimitBehavior":"rollingLimitBehavior 33",)"
    R"("defaultCurrency":"defaultCurrency 34","defaultInvoiceType":"defaultInvoiceType 35",)"
    R"("defaultDueDays":252,"defaultPaymentTerms":"defaultPaymentTerms 37",)"
    R"("issuePlace":"issuePlace 38","defaultInvoiceNotes":"Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa.",)"
    R"("responsiblePerson":"responsiblePerson 40","logoPath":null,)"
    R"("createdAt":"2025-03-16T09:42:54.000","updatedAt":"2025-03-17T09:43:01.000"})";
// clients
inline const char *const goldenClient =
    R"({"partnerRole":"partnerRole 1","id":1,"name":"name 3","taxId":"taxId 4",)"
    R"("registrationNumber":"registrationNumber 5","address":"address 6","city":"city 7",)"
    R"("postalCode":"postalCode 8","email":"email 9","representative":"representative 10",)"
    R"("phone":"phone 11","market":"market 12","country":null,"createdAt":"2025-03-15T09:14:38.000",)"
    R"("updatedAt":"2025-03-16T09:15:45.000"})";
// bank_accounts
inline const char *const goldenBankAccount =
    R"({"id":1,"companyId":1,"label":"label 3","accountNumber":"accountNumber 4",)"
    R"("currency":"currency 5","isDefault":true,"iban":"iban 7","swiftBic":"swiftBic 8",)"
    R"("bankName":null,"createdAt":"2025-03-11T09:10:10.000","updatedAt":"2025-03-12T09:11:17.000"})";
// invoices
inline const char *const goldenInvoice =
    R"({"sourceProformaId":7,"fixedDiscountRsdMinor":14,"source":"source 3",)"
    R"("sefImportEnvironment":"sefImportEnvironment 4","sefOriginalXmlBase64":"sefOriginalXmlBase64 5",)"
    R"("sefImportMetadataJson":"sefImportMetadataJson 6","advanceReceivedAt":"2025-03-08T09:07:49.000",)"
    R"("simpleDiscountBasisPoints":56,"turnoverKind":"turnoverKind 9",)"
    R"("descriptionJson":"descriptionJson 10","proformaValidUntil":"2025-03-12T09:11:17.000","id":1,)"
    R"("companyId":1,"clientId":1,"invoiceNumber":105,"invoiceYear":112,)"
    R"("displayNumber":"displayNumber 17","isHistorical":true,"status":"status 19",)"
    R"("invoiceType":"invoiceType 20","currency":"currency 21","market":"market 22",)"
    R"("documentKind":"documentKind 23","language":"language 24","exchangeRateScaled":175,)"
    R"("exchangeRateDate":"2025-03-27T09:26:02.000","exchangeRateSource":"exchangeRateSource 27",)"
    R"("accountingAmountRsdMinor":196,"includeInAnnualLimit":false,"includeInRollingLimit":true,)"
    R"("issueDate":"2025-03-05T09:31:37.000","supplyDate":"2025-03-06T09:32:44.000",)"
    R"("dueDate":"2025-03-07T09:33:51.000","dueDays":238,"paymentTerms":"paymentTerms 35",)"
    R"("issuePlace":"issuePlace 36","paymentAccount":"paymentAccount 37",)"
    R"("paymentIban":"paymentIban 38","paymentSwiftBic":"paymentSwiftBic 39",)"
    R"("paymentBankName":"paymentBankName 40","responsiblePerson":"responsiblePerson 41",)"
    R"("issuerName":"issuerName 42","issuerAddress":"issuerAddress 43","issuerCity":"issuerCity 44",)"
    R"("issuerPostalCode":"issuerPostalCode 45","issuerTaxId":"issuerTaxId 46",)"
    R"("issuerRegistrationNumber":"issuerRegistrationNumber 47","issuerPhone":"issuerPhone 48",)"
    R"("issuerEmail":"issuerEmail 49","clientName":"clientName 50","clientAddress":"clientAddress 51",)"
    R"("clientCity":"clientCity 52","clientPostalCode":"clientPostalCode 53",)"
    R"("clientTaxId":"clientTaxId 54","clientRegistrationNumber":"clientRegistrationNumber 55",)"
    R"("clientCountry":"clientCountry 56","clientEmail":"clientEmail 57",)"
    R"("sefTaxCategory":"sefTaxCategory 58","sefTaxExemptionReasonCode":"sefTaxExemptionReasonCode 59",)"
    R"("sefOrderReference":"sefOrderReference 60","sefInvoiceId":427,"sefSalesInvoiceId":434,)"
    R"("sefPurchaseInvoiceId":441,"sefRequestId":"sefRequestId 64","sefStatus":"sefStatus 65",)"
    R"("sefRemoteStatus":"sefRemoteStatus 66","sefStornoState":"sefStornoState 67",)"
    R"("sefAttachmentsJson":"sefAttachmentsJson 68",)"
    R"("sefAttachmentSnapshotJson":"sefAttachmentSnapshotJson 69",)"
    R"("sefStornoAttemptAt":"2025-03-17T09:10:10.000","sefStornoConfirmedAt":"2025-03-18T09:11:17.000",)"
    R"("sefStatusCheckedAt":"2025-03-19T09:12:24.000","sefLastError":"sefLastError 73",)"
    R"("sefLastSyncedAt":"2025-03-21T09:14:38.000","sefLastAttemptAt":"2025-03-22T09:15:45.000",)"
    R"("note":"Plaćanje po računu, šifra 221","totalAmountMinor":539,"isLocked":true,"sentAt":"2025-03-26T09:19:13.000",)"
    R"("paidAt":"2025-03-27T09:20:20.000","cancelledAt":"2025-03-01T09:21:27.000",)"
    R"("emailedAt":"2025-03-02T09:22:34.000","emailedTo":null,"createdAt":"2025-03-04T09:24:48.000",)"
    R"("updatedAt":"2025-03-05T09:25:55.000"})";
// invoice_items
inline const char *const goldenInvoiceItem =
    R"({"turnoverKind":"turnoverKind 1","discountBasisPoints":14,"descriptionJson":"descriptionJson 3",)"
    R"("id":1,"invoiceId":1,"description":"description 6","quantityMilli":49,"unit":"unit 8",)"
    R"("sefUnitCode":"sefUnitCode 9","sefTaxCategory":"sefTaxCategory 10",)"
    R"("sefTaxExemptionReasonCode":"sefTaxExemptionReasonCode 11","unitPriceMinor":84,)"
    R"("unitPriceTenThousandths":null,"totalAmountMinor":98,"sortOrder":105})";
// incoming_invoices
inline const char *const goldenIncomingInvoice =
    R"({"id":1,"companyId":1,"supplierId":21,"supplierName":"supplierName 4",)"
    R"("supplierTaxId":"supplierTaxId 5","supplierNumber":"supplierNumber 6",)"
    R"("issueDate":"2025-03-08T09:07:49.000","supplyDate":"2025-03-09T09:08:56.000",)"
    R"("dueDate":"2025-03-10T09:09:03.000","currency":"currency 10","totalAmountMinor":77,)"
    R"("paymentStatus":"paymentStatus 12","note":null,"createdAt":"2025-03-15T09:14:38.000",)"
    R"("updatedAt":"2025-03-16T09:15:45.000"})";
// kpo_entries
inline const char *const goldenKpoEntry =
    R"({"productAmountMinor":7,"id":1,"invoiceId":1,"entryNumber":28,)"
    R"("entryDate":"2025-03-06T09:05:35.000","documentNumber":"documentNumber 6",)"
    R"("description":"description 7","amountMinor":56,"isVoided":false,"voidedAt":null,)"
    R"("createdAt":"2025-03-12T09:11:17.000","updatedAt":"2025-03-13T09:12:24.000"})";
// payments
inline const char *const goldenPayment =
    R"({"id":1,"invoiceId":1,"paidOn":"2025-03-04T09:03:21.000","amountMinor":28,"method":"method 5",)"
    R"("note":null,"createdAt":"2025-03-08T09:07:49.000"})";
// invoice_advance_allocations
inline const char *const goldenInvoiceAdvanceAllocation =
    R"({"id":1,"finalInvoiceId":1,"advanceInvoiceId":2,"appliedAmountMinor":28,)"
    R"("createdAt":"2025-03-06T09:05:35.000","releasedAt":null})";
// invoice_audit_entries
inline const char *const goldenInvoiceAuditEntry =
    R"({"id":1,"invoiceId":1,"action":"action 3","oldValues":"{}","newValues":"{\"status\":\"sent\"}",)"
    R"("changedAt":"2025-03-07T09:06:42.000"})";
// tax_obligations
inline const char *const goldenTaxObligation =
    R"({"scheduleJson":"scheduleJson 1","id":1,"name":"name 3","recurrenceType":"recurrenceType 4",)"
    R"("active":false,"validFrom":"2025-03-07T09:06:42.000","annualDueMonth":49,"annualDueDay":56,)"
    R"("oneTimeDueDate":null,"createdAt":"2025-03-11T09:10:10.000",)"
    R"("updatedAt":"2025-03-12T09:11:17.000"})";
// tax_decisions
inline const char *const goldenTaxDecision =
    R"({"id":1,"obligationId":1,"decisionYear":21,"amountMinor":28,"recipient":"recipient 5",)"
    R"("recipientAccount":"recipientAccount 6","paymentCode":"paymentCode 7","model":"model 8",)"
    R"("purposeTemplate":"purposeTemplate 9","effectiveFrom":"2025-03-11T09:10:10.000",)"
    R"("enteredAt":"2025-03-12T09:11:17.000","createdAt":"2025-03-13T09:12:24.000"})";
// tax_references
inline const char *const goldenTaxReference =
    R"({"id":1,"decisionId":1,"referenceYear":21,"referenceNumber":"referenceNumber 4"})";
// tax_periods
inline const char *const goldenTaxPeriod =
    R"({"paymentNote":"paymentNote 1","id":1,"obligationId":1,"obligationYear":28,"obligationMonth":35,)"
    R"("periodLabel":"periodLabel 6","dueDate":"2025-03-08T09:07:49.000",)"
    R"("originalAssessedAmountMinor":56,"assessedAmountMinor":63,"payer":"payer 10",)"
    R"("recipient":"recipient 11","recipientAccount":"recipientAccount 12",)"
    R"("paymentCode":"paymentCode 13","model":"model 14","referenceNumber":"referenceNumber 15",)"
    R"("purpose":"purpose 16","qrPayload":"qrPayload 17","status":"status 18",)"
    R"("paidDate":"2025-03-20T09:19:13.000","paidAmountMinor":140,"correctionType":"correctionType 21",)"
    R"("differenceAmountMinor":154,"correctionQrPayload":"correctionQrPayload 23",)"
    R"("correctionPaid":true,"correctionPaidDate":"2025-03-26T09:25:55.000",)"
    R"("correctionPaidAmountMinor":null,"createdAt":"2025-03-01T09:27:09.000",)"
    R"("updatedAt":"2025-03-02T09:28:16.000"})";
// backup_preferences
inline const char *const goldenBackupPreference =
    R"({"id":1,"storageMode":"storageMode 2","selectedProvider":"selectedProvider 3",)"
    R"("connectionStatus":"connectionStatus 4","lastSuccessfulBackupAt":"2025-03-06T09:05:35.000",)"
    R"("backupPending":true,"lastBackupError":null,"updatedAt":"2025-03-09T09:08:56.000"})";
// sef_sync_ledgers
inline const char *const goldenSefSyncLedger =
    R"({"companyId":1,"environment":"production","supplierTaxId":"supplierTaxId 3",)"
    R"("documentsJson":"{\"9001\":{\"localInvoiceId\":3}}","historyFrom":"2025-03-06T09:05:35.000",)"
    R"("completedThrough":"2025-03-07T09:06:42.000","checkedAt":"2025-03-08T09:07:49.000"})";

} // namespace korvik::database::testdata
