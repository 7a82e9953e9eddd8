/*
 * Gathers the preview's render model from the editor's live fields, the content derived from them,
 * the computed amounts and, for a loaded document, its stored invoice row. Client fields go
 * through a two-step choice between the passed client and the stored snapshot, while issuer fields
 * are copied as they stand. Payments and the paid flag come from the loaded details alone, so a
 * new document leaves both at the model's defaults.
 */
#include "features/invoices/presentation/editor/invoice_editor_preview_data.h"

#include "features/invoices/domain/money_math.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

namespace korvik::invoices {

namespace {

const QString kAmountRefusal = QStringLiteral("Ukupan iznos fakture je prevelik. Proverite stavke.");

// Turns a text of nothing but spaces into an absent value, so that a caller can fall back to
// another source. A text with content comes back untrimmed: " Niš " keeps its spaces, while "   "
// becomes none.
std::optional<QString> nonBlank(const std::optional<QString> &value)
{
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

InvoiceDocumentData invoiceEditorPreviewData(const InvoiceEditorPageState &state,
                                             const std::optional<database::Client> &client)
{
    const InvoiceEditorFields &f = state.fields();
    const InvoiceContent content = state.content();
    // Null for a document that has not been loaded from storage, so each use below tests it first.
    // It points into the state's own fields and is valid only while those details stay in place.
    const database::Invoice *stored = f.details ? &f.details->invoice : nullptr;

    InvoiceDocumentData data;
    data.documentName = f.documentName;
    data.brandingJson = f.brandingJson;
    data.numberLabel = state.numberLabel();
    data.proformaValidUntil = content.proformaValidUntil;
    data.kind = f.documentKind;
    data.market = content.market;
    data.language = content.language;

    data.issuerName = f.issuerName;
    data.issuerAddress = f.issuerAddress;
    data.issuerCity = f.issuerCity;
    data.issuerTaxId = f.issuerTaxId;
    data.issuerRegistrationNumber = f.issuerRegistrationNumber;
    data.issuerPhone = f.issuerPhone;
    data.issuerEmail = f.issuerEmail;

    // The chosen client where it has a value, the stored snapshot otherwise: a client whose
    // row lost a field since still previews as the document was saved.
    const auto pick = [&client, stored](std::optional<QString> database::Client::*field,
                                        std::optional<QString> database::Invoice::*snapshot) {
        if (client) {
            if (std::optional<QString> value = nonBlank((*client).*field))
                return value;
        }
        // With neither a usable client value nor a stored row, the field stays absent. A client
        // city of "  " over a stored "Niš" yields "Niš".
        return stored ? nonBlank((*stored).*snapshot) : std::nullopt;
    };
    // The name is handled apart from pick because the client's name is a plain string, not an
    // optional one, and the model receives an empty string when both sources are blank.
    if (client && !client->name.trimmed().isEmpty())
        data.clientName = client->name;
    else
        data.clientName = stored ? nonBlank(stored->clientName).value_or(QString()) : QString();
    data.clientAddress = pick(&database::Client::address, &database::Invoice::clientAddress);
    data.clientCity = pick(&database::Client::city, &database::Invoice::clientCity);
    data.clientPostalCode = pick(&database::Client::postalCode, &database::Invoice::clientPostalCode);
    data.clientCountry = pick(&database::Client::country, &database::Invoice::clientCountry);
    data.clientTaxId = pick(&database::Client::taxId, &database::Invoice::clientTaxId);
    data.clientRegistrationNumber =
        pick(&database::Client::registrationNumber, &database::Invoice::clientRegistrationNumber);

    data.issueDate = content.issueDate;
    data.supplyDate = content.supplyDate;
    data.dueDate = content.dueDate;
    data.issuePlace = content.issuePlace;
    data.paymentTerms = content.paymentTerms;
    data.currency = content.currency;
    const InvoiceContent::Amounts &amounts = state.amounts();
    data.totalAmountMinor = amounts.totalMinor;
    data.accountingAmountRsdMinor = amounts.accountingRsdMinor;
    data.exchangeRateScaled = content.exchangeRateScaled;
    data.exchangeRateDate = content.exchangeRateDate;
    data.paymentAccount = content.paymentAccount;
    data.paymentIban = content.paymentIban;
    data.paymentSwiftBic = content.paymentSwiftBic;
    data.paymentBankName = content.paymentBankName;
    data.note = content.note;
    data.responsiblePerson = content.responsiblePerson;

    const QList<qint64> &totals = amounts.lineTotalsMinor;
    data.lines.reserve(content.items.size());
    for (qsizetype i = 0; i < content.items.size(); ++i) {
        const InvoiceItemDraft &item = content.items.at(i);
        // The values go in by position, so their order must follow the declaration of
        // InvoiceDocumentLine; two swapped numbers could still compile. The lookup value(i) gives
        // 0 when the totals list is shorter than the items, where at(i) would require the index to
        // exist.
        data.lines << InvoiceDocumentLine{
            item.description,    item.descriptionJson,         item.quantityMilli,       item.unit,
            item.unitPriceMinor, item.unitPriceTenThousandths, item.discountBasisPoints, totals.value(i)};
    }
    data.invoiceType = content.invoiceType;
    data.simpleDiscountBasisPoints = content.simpleDiscountBasisPoints;
    data.fixedDiscountRsdMinor = content.fixedDiscountRsdMinor;

    data.advances = f.advances;
    data.advanceReceivedAt = content.advanceReceivedAt;
    if (f.details) {
        // Adds up in minor units, so payments of 100000 and 25050 contribute 125050. The sum goes
        // through money::add instead of a bare +, with the refusal text at hand for a total that
        // does not fit.
        for (const database::Payment &payment : f.details->payments)
            data.paymentsSumMinor = money::add(data.paymentsSumMinor, payment.amountMinor, kAmountRefusal);
    }
    if (stored) {
        // Three status codes set the flag, not just "paid": a cancelled or invoiced document
        // previews with it too, and another status gives false. The stored status decides,
        // whatever is being edited.
        data.paid = stored->status == QLatin1String("paid") || stored->status == QLatin1String("cancelled") ||
                    stored->status == QLatin1String("invoiced");
    }
    return data;
}

} // namespace korvik::invoices
