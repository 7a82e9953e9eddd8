/*
 * Holds the object names as QString constants, so that code which names a widget and code which
 * looks it up compare the same text. The constants are inline, so the program has one object of
 * each however many sources include the header. Their own namespace keeps general words such as
 * total, form and item out of the surrounding one; the editor's sources reach them through the
 * alias names and pass them to setObjectName. One name is built at run time, the numbered one
 * returned by item().
 */
#pragma once

// The object names of the invoice editor's widgets, shared by the page, its tests and the
// screenshot scripts. Changing one breaks them all at once, which is the point.

#include <QString>

namespace korvik::invoices::editor_names {

// QStringLiteral lays the text down at compile time, so copies passed to setObjectName share it
// and allocate nothing.
inline const QString actionArea = QStringLiteral("invoiceActionArea");

// Basic data.
inline const QString clientField = QStringLiteral("invoiceClientField");
inline const QString issueDateField = QStringLiteral("invoiceIssueDateField");
inline const QString supplyDateField = QStringLiteral("invoiceSupplyDateField");
inline const QString validUntilField = QStringLiteral("invoiceValidUntilField");
inline const QString paymentTermsField = QStringLiteral("invoicePaymentTermsField");
inline const QString issuePlaceField = QStringLiteral("invoiceIssuePlaceField");
inline const QString basicData = QStringLiteral("invoiceBasicData");
inline const QString numberLabel = QStringLiteral("invoiceNumberLabel");
inline const QString documentType = QStringLiteral("invoiceDocumentType");
inline const QString partyCard = QStringLiteral("invoicePartyCard");
inline const QString newClientButton = QStringLiteral("invoiceNewClientButton");

// Items.
inline const QString typeControl = QStringLiteral("invoiceTypeControl");
inline const QString addItemButton = QStringLiteral("invoiceAddItemButton");
inline const QString itemKindField = QStringLiteral("invoiceItemKindField");
inline const QString catalogButton = QStringLiteral("invoiceCatalogButton");
inline const QString descriptionToolbar = QStringLiteral("invoiceDescriptionToolbar");
// Builds a numbered name: item(1) gives "invoiceItem-1" and item(12) gives "invoiceItem-12". The
// number is not checked, so 0 or a negative one also yields a name.
inline QString item(int number)
{
    return QStringLiteral("invoiceItem-") + QString::number(number);
}
// This name and the item names after it carry no number. Where several widgets share one, search
// below the numbered item widget instead of the whole page.
inline const QString itemDescription = QStringLiteral("itemDescription");
inline const QString itemQuantity = QStringLiteral("itemQuantity");
inline const QString itemUnit = QStringLiteral("itemUnit");
inline const QString itemPrice = QStringLiteral("itemPrice");
inline const QString itemDiscount = QStringLiteral("itemDiscount");
inline const QString itemCatalog = QStringLiteral("itemCatalog");
inline const QString itemRemove = QStringLiteral("itemRemove");
inline const QString itemAmounts = QStringLiteral("itemAmounts");
inline const QString itemSelect = QStringLiteral("itemSelect");

// Payment and notes.
inline const QString discountModeControl = QStringLiteral("invoiceDiscountModeControl");
inline const QString discountField = QStringLiteral("invoiceDiscountField");
inline const QString fixedDiscountField = QStringLiteral("invoiceFixedDiscountField");
inline const QString discountLine = QStringLiteral("invoiceDiscountLine");
inline const QString afterDiscountLine = QStringLiteral("invoiceAfterDiscountLine");
inline const QString bankAccountField = QStringLiteral("invoiceBankAccountField");
inline const QString missingAccountLine = QStringLiteral("invoiceMissingAccountLine");
inline const QString responsiblePerson = QStringLiteral("invoiceResponsiblePerson");
inline const QString notesSlot = QStringLiteral("invoiceNotesSlot");

// Totals and actions.
inline const QString total = QStringLiteral("invoiceTotal");
// Begins with the text of total, but findChild compares whole names, so a search for one does not
// return the other.
inline const QString totalTitle = QStringLiteral("invoiceTotalTitle");
inline const QString globalDiscountButton = QStringLiteral("invoiceGlobalDiscountButton");
inline const QString limitPreview = QStringLiteral("invoiceLimitPreview");
inline const QString saveDraftButton = QStringLiteral("invoiceSaveDraftButton");
inline const QString primaryButton = QStringLiteral("invoicePrimaryButton");
inline const QString busyMark = QStringLiteral("invoiceBusyMark");
// The button is built anew with each page view that has one, so look it up again after the view
// changes instead of keeping a pointer.
inline const QString overflow = QStringLiteral("invoiceEditorOverflow");
inline const QString openCreatedInvoiceButton = QStringLiteral("invoiceOpenCreatedInvoiceButton");

// Page states.
inline const QString loadError = QStringLiteral("invoiceLoadError");
// Marks the progress bar in two phases, while the document loads and while the client and account
// lists are awaited. Finding it does not tell which of the two is on.
inline const QString loadingIndicator = QStringLiteral("invoiceLoading");
// The text differs from the constant's name, so a search in scripts must use the string itself.
inline const QString lockedText = QStringLiteral("invoiceSefLockedText");
inline const QString lockedNotice = QStringLiteral("invoiceLockedNotice");
// One label serves a failed client list and a failed bank account list; its text tells them apart.
inline const QString listProblem = QStringLiteral("invoiceListProblem");
inline const QString form = QStringLiteral("invoiceEditorForm");

// The preview, the settlement summary and the historical entry.
inline const QString previewCard = QStringLiteral("invoicePreviewCard");
inline const QString settlementCard = QStringLiteral("invoiceSettlementCard");
inline const QString historicalCurrencyField = QStringLiteral("invoiceHistoricalCurrencyField");
inline const QString historicalRecord = QStringLiteral("invoiceHistoricalRecord");
inline const QString historicalStatusField = QStringLiteral("invoiceHistoricalStatusField");
inline const QString historicalPaidOnField = QStringLiteral("invoiceHistoricalPaidOnField");

} // namespace korvik::invoices::editor_names
