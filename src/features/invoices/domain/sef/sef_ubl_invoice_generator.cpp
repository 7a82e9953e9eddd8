/*
 * Turns a stored document into UBL 2.1 XML text, or into findings and no text. generate() works in
 * three steps that must keep their order: validation, comparison of the loaded attachments with
 * the stored list, and writing. writeDocument() relies on the first two, since it puts stored
 * texts and computed totals into the XML without testing them again. It sends the elements through
 * UblWriter, while the static functions at the end give amounts, dates and tax ids their written
 * form.
 */
#include "features/invoices/domain/sef/sef_ubl_invoice_generator.h"

#include "core/errors/errors.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef/sef_attachment_encoding.h"

#include <QCryptographicHash>
#include <QXmlStreamWriter>

namespace korvik::invoices {

namespace {

const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
// The extension's part begins with "#" and is appended directly to this when the document uses
// advances.
const QString customizationId = QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:mfin.gov.rs:srbdt:2022");
// Declared exactly when the document carries the national extension.
const QString extensionConformance = QStringLiteral("#conformant#urn:mfin.gov.rs:srbdtext:2022");

QString mismatchMessage(const QString &name)
{
    return QStringLiteral("Prilog '") + name + QStringLiteral("' ne odgovara izabranom fajlu.");
}

// Throws SefAttachmentException when the payloads are not the very files the stored list names.
void checkAttachments(const InvoiceDetails &details)
{
    const QList<SefAttachment> stored = decodeSefAttachments(details.invoice.sefAttachmentsJson);
    QList<SefAttachment> loaded;
    loaded.reserve(details.sefAttachments.size());
    for (const SefAttachmentPayload &payload : details.sefAttachments)
        loaded.append(payload.attachment);
    // Both lists pass through the same encoder, so the comparison covers count, order and the
    // encoded fields, while spacing in the stored JSON has no effect. Two empty lists both give
    // "[]" and pass.
    if (encodeSefAttachments(stored) != encodeSefAttachments(loaded))
        throw SefAttachmentException(QStringLiteral("Prilozi nisu učitani za ovaj snapshot fakture."));
    for (const SefAttachmentPayload &payload : details.sefAttachments) {
        const SefAttachment &attachment = payload.attachment;
        // The size is compared first, so a file of another length is refused without being hashed.
        // toHex gives lower-case digits and the comparison is exact, so the stored sha256 has to
        // be in lower case.
        if (attachment.size != payload.bytes.size() ||
            QCryptographicHash::hash(payload.bytes, QCryptographicHash::Sha256).toHex() != attachment.sha256.toLatin1())
            throw SefAttachmentException(mismatchMessage(attachment.name));
        // The id and the name go into the document as they are; the stored list's own rules
        // leave room for characters XML cannot carry.
        if (!isXmlWritable(attachment.id) || !isXmlWritable(attachment.name))
            throw SefAttachmentException(
                QStringLiteral("Podaci o prilozima nisu ispravni. Proverite priloge fakture."));
    }
}

// The same rule as in the validator: a text it skipped as blank is also blank here, and its
// optional element is left out.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The writing steps of one document; element names carry their prefixes as written, so the
// writer never has to resolve a namespace.
class UblWriter
{
public:
    // Both arguments must outlive the writer: the output is appended through the pointer, and the
    // currency is kept as a reference. writeDocument passes its own local string and a field of
    // the invoice.
    UblWriter(QString *out, const QString &currency) : m_xml(out), m_currency(currency)
    {
        // Indentation would add white space between the elements; the document stays one unbroken
        // run.
        m_xml.setAutoFormatting(false);
    }

    // A start() needs its own end(), which closes the innermost open element. Nothing here checks
    // the pairing, so a forgotten end() nests whatever follows one level too deep.
    void start(const QString &name) { m_xml.writeStartElement(name); }
    void end() { m_xml.writeEndElement(); }
    // Belongs right after start(): once text or a child has been written, the start tag is closed
    // and takes no more attributes.
    void attribute(const QString &name, const QString &value) { m_xml.writeAttribute(name, value); }
    // A reader turns a raw carriage return in text into a line feed, so it is written as a
    // character reference and a note or name reads back exactly as stored.
    void characters(const QString &text)
    {
        // The reference goes between the parts, which keeps the number and place of the carriage
        // returns. "a\rb" gives a, the reference, b; in "a\r\nb" the line feed stays at the head
        // of the second part and is written as it is.
        const QStringList parts = text.split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                m_xml.writeEntityReference(QStringLiteral("#13"));
            m_xml.writeCharacters(parts.at(i));
        }
    }

    // Base64 consists of ASCII letters, digits, "+", "/" and "=", so nothing in it needs escaping
    // or the detour through characters().
    void base64(const QByteArray &bytes) { m_xml.writeCharacters(QString::fromLatin1(bytes.toBase64())); }
    void element(const QString &name, const QString &text)
    {
        // Text without a carriage return needs no splitting and goes out in one call; other text
        // takes the longer way through characters().
        if (!text.contains(QLatin1Char('\r'))) {
            m_xml.writeTextElement(name, text);
            return;
        }
        m_xml.writeStartElement(name);
        characters(text);
        m_xml.writeEndElement();
    }
    void element(const QString &name, const QString &text, const QString &attributeName, const QString &attributeValue)
    {
        m_xml.writeStartElement(name);
        m_xml.writeAttribute(attributeName, attributeValue);
        characters(text);
        m_xml.writeEndElement();
    }
    // Leaves the whole element out for a blank text. element() writes its tags even around an
    // empty text, so it is the one for elements the document must have.
    void optional(const QString &name, const std::optional<QString> &text)
    {
        if (!isBlank(text))
            element(name, *text);
    }
    // Takes para and writes two decimals: 70000 becomes 700.00, with the invoice's currency as the
    // attribute.
    void money(const QString &name, qint64 minor)
    {
        element(name, SefUblInvoiceGenerator::fixed(minor, 2), QStringLiteral("currencyID"), m_currency);
    }
    void taxScheme(const QString &id)
    {
        start(QStringLiteral("cac:TaxScheme"));
        element(QStringLiteral("cbc:ID"), id);
        end();
    }
    // The category, percentage and reason are constants, which is right only because generate()
    // stops unless the validator has set taxTreatment, and it sets just one. Accepting a second
    // treatment there means passing it in here. The reason goes into the tax totals and stays out
    // of the lines' ClassifiedTaxCategory.
    void taxCategory(const QString &name, bool withReason)
    {
        start(name);
        element(QStringLiteral("cbc:ID"), QStringLiteral("SS"));
        element(QStringLiteral("cbc:Percent"), QStringLiteral("0"));
        if (withReason)
            element(QStringLiteral("cbc:TaxExemptionReasonCode"), QStringLiteral("PDV-RS-33"));
        taxScheme(QStringLiteral("VAT"));
        end();
    }
    // The tax is 0 both for the total and for its one subtotal, so only the taxable base varies.
    // The same block serves the main totals, the advances and the reduced totals.
    void taxTotal(qint64 taxableMinor)
    {
        start(QStringLiteral("cac:TaxTotal"));
        money(QStringLiteral("cbc:TaxAmount"), 0);
        start(QStringLiteral("cac:TaxSubtotal"));
        money(QStringLiteral("cbc:TaxableAmount"), taxableMinor);
        money(QStringLiteral("cbc:TaxAmount"), 0);
        taxCategory(QStringLiteral("cac:TaxCategory"), true);
        end();
        end();
    }
    // One structure for both parties, with the flag choosing the columns. The value_or fallbacks
    // would give empty elements, but the validator has already refused a blank name, tax id, city,
    // postal code or registration number on either side.
    void party(const database::Invoice &invoice, bool seller)
    {
        const QString name = (seller ? invoice.issuerName : invoice.clientName).value_or(QString());
        const QString pib = SefUblInvoiceGenerator::domesticPib(
            (seller ? invoice.issuerTaxId : invoice.clientTaxId).value_or(QString()));
        start(seller ? QStringLiteral("cac:AccountingSupplierParty") : QStringLiteral("cac:AccountingCustomerParty"));
        start(QStringLiteral("cac:Party"));
        // The endpoint takes the bare digits and the tax scheme below the prefixed form: a stored
        // "rs123456789" is written as 123456789 here and as RS123456789 there.
        element(QStringLiteral("cbc:EndpointID"), pib, QStringLiteral("schemeID"), QStringLiteral("9948"));
        start(QStringLiteral("cac:PartyName"));
        element(QStringLiteral("cbc:Name"), name);
        end();
        start(QStringLiteral("cac:PostalAddress"));
        optional(QStringLiteral("cbc:StreetName"), seller ? invoice.issuerAddress : invoice.clientAddress);
        element(QStringLiteral("cbc:CityName"), (seller ? invoice.issuerCity : invoice.clientCity).value_or(QString()));
        element(QStringLiteral("cbc:PostalZone"),
                (seller ? invoice.issuerPostalCode : invoice.clientPostalCode).value_or(QString()));
        start(QStringLiteral("cac:Country"));
        // A constant is enough because the validator lets only domestic documents through.
        element(QStringLiteral("cbc:IdentificationCode"), QStringLiteral("RS"));
        end();
        end();
        start(QStringLiteral("cac:PartyTaxScheme"));
        element(QStringLiteral("cbc:CompanyID"), QStringLiteral("RS") + pib);
        taxScheme(QStringLiteral("VAT"));
        end();
        start(QStringLiteral("cac:PartyLegalEntity"));
        element(QStringLiteral("cbc:RegistrationName"), name);
        element(QStringLiteral("cbc:CompanyID"),
                (seller ? invoice.issuerRegistrationNumber : invoice.clientRegistrationNumber).value_or(QString()));
        end();
        const std::optional<QString> &email = seller ? invoice.issuerEmail : invoice.clientEmail;
        // The test surrounds the wrapper too, so a blank address leaves no empty Contact behind.
        if (!isBlank(email)) {
            start(QStringLiteral("cac:Contact"));
            element(QStringLiteral("cbc:ElectronicMail"), *email);
            end();
        }
        end();
        end();
    }

private:
    QXmlStreamWriter m_xml;
    const QString &m_currency;
};

// The price of a line in ten-thousandths: a price kept in para is written with two more zero
// digits, so that no multiplication can leave 64 bits.
QString priceText(const database::InvoiceItem &item, bool isAdvance)
{
    // An advance line is written with quantity 1, so its price has to be the line's whole amount,
    // whatever quantity and price were stored.
    if (isAdvance)
        return SefUblInvoiceGenerator::fixed(item.totalAmountMinor, 2) + QStringLiteral("00");
    if (item.unitPriceTenThousandths)
        return SefUblInvoiceGenerator::fixed(*item.unitPriceTenThousandths, 4);
    // 12345 para gives "123.45" and then "123.4500", the same text as fixed(1234500, 4).
    return SefUblInvoiceGenerator::fixed(item.unitPriceMinor, 2) + QStringLiteral("00");
}

// Expects the validation of these same details, without errors, and attachments already checked.
// The blocks follow the fixed order that the UBL schema sets for the children of Invoice; moving
// one makes the XML invalid against it.
QString writeDocument(const InvoiceDetails &details, const SefValidationResult &validation)
{
    const database::Invoice &invoice = details.invoice;
    const bool isAdvance = invoice.documentKind == QLatin1String("advance");
    const bool hasAdvances = !details.advanceReferences.isEmpty();
    // The writer appends to this string, so the declaration has to be in it first.
    // writeStartDocument is not called, as it would add a second one.
    QString out = declaration;
    UblWriter w(&out, invoice.currency);

    w.start(QStringLiteral("Invoice"));
    // The namespaces are written as ordinary attributes and must come before the first child
    // closes the root's start tag. The prefixes cec and sbt are declared even when no extension
    // follows.
    w.attribute(QStringLiteral("xmlns"), QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"));
    w.attribute(QStringLiteral("xmlns:cac"),
                QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"));
    w.attribute(QStringLiteral("xmlns:cbc"),
                QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"));
    w.attribute(QStringLiteral("xmlns:cec"),
                QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2"));
    w.attribute(QStringLiteral("xmlns:sbt"), QStringLiteral("http://mfin.gov.rs/srbdt/srbdtext"));

    // UBLExtensions is the first child of Invoice in the schema, so the amounts of the advances
    // come ahead of the number and the dates.
    if (hasAdvances) {
        w.start(QStringLiteral("cec:UBLExtensions"));
        w.start(QStringLiteral("cec:UBLExtension"));
        w.start(QStringLiteral("cec:ExtensionContent"));
        w.start(QStringLiteral("sbt:SrbDtExt"));
        for (const InvoiceAdvanceReference &reference : details.advanceReferences) {
            // The national rules and samples spell the element with a double m.
            w.start(QStringLiteral("sbt:InvoicedPrepaymentAmmount"));
            w.element(QStringLiteral("cbc:ID"), reference.number());
            // The part used by this invoice, not the advance's full total: of an advance of 50000
            // para with 30000 applied, 300.00 is written.
            w.taxTotal(reference.allocation.appliedAmountMinor);
            w.end();
        }
        // What remains after the advances. As the tax is 0, the three amounts are equal: a total
        // of 100000 with 30000 applied gives 700.00 in each.
        w.start(QStringLiteral("sbt:ReducedTotals"));
        w.taxTotal(validation.payableAmountMinor);
        w.start(QStringLiteral("cac:LegalMonetaryTotal"));
        w.money(QStringLiteral("cbc:TaxExclusiveAmount"), validation.payableAmountMinor);
        w.money(QStringLiteral("cbc:TaxInclusiveAmount"), validation.payableAmountMinor);
        w.money(QStringLiteral("cbc:PayableAmount"), validation.payableAmountMinor);
        w.end();
        // From here on, in turn, ReducedTotals, SrbDtExt, ExtensionContent, UBLExtension and
        // UBLExtensions are closed.
        w.end();
        w.end();
        w.end();
        w.end();
        w.end();
    }

    w.element(QStringLiteral("cbc:UBLVersionID"), QStringLiteral("2.1"));
    w.element(QStringLiteral("cbc:CustomizationID"),
              hasAdvances ? customizationId + extensionConformance : customizationId);
    w.element(QStringLiteral("cbc:ID"), numberLabel(invoice));
    w.element(QStringLiteral("cbc:IssueDate"), SefUblInvoiceGenerator::date(invoice.issueDate));
    // An advance carries its receipt date as the due date. The empty DateTime is not reached
    // through generate(), since the validator refuses an advance without that date.
    w.element(
        QStringLiteral("cbc:DueDate"),
        SefUblInvoiceGenerator::date(isAdvance ? invoice.advanceReceivedAt.value_or(DateTime()) : invoice.dueDate));
    w.element(QStringLiteral("cbc:InvoiceTypeCode"), isAdvance ? QStringLiteral("386") : QStringLiteral("380"));
    w.optional(QStringLiteral("cbc:Note"), invoice.note);
    w.element(QStringLiteral("cbc:DocumentCurrencyCode"), invoice.currency);
    // The national rules require the tax point code: the issue date for an invoice ("35"),
    // the payment date for an advance ("432").
    w.start(QStringLiteral("cac:InvoicePeriod"));
    w.element(QStringLiteral("cbc:DescriptionCode"), isAdvance ? QStringLiteral("432") : QStringLiteral("35"));
    w.end();
    if (!isBlank(invoice.sefOrderReference)) {
        w.start(QStringLiteral("cac:OrderReference"));
        w.element(QStringLiteral("cbc:ID"), *invoice.sefOrderReference);
        w.end();
    }
    // Names the advances a second time, now with their issue dates; their amounts stand in the
    // extension above. An advance document has none, because the validator refuses one that uses
    // other advances.
    for (const InvoiceAdvanceReference &reference : details.advanceReferences) {
        w.start(QStringLiteral("cac:BillingReference"));
        w.start(QStringLiteral("cac:InvoiceDocumentReference"));
        w.element(QStringLiteral("cbc:ID"), reference.number());
        w.element(QStringLiteral("cbc:IssueDate"), SefUblInvoiceGenerator::date(reference.advance.issueDate));
        w.end();
        w.end();
    }
    // The payloads have the order of the stored list, which checkAttachments has confirmed. A file
    // is embedded whole, and Base64 makes it about a third larger: 3 bytes become 4 characters.
    for (const SefAttachmentPayload &payload : details.sefAttachments) {
        w.start(QStringLiteral("cac:AdditionalDocumentReference"));
        w.element(QStringLiteral("cbc:ID"), payload.attachment.id);
        w.start(QStringLiteral("cac:Attachment"));
        w.start(QStringLiteral("cbc:EmbeddedDocumentBinaryObject"));
        w.attribute(QStringLiteral("mimeCode"), QStringLiteral("application/pdf"));
        w.attribute(QStringLiteral("filename"), payload.attachment.name);
        w.base64(payload.bytes);
        w.end();
        w.end();
        w.end();
    }
    w.party(invoice, true);
    w.party(invoice, false);
    if (!isAdvance) {
        w.start(QStringLiteral("cac:Delivery"));
        w.element(QStringLiteral("cbc:ActualDeliveryDate"), SefUblInvoiceGenerator::date(invoice.supplyDate));
        w.end();
    }
    if (!isBlank(invoice.paymentAccount)) {
        w.start(QStringLiteral("cac:PaymentMeans"));
        w.element(QStringLiteral("cbc:PaymentMeansCode"), QStringLiteral("30"));
        w.start(QStringLiteral("cac:PayeeFinancialAccount"));
        w.element(QStringLiteral("cbc:ID"), *invoice.paymentAccount);
        w.end();
        w.end();
    }
    // These totals describe the invoice before advances are taken off: with a total of 100000 and
    // 30000 applied, the base here is 1000.00, while ReducedTotals says 700.00.
    w.taxTotal(validation.taxExclusiveTotalMinor);
    w.start(QStringLiteral("cac:LegalMonetaryTotal"));
    w.money(QStringLiteral("cbc:LineExtensionAmount"), validation.lineTotalMinor);
    w.money(QStringLiteral("cbc:TaxExclusiveAmount"), validation.taxExclusiveTotalMinor);
    w.money(QStringLiteral("cbc:TaxInclusiveAmount"), invoice.totalAmountMinor);
    // Total minus payable gives back the sum of the advances: 100000 - 70000 is written as 300.00.
    // In an advance document the two are equal, so the element says 0.00; an invoice without
    // advances omits it.
    if (isAdvance || hasAdvances)
        w.money(QStringLiteral("cbc:PrepaidAmount"), invoice.totalAmountMinor - validation.payableAmountMinor);
    w.money(QStringLiteral("cbc:PayableAmount"), validation.payableAmountMinor);
    w.end();

    for (qsizetype i = 0; i < details.items.size(); ++i) {
        const database::InvoiceItem &item = details.items.at(i);
        w.start(QStringLiteral("cac:InvoiceLine"));
        // Counted from 1, like the number in the validator's message about a description.
        w.element(QStringLiteral("cbc:ID"), QString::number(i + 1));
        // An advance line is one piece, which fits the price that priceText gives it. For an
        // invoice 1500 thousandths become 1.500, and the unit is trimmed because the validator
        // compared the trimmed code.
        if (isAdvance)
            w.element(QStringLiteral("cbc:InvoicedQuantity"), QStringLiteral("1"), QStringLiteral("unitCode"),
                      QStringLiteral("H87"));
        else
            w.element(QStringLiteral("cbc:InvoicedQuantity"), SefUblInvoiceGenerator::fixed(item.quantityMilli, 3),
                      QStringLiteral("unitCode"), item.sefUnitCode.value_or(QString()).trimmed());
        w.money(QStringLiteral("cbc:LineExtensionAmount"), item.totalAmountMinor);
        w.start(QStringLiteral("cac:Item"));
        w.element(QStringLiteral("cbc:Name"), item.description);
        w.taxCategory(QStringLiteral("cac:ClassifiedTaxCategory"), false);
        w.end();
        w.start(QStringLiteral("cac:Price"));
        w.element(QStringLiteral("cbc:PriceAmount"), priceText(item, isAdvance), QStringLiteral("currencyID"),
                  invoice.currency);
        w.end();
        w.end();
    }
    w.end();
    return out;
}

} // namespace

// The three ways out all carry a validation result, so warnings reach the caller even beside a
// finished document.
SefUblGenerationResult SefUblInvoiceGenerator::generate(const InvoiceDetails &details) const
{
    const SefValidationResult validation = m_validator.validate(details);
    // The treatment is tested as well because taxCategory() writes the constants of the one
    // accepted treatment.
    if (!validation.valid() || !validation.taxTreatment)
        return {validation, std::nullopt};
    try {
        checkAttachments(details);
    } catch (const SefAttachmentException &error) {
        // A wrong or unloaded file becomes a finding with the exception's message, and no text is
        // returned. Exceptions of other types pass through to the caller.
        return {validation.attachmentError(error.message()), std::nullopt};
    }
    return {validation, writeDocument(details, validation)};
}

// Integer arithmetic throughout, so nothing is rounded: 1234567 with 4 decimals splits into 123
// and 4567 and gives "123.4567".
QString SefUblInvoiceGenerator::fixed(qint64 value, int decimals)
{
    quint64 divisor = 0;
    switch (decimals) {
    case 2:
        divisor = 100;
        break;
    case 3:
        divisor = 1000;
        break;
    case 4:
        divisor = 10000;
        break;
    default:
        throw ArgumentError(
            QStringLiteral("decimals"),
            TechnicalText(QStringLiteral("%1 cannot be written with %2 decimals").arg(value).arg(decimals)));
    }
    // The magnitude in unsigned arithmetic, so the smallest qint64 has one too.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString text;
    // The sign is written apart from the digits. -5 with 2 decimals has a whole part of 0, which
    // could not carry the minus; the result is "-0.05".
    if (value < 0)
        text += QLatin1Char('-');
    text += QString::number(magnitude / divisor);
    text += QLatin1Char('.');
    // The zeros on the left keep the value: 1205 with 2 decimals leaves 5, which must become "05",
    // or 12.05 would read as 12.5.
    text += QString::number(magnitude % divisor).rightJustified(decimals, QLatin1Char('0'));
    return text;
}

QString SefUblInvoiceGenerator::date(const DateTime &value)
{
    // The validator compares days through the same localDate, so the day written is the day that
    // was checked. The padding gives the form 2025-03-07, as XML dates require.
    const QDate day = localDate(value);
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

// Strips without checking; that digits remain is ensured by isDomesticPib, which validate()
// applies first. A text without the prefix comes back merely trimmed.
QString SefUblInvoiceGenerator::domesticPib(const QString &taxId)
{
    const QString trimmed = taxId.trimmed();
    if (trimmed.startsWith(QLatin1String("RS"), Qt::CaseInsensitive))
        return trimmed.mid(2);
    return trimmed;
}

} // namespace korvik::invoices
