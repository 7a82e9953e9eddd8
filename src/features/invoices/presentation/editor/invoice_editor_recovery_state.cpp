/*
 * Translates the editor's input to a JSON object and back, so the keys written by
 * invoiceRecoveryState and those read by readState must stay in step. Applying runs in two phases:
 * readState checks the whole object and throws on the first bad value, and only then are the
 * fields and item rows replaced. Drafts with the earlier historical key names pass through
 * upgradeEarlierHistoricalDraft first, which produces the keys that readState expects. Values
 * typed as text stay text in both directions, and days travel as ISO texts of the start of the
 * day.
 */
#include "features/invoices/presentation/editor/invoice_editor_recovery_state.h"

#include "core/documents/formatted_description.h"
#include "core/errors/errors.h"
#include "core/forms/description_editor/description_controller.h"
#include "core/time/date_time.h"
#include "features/invoices/presentation/editor/invoice_editor_page_state.h"

#include <QRegularExpression>

namespace korvik::invoices {

namespace {

Json text(const QString &value)
{
    return json::string(value);
}

// Absent becomes JSON null and an empty text stays "", so the two remain distinct when
// nullableString reads them back.
Json optionalText(const std::optional<QString> &value)
{
    return value ? json::string(*value) : Json();
}

Json optionalDay(const std::optional<QDate> &day)
{
    return day ? json::string(invoiceRecoveryDayText(*day)) : Json();
}

Json optionalId(const std::optional<qint64> &id)
{
    return id ? Json(*id) : Json();
}

// The language is kept by its enumeration name, not by its stored code ("sr"/"en").
QString languageName(InvoiceLanguage language)
{
    // Reading goes through this same function by way of byName, so changing either word would make
    // drafts already stored under the old one unreadable.
    return language == InvoiceLanguage::english ? QStringLiteral("english") : QStringLiteral("serbian");
}

[[noreturn]] void wrongValue(const char *key)
{
    // Only the key is named: the stored value may be anything, and the reader never echoes it.
    throw FormatError(TechnicalText(QStringLiteral("recovery state: bad value of ") + QLatin1StringView(key)));
}

// An absent key is answered with a null value, so the readers below treat missing and null alike.
// The null is static because a reference to it is returned. Callers must have checked that they
// pass an object.
const Json &member(const Json &object, const char *key)
{
    static const Json missing;
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

// A missing key fails here as well, since the null it yields is not a string.
QString requireString(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (!value.is_string())
        wrongValue(key);
    return json::fromUtf8(value.get<std::string>());
}

// Only null or a missing key means absent; a value of another type is refused rather than dropped.
std::optional<QString> nullableString(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        wrongValue(key);
    return json::fromUtf8(value.get<std::string>());
}

bool requireBool(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (!value.is_boolean())
        wrongValue(key);
    return value.get<bool>();
}

std::optional<qint64> nullableInteger(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    const std::optional<qint64> number = json::toInt64(value);
    // A value that is present but does not convert to 64 bits is an error, so it cannot pass for
    // an absent id and silently detach the client or the source document.
    if (!number)
        wrongValue(key);
    return number;
}

// Missing, not a text or not a date: none.
std::optional<QDate> lenientDay(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    try {
        return DateTime::parseIso(json::fromUtf8(value.get<std::string>())).date();
    } catch (const Error &) {
        return std::nullopt;
    }
}

// Used where the field cannot be empty. The handler needs no return value because wrongValue does
// not return.
QDate strictDay(const Json &object, const char *key)
{
    const QString value = requireString(object, key);
    try {
        return DateTime::parseIso(value).date();
    } catch (const Error &) {
        wrongValue(key);
    }
}

// Finds the value by comparing the stored text with the name of each possible one, using the
// naming function given by the caller. A text that matches none is refused, so no default slips in
// for an unknown name.
template <typename E> E byName(const Json &object, const char *key, QString (*name)(E))
{
    const QString wanted = requireString(object, key);
    for (const E &candidate : E::values()) {
        if (name(candidate) == wanted)
            return candidate;
    }
    wrongValue(key);
}

// This wrapper and the two after it give the member function code() the plain function signature
// byName takes. The writer calls code() directly and so produces the same texts.
QString typeName(InvoiceType type)
{
    return type.code();
}
QString turnoverName(InvoiceTurnoverKind kind)
{
    return kind.code();
}
QString marketName(InvoiceMarket market)
{
    return market.code();
}

// Every value of a stored state, read before any field is set.
struct ReadState
{
    // Filled only when the caller asks for a historical entry, and returned to that caller instead
    // of being set on the state.
    std::optional<InvoiceHistoricalRecoveryValues> historical;
    std::optional<qint64> clientId;
    std::optional<qint64> sourceProformaId;
    QList<InvoiceDocumentAdvance> advances;
    std::optional<QDate> issueDate;
    std::optional<QDate> supplyDate;
    QDate validUntil;
    InvoiceType invoiceType = InvoiceType::detailed;
    InvoiceTurnoverKind turnoverKind = InvoiceTurnoverKind::service;
    // Kept as typed rather than parsed, so an unfinished entry such as "12," survives the round
    // trip.
    QString discountText;
    bool fixedDiscountMode = false;
    QString fixedDiscountText;
    InvoiceMarket market = InvoiceMarket::domestic;
    InvoiceLanguage language = InvoiceLanguage::serbian;
    QString currency;
    QString termsText;
    std::optional<QDate> manualDueDate;
    std::optional<QString> issuePlace;
    std::optional<QString> responsiblePerson;
    std::optional<QString> paymentAccount;
    std::optional<QString> paymentIban;
    std::optional<QString> paymentSwiftBic;
    std::optional<QString> paymentBankName;
    QString rateText;
    std::optional<QDate> rateDate;
    QString rateSource;
    bool includeInAnnualLimit = true;
    bool includeInRollingLimit = true;
    std::optional<QString> sefTaxCategory;
    std::optional<QString> sefTaxExemptionReasonCode;
    QString notesText;
    QStringList selectedNotes;
    QList<InvoiceItemValues> items;
    // Runs parallel to items: entry i belongs to item i. Both lists must grow together, as the
    // apply step indexes them with one counter.
    QList<bool> catalogFlags;
};

ReadState readState(const Json &state, bool historical)
{
    if (!state.is_object())
        throw FormatError(TechnicalText(QStringLiteral("recovery state: not an object")));
    ReadState read;
    if (historical) {
        // These three values are read leniently: a number that is not text becomes empty, a paid
        // flag that is not boolean becomes false and an unreadable payment day becomes none.
        // Damage here does not cost the user the rest of the draft.
        InvoiceHistoricalRecoveryValues values;
        const Json &number = member(state, "number");
        values.number = number.is_string() ? json::fromUtf8(number.get<std::string>()) : QString();
        const Json &paid = member(state, "paid");
        values.paid = paid.is_boolean() && paid.get<bool>();
        values.paidOn = lenientDay(member(state, "payment"));
        read.historical = values;
    }
    read.clientId = nullableInteger(state, "client");
    read.sourceProformaId = nullableInteger(state, "sourceProforma");
    const Json &advances = member(state, "advances");
    // An empty list is valid, but a missing one is refused, since the null returned for it is not
    // an array.
    if (!advances.is_array())
        wrongValue("advances");
    for (const Json &entry : advances) {
        if (!entry.is_object())
            wrongValue("advances");
        InvoiceDocumentAdvance advance;
        const auto id = json::toInt64(member(entry, "id"));
        const auto amount = json::toInt64(member(entry, "amount"));
        // Both the id and the amount are needed; an advance without either rejects the whole draft
        // rather than being skipped, which would change the amounts without notice.
        if (!id || !amount)
            wrongValue("advances");
        advance.advanceInvoiceId = *id;
        advance.number = requireString(entry, "number");
        advance.appliedAmountMinor = *amount;
        read.advances.append(advance);
    }
    read.issueDate = lenientDay(member(state, "issue"));
    read.supplyDate = lenientDay(member(state, "supply"));
    // The only day read strictly, because its field is not optional. The writer puts it in
    // unconditionally, while the other days may be null.
    read.validUntil = strictDay(state, "validUntil");
    read.invoiceType = byName<InvoiceType>(state, "invoiceType", typeName);
    read.turnoverKind = byName<InvoiceTurnoverKind>(state, "turnover", turnoverName);
    read.discountText = requireString(state, "simpleDiscount");
    read.fixedDiscountMode = requireBool(state, "fixedMode");
    read.fixedDiscountText = requireString(state, "fixedDiscount");
    read.market = byName<InvoiceMarket>(state, "market", marketName);
    read.language = byName<InvoiceLanguage>(state, "language", languageName);
    read.currency = requireString(state, "currency");
    read.termsText = requireString(state, "terms");
    read.manualDueDate = lenientDay(member(state, "manualDueDate"));
    read.issuePlace = nullableString(state, "place");
    read.responsiblePerson = nullableString(state, "person");
    read.paymentAccount = nullableString(state, "account");
    read.paymentIban = nullableString(state, "iban");
    read.paymentSwiftBic = nullableString(state, "swift");
    read.paymentBankName = nullableString(state, "bank");
    read.rateText = requireString(state, "rate");
    read.rateDate = lenientDay(member(state, "rateDate"));
    read.rateSource = requireString(state, "rateSource");
    read.includeInAnnualLimit = requireBool(state, "annual");
    read.includeInRollingLimit = requireBool(state, "rolling");
    read.sefTaxCategory = nullableString(state, "taxCategory");
    read.sefTaxExemptionReasonCode = nullableString(state, "taxReason");
    read.notesText = requireString(state, "notes");
    const Json &selected = member(state, "selectedNotes");
    if (!selected.is_array())
        wrongValue("selectedNotes");
    for (const Json &id : selected) {
        if (!id.is_string())
            wrongValue("selectedNotes");
        const QString text = json::fromUtf8(id.get<std::string>());
        // Repeated ids are dropped and the first position is kept: a, b, a becomes a, b.
        if (!read.selectedNotes.contains(text))
            read.selectedNotes.append(text);
    }
    const Json &items = member(state, "items");
    if (!items.is_array())
        wrongValue("items");
    for (const Json &item : items) {
        if (!item.is_object())
            wrongValue("items");
        InvoiceItemValues values;
        const QString description = requireString(item, "description");
        values.descriptionJson = description;
        // The stored description is an encoded formatted document. Its plain text is derived here
        // rather than stored a second time, so the two cannot disagree.
        values.description = documents::FormattedDescription::read(description, QString()).text();
        const std::optional<QString> kind = nullableString(item, "kind");
        if (kind) {
            // Checked before the conversion, so fromStorage sees only these two codes. A null kind
            // leaves the item's own default in place.
            if (*kind != QStringLiteral("service") && *kind != QStringLiteral("goods"))
                wrongValue("kind");
            values.turnoverKind = InvoiceTurnoverKind::fromStorage(*kind);
        }
        values.quantity = requireString(item, "quantity");
        values.unit = requireString(item, "unit");
        values.price = requireString(item, "price");
        values.discount = requireString(item, "discount");
        read.catalogFlags.append(requireBool(item, "catalog"));
        read.items.append(values);
    }
    return read;
}

} // namespace

QString invoiceRecoveryDayText(QDate day)
{
    // The time part serves only to make a full ISO text; both day readers take the date back out
    // and drop it.
    return DateTime::startOfDay(day).toIsoString();
}

Json invoiceRecoveryState(const InvoiceEditorPageState &state,
                          const std::optional<InvoiceHistoricalRecoveryValues> &historical)
{
    const InvoiceEditorFields &f = state.fields();
    Json object = Json::object();
    // These keys exist only for a historical entry, so the result for an ordinary document has
    // none of them.
    if (historical) {
        object["number"] = text(historical->number);
        object["paid"] = historical->paid;
        object["payment"] = optionalDay(historical->paidOn);
    }
    object["client"] = optionalId(f.clientId);
    object["sourceProforma"] = optionalId(f.sourceProformaId);
    Json advances = Json::array();
    for (const InvoiceDocumentAdvance &advance : f.advances) {
        Json entry = Json::object();
        entry["id"] = advance.advanceInvoiceId;
        entry["number"] = text(advance.number);
        entry["amount"] = advance.appliedAmountMinor;
        advances.push_back(std::move(entry));
    }
    object["advances"] = std::move(advances);
    object["issue"] = optionalDay(f.issueDate);
    object["supply"] = optionalDay(f.supplyDate);
    object["validUntil"] = text(invoiceRecoveryDayText(f.validUntil));
    object["invoiceType"] = text(f.invoiceType.code());
    object["turnover"] = text(f.turnoverKind.code());
    object["simpleDiscount"] = text(f.discountText);
    object["fixedMode"] = f.fixedDiscountMode;
    object["fixedDiscount"] = text(f.fixedDiscountText);
    object["market"] = text(f.market.code());
    object["language"] = text(languageName(f.language));
    object["currency"] = text(f.currency);
    object["terms"] = text(f.termsText);
    // Only a due day chosen by hand is stored. A calculated one is worked out again from the terms
    // and the issue day when the draft is applied.
    object["manualDueDate"] = optionalDay(f.paymentTerm.manualDueDate());
    object["place"] = optionalText(f.issuePlace);
    object["person"] = optionalText(f.responsiblePerson);
    object["account"] = optionalText(f.paymentAccount);
    object["iban"] = optionalText(f.paymentIban);
    object["swift"] = optionalText(f.paymentSwiftBic);
    object["bank"] = optionalText(f.paymentBankName);
    object["rate"] = text(f.rateText);
    object["rateDate"] = optionalDay(f.rateDate);
    object["rateSource"] = text(f.rateSource);
    object["annual"] = f.includeInAnnualLimit;
    object["rolling"] = f.includeInRollingLimit;
    object["taxCategory"] = optionalText(f.sefTaxCategory);
    object["taxReason"] = optionalText(f.sefTaxExemptionReasonCode);
    object["notes"] = text(f.notesText);
    Json selected = Json::array();
    // The order of the ids is kept, and it is part of the text that checkpoints compare, so
    // reordering the same notes counts as a change.
    for (const QString &id : f.selectedNotes)
        selected.push_back(text(id));
    object["selectedNotes"] = std::move(selected);
    Json items = Json::array();
    for (const InvoiceItemFields *row : state.items()) {
        Json item = Json::object();
        // The encoded document keeps the formatting, which the plain text would lose.
        item["description"] = text(row->description()->document().encode());
        item["kind"] = row->turnoverKind() ? text(row->turnoverKind()->code()) : Json();
        item["quantity"] = text(row->quantity());
        item["unit"] = text(row->unit());
        item["price"] = text(row->price());
        item["discount"] = text(row->discount());
        item["catalog"] = row->catalog();
        items.push_back(std::move(item));
    }
    object["items"] = std::move(items);
    return object;
}

Json upgradeEarlierHistoricalDraft(const Json &present, const Json &stored)
{
    // The present state is the base, so keys the earlier draft did not have still get a value.
    // Each key the draft does have then overrides it.
    Json result = present.is_object() ? present : Json::object();
    if (!stored.is_object())
        return result;
    for (auto entry = stored.begin(); entry != stored.end(); ++entry)
        result[entry.key()] = entry.value();
    // Looks in the stored draft and not in the merged result, because "notes" changes its meaning
    // below: it held the selected ids and now holds the note text. Reading from the result would
    // make the order of those assignments matter.
    auto storedOr = [&stored](const char *key, Json fallback) {
        const auto found = stored.find(key);
        return found == stored.end() ? std::move(fallback) : *found;
    };
    // The fallbacks replace even what the present state supplied: a draft without "discount" gets
    // "0" although the form shows "5". The old key names stay in the result, where readState does
    // not look at them.
    result["invoiceType"] = storedOr("type", "simple");
    result["turnover"] = storedOr("turnoverKind", "service");
    result["simpleDiscount"] = storedOr("discount", "0");
    result["notes"] = storedOr("note", "");
    result["selectedNotes"] = storedOr("notes", Json::array());
    Json items = storedOr("items", Json::array());
    if (items.is_array()) {
        for (Json &item : items) {
            // The reader requires this flag on every item, so it is added here. Entries that are
            // not objects are left alone and are refused later by readState.
            if (item.is_object())
                item["catalog"] = false;
        }
    }
    result["items"] = std::move(items);
    return result;
}

std::optional<InvoiceHistoricalRecoveryValues> applyInvoiceRecoveryState(InvoiceEditorPageState &state,
                                                                         const Json &stored, bool historical)
{
    // Everything is read before the first set, so a malformed draft throws while the state is
    // still untouched.
    const ReadState read = readState(stored, historical);
    using F = InvoiceEditorFields;
    state.set(&F::clientId, read.clientId);
    state.set(&F::sourceProformaId, read.sourceProformaId);
    state.set(&F::advances, read.advances);
    state.set(&F::issueDate, read.issueDate);
    state.set(&F::supplyDate, read.supplyDate);
    state.set(&F::validUntil, read.validUntil);
    state.set(&F::invoiceType, read.invoiceType);
    state.set(&F::turnoverKind, read.turnoverKind);
    state.set(&F::market, read.market);
    state.set(&F::language, read.language);
    state.set(&F::discountText, read.discountText);
    state.set(&F::fixedDiscountMode, read.fixedDiscountMode);
    state.set(&F::fixedDiscountText, read.fixedDiscountText);
    state.set(&F::currency, read.currency);
    state.set(&F::termsText, read.termsText);
    if (!state.isAdvance()) {
        // The term is rebuilt for all but advance documents, which keep the one they have. A
        // missing issue day is replaced by the form's fallback day, since counting needs a start.
        const QDate issue = read.issueDate.value_or(state.fields().dateFallback);
        static const QRegularExpression inDays(QStringLiteral("^(\\d+) dana$"));
        const QRegularExpressionMatch match = inDays.match(read.termsText);
        // Terms of "15 dana" give 15. Other wording gives 0, as does a number too large for 64
        // bits, because toLongLong returns 0 on failure.
        const qint64 days = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        // A hand-chosen day wins over the count. For an issue day of the 10th with "15 dana" the
        // due day is the 25th, but a manual 20th stays the 20th; with 0 days it falls on the issue
        // day.
        const QDate due = read.manualDueDate.value_or(issue.addDays(days));
        state.set(&F::paymentTerm, InvoicePaymentTerm::fromStored(DateTime::startOfDay(due),
                                                                  DateTime::startOfDay(issue), read.termsText));
    }
    state.set(&F::issuePlace, read.issuePlace);
    state.set(&F::responsiblePerson, read.responsiblePerson);
    state.set(&F::paymentAccount, read.paymentAccount);
    state.set(&F::paymentIban, read.paymentIban);
    state.set(&F::paymentSwiftBic, read.paymentSwiftBic);
    state.set(&F::paymentBankName, read.paymentBankName);
    state.set(&F::rateText, read.rateText);
    state.set(&F::rateDate, read.rateDate);
    state.set(&F::rateSource, read.rateSource);
    state.set(&F::includeInAnnualLimit, read.includeInAnnualLimit);
    state.set(&F::includeInRollingLimit, read.includeInRollingLimit);
    state.set(&F::sefTaxCategory, read.sefTaxCategory);
    state.set(&F::sefTaxExemptionReasonCode, read.sefTaxExemptionReasonCode);
    state.set(&F::notesText, read.notesText);
    state.set(&F::selectedNotes, read.selectedNotes);
    std::vector<std::unique_ptr<InvoiceItemFields>> rows;
    for (qsizetype i = 0; i < read.items.size(); ++i) {
        auto row = std::make_unique<InvoiceItemFields>(read.items[i]);
        // The flag is set separately because it is read into its own list and is not part of the
        // values given to the constructor.
        row->setCatalog(read.catalogFlags[i]);
        rows.push_back(std::move(row));
    }
    // A draft with no items still gets one blank service row, so the editor is not left without a
    // line to type in.
    if (rows.empty())
        rows.push_back(std::make_unique<InvoiceItemFields>(InvoiceEditorPageState::serviceRow()));
    state.replaceItems(std::move(rows));
    // Raised once per apply, after the client and rows are in place, so the counter differs even
    // when the restored client is the one already chosen.
    state.set(&F::clientFieldRevision, state.fields().clientFieldRevision + 1);
    // The historical values are not set on the state here; the caller has to put them where they
    // belong. For an ordinary document the result is empty.
    return read.historical;
}

} // namespace korvik::invoices
