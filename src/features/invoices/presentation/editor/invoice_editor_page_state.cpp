/*
 * Holds what the invoice editor is editing, the fields and the item rows, and derives content,
 * totals, labels and the save job from them. markChanged and markRowChanged raise m_changeCount
 * and emit changed; content, amounts, discount figures and fingerprint are cached under that
 * count, so a write that skips it leaves them stale. applyDefaults or applyStored fills the
 * fields, and finishLoading then takes the fingerprint as the baseline for unsaved changes.
 * saveJob copies everything into a plain value, runInvoiceEditorSave carries it out on a session,
 * and afterCommit moves the baseline.
 */
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

#include "core/database/session.h"
#include "core/documents/formatted_description.h"
#include "core/formatters/currency_formatter.h"
#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/domain/invoice_bank_accounts.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/domain/invoice_exchange_rate_policy.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/presentation/editor/invoice_editor_preview_data.h"
#include "features/settings/domain/invoice_settings.h"

namespace korvik::invoices {

using database::BankAccount;
using database::Client;

namespace {

// Text that is blank after trimming becomes nullopt, so a caller can fall back with value_or: "  a
// " gives "a", and "   " gives nothing.
std::optional<QString> optionalText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool blank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

std::optional<QDate> dayOf(const std::optional<DateTime> &value)
{
    if (!value)
        return std::nullopt;
    return value->date();
}

std::optional<DateTime> startOf(const std::optional<QDate> &day)
{
    if (!day)
        return std::nullopt;
    return DateTime::startOfDay(*day);
}

// Writes hundredths as text with a point and two decimals: 1234 gives "12.34" and -5 gives
// "-0.05". The magnitude is taken in quint64 because negating the lowest qint64 would overflow.
QString fixedDiscountText(qint64 minor)
{
    const quint64 magnitude = minor < 0 ? quint64(0) - quint64(minor) : quint64(minor);
    return (minor < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString InvoiceCatalogSaveFailure::kind() const
{
    return QStringLiteral("InvoiceCatalogSaveFailure");
}

// Saves the flagged rows to the catalog first and the document second, so a catalog failure throws
// before any call that writes the invoice. The result is the id of the document: the imported one,
// the given one or that of the draft created here.
qint64 runInvoiceEditorSave(database::Session &session, const InvoiceService &service, const InvoiceEditorSaveJob &job)
{
    for (const InvoiceEditorCatalogRow &row : job.catalogRows) {
        const QString prefix = QStringLiteral("Stavka ") + QString::number(row.number) + QStringLiteral(": ");
        try {
            // The catalog draft carries the price as a number, which no longer shows that the
            // typed text was unreadable, so the text itself is tested here. A blank price passes.
            if (!row.priceText.trimmed().isEmpty() && !formatters::parseDecimalToMinor(row.priceText, 4))
                throw ArgumentError(QStringLiteral("price"), QStringLiteral("Unesite ispravnu cenu stavke."));
            catalog::CatalogRepository::save(session, row.draft);
        } catch (const ArgumentError &error) {
            // These two error types keep their own message behind the row's number, such as
            // "Stavka 2: ...". Other exceptions get the general text below, without a row number.
            throw InvoiceCatalogSaveFailure(prefix + error.message());
        } catch (const StateError &error) {
            throw InvoiceCatalogSaveFailure(prefix + error.message());
        } catch (const std::exception &) {
            throw InvoiceCatalogSaveFailure(
                QStringLiteral("Stavke nisu sačuvane u katalog. Faktura nije promenjena. Pokušajte ponovo."));
        }
    }
    // A historical entry leaves here, before documentId, kind, market or send is looked at. The
    // job's content replaces whatever content the historical input carries, so both paths write
    // the same one.
    if (job.historical) {
        HistoricalInvoiceInput input = *job.historical;
        input.content = job.content;
        return service.importHistoricalInvoice(session, job.allowLimitOverride, input, job.now);
    }
    // A new document takes two steps: createDraft yields an id, then sendInvoice or saveDraft
    // writes the full content under it. Both steps use job.now, so they agree on the time.
    const qint64 id = job.documentId
                          ? *job.documentId
                          : service.createDraft(session, job.content.clientId, job.kind, job.market, job.now);
    if (job.send)
        service.sendInvoice(session, job.allowLimitOverride, job.content, id, job.now);
    else
        service.saveDraft(session, job.allowLimitOverride, job.content, id, job.now);
    return id;
}

InvoiceEditorPageState::InvoiceEditorPageState(InvoiceEditorInputs inputs, QDate today, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
    m_fields.market = m_inputs.market;
    m_fields.documentKind = m_inputs.documentKind;
    if (m_inputs.client) {
        m_fields.clientId = m_inputs.client->id;
        m_fields.client = m_inputs.client;
    }
    // A foreign document starts with EUR and English before any settings arrive; applyDefaults
    // sets both again from the settings.
    if (m_fields.market == InvoiceMarket::foreign) {
        m_fields.currency = QStringLiteral("EUR");
        m_fields.language = InvoiceLanguage::english;
    }
    m_fields.dateFallback = today;
    m_fields.validUntil = today.addDays(15);
    // A historical entry starts without dates: the invoice was issued on a day of its own.
    if (isNew() && !m_inputs.historical) {
        m_fields.issueDate = today;
        m_fields.supplyDate = today;
    }
    m_fields.termsText = QStringLiteral("15 dana");
    addItem();
    // addItem has just raised the counter, but the blank first row is no edit, so counting
    // restarts at zero. Nothing above fills a cache, so no old entry can match a reused count.
    m_changeCount = 0;
}

InvoiceEditorPageState::~InvoiceEditorPageState() = default;

// For a change of the fields or of the list of rows. Raising m_fieldsChangeCount as well lets a
// reader tell it from an edit inside one row, which goes through markRowChanged alone and moves
// only m_changeCount.
void InvoiceEditorPageState::markChanged()
{
    ++m_fieldsChangeCount;
    markRowChanged();
}

void InvoiceEditorPageState::markRowChanged()
{
    // The count rises before the signal, so a receiver that reads content() or amounts() at once
    // gets values built from the new state.
    ++m_changeCount;
    Q_EMIT changed();
}

InvoiceItemFields::Values InvoiceEditorPageState::serviceRow()
{
    InvoiceItemFields::Values values;
    values.turnoverKind = InvoiceTurnoverKind::service;
    return values;
}

// The pointers are borrowed: the rows belong to m_items, and a pointer dangles once removeItem or
// replaceItems has destroyed its row.
QList<InvoiceItemFields *> InvoiceEditorPageState::items() const
{
    QList<InvoiceItemFields *> result;
    for (const auto &item : m_items)
        result.append(item.get());
    return result;
}

InvoiceItemFields *InvoiceEditorPageState::activeItem() const
{
    if (m_items.empty())
        return nullptr;
    // An index beyond the list is pulled back to it: 5 with three rows gives the last one, index
    // 2.
    return m_items[size_t(std::clamp(m_fields.activeItem, 0, int(m_items.size()) - 1))].get();
}

void InvoiceEditorPageState::adopt(InvoiceItemFields *item)
{
    // All rows draw from one counter that goes on counting even through replaceItems. Two rows
    // adopted as 1 and 2 and an edit of the first give it 3. A new row at the address of a deleted
    // one therefore cannot match the revision of the old cached draft.
    m_rowRevisions.insert(item, ++m_lastRowRevision);
    // First, so that anything the change signal reaches reads the row's new draft.
    connect(item, &InvoiceItemFields::changed, this,
            [this, item] { m_rowRevisions.insert(item, ++m_lastRowRevision); });
    connect(item, &InvoiceItemFields::changed, this, &InvoiceEditorPageState::markRowChanged);
}

// Appends a row, makes it the active one and returns a borrowed pointer. The rows are held by
// unique_ptr, so growth of the vector moves the owners and leaves earlier row pointers valid.
InvoiceItemFields *InvoiceEditorPageState::addItem(const InvoiceItemFields::Values &values)
{
    m_items.push_back(std::make_unique<InvoiceItemFields>(values));
    adopt(m_items.back().get());
    m_fields.activeItem = int(m_items.size()) - 1;
    markChanged();
    return m_items.back().get();
}

void InvoiceEditorPageState::removeItem(InvoiceItemFields *item)
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(), [item](const auto &candidate) { return candidate.get() == item; });
    if (found == m_items.end())
        return;
    // The index is taken before the erase, which invalidates the iterator and destroys the row. A
    // pointer that is not in the list has already returned above without any change.
    const int index = int(found - m_items.begin());
    m_rowRevisions.remove(item);
    m_items.erase(found);
    // Keeps the same row active when one before it goes: with row 2 active, removing row 1 makes
    // it row 1. If the active row was the last, the clamp below moves to the new last one. With no
    // rows left the upper bound is held at 0, as std::clamp needs a bound not below the lower one.
    if (m_fields.activeItem > index)
        --m_fields.activeItem;
    m_fields.activeItem = std::clamp(m_fields.activeItem, 0, std::max(0, int(m_items.size()) - 1));
    markChanged();
}

void InvoiceEditorPageState::setActiveItem(InvoiceItemFields *item)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            set(&InvoiceEditorFields::activeItem, int(i));
    }
}

// Takes ownership of the new rows and destroys the old ones, so row pointers obtained earlier must
// not be used afterwards. An empty list receives one blank row, so at least one row exists on
// return.
void InvoiceEditorPageState::replaceItems(std::vector<std::unique_ptr<InvoiceItemFields>> items)
{
    m_items = std::move(items);
    m_rowRevisions.clear();
    for (const auto &item : m_items)
        adopt(item.get());
    if (m_items.empty())
        addItem(InvoiceItemFields::Values{});
    m_fields.activeItem = 0;
    markChanged();
}

// Fills a document from the company's settings. The fields are written directly and announced by
// the one markChanged at the end, so receivers see the finished set rather than each step.
void InvoiceEditorPageState::applyDefaults(const InvoiceDefaults &defaults)
{
    const settings::InvoiceSettings &settings = defaults.settings;
    InvoiceEditorFields &f = m_fields;
    f.documentName = settings.documentName().value_or(QStringLiteral("Faktura"));
    f.brandingJson = settings.branding.encode();
    f.invoiceType = settings.defaultInvoiceType;
    f.turnoverKind = settings.defaultTurnoverKind;
    f.nextNumberLabel = defaults.displayNumber();
    f.numberFormat = settings.numberFormat;
    if (isForeign()) {
        const QString currency = settings.defaultCurrency.trimmed().toUpper();
        // A foreign document does not take RSD or an empty default and uses EUR instead, while "
        // usd " becomes "USD".
        f.currency = currency.isEmpty() || currency == QStringLiteral("RSD") ? QStringLiteral("EUR") : currency;
        f.language = InvoiceLanguage::english;
    } else {
        f.currency = QStringLiteral("RSD");
        f.language = InvoiceLanguage::serbian;
    }
    // The order matters: the text is first taken from the settings, or "0 dana" for an advance,
    // then the structured term is read from the same setting. For a plain invoice the text is
    // rewritten from that term, so both say the same; a pro-forma keeps the wording of the
    // settings.
    f.termsText = isAdvance() ? QStringLiteral("0 dana") : settings.defaultPaymentTerms;
    f.paymentTerm = InvoicePaymentTerm::fromDefault(settings.defaultPaymentTerms);
    if (f.documentKind == InvoiceDocumentKind::invoice)
        f.termsText = f.paymentTerm.storageLabel();
    f.issuePlace = settings.issuePlace;
    f.paymentAccount = settings.bankAccount;
    f.responsiblePerson = settings.responsiblePerson;
    f.issuerName = settings.name;
    f.issuerAddress = settings.address;
    f.issuerCity = settings.city;
    f.issuerTaxId = settings.taxId;
    f.issuerRegistrationNumber = settings.registrationNumber;
    f.issuerPhone = settings.phone;
    f.issuerEmail = settings.email;
    // Foreign documents and pro-formas leave both SEF tax fields as they were.
    if (!isForeign() && !isProforma()) {
        f.sefTaxCategory = settings.sefDefaultTaxCategory;
        f.sefTaxExemptionReasonCode = settings.sefDefaultTaxExemptionReasonCode;
    }
    f.noteTemplates = settings.noteTemplates();
    f.selectedNotes.clear();
    for (const settings::InvoiceNoteTemplate &note : f.noteTemplates) {
        if (note.isDefault)
            f.selectedNotes.append(note.id);
    }
    f.notesText.clear();
    markChanged();
}

void InvoiceEditorPageState::applyPaymentAccount(const BankAccount &account)
{
    set(&InvoiceEditorFields::paymentAccount, std::optional<QString>(account.accountNumber));
    set(&InvoiceEditorFields::paymentIban, account.iban);
    set(&InvoiceEditorFields::paymentSwiftBic, account.swiftBic);
    set(&InvoiceEditorFields::paymentBankName, account.bankName);
}

// Fills the state from a stored document. replaceItems already emits changed while the other
// fields still hold old values, so the closing markChanged is needed: it raises the count again,
// and whatever a receiver cached in between no longer matches.
void InvoiceEditorPageState::applyStored(const InvoiceDetails &details, const settings::InvoiceSettings &settings,
                                         std::optional<qint64> linkedInvoiceId,
                                         const std::optional<InvoiceDefaults> &defaults)
{
    const database::Invoice &invoice = details.invoice;
    const database::Company &company = details.company;
    InvoiceEditorFields &f = m_fields;
    f.numberFormat = settings.numberFormat;
    std::vector<std::unique_ptr<InvoiceItemFields>> rows;
    for (const database::InvoiceItem &item : details.items)
        rows.push_back(InvoiceItemFields::fromDatabase(item, invoice.turnoverKind));
    if (rows.empty())
        rows.push_back(std::make_unique<InvoiceItemFields>());
    replaceItems(std::move(rows));
    f.details = details;
    f.linkedInvoiceId = linkedInvoiceId;
    f.advances.clear();
    // Released advances are left out, except on a cancelled invoice, where they stay in the list.
    for (const InvoiceAdvanceReference &reference : details.advanceReferences) {
        if (!reference.isReleased() || invoice.status == QStringLiteral("cancelled"))
            f.advances.append(InvoiceDocumentAdvance::fromReference(reference));
    }
    f.sourceProformaId = invoice.sourceProformaId;
    f.clientId = invoice.clientId;
    f.validUntil = invoice.proformaValidUntil ? invoice.proformaValidUntil->date() : f.validUntil;
    f.issueDate = invoice.issueDate.date();
    f.supplyDate = invoice.supplyDate.date();
    f.termsText = invoice.paymentTerms;
    f.documentName = settings.documentName().value_or(QStringLiteral("Faktura"));
    f.brandingJson = settings.branding.encode();
    f.invoiceType = InvoiceType::fromDatabase(invoice.invoiceType);
    f.turnoverKind = InvoiceTurnoverKind::fromStorage(invoice.turnoverKind);
    f.discountText = InvoiceDiscount::format(invoice.simpleDiscountBasisPoints);
    // The mode is not stored but derived from the amount: a stored fixed discount of 0 opens the
    // percentage mode, and any amount above 0 opens the fixed one.
    f.fixedDiscountMode = invoice.fixedDiscountRsdMinor > 0;
    f.fixedDiscountText = fixedDiscountText(invoice.fixedDiscountRsdMinor);
    f.market = InvoiceMarket::fromDatabase(invoice.market);
    f.documentKind = InvoiceDocumentKind::fromDatabase(invoice.documentKind);
    // The term is worked out from the due date, the issue date and the stored text together. An
    // advance skips this and keeps the term it had.
    if (!isAdvance())
        f.paymentTerm = InvoicePaymentTerm::fromStored(invoice.dueDate, invoice.issueDate, invoice.paymentTerms);
    f.language = InvoiceLanguage::fromDatabase(invoice.language);
    f.currency = invoice.currency;
    f.issuePlace = invoice.issuePlace;
    f.paymentAccount = invoice.paymentAccount;
    f.paymentIban = invoice.paymentIban;
    f.paymentSwiftBic = invoice.paymentSwiftBic;
    f.paymentBankName = invoice.paymentBankName;
    f.rateText = InvoiceExchangeRatePolicy::format(invoice.exchangeRateScaled);
    f.rateDate = dayOf(invoice.exchangeRateDate);
    f.rateSource = invoice.exchangeRateSource;
    f.includeInAnnualLimit = invoice.includeInAnnualLimit;
    f.includeInRollingLimit = invoice.includeInRollingLimit;
    f.responsiblePerson = invoice.responsiblePerson;
    f.sefTaxCategory = invoice.sefTaxCategory;
    f.sefTaxExemptionReasonCode = invoice.sefTaxExemptionReasonCode;
    // A blank stored name falls back to the company's. Address, city, tax id and registration
    // number fall back only when they are null, so a stored empty string stays empty.
    f.issuerName = optionalText(invoice.issuerName).value_or(company.name);
    f.issuerAddress = invoice.issuerAddress ? invoice.issuerAddress : company.address;
    f.issuerCity = invoice.issuerCity ? invoice.issuerCity : company.city;
    f.issuerTaxId = invoice.issuerTaxId ? invoice.issuerTaxId : company.taxId;
    f.issuerRegistrationNumber =
        invoice.issuerRegistrationNumber ? invoice.issuerRegistrationNumber : company.registrationNumber;
    f.issuerPhone = invoiceIssuerContact(invoice.issuerPhone, company.phone);
    f.issuerEmail = invoiceIssuerContact(invoice.issuerEmail, company.email);
    f.noteTemplates = settings.noteTemplates();
    // The invoice stores its note as one text. It is split here into the ids of known templates
    // and a remaining custom note; buildContent composes the two into one text again.
    const settings::InvoiceNoteSelection selection =
        settings::InvoiceNoteLibrary::selectFromStored(invoice.note, f.noteTemplates);
    f.selectedNotes = selection.selectedIds;
    f.notesText = selection.customNote;
    f.nextNumberLabel = defaults ? std::optional<QString>(defaults->displayNumber()) : std::nullopt;
    markChanged();
}

void InvoiceEditorPageState::finishLoading()
{
    // The baseline has to be taken after the stored values or defaults are in place. Taken
    // earlier, the loaded values themselves would count as unsaved changes.
    m_fields.baseline = fingerprint();
    m_fields.loading = false;
    markChanged();
}

void InvoiceEditorPageState::failLoading()
{
    set(&InvoiceEditorFields::loadError,
        std::optional<QString>(
            QStringLiteral("Fakturu nije moguće učitati. Pokušajte ponovo; sačuvani podaci nisu menjani.")));
}

InvoiceStatus InvoiceEditorPageState::status() const
{
    if (!m_fields.details)
        return InvoiceStatus::draft;
    return InvoiceStatus::fromDatabase(m_fields.details->invoice.status);
}

bool InvoiceEditorPageState::isSefContentLocked() const
{
    return m_fields.details && invoices::isSefContentLocked(m_fields.details->invoice);
}

// The checks run from the strongest lock down: content locked for SEF, then a pro-forma with a
// linked invoice, then the status. Drafts and sent documents can be edited; a paid one only when
// it is a historical invoice, and other statuses not at all.
bool InvoiceEditorPageState::isEditable() const
{
    if (isSefContentLocked())
        return false;
    if (isProforma() && m_fields.linkedInvoiceId)
        return false;
    const InvoiceStatus current = status();
    if (current == InvoiceStatus::draft || current == InvoiceStatus::sent)
        return true;
    return current == InvoiceStatus::paid && m_fields.details && m_fields.details->invoice.isHistorical;
}

QString InvoiceEditorPageState::numberLabel() const
{
    const auto &details = m_fields.details;
    if (isProforma())
        return details ? invoices::numberLabel(details->invoice) : QStringLiteral("Predračun (broj nakon čuvanja)");
    // A stored draft without a number falls through to the next number or the advance placeholder.
    // A historical invoice uses its own label even when invoiceNumber is empty.
    if (details && (details->invoice.invoiceNumber || details->invoice.isHistorical))
        return invoices::numberLabel(details->invoice);
    if (isAdvance())
        return QStringLiteral("AR (broj pri izdavanju)");
    return m_fields.nextNumberLabel.value_or(QStringLiteral("Sledeći broj"));
}

QString InvoiceEditorPageState::title() const
{
    const bool stored = m_fields.details.has_value();
    if (m_inputs.historical)
        return QStringLiteral("Unesi postojeću fakturu");
    if (isAdvance())
        return stored ? QStringLiteral("Avansni račun ") + numberLabel() : QStringLiteral("Avansni račun");
    if (!stored) {
        if (isProforma())
            return QStringLiteral("Novi predračun");
        if (isForeign())
            return QStringLiteral("Nova devizna faktura");
        // The adjective has to agree with the noun in Serbian: masculine "Novi račun", feminine
        // "Nova faktura".
        return m_fields.documentName == QStringLiteral("Račun") ? QStringLiteral("Novi račun")
                                                                : QStringLiteral("Nova faktura");
    }
    if (isProforma())
        return numberLabel();
    if (isForeign())
        return QStringLiteral("INVOICE ") + numberLabel();
    return m_fields.documentName + QLatin1Char(' ') + numberLabel();
}

QString InvoiceEditorPageState::primaryLabel() const
{
    if (m_inputs.historical)
        return QStringLiteral("Sačuvaj");
    if (!isDraft())
        return QStringLiteral("Sačuvaj izmene");
    // On a pro-forma draft the same button has two meanings: it issues a new one and converts a
    // stored one into an invoice.
    if (isProforma())
        return isNew() ? QStringLiteral("Izdaj predračun") : QStringLiteral("Pretvori u fakturu");
    if (isAdvance())
        return QStringLiteral("Izdaj avansni račun");
    return QStringLiteral("Izdaj fakturu");
}

// Turns a row into the draft that is saved, reusing earlier work at two levels. The whole draft is
// reused when the row's revision, the simple type and the discount mode are unchanged. Failing
// that, the encoded description is reused when its own revision is unchanged, so typing a price
// does not encode the formatted text again.
InvoiceItemDraft InvoiceEditorPageState::rowDraft(const InvoiceItemFields &row) const
{
    const bool simple = m_fields.invoiceType == InvoiceType::simple;
    const quint64 revision = m_rowRevisions.value(&row);
    const auto found = m_rowDrafts.constFind(&row);
    // A row that was not adopted has revision 0 here, since value() returns a default for a
    // missing key. It is computed anew on each call, as nothing would tell that it changed.
    const bool known = found != m_rowDrafts.constEnd() && revision != 0;
    if (known && found->revision == revision && found->simple == simple &&
        found->fixedDiscountMode == m_fields.fixedDiscountMode)
        return found->draft;
    InvoiceItemDraft item;
    if (known && found->descriptionRevision == row.descriptionRevision()) {
        // A number of the row changed: its description stays as encoded.
        item.description = found->draft.description;
        item.descriptionJson = found->draft.descriptionJson;
    } else {
        item.description = row.description()->text();
        item.descriptionJson = row.description()->document().encode();
    }
    // The simple type has no quantity or unit of its own: each row counts as 1000 thousandths,
    // which is one piece, "kom". What the row's fields hold is ignored, not erased, so it counts
    // again after switching back.
    item.quantityMilli = simple ? 1000 : row.quantityMilli();
    if (simple) {
        item.unit = QStringLiteral("kom");
    } else {
        const QString unit = row.unit().trimmed();
        item.unit = unit.isEmpty() ? std::nullopt : std::optional<QString>(unit);
    }
    // A negative price becomes 0 in the minor amount, and the finer price is dropped, so the two
    // cannot disagree in sign.
    item.unitPriceMinor = std::max<qint64>(0, row.priceMinor());
    const auto fine = row.priceTenThousandths();
    item.unitPriceTenThousandths = fine && *fine >= 0 ? fine : std::nullopt;
    // With a fixed discount the row percentages count as 0, so the two kinds do not add up. An
    // unreadable percentage also counts as 0 here; discountsValid is what reports it.
    item.discountBasisPoints = m_fields.fixedDiscountMode ? 0 : row.discountBasisPoints().value_or(0);
    item.turnoverKind = row.turnoverKind();
    m_rowDrafts.insert(&row, RowDraft{revision, simple, m_fields.fixedDiscountMode, row.descriptionRevision(), item});
    return item;
}

// Adds the stored SEF codes to a row that still equals the stored item at the same position.
// Description, quantity, both prices and unit must match; a change of one of them drops the codes,
// while a changed discount alone keeps them. This runs after rowDraft and outside its cache
// because it depends on the position.
InvoiceItemDraft InvoiceEditorPageState::itemDraft(qsizetype index, const InvoiceItemFields &row) const
{
    InvoiceItemDraft item = rowDraft(row);
    if (m_fields.details && index < m_fields.details->items.size()) {
        const database::InvoiceItem &stored = m_fields.details->items[index];
        const bool unchanged = stored.description == item.description && stored.quantityMilli == item.quantityMilli &&
                               stored.unitPriceMinor == item.unitPriceMinor &&
                               stored.unitPriceTenThousandths == item.unitPriceTenThousandths &&
                               stored.unit == item.unit;
        if (unchanged) {
            item.sefUnitCode = stored.sefUnitCode;
            item.sefTaxCategory = stored.sefTaxCategory;
            item.sefTaxExemptionReasonCode = stored.sefTaxExemptionReasonCode;
        }
    }
    return item;
}

InvoiceContent InvoiceEditorPageState::content() const
{
    // Built once per change count, since one redraw can ask several times. The caller gets a copy
    // and may alter it without touching the cache.
    if (!m_contentCache || m_contentCache->first != m_changeCount)
        m_contentCache.emplace(m_changeCount, buildContent());
    return m_contentCache->second;
}

std::optional<qint64> InvoiceEditorPageState::parseFixedDiscount(const QString &text)
{
    // Two decimals: "12.50" gives 1250.
    return formatters::parseDecimalToMinor(text, 2);
}

std::optional<qint64> InvoiceEditorPageState::parseRate(const QString &text)
{
    // Six decimals: "117.20" gives 117200000, the scale of exchangeRateScaled.
    return formatters::parseDecimalToMinor(text, 6);
}

DateTime InvoiceEditorPageState::dayStart(QDate day) const
{
    // A local conversion reads the zone's rules each time; the content is built at every
    // keystroke from the same few days.
    if (const auto found = m_dayStarts.constFind(day); found != m_dayStarts.constEnd())
        return *found;
    return *m_dayStarts.insert(day, DateTime::startOfDay(day));
}

// Builds the content from whatever the form holds at this moment. Unreadable discounts and rates
// become 0 instead of failing, so a preview works while the user types; discountsValid and
// issueProblems have to be asked separately before relying on the result.
InvoiceContent InvoiceEditorPageState::buildContent() const
{
    const InvoiceEditorFields &f = m_fields;
    InvoiceContent content;
    content.clientId = f.clientId;
    // These two values are taken from the stored invoice, not from an editor field. Without this
    // copy, content built for a stored document would lack them.
    if (f.details) {
        content.descriptionJson = f.details->invoice.descriptionJson;
        content.sefOrderReference = f.details->invoice.sefOrderReference;
    }
    if (isProforma())
        content.proformaValidUntil = DateTime::startOfDay(f.validUntil);
    // Each date borrows the other when it is empty, then falls back to the day the state was
    // created with. With no issue date and a supply date of 5 May, both become 5 May. The gap is
    // therefore invisible in the content, which is why issueProblems tests the fields.
    content.issueDate = dayStart(f.issueDate.value_or(f.supplyDate.value_or(f.dateFallback)));
    content.supplyDate = dayStart(f.supplyDate.value_or(f.issueDate.value_or(f.dateFallback)));
    content.invoiceType = f.invoiceType;
    content.turnoverKind = f.turnoverKind;
    // At most one of the two discounts can be non-zero, whichever the mode selects, even though
    // the text of the other stays in the fields.
    content.simpleDiscountBasisPoints = f.fixedDiscountMode ? 0 : m_discountParse.of(f.discountText).value_or(0);
    content.fixedDiscountRsdMinor = f.fixedDiscountMode ? m_fixedDiscountParse.of(f.fixedDiscountText).value_or(0) : 0;
    content.currency = f.currency;
    content.paymentTerms = isAdvance() ? QStringLiteral("0 dana") : f.termsText.trimmed();
    content.issuePlace = f.issuePlace;
    content.paymentAccount = f.paymentAccount;
    content.responsiblePerson = f.responsiblePerson;
    content.items.reserve(qsizetype(m_items.size()));
    for (qsizetype i = 0; i < qsizetype(m_items.size()); ++i)
        content.items.append(itemDraft(i, *m_items[size_t(i)]));
    // The loop above has left a draft for each present row, so a larger hash means that it holds
    // keys of rows that are gone. The keys are compared as addresses and not dereferenced, as
    // those rows may already be destroyed.
    if (m_rowDrafts.size() > qsizetype(m_items.size())) {
        // Removed rows' drafts go; their numbers are never handed out again.
        for (auto it = m_rowDrafts.begin(); it != m_rowDrafts.end();) {
            const bool kept =
                std::any_of(m_items.begin(), m_items.end(), [&](const auto &row) { return row.get() == it.key(); });
            it = kept ? std::next(it) : m_rowDrafts.erase(it);
        }
    }
    content.note = optionalText(settings::InvoiceNoteLibrary::compose(f.noteTemplates, f.selectedNotes, f.notesText));
    content.market = f.market;
    content.language = f.language;
    content.exchangeRateScaled = m_rateParse.of(f.rateText).value_or(0);
    content.exchangeRateDate = startOf(f.rateDate);
    content.exchangeRateSource = f.rateSource;
    content.includeInAnnualLimit = f.includeInAnnualLimit;
    content.includeInRollingLimit = f.includeInRollingLimit;
    content.paymentIban = f.paymentIban;
    content.paymentSwiftBic = f.paymentSwiftBic;
    content.paymentBankName = f.paymentBankName;
    // An advance keeps the due date it was stored with, or none when new. Otherwise a date is
    // given only if the term was set by hand; a term in days travels in paymentTerms alone.
    if (isAdvance())
        content.dueDate = f.details ? std::optional<DateTime>(f.details->invoice.dueDate) : std::nullopt;
    else
        content.dueDate = startOf(f.paymentTerm.manualDueDate());
    content.sefTaxCategory = f.sefTaxCategory;
    content.sefTaxExemptionReasonCode = f.sefTaxExemptionReasonCode;
    // For an advance the supply date field means the day the money arrived. Unlike
    // content.supplyDate above it gets no substitute, so an empty field stays empty.
    if (isAdvance())
        content.advanceReceivedAt = startOf(f.supplyDate);
    for (const InvoiceDocumentAdvance &advance : f.advances)
        content.advanceApplications.append({advance.advanceInvoiceId, advance.appliedAmountMinor});
    content.sourceProformaId = database::Value<std::optional<qint64>>(f.sourceProformaId);
    return content;
}

// Can throw an Error when the content gives no valid amounts. The argument is computed before
// emplace touches the cache, so nothing is stored for a failed count and the next call tries
// again.
const InvoiceContent::Amounts &InvoiceEditorPageState::amounts() const
{
    if (!m_amountsCache || m_amountsCache->first != m_changeCount)
        m_amountsCache.emplace(m_changeCount, content().amounts());
    return m_amountsCache->second;
}

std::optional<InvoiceEditorPageState::DiscountFigures> InvoiceEditorPageState::discountFigures(QString *refusal) const
{
    // The total card, the discount lines and the actions ask at every redraw.
    if (!m_figuresCache || m_figuresCache->change != m_changeCount) {
        FiguresCache fresh{m_changeCount, std::nullopt, QString()};
        fresh.figures = computeDiscountFigures(&fresh.refusal);
        m_figuresCache = std::move(fresh);
    }
    // The message is cached beside the missing figures, so a repeated question gets the same
    // refusal without computing again. With figures present the caller's string is left as it was.
    if (refusal && !m_figuresCache->figures)
        *refusal = m_figuresCache->refusal;
    return m_figuresCache->figures;
}

std::optional<InvoiceEditorPageState::DiscountFigures>
InvoiceEditorPageState::computeDiscountFigures(QString *refusal) const
{
    try {
        const InvoiceContent current = content();
        qint64 gross = 0;
        for (const InvoiceItemDraft &item : current.items) {
            const qint64 line = item.grossAmountMinor();
            // Signed overflow is undefined in C++, so the builtin detects it and the error is
            // thrown instead of going on with a wrapped sum.
            if (__builtin_add_overflow(gross, line, &gross))
                throw RangeError(QStringLiteral("Ukupan iznos fakture je prevelik. Proverite stavke."));
        }
        qint64 beforeFixed = 0;
        qint64 total = 0;
        try {
            const InvoiceContent::Amounts &all = amounts();
            beforeFixed = all.beforeFixedDiscountMinor;
            total = all.totalMinor;
        } catch (const Error &) {
            // A foreign total may stand whose RSD amount does not: the two figures alone.
            beforeFixed = current.beforeFixedDiscountMinor();
            total = current.totalAmountMinor();
        }
        DiscountFigures figures;
        figures.beforeFixedMinor = beforeFixed;
        figures.totalMinor = total;
        // Joins the percentage and the fixed discount in one figure. Rows of 15000 gross that
        // stand at 13500 after percentages give 1500; in fixed mode with 2000 the rows stay at
        // 15000, and 0 + 2000 gives 2000.
        figures.discountMinor = gross - beforeFixed + current.fixedDiscountRsdMinor;
        return figures;
    } catch (const Error &error) {
        if (refusal)
            *refusal = error.message();
        return std::nullopt;
    }
}

std::optional<qint64> InvoiceEditorPageState::total(QString *refusal) const
{
    const auto figures = discountFigures(refusal);
    if (!figures)
        return std::nullopt;
    return figures->totalMinor;
}

QString InvoiceEditorPageState::fingerprint() const
{
    if (!m_fingerprintCache || m_fingerprintCache->first != m_changeCount)
        m_fingerprintCache.emplace(m_changeCount, buildFingerprint());
    return m_fingerprintCache->second;
}

// The fingerprint is the recovery state as compact JSON, so a value counts as an unsaved change
// exactly when it appears in what draft recovery would store.
QString InvoiceEditorPageState::buildFingerprint() const
{
    return QString::fromUtf8(json::toCompact(recoveryState()));
}

bool InvoiceEditorPageState::hasUnsavedChanges() const
{
    // Without a baseline, as before finishLoading has run, the answer is true.
    return !m_fields.baseline || *m_fields.baseline != fingerprint();
}

QList<Client> InvoiceEditorPageState::clientEntries(const QList<Client> &customers) const
{
    // The chosen client is appended when the list lacks it, so the selection can still be shown.
    // The check by id avoids a duplicate.
    QList<Client> entries = customers;
    if (m_fields.client) {
        const qint64 id = m_fields.client->id;
        if (std::none_of(entries.begin(), entries.end(), [id](const Client &c) { return c.id == id; }))
            entries.append(*m_fields.client);
    }
    return entries;
}

std::optional<Client> InvoiceEditorPageState::currentClient(const QList<Client> &customers) const
{
    if (!m_fields.clientId)
        return std::nullopt;
    // The entries start with the given list, so its row wins over the copy kept in the fields when
    // both have the same id.
    for (const Client &client : clientEntries(customers)) {
        if (client.id == *m_fields.clientId)
            return client;
    }
    return std::nullopt;
}

QList<BankAccount> InvoiceEditorPageState::accountList(const QList<BankAccount> &all) const
{
    // A domestic document is matched against RSD accounts whatever the currency field says. The
    // company narrows the list only for a stored document.
    const QString currency = isForeign() ? m_fields.currency : QStringLiteral("RSD");
    const std::optional<qint64> company =
        m_fields.details ? std::optional<qint64>(m_fields.details->invoice.companyId) : std::nullopt;
    return invoiceBankAccounts(all, currency, company);
}

// True when the stored document still shows its own account, in the same currency, and no listed
// account has that number any more. applyBankAccountRule then leaves it alone, so opening an old
// invoice does not swap the account printed on it.
bool InvoiceEditorPageState::keepsStoredAccount(const QList<BankAccount> &all) const
{
    if (!m_fields.details)
        return false;
    const database::Invoice &stored = m_fields.details->invoice;
    const QString listCurrency = isForeign() ? m_fields.currency : QStringLiteral("RSD");
    if (stored.currency.trimmed().toUpper() != listCurrency.trimmed().toUpper() || blank(stored.paymentAccount))
        return false;
    if (stored.paymentAccount != m_fields.paymentAccount)
        return false;
    const QString number = stored.paymentAccount->trimmed();
    return std::none_of(all.begin(), all.end(),
                        [&number](const BankAccount &account) { return account.accountNumber.trimmed() == number; });
}

void InvoiceEditorPageState::applyBankAccountRule(const QList<BankAccount> &all)
{
    if (!isEditable() || keepsStoredAccount(all))
        return;
    const QList<BankAccount> list = accountList(all);
    const std::optional<BankAccount> account = selectInvoiceBankAccount(list, m_fields.paymentAccount);
    // With no matching account all four fields are cleared together; leaving one would pair the
    // IBAN or bank name of an old account with nothing.
    if (!account) {
        set(&InvoiceEditorFields::paymentAccount, std::optional<QString>());
        set(&InvoiceEditorFields::paymentIban, std::optional<QString>());
        set(&InvoiceEditorFields::paymentSwiftBic, std::optional<QString>());
        set(&InvoiceEditorFields::paymentBankName, std::optional<QString>());
        return;
    }
    // A stored document whose account is still the selected one keeps its stored IBAN, SWIFT and
    // bank name, even if the account's details have changed since. A new document takes the
    // current details each time.
    if (isNew() || m_fields.paymentAccount != std::optional<QString>(account->accountNumber))
        applyPaymentAccount(*account);
}

// The number is set first, so it stays even when no listed account matches. The other three
// payment fields change only with a match.
void InvoiceEditorPageState::chooseAccount(const QString &number, const QList<BankAccount> &all)
{
    set(&InvoiceEditorFields::paymentAccount, std::optional<QString>(number));
    for (const BankAccount &account : accountList(all)) {
        if (account.accountNumber == number) {
            applyPaymentAccount(account);
            return;
        }
    }
}

// Checks the discount texts that count in the present mode: the fixed amount, the one percentage
// of the simple type, or each row's percentage. It reads the texts because the content has already
// turned unreadable ones into 0.
bool InvoiceEditorPageState::discountsValid() const
{
    const InvoiceEditorFields &f = m_fields;
    if (f.fixedDiscountMode) {
        const auto fixed = formatters::parseDecimalToMinor(f.fixedDiscountText, 2);
        return fixed && *fixed >= 0;
    }
    if (f.invoiceType == InvoiceType::simple)
        return InvoiceDiscount::parse(f.discountText).has_value();
    return std::all_of(m_items.begin(), m_items.end(),
                       [](const auto &row) { return InvoiceDiscount::parse(row->discount()).has_value(); });
}

QStringList InvoiceEditorPageState::issueProblems() const
{
    QStringList problems;
    if (!m_fields.supplyDate)
        problems.append(isAdvance() ? QStringLiteral("Datum prijema avansa") : QStringLiteral("Datum prometa"));
    if (!m_fields.issueDate)
        problems.append(QStringLiteral("Datum izdavanja"));
    // A payment deadline is demanded of ordinary invoices, not of pro-formas or advances.
    const bool requireDeadline = !isProforma() && !isAdvance();
    problems.append(InvoiceService::validateForIssue(content(), requireDeadline));
    return problems;
}

bool InvoiceEditorPageState::isProformaIssue(bool issue) const
{
    // Tests the id the page was opened with, not createdDraftId, so a pro-forma opened as new
    // still counts as one after afterCommit has recorded its id.
    return issue && isProforma() && !m_inputs.invoiceId;
}

bool InvoiceEditorPageState::runsLimitCheck(bool issue) const
{
    if (isAdvance())
        return false;
    // For a pro-forma the check runs in one case: issue is set and the document was opened from
    // storage. Saving it or issuing a new one skips the check.
    return !(isProforma() && (!issue || isProformaIssue(issue)));
}

bool InvoiceEditorPageState::asksIssueConfirmation(bool issue) const
{
    return issue && isDraft() && !isProformaIssue(issue) && !m_inputs.historical;
}

bool InvoiceEditorPageState::asksPaidHistoricalConfirmation(bool issue) const
{
    return issue && !m_inputs.historical && m_fields.details && m_fields.details->invoice.isHistorical &&
           status() == InvoiceStatus::paid;
}

QString InvoiceEditorPageState::successMessage(bool issue) const
{
    if (m_inputs.historical)
        return QStringLiteral("Postojeća faktura je sačuvana.");
    if (isProformaIssue(issue))
        return QStringLiteral("Predračun je izdat.");
    if (issue && isAdvance())
        return QStringLiteral("Avansni račun je izdat.");
    if (issue && isDraft())
        return QStringLiteral("Faktura je izdata.");
    if (issue)
        return QStringLiteral("Izmene su sačuvane.");
    if (isProforma())
        return QStringLiteral("Predračun je sačuvan.");
    return QStringLiteral("Nacrt je sačuvan.");
}

InvoiceEditorSaveJob InvoiceEditorPageState::saveJob(bool issue, bool allowLimitOverride, const DateTime &now) const
{
    InvoiceEditorSaveJob job;
    job.content = content();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const InvoiceItemFields &row = *m_items[i];
        if (!row.catalog())
            continue;
        // The content has one item per row in the same order, so the row's index finds its draft.
        const InvoiceItemDraft &item = job.content.items[qsizetype(i)];
        InvoiceEditorCatalogRow entry;
        // Counted from 1, as this number appears in the error text: the second row reports as
        // "Stavka 2".
        entry.number = int(i) + 1;
        entry.priceText = row.price();
        entry.draft.currency = job.content.currency;
        entry.draft.kind = !row.turnoverKind()                                 ? QString()
                           : *row.turnoverKind() == InvoiceTurnoverKind::goods ? QStringLiteral("product")
                                                                               : QStringLiteral("service");
        entry.draft.name = item.description;
        if (!row.price().trimmed().isEmpty())
            entry.draft.priceMinor = row.priceMinor();
        entry.draft.unit = item.unit.value_or(QString());
        job.catalogRows.append(entry);
    }
    // After a first save of a new document the recorded draft id is used, so saving again updates
    // that draft instead of creating a second one.
    job.documentId = m_inputs.invoiceId ? m_inputs.invoiceId : m_fields.createdDraftId;
    job.kind = m_fields.documentKind;
    job.market = m_fields.market;
    // The first issue of a pro-forma goes through saveDraft, not sendInvoice, although the user
    // pressed the issue button.
    job.send = issue && !isProformaIssue(issue);
    job.allowLimitOverride = allowLimitOverride;
    job.now = now;
    if (m_inputs.historical)
        job.historical = historicalInput();
    return job;
}

// Call this after the save has gone through. It clears the catalog flags, so the next save does
// not put the same rows in the catalog again, and it takes the baseline last, so that its own
// changes do not show as unsaved.
void InvoiceEditorPageState::afterCommit(qint64 documentId)
{
    if (!m_inputs.invoiceId && !m_inputs.historical)
        set(&InvoiceEditorFields::createdDraftId, std::optional<qint64>(documentId));
    for (const auto &row : m_items)
        row->setCatalog(false);
    set(&InvoiceEditorFields::baseline, std::optional<QString>(fingerprint()));
}

// The two fields must move together: buildContent takes the wording from termsText and a manual
// due date from paymentTerm.
void InvoiceEditorPageState::choosePaymentTerm(const InvoicePaymentTerm &term)
{
    set(&InvoiceEditorFields::paymentTerm, term);
    set(&InvoiceEditorFields::termsText, term.storageLabel());
}

// Overwrites each row's own percentage, also where a row had a different one.
void InvoiceEditorPageState::applyGlobalDiscount(qint64 basisPoints)
{
    const QString text = InvoiceDiscount::format(basisPoints);
    for (const auto &row : m_items)
        row->setDiscount(text);
}

HistoricalInvoiceInput InvoiceEditorPageState::historicalInput() const
{
    HistoricalInvoiceInput input;
    input.numberText = m_fields.historicalNumber;
    input.content = content();
    input.paid = m_fields.historicalPaid;
    // The payment day is passed on only for a paid invoice; a date left in the field after
    // unticking is not sent.
    if (m_fields.historicalPaid)
        input.paidOn = startOf(m_fields.historicalPaidOn);
    return input;
}

InvoiceDocumentData InvoiceEditorPageState::previewData(const std::optional<Client> &client) const
{
    InvoiceDocumentData data = invoiceEditorPreviewData(*this, client);
    // A historical entry prints the number it was issued with, and no QR once it is paid.
    if (m_inputs.historical) {
        data.numberLabel = m_fields.historicalNumber;
        data.paid = data.paid || m_fields.historicalPaid;
    }
    return data;
}

// Asks only in a historical entry, for a real change of type, and when some row has a description
// or a price. Rows with neither hold nothing worth a question.
bool InvoiceEditorPageState::asksTypeSwitch(InvoiceType type) const
{
    if (!m_inputs.historical || type == m_fields.invoiceType)
        return false;
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &row) {
        return !row->description()->text().trimmed().isEmpty() || !row->price().trimmed().isEmpty();
    });
}

Json InvoiceEditorPageState::recoveryState() const
{
    std::optional<InvoiceHistoricalRecoveryValues> historical;
    // The historical values live outside the fields and come through this hook; without it they
    // are absent from the state and so from the fingerprint.
    if (m_historicalRecovery.read)
        historical = m_historicalRecovery.read();
    return invoiceRecoveryState(*this, historical);
}

void InvoiceEditorPageState::applyRecoveryState(const Json &stored)
{
    const bool historical = isHistoricalEntry();
    // A historical draft of the earlier format is rewritten over the present state first.
    const Json state = historical && stored.is_object() && !stored.contains("invoiceType")
                           ? upgradeEarlierHistoricalDraft(recoveryState(), stored)
                           : stored;
    const std::optional<InvoiceHistoricalRecoveryValues> values = applyInvoiceRecoveryState(*this, state, historical);
    if (values && m_historicalRecovery.apply)
        m_historicalRecovery.apply(*values);
}

void InvoiceEditorPageState::finishRecoveryStart()
{
    set(&InvoiceEditorFields::recoveryStarting, false);
}

// Applies the account rule without making an untouched new document look edited. If the form
// equalled its baseline before the rule, the baseline moves along; if the user had already changed
// something, it stays and the document remains unsaved. A stored document gets the plain rule, so
// an account changed there does count as a change.
void InvoiceEditorPageState::applyBankAccountRuleToBaseline(const QList<BankAccount> &all)
{
    if (!isNew()) {
        applyBankAccountRule(all);
        return;
    }
    InvoiceEditorFields before = m_fields;
    const quint64 count = m_changeCount;
    applyBankAccountRule(all);
    // An unchanged count means that the rule altered nothing, and without a baseline there is
    // nothing to move.
    if (m_changeCount == count || !before.baseline)
        return;
    // The fingerprint of the fields as they were before the rule (the rows are not its).
    std::swap(m_fields, before);
    // buildFingerprint is called directly because swapping the fields does not raise the count:
    // fingerprint() could answer from the cache or store the old fields' text under the current
    // count. The second swap must come before the baseline is written, or the write would land in
    // the old copy.
    const QString previous = buildFingerprint();
    std::swap(m_fields, before);
    if (previous == *m_fields.baseline)
        set(&InvoiceEditorFields::baseline, std::optional<QString>(fingerprint()));
}

} // namespace korvik::invoices
