/*
 * Holds the edited copy of the invoice settings and derives from it what the page previews and
 * what it saves. load() sets the starting state, update() applies one change at a time, and both
 * emit changed() so that listeners can redraw from value(), sampleNumber() or sampleDocument().
 * The static functions work only on their arguments: applyPageFields() merges the edit into newly
 * read settings, and samePageFields() tells whether two states differ for this page. These two
 * must cover the same fields, so a new page field belongs in both.
 */
#include "features/settings/presentation/invoice_settings_draft.h"

#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/domain/invoice_document_line.h"
#include "features/invoices/domain/invoice_payment_term.h"

#include <algorithm>

namespace korvik::settings {

namespace {

// Builds one preview item; the total comes from the line's own grossAmountMinor(), called once
// quantity and unit price are in place.
invoices::InvoiceDocumentLine sampleLine(const QString &description, qint64 quantityMilli, const QString &unit,
                                         qint64 unitPriceMinor)
{
    invoices::InvoiceDocumentLine line;
    line.description = description;
    line.quantityMilli = quantityMilli;
    line.unit = unit;
    line.unitPriceMinor = unitPriceMinor;
    line.totalAmountMinor = line.grossAmountMinor();
    return line;
}

// Ids of the ticked templates in list order; empty when none is ticked.
QStringList defaultNoteIds(const QList<InvoiceNoteTemplate> &templates)
{
    QStringList ids;
    for (const InvoiceNoteTemplate &note : templates)
        if (note.isDefault)
            ids << note.id;
    return ids;
}

} // namespace

InvoiceSettingsDraft::InvoiceSettingsDraft(QObject *parent) : QObject(parent) {}

// Replaces the whole state, including edits not yet saved. The known ids and m_loaded are set
// before changed() is emitted, because listeners check isLoaded() and would otherwise skip their
// first drawing.
void InvoiceSettingsDraft::load(InvoiceSettings settings, qint64 nextNumber, int year, DateTime today)
{
    m_value = std::move(settings);
    m_nextNumber = nextNumber;
    m_year = year;
    m_today = today;
    m_knownTemplateIds.clear();
    for (const InvoiceNoteTemplate &note : m_value.noteTemplates())
        m_knownTemplateIds << note.id;
    m_loaded = true;
    Q_EMIT changed();
}

// Runs the change at once and emits changed() even if the value ends up the same. A listener that
// calls update() from its changed() handler would therefore recurse.
void InvoiceSettingsDraft::update(const std::function<void(InvoiceSettings &)> &change)
{
    change(m_value);
    Q_EMIT changed();
}

// Emits nothing, since the known ids affect neither the sample nor the comparison of page fields,
// only the merge at saving. A repeated id is ignored.
void InvoiceSettingsDraft::markTemplateKnown(const QString &id)
{
    if (!m_knownTemplateIds.contains(id))
        m_knownTemplateIds << id;
}

QString InvoiceSettingsDraft::sampleNumber() const
{
    return m_value.numberFormat.format(m_nextNumber, m_year);
}

invoices::InvoiceDocumentData InvoiceSettingsDraft::sampleDocument() const
{
    return sampleDocument(m_value, sampleNumber(), m_today);
}

// Example for the templates: the page loaded A and B, the user deleted B, and C was added
// elsewhere. `edited` holds A, `fresh` holds A, B, C, and the known ids are A, B. A is already on
// the page, B is known and so counts as deleted here, C is unknown and is appended, which gives A,
// C. With an empty list of known ids, B would come back.
InvoiceSettings InvoiceSettingsDraft::applyPageFields(InvoiceSettings fresh, const InvoiceSettings &edited,
                                                      const QStringList &knownTemplateIds)
{
    QList<InvoiceNoteTemplate> templates = edited.noteTemplates();
    for (const InvoiceNoteTemplate &note : fresh.noteTemplates()) {
        const bool onPage = std::any_of(templates.cbegin(), templates.cend(),
                                        [&note](const InvoiceNoteTemplate &t) { return t.id == note.id; });
        if (!onPage && !knownTemplateIds.contains(note.id))
            templates.append(note);
    }
    fresh.numberFormat = edited.numberFormat;
    fresh.defaultTurnoverKind = edited.defaultTurnoverKind;
    fresh.defaultCurrency = edited.defaultCurrency;
    fresh.defaultInvoiceType = edited.defaultInvoiceType;
    fresh.defaultPaymentTerms = edited.defaultPaymentTerms;
    fresh.kpoSortOrder = edited.kpoSortOrder;
    fresh.annualTurnoverLimitMinor = edited.annualTurnoverLimitMinor;
    fresh.rollingTurnoverLimitMinor = edited.rollingTurnoverLimitMinor;
    fresh.annualLimitBehavior = edited.annualLimitBehavior;
    fresh.rollingLimitBehavior = edited.rollingLimitBehavior;
    fresh.noteLibrary.documentName = edited.noteLibrary.documentName;
    fresh.noteLibrary.templates = templates;
    fresh.branding = edited.branding;
    return fresh;
}

// Decides whether there is anything to save; a page field left out here could be changed without
// the page counting as edited.
bool InvoiceSettingsDraft::samePageFields(const InvoiceSettings &a, const InvoiceSettings &b)
{
    return a.numberFormat == b.numberFormat && a.defaultTurnoverKind == b.defaultTurnoverKind &&
           a.defaultCurrency == b.defaultCurrency && a.defaultInvoiceType == b.defaultInvoiceType &&
           a.defaultPaymentTerms == b.defaultPaymentTerms && a.kpoSortOrder == b.kpoSortOrder &&
           a.annualTurnoverLimitMinor == b.annualTurnoverLimitMinor &&
           a.rollingTurnoverLimitMinor == b.rollingTurnoverLimitMinor &&
           a.annualLimitBehavior == b.annualLimitBehavior && a.rollingLimitBehavior == b.rollingLimitBehavior &&
           a.noteLibrary == b.noteLibrary && a.branding == b.branding;
}

invoices::InvoiceDocumentData InvoiceSettingsDraft::sampleDocument(const InvoiceSettings &settings,
                                                                   const QString &numberLabel, const DateTime &today)
{
    using namespace invoices;
    InvoiceDocumentData data;
    data.documentName = settings.documentName().value_or(QStringLiteral("Faktura"));
    data.brandingJson = settings.branding.encode();
    data.numberLabel = numberLabel;
    data.issuerName = settings.name;
    data.issuerAddress = settings.address;
    data.issuerPostalCode = settings.postalCode;
    data.issuerCity = settings.city;
    data.issuerTaxId = settings.taxId;
    data.issuerRegistrationNumber = settings.registrationNumber;
    data.issuerPhone = settings.phone;
    data.issuerEmail = settings.email;
    data.clientName = QStringLiteral("Primer klijent d.o.o.");
    data.clientAddress = QStringLiteral("Bulevar oslobođenja 1");
    data.clientPostalCode = QStringLiteral("21000");
    data.clientCity = QStringLiteral("Novi Sad");
    data.clientTaxId = QStringLiteral("100000001");
    data.clientRegistrationNumber = QStringLiteral("20000001");
    // Dropping the time of day gives issue and supply the same date, and the due date is counted
    // from that date.
    const DateTime day = DateTime::startOfDay(today.date());
    data.issueDate = day;
    data.supplyDate = day;
    // Without a place of issue of its own, the sample uses the issuer's city.
    data.issuePlace = settings.issuePlace ? settings.issuePlace : settings.city;
    data.paymentTerms = settings.defaultPaymentTerms;
    // When the default payment terms yield no date, the due date stays unset.
    if (const std::optional<QDate> due =
            invoices::InvoicePaymentTerm::fromDefault(settings.defaultPaymentTerms).dueDate(day.date()))
        data.dueDate = DateTime::startOfDay(*due);
    data.paymentAccount = settings.bankAccount;
    data.responsiblePerson = settings.responsiblePerson;
    // Only the templates ticked as default go into the sample note, so ticking one on the page
    // shows up in the preview.
    const QString note =
        InvoiceNoteLibrary::compose(settings.noteTemplates(), defaultNoteIds(settings.noteTemplates()));
    // An empty text leaves the note unset instead of setting it to an empty string.
    if (!note.isEmpty())
        data.note = note;
    data.invoiceType = settings.defaultInvoiceType;
    // Any turnover kind other than goods gets the service texts. The choice changes descriptions
    // and units only; quantities and prices are the same in both cases.
    const bool goods = settings.defaultTurnoverKind == InvoiceTurnoverKind::goods;
    data.lines << sampleLine(goods ? QStringLiteral("Proizvod A") : QStringLiteral("Izrada veb sajta"), 2000,
                             goods ? QStringLiteral("kom") : QStringLiteral("sat"), 450000)
               << sampleLine(goods ? QStringLiteral("Proizvod B") : QStringLiteral("Održavanje"), 1000,
                             goods ? QStringLiteral("kom") : QStringLiteral("mes"), 1200000);
    // Summed from the lines, so the total follows if the sample items change. The same sum serves
    // as the RSD accounting amount, with no conversion.
    qint64 total = 0;
    for (const InvoiceDocumentLine &line : data.lines)
        total += line.totalAmountMinor;
    data.totalAmountMinor = total;
    data.accountingAmountRsdMinor = total;
    return data;
}

} // namespace korvik::settings
