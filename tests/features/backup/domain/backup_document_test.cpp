/*
 * Checks how backup bytes are parsed and validated, mostly by changing one thing in a document
 * that passes and comparing the exact refusal text. soundDocument() builds that document from
 * typed rows, a Case edits a fresh copy, bytesOf() serialises it and verdictOf() runs
 * parseAndValidateBytes(), where an empty text means accepted. The SEF rules run apart from this
 * on importedDocument() with FixedSefReader, whose fixed answer has to agree with the first
 * invoice and its item. The remaining tests pin the encoded text, the round trip, damaged bytes
 * and the filling of older schemas.
 */
#include "test_main.h"

#include "features/backup/domain/backup_dataset.h"
#include "features/backup/domain/backup_document.h"

#include <QTest>

#include <functional>

using namespace korvik;
using namespace korvik::backup;
using korvik::database::ValueSerializer;

namespace {

// Expected when the bytes are valid UTF-8 but are turned down as JSON, which here also covers
// excessive nesting, repeated keys and numbers out of range. Texts are compared in full, so a
// change of wording in the reader has to be repeated here.
const QString kNotJson = QStringLiteral("Backup fajl nije ispravan JSON.");
// Expected when the JSON itself is readable but a row holds a value of the wrong type or range. An
// SEF register that is not JSON gets the same text.
const QString kValues = QStringLiteral("Backup sadrži neispravne datume, brojeve ili tipove podataka.");

// The tax ID is the one that the SEF ledgers, the imported invoice and FixedSefReader repeat, so
// changing it here breaks the cases meant to pass.
database::Company company()
{
    database::Company c;
    c.id = 1;
    c.name = QStringLiteral("Agencija");
    c.taxId = QStringLiteral("123456789");
    c.defaultTurnoverKind = QStringLiteral("service");
    c.annualTurnoverLimitMinor = 600000000;
    c.rollingTurnoverLimitMinor = 800000000;
    // Both behaviours are "block" on purpose for the migration test: there the keys are erased and
    // "require_confirmation" must come back, which could not be told from a leftover value if the
    // two were the same.
    c.annualLimitBehavior = QStringLiteral("block");
    c.rollingLimitBehavior = QStringLiteral("block");
    c.createdAt = DateTime::local(2025, 1, 2, 8, 0);
    c.updatedAt = c.createdAt;
    return c;
}

// Client rows differ only in ID, name and, if given, role. No tax ID is set, so two of them do not
// collide on the rule for duplicate tax IDs.
database::Client client(qint64 id, const QString &role = QStringLiteral("customer"))
{
    database::Client c;
    c.id = id;
    c.name = QStringLiteral("Klijent %1").arg(id);
    c.partnerRole = role;
    c.market = QStringLiteral("domestic");
    return c;
}

// Each invoice belongs to company 1 and client 1, so a document using it needs both rows. The year
// is fixed at 2025, therefore two invoices need different numbers or they break the rule of one
// number per year.
database::Invoice invoice(qint64 id, qint64 number)
{
    database::Invoice i;
    i.id = id;
    i.companyId = 1;
    i.clientId = 1;
    i.invoiceNumber = number;
    i.invoiceYear = 2025;
    i.status = QStringLiteral("sent");
    i.source = QStringLiteral("local_created");
    i.turnoverKind = QStringLiteral("service");
    i.currency = QStringLiteral("RSD");
    i.documentKind = QStringLiteral("invoice");
    i.market = QStringLiteral("domestic");
    i.language = QStringLiteral("sr");
    i.exchangeRateScaled = 1000000;
    i.exchangeRateSource = QStringLiteral("domestic");
    // Currency is RSD, so the total and the RSD accounting amount are equal. The total also
    // matches the single item of soundDocument() and the tax-inclusive total of FixedSefReader.
    i.totalAmountMinor = 10000;
    i.accountingAmountRsdMinor = 10000;
    i.includeInAnnualLimit = true;
    i.includeInRollingLimit = true;
    // Issue, supply and due date are local midnights and are repeated in FixedSefReader. Moving
    // one of them here without the other makes the agreeing SEF cases fail.
    i.issueDate = DateTime::local(2025, 3, 1);
    i.supplyDate = i.issueDate;
    i.dueDate = DateTime::local(2025, 3, 16);
    return i;
}

// Rows go through their own toJson() with dates as ISO text, so key names and formats follow the
// row types and are not spelled out a second time here. An empty list gives an empty array, not
// null.
template <class Row> Json rowsJson(const QList<Row> &rows)
{
    Json out = Json::array();
    for (const Row &row : rows)
        out.push_back(row.toJson(ValueSerializer::isoText()));
    return out;
}

// A sound document: one company, two clients, two invoices, an item and a payment.
Json soundDocument()
{
    // The item is consistent in itself: a quantity of 1000 thousandths is 1, and 1 times the unit
    // price of 10000 gives the total of 10000.
    database::InvoiceItem item;
    item.id = 1;
    item.invoiceId = 1;
    item.description = QStringLiteral("Usluga");
    item.quantityMilli = 1000;
    item.unitPriceMinor = 10000;
    item.totalAmountMinor = 10000;
    database::Payment payment;
    payment.id = 1;
    payment.invoiceId = 1;
    // 500 of 10000 is paid on invoice 1 and nothing on invoice 2. The advance cases rely on the
    // second invoice having no payment.
    payment.amountMinor = 500;
    payment.method = QStringLiteral("bank");

    BackupDocument document;
    document.format = QStringLiteral("korvik_app_backup");
    document.backupVersion = 2;
    document.createdAt = DateTime::utc(2025, 3, 1, 9, 30);
    document.appVersion = QStringLiteral("1.0.0+1");
    // 37 is the highest schema accepted, as the case with 38 is refused. At this version the sync
    // ledger section must be present too.
    document.databaseSchemaVersion = 37;
    // Every known section starts as an empty array, because a missing section can be refused where
    // an empty one passes. The five filled sections then replace theirs, so this loop has to come
    // first.
    for (const QString &key : backupSectionKeys())
        document.data[json::toUtf8(key)] = Json::array();
    document.data["companies"] = rowsJson(QList{company()});
    document.data["clients"] = rowsJson(QList{client(1), client(2)});
    document.data["invoices"] = rowsJson(QList{invoice(1, 1), invoice(2, 2)});
    document.data["invoiceItems"] = rowsJson(QList{item});
    document.data["payments"] = rowsJson(QList{payment});
    return document.toJson();
}

// The indented form matters to damagedFiles_data(), which searches for pieces such as
// "amountMinor": 500 with the space after the colon. A compact form would leave those replacements
// without a match and the file undamaged.
QByteArray bytesOf(const Json &json)
{
    return json::toIndented(json);
}

// The text the bytes are refused with; empty when they pass. Only BackupFormatException may
// escape the reader.
QString verdictOf(const QByteArray &bytes)
{
    // The parsed result is dropped, since only acceptance counts here. Any other exception type
    // passes through uncaught and fails the running test, which is how the rule above is enforced.
    try {
        parseAndValidateBytes(bytes, RefusingSefHistoricalReader());
        return QString();
    } catch (const BackupFormatException &error) {
        return error.message();
    }
}

using Mutation = std::function<void(Json &)>;

// One change to a document that otherwise passes, and the text it must be refused with. An empty
// text says that the changed document must still be accepted. The name is a bare pointer and is
// meant for string literals, which outlive the tables.
struct Case
{
    const char *name;
    Mutation mutate;
    QString text;
};

// Returns a reference into the document, so writing through it changes the document in place.
// Writing to a key that is absent adds it, so a misspelt field name shows up as a wrong verdict
// and not as an error here. Pushing to the same section may move its rows and leave an earlier
// reference dangling.
Json &row(Json &doc, const char *section, std::size_t index = 0)
{
    return doc["data"][section][index];
}

// Built once on the first call and then shared, so the references and indexes taken by the test
// slots stay valid for the whole run.
const QList<Case> &headerAndRowCases()
{
    // Covers the header, the presence of sections and the conversion of single values. Some rows
    // mark an edge by pairing: a null device ID passes while a number is refused, and an owner is
    // refused without an authority. The amount 2^63 is one above the largest signed 64-bit value,
    // 9223372036854775807, which ruleCases() shows to pass. An explicit null exchange rate is
    // refused, whereas a key missing from a schema 30 file is filled in.
    static const QList<Case> cases{
        {"top level is an array", [](Json &d) { d = Json::array(); }, QStringLiteral("Backup mora biti JSON objekat.")},
        {"no data", [](Json &d) { d.erase("data"); }, QStringLiteral("Backup zaglavlje je nepotpuno ili neispravno.")},
        {"version as text", [](Json &d) { d["backupVersion"] = "2"; },
         QStringLiteral("Backup zaglavlje je nepotpuno ili neispravno.")},
        {"created at not a date", [](Json &d) { d["createdAt"] = "juče"; },
         QStringLiteral("Datum kreiranja backup-a nije ispravan.")},
        {"owner without authority", [](Json &d) { d["workspaceOwnerUserId"] = "u1"; },
         QStringLiteral("Vlasništvo backup-a nije ispravno.")},
        {"owner a number", [](Json &d) { d["workspaceOwnerUserId"] = 5, d["workspaceAuthority"] = "a"; },
         QStringLiteral("Vlasništvo backup-a nije ispravno.")},
        {"device id a number", [](Json &d) { d["deviceId"] = 5; },
         QStringLiteral("Identifikator uređaja nije ispravan.")},
        {"device id null passes", [](Json &d) { d["deviceId"] = nullptr; }, QString()},
        {"section an object", [](Json &d) { d["data"]["clients"] = Json::object(); },
         QStringLiteral("Backup sekcija „clients“ mora biti lista.")},
        {"row a number", [](Json &d) { d["data"]["payments"].push_back(3); },
         QStringLiteral("Backup sekcija „payments“ sadrži neispravan zapis.")},
        {"version 3 before a wrong format",
         [](Json &d) {
             // Both fields are wrong, so the text tells which check speaks first. The unsupported
             // version must be reported before the unknown format.
             d["backupVersion"] = 3;
             d["format"] = "x";
         },
         QStringLiteral("Backup verzija 3 nije podržana.")},
        {"wrong format", [](Json &d) { d["format"] = "x"; },
         QStringLiteral("Izabrani fajl nije Trevalo - Korvik backup.")},
        {"schema 0", [](Json &d) { d["databaseSchemaVersion"] = 0; },
         QStringLiteral("Verzija baze u backup-u nije ispravna.")},
        {"schema 38", [](Json &d) { d["databaseSchemaVersion"] = 38; },
         QStringLiteral("Verzija baze u backup-u nije ispravna.")},
        {"no clients", [](Json &d) { d["data"].erase("clients"); },
         QStringLiteral("Backup ne sadrži obaveznu sekciju „clients“.")},
        {"schema 37 without ledgers", [](Json &d) { d["data"].erase("sefSyncLedgers"); },
         QStringLiteral("Backup ne sadrži SEF sync evidenciju.")},
        {"schema 36 without ledgers",
         [](Json &d) {
             // Counterpart of the row above: without ledgers, schema 37 is refused and schema 36
             // passes, so the section becomes mandatory exactly at 37.
             d["data"].erase("sefSyncLedgers");
             d["databaseSchemaVersion"] = 36;
         },
         QString()},
        {"schema 33 without documents",
         [](Json &d) {
             // At schema 33 incoming documents are already mandatory, while the schema 30 file in
             // versionOneSchema30Migrates() passes without them. The versions in between are not
             // tried.
             d["data"].erase("incomingInvoices");
             d["databaseSchemaVersion"] = 33;
         },
         QStringLiteral("Backup ne sadrži dokumenta.")},
        {"schema 31 without advances",
         [](Json &d) {
             // Advances are mandatory from schema 31, since the schema 30 file passes without
             // them. Only this section is dropped, so the verdict cannot come from another missing
             // one.
             d["data"].erase("advanceAllocations");
             d["databaseSchemaVersion"] = 31;
         },
         QStringLiteral("Backup ne sadrži evidenciju avansa.")},
        {"amount 12.5", [](Json &d) { row(d, "payments")["amountMinor"] = 12.5; }, kValues},
        {"amount 2^63", [](Json &d) { row(d, "payments")["amountMinor"] = 9223372036854775808ULL; }, kValues},
        {"row date not a date", [](Json &d) { row(d, "clients")["createdAt"] = "nije datum"; }, kValues},
        {"exchange rate null is kept null", [](Json &d) { row(d, "invoices")["exchangeRateScaled"] = nullptr; },
         kValues},
    };
    return cases;
}

// These rows are well formed and convert cleanly, and are refused for what they mean: identity,
// references, uniqueness, permitted values and SEF origin. Rows whose names end in "passes" guard
// against a rule that is too strict.
const QList<Case> &ruleCases()
{
    static const QList<Case> cases{
        // ids
        {"client id 0", [](Json &d) { row(d, "clients")["id"] = 0; },
         QStringLiteral("Backup sekcija klijenata ima neispravan ID.")},
        {"two clients 7",
         [](Json &d) {
             // Both invoices point at client 1, so they have to follow the change to 7. Otherwise
             // the rule on missing clients would also be broken and the verdict could come from
             // there.
             row(d, "clients", 0)["id"] = 7;
             row(d, "clients", 1)["id"] = 7;
             row(d, "invoices", 0)["clientId"] = 7;
             row(d, "invoices", 1)["clientId"] = 7;
         },
         QStringLiteral("Backup sadrži dupliran ID klijenata.")},
        {"two companies", [](Json &d) { d["data"]["companies"].push_back(row(d, "companies")); },
         QStringLiteral("Backup mora sadržati tačno jedan zapis agencije.")},
        {"no company", [](Json &d) { d["data"]["companies"] = Json::array(); },
         QStringLiteral("Backup mora sadržati tačno jedan zapis agencije.")},
        // references
        {"item of a missing invoice", [](Json &d) { row(d, "invoiceItems")["invoiceId"] = 99; },
         QStringLiteral("Stavka upućuje na nepostojeću fakturu.")},
        {"payment of a missing invoice", [](Json &d) { row(d, "payments")["invoiceId"] = 99; },
         QStringLiteral("Plaćanje upućuje na nepostojeću fakturu.")},
        {"invoice of a missing client", [](Json &d) { row(d, "invoices")["clientId"] = 99; },
         QStringLiteral("Faktura upućuje na nepostojećeg klijenta.")},
        {"invoice of a missing company", [](Json &d) { row(d, "invoices")["companyId"] = 9; },
         QStringLiteral("Faktura upućuje na nepostojeću agenciju.")},
        // uniqueness
        {"client tax ids differing by spaces",
         [](Json &d) {
             // Tax IDs are compared without surrounding spaces: "101" and " 101 " count as the
             // same client.
             row(d, "clients", 0)["taxId"] = "101";
             row(d, "clients", 1)["taxId"] = " 101 ";
         },
         QStringLiteral("Backup sadrži dupliran PIB klijenta.")},
        {"blank tax ids are no duplicates",
         [](Json &d) {
             // " " and "" would both trim to nothing, yet two clients without a tax ID may
             // coexist. Blank values therefore have to be left out of the duplicate check.
             row(d, "clients", 0)["taxId"] = " ";
             row(d, "clients", 1)["taxId"] = "";
         },
         QString()},
        {"two invoices numbered 5 in 2025",
         [](Json &d) {
             // Both rows have the year 2025, so equal numbers collide. In the sound document they
             // are 1 and 2.
             row(d, "invoices", 0)["invoiceNumber"] = 5;
             row(d, "invoices", 1)["invoiceNumber"] = 5;
         },
         QStringLiteral("Backup sadrži dupliran broj fakture u istoj godini.")},
        // domains
        {"catalog currency RUB",
         [](Json &d) {
             // This row and the next differ only in currency. RUB is refused and RSD passes at the
             // same price of 0, so the currency is the cause and not the price.
             d["data"]["catalogItems"].push_back(
                 Json{{"id", 1}, {"kind", "service"}, {"name", "A"}, {"priceMinor", 0}, {"currency", "RUB"}});
         },
         QStringLiteral("Neispravna kataloška stavka.")},
        {"catalog price 0 passes",
         [](Json &d) {
             d["data"]["catalogItems"].push_back(
                 Json{{"id", 1}, {"kind", "service"}, {"name", "A"}, {"priceMinor", 0}, {"currency", "RSD"}});
         },
         QString()},
        {"unknown partner role", [](Json &d) { row(d, "clients")["partnerRole"] = "boss"; },
         QStringLiteral("Neispravna uloga poslovnog partnera.")},
        {"invoice turnover kind empty", [](Json &d) { row(d, "invoices")["turnoverKind"] = ""; },
         QStringLiteral("Backup sadrži neispravnu vrstu prometa ili rabat.")},
        {"item turnover kind empty passes", [](Json &d) { row(d, "invoiceItems")["turnoverKind"] = ""; }, QString()},
        {"EUR invoice with a fixed discount",
         [](Json &d) {
             // Two changes are needed, because the fixed discount is an amount in RSD and is
             // refused here on an invoice in another currency.
             row(d, "invoices")["currency"] = "EUR";
             row(d, "invoices")["fixedDiscountRsdMinor"] = 100;
         },
         QStringLiteral("Backup sadrži neispravnu vrstu prometa ili rabat.")},
        {"item quantity 0", [](Json &d) { row(d, "invoiceItems")["quantityMilli"] = 0; },
         QStringLiteral("Stavka fakture ima neispravan iznos.")},
        {"payment 0 passes", [](Json &d) { row(d, "payments")["amountMinor"] = 0; }, QString()},
        {"unknown status", [](Json &d) { row(d, "invoices")["status"] = "lost"; },
         QStringLiteral("Faktura ima nepoznat status.")},
        {"unknown limit behaviour", [](Json &d) { row(d, "companies")["rollingLimitBehavior"] = "ignore"; },
         QStringLiteral("Backup sadrži nepoznato ponašanje limita.")},
        // advances
        {"issued advance not paid in full",
         [](Json &d) {
             // Invoice 2 has the status "sent" and no payments, so as an advance it counts as
             // issued but unpaid. The received date is filled in to keep its absence from being a
             // second possible cause.
             row(d, "invoices", 1)["documentKind"] = "advance";
             row(d, "invoices", 1)["advanceReceivedAt"] = "2025-03-01T00:00:00.000";
         },
         QStringLiteral("Neispravan avansni račun ili dupliran promet.")},
        {"draft advance without payments passes",
         [](Json &d) {
             // The same unpaid invoice passes as a draft, even without a received date. The demand
             // for full payment therefore starts when the advance leaves draft.
             row(d, "invoices", 1)["documentKind"] = "advance";
             row(d, "invoices", 1)["status"] = "draft";
         },
         QString()},
        {"payments above the total", [](Json &d) { row(d, "payments")["amountMinor"] = 9223372036854775807LL; },
         QString()},
        // SEF
        {"SEF import with the reader standing in",
         [](Json &d) {
             // Only the source and the XML are set, while the identifiers, the lock and the other
             // import fields stay as in a local invoice. importedDocument() shows what a complete
             // import needs in order to pass with a reader that accepts it.
             row(d, "invoices")["source"] = "sef_import";
             row(d, "invoices")["sefOriginalXmlBase64"] = "PEludm9pY2UvPg==";
         },
         QStringLiteral("Originalni SEF dokument i lokalni podaci/veze nisu usaglašeni.")},
        {"local invoice carrying SEF XML", [](Json &d) { row(d, "invoices")["sefOriginalXmlBase64"] = "PA=="; },
         QStringLiteral("Nepoznato ili uklonjeno poreklo SEF dokumenta.")},
        {"ledger in environment test",
         [](Json &d) {
             // Tax ID and dates are like those of ledgers that get further, so the environment is
             // what is refused. "demo" and "production" both pass this check in other rows.
             d["data"]["sefSyncLedgers"].push_back(Json{{"companyId", 1},
                                                        {"environment", "test"},
                                                        {"supplierTaxId", "123456789"},
                                                        {"documentsJson", "{}"},
                                                        {"historyFrom", "2025-01-01T00:00:00.000"},
                                                        {"completedThrough", "2025-02-01T00:00:00.000"},
                                                        {"checkedAt", "2025-02-01T00:00:00.000"}});
         },
         QStringLiteral("Neispravna SEF sync evidencija.")},
        {"ledger register an array",
         [](Json &d) {
             // "[]" is valid JSON but not an object. The register must be an object keyed by sales
             // ID, and an array has a refusal text of its own, unlike text that does not parse.
             d["data"]["sefSyncLedgers"].push_back(Json{{"companyId", 1},
                                                        {"environment", "demo"},
                                                        {"supplierTaxId", "123456789"},
                                                        {"documentsJson", "[]"},
                                                        {"historyFrom", "2025-01-01T00:00:00.000"},
                                                        {"completedThrough", "2025-02-01T00:00:00.000"},
                                                        {"checkedAt", "2025-02-01T00:00:00.000"}});
         },
         QStringLiteral("Neispravan SEF registar.")},
        {"non-empty register with the reader standing in",
         [](Json &d) {
             // The key "5" equals salesId, and environment and supplier equal those of the ledger,
             // so the identity check has nothing to object to. What remains is the stored XML,
             // which the refusing reader does not accept. For a register this ends in the general
             // values text, not in the text used for imported invoices.
             const Json entry{
                 {"salesId", 5},     {"invoiceId", 3},      {"environment", "demo"}, {"supplierTaxId", "123456789"},
                 {"status", "Sent"}, {"xmlBase64", "PA=="}, {"number", "1/2025"}};
             d["data"]["sefSyncLedgers"].push_back(
                 Json{{"companyId", 1},
                      {"environment", "demo"},
                      {"supplierTaxId", "123456789"},
                      {"documentsJson", json::toCompact(Json{{"5", entry}}).toStdString()},
                      {"historyFrom", "2025-01-01T00:00:00.000"},
                      {"completedThrough", "2025-02-01T00:00:00.000"},
                      {"checkedAt", "2025-02-01T00:00:00.000"}});
         },
         kValues},
    };
    return cases;
}

// Reads every stored SEF document as the same one: invoice 1/2025 as the sound document's
// first invoice holds it.
class FixedSefReader final : public SefHistoricalReader
{
public:
    // The bytes are ignored, so a refusal in sefCases() must come from the validator comparing the
    // data or decoding it, not from the reader. This is why the row with invalid Base64 proves
    // that decoding is checked before the reader's answer counts.
    SefHistoricalDocument parse(const QByteArray &) const override
    {
        SefHistoricalDocument d;
        d.number = QStringLiteral("1/2025");
        d.kind = QStringLiteral("invoice");
        d.issueDate = DateTime::local(2025, 3, 1);
        d.deliveryDate = DateTime::local(2025, 3, 1);
        d.dueDate = DateTime::local(2025, 3, 16);
        d.supplierTaxId = QStringLiteral("123456789");
        d.customerTaxId = QStringLiteral("987654321");
        d.taxInclusiveTotalMinor = 10000;
        // The line repeats the item of soundDocument(): 1000 thousandths at 1000000
        // ten-thousandths is 1 times 100.0000, which is 10000 in minor units.
        d.lines = {SefHistoricalLine{QStringLiteral("Usluga"), 1000, 1000000, 10000, 0}};
        return d;
    }
};

// The sound document with its first invoice imported from SEF, agreeing with FixedSefReader.
Json importedDocument()
{
    Json doc = soundDocument();
    // The reference points into doc. Adding keys to this row is fine, but rows must not be pushed
    // to the invoices while it is in use.
    Json &imported = doc["data"]["invoices"][0];
    imported["source"] = "sef_import";
    imported["sefOriginalXmlBase64"] = "PEludm9pY2UvPg==";
    imported["sefImportEnvironment"] = "production";
    // Sales ID 5 and invoice ID 6 are the same pair that registerEntry() uses, so the import and
    // the register describe one SEF document.
    imported["sefSalesInvoiceId"] = 5;
    imported["sefInvoiceId"] = 6;
    imported["sefStatus"] = "sent";
    imported["isHistorical"] = true;
    imported["isLocked"] = true;
    imported["sefImportMetadataJson"] = "{}";
    imported["displayNumber"] = "1/2025";
    imported["clientTaxId"] = "987654321";
    imported["issuerTaxId"] = "123456789";
    // The XML line gives its price in ten-thousandths, and soundDocument() does not set that
    // field. Without this the item would not agree with FixedSefReader.
    doc["data"]["invoiceItems"][0]["unitPriceTenThousandths"] = 1000000;
    return doc;
}

// The register is stored as text inside the JSON, so it is serialised first and put in as a
// string. The supplier must equal the company's tax ID exactly, as the row with the "RS" prefix
// shows.
Json ledgerWith(const Json &register_)
{
    return Json{{"companyId", 1},
                {"environment", "production"},
                {"supplierTaxId", "123456789"},
                {"documentsJson", json::toCompact(register_).toStdString()},
                {"historyFrom", "2025-01-01T00:00:00.000"},
                {"completedThrough", "2025-02-01T00:00:00.000"},
                {"checkedAt", "2025-02-01T00:00:00.000"}};
}

// Belongs under the key "5", because the key must be the sales ID in text form. Environment and
// supplier repeat those of ledgerWith(), and the number repeats the one FixedSefReader returns.
Json registerEntry()
{
    return Json{{"salesId", 5},
                {"invoiceId", 6},
                {"environment", "production"},
                {"supplierTaxId", "123456789"},
                {"status", "Sent"},
                {"xmlBase64", "PEludm9pY2UvPg=="},
                {"number", "1/2025"}};
}

// The first row changes nothing and has to pass. Without it the refusals below would prove little,
// as the starting document might itself be at fault.
const QList<Case> &sefCases()
{
    const QString disagree = QStringLiteral("Originalni SEF dokument i lokalni podaci/veze nisu usaglašeni.");
    // Each edit breaks one point of agreement between the invoice and its original. The issue date
    // as UTC is the same instant as local midnight of 1 March in a zone one hour ahead, and is
    // still refused, so equal instants are not enough.
    static const QList<Case> cases{
        {"imported invoice agreeing with its XML", [](Json &) {}, QString()},
        {"total edited", [](Json &d) { row(d, "invoices")["totalAmountMinor"] = 10001; }, disagree},
        {"request id present", [](Json &d) { row(d, "invoices")["sefRequestId"] = "r-1"; }, disagree},
        {"status draft", [](Json &d) { row(d, "invoices")["status"] = "draft"; }, disagree},
        {"not locked", [](Json &d) { row(d, "invoices")["isLocked"] = false; }, disagree},
        {"another number", [](Json &d) { row(d, "invoices")["displayNumber"] = "2/2025"; }, disagree},
        {"due date moved", [](Json &d) { row(d, "invoices")["dueDate"] = "2025-03-17T00:00:00.000"; }, disagree},
        {"issue date as UTC", [](Json &d) { row(d, "invoices")["issueDate"] = "2025-02-28T23:00:00.000Z"; }, disagree},
        {"client tax id differs", [](Json &d) { row(d, "invoices")["clientTaxId"] = "111111111"; }, disagree},
        {"line price differs", [](Json &d) { row(d, "invoiceItems")["unitPriceTenThousandths"] = 999999; }, disagree},
        {"an extra item",
         [](Json &d) {
             // Copied before it is pushed, with a new ID and position so that it breaks no rule on
             // duplicates. The invoice then has two items against one line in the original.
             Json extra = row(d, "invoiceItems");
             extra["id"] = 2;
             extra["sortOrder"] = 1;
             d["data"]["invoiceItems"].push_back(extra);
         },
         disagree},
        {"invalid Base64", [](Json &d) { row(d, "invoices")["sefOriginalXmlBase64"] = "%%%"; }, disagree},
        {"register agreeing with its XML",
         [](Json &d) {
             d["data"]["sefSyncLedgers"].push_back(ledgerWith(Json{{"5", registerEntry()}}));
         },
         QString()},
        {"register key not the sales id",
         [](Json &d) {
             // 6 is the entry's invoice ID, so the row also shows that the key may not be that
             // number in place of the sales ID 5.
             d["data"]["sefSyncLedgers"].push_back(ledgerWith(Json{{"6", registerEntry()}}));
         },
         QStringLiteral("Neispravan SEF identitet.")},
        {"register entry of another environment",
         [](Json &d) {
             Json entry = registerEntry();
             entry["environment"] = "demo";
             d["data"]["sefSyncLedgers"].push_back(ledgerWith(Json{{"5", entry}}));
         },
         QStringLiteral("Neispravan SEF identitet.")},
        {"register number not the original's",
         [](Json &d) {
             // Key, environment and supplier stay right, so the entry passes as an identity and
             // fails only against the number read from its XML.
             Json entry = registerEntry();
             entry["number"] = "9/2025";
             d["data"]["sefSyncLedgers"].push_back(ledgerWith(Json{{"5", entry}}));
         },
         QStringLiteral("SEF registar ne odgovara originalu.")},
        {"register not JSON",
         [](Json &d) {
             Json ledger = ledgerWith(Json::object());
             ledger["documentsJson"] = "{";
             d["data"]["sefSyncLedgers"].push_back(ledger);
         },
         kValues},
        {"ledger supplier not the company's",
         [](Json &d) {
             Json ledger = ledgerWith(Json::object());
             ledger["supplierTaxId"] = "RS123456789";
             d["data"]["sefSyncLedgers"].push_back(ledger);
         },
         QStringLiteral("Neispravna SEF sync evidencija.")},
    };
    return cases;
}

} // namespace

// Qt Test runs each private slot as a test and calls a slot ending in _data first to fill its
// rows. The two slots of such a pair must use the same table, since only an index passes between
// them.
class BackupDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenDocument()
    {
        BackupDocument document;
        document.format = QStringLiteral("korvik_app_backup");
        document.backupVersion = 2;
        // Half past midnight local time is the evening before in UTC, which exposes a mix-up of
        // the two. The expected text holds only if the test runs in a zone one hour ahead of UTC
        // on that date.
        document.createdAt = DateTime::local(2025, 3, 1, 0, 30);
        document.appVersion = QStringLiteral("1.0.0+1");
        document.databaseSchemaVersion = 37;
        document.workspaceOwnerUserId = QStringLiteral("u1");
        document.workspaceAuthority = QStringLiteral("ab");
        // Only two sections are present, too few for validation. Encoding and decoding work
        // without that check, which belongs to parseAndValidateBytes().
        document.data["companies"] = Json::array({Json{{"id", 1}, {"name", "Šljivić"}}});
        document.data["clients"] = Json::array();
        // Compared byte for byte, so key order, indentation, the form of an empty array, unescaped
        // letters outside ASCII and the missing final line break are all fixed.
        const QByteArray expected = "{\n"
                                    "  \"format\": \"korvik_app_backup\",\n"
                                    "  \"backupVersion\": 2,\n"
                                    "  \"createdAt\": \"2025-02-28T23:30:00.000Z\",\n"
                                    "  \"appVersion\": \"1.0.0+1\",\n"
                                    "  \"databaseSchemaVersion\": 37,\n"
                                    "  \"workspaceOwnerUserId\": \"u1\",\n"
                                    "  \"workspaceAuthority\": \"ab\",\n"
                                    "  \"data\": {\n"
                                    "    \"companies\": [\n"
                                    "      {\n"
                                    "        \"id\": 1,\n"
                                    "        \"name\": \"Šljivić\"\n"
                                    "      }\n"
                                    "    ],\n"
                                    "    \"clients\": []\n"
                                    "  }\n"
                                    "}";
        QCOMPARE(document.encodeUtf8(), expected);
        // The file name uses local time, so it says 1 March where the content says 28 February.
        QCOMPARE(backupFileName(document.createdAt), QStringLiteral("korvik_backup_2025-03-01_0030.json"));
        // Month, day, hour and minute are padded to two digits, but the year is not padded to
        // four: 987 stays 987.
        QCOMPARE(backupFileName(DateTime::local(987, 11, 5, 7, 4)),
                 QStringLiteral("korvik_backup_987-11-05_0704.json"));
        const BackupDocument read = BackupDocument::decodeUtf8(expected);
        QCOMPARE(read.createdAt, DateTime::utc(2025, 2, 28, 23, 30));
        QCOMPARE(read.encodeUtf8(), expected);
    }

    void soundDocumentRoundTrips()
    {
        const ValidatedBackup backup = parseAndValidateBytes(bytesOf(soundDocument()), RefusingSefHistoricalReader());
        QCOMPARE(backup.summary.invoiceCount, 2);
        QCOMPARE(backup.summary.clientCount, 2);
        QCOMPARE(backup.summary.taxObligationCount, 0);
        // The document is encoded again from its validated form and the datasets are compared, not
        // the bytes. This catches a field that is lost or changed on the way out.
        const ValidatedBackup again =
            parseAndValidateBytes(backup.document.encodeUtf8(), RefusingSefHistoricalReader());
        QVERIFY(again.dataset == backup.dataset);
    }

    void headerAndRows_data() { cases(headerAndRowCases()); }
    void headerAndRows() { check(headerAndRowCases()); }
    void datasetRules_data() { cases(ruleCases()); }
    void datasetRules() { check(ruleCases()); }

    // The SEF import and SEF ledger rules through a reader that accepts the stored document.
    void sefRules_data() { cases(sefCases()); }
    void sefRules()
    {
        QFETCH(int, index);
        const Case &c = sefCases()[index];
        // Works like check(), but with the imported document and the accepting reader. A fresh
        // document for each row keeps the edits from adding up.
        Json doc = importedDocument();
        c.mutate(doc);
        QString verdict;
        try {
            parseAndValidateBytes(bytesOf(doc), FixedSefReader());
        } catch (const BackupFormatException &error) {
            verdict = error.message();
        }
        QCOMPARE(verdict, c.text);
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QByteArray sound = bytesOf(soundDocument());
        // Byte 40 lies inside the key backupVersion, where the JSON structure is not affected. C3
        // announces a second byte, and 28 cannot be one. A copy is changed because the other rows
        // still need the sound bytes.
        QTest::newRow("invalid UTF-8") << QByteArray(sound).insert(40, "\xC3\x28")
                                       << QStringLiteral("Backup fajl nije ispravan UTF-8 JSON.");
        // C0 AF spells "/" in two bytes where one is enough. UTF-8 forbids such long forms, and a
        // lenient decoder would let it through.
        QTest::newRow("overlong UTF-8") << QByteArray(sound).insert(40, "\xC0\xAF")
                                        << QStringLiteral("Backup fajl nije ispravan UTF-8 JSON.");
        // The mark is valid UTF-8, so the JSON text is expected and not the one on encoding.
        QTest::newRow("byte-order mark") << QByteArray(QByteArray("\xEF\xBB\xBF") + sound) << kNotJson;
        // A parser that recurses once per bracket could exhaust the stack here, so the nesting has
        // to be limited while reading.
        QTest::newRow("3 MB of [") << QByteArray(3 * 1024 * 1024, '[') << kNotJson;
        QByteArray deep = sound;
        // Unlike the row before, the brackets are balanced and the JSON is well formed. Depth
        // alone is the reason to refuse, also deep inside a row.
        const QByteArray nested = QByteArray("\"amountMinor\": ") + QByteArray(100000, '[') + QByteArray(100000, ']');
        deep.replace("\"amountMinor\": 500", nested);
        QTest::newRow("100000 nested arrays in a row member") << deep << kNotJson;
        Json repeated = soundDocument();
        // The owner needs an authority beside it, or the file would be refused on ownership and
        // the repeated key would prove nothing.
        repeated["workspaceOwnerUserId"] = "u1";
        repeated["workspaceAuthority"] = "a";
        QByteArray twice = bytesOf(repeated);
        // Puts a second owner with another value into the same object. If the last key simply won,
        // "u2" would replace "u1" unnoticed.
        twice.replace("\"workspaceAuthority\"", "\"workspaceOwnerUserId\": \"u2\",\n  \"workspaceAuthority\"");
        QTest::newRow("repeated owner") << twice << kNotJson;
        QByteArray nestedTwice = sound;
        nestedTwice.replace("\"amountMinor\": 500", "\"amountMinor\": 500, \"amountMinor\": 5");
        QTest::newRow("repeated key inside a row") << nestedTwice << kNotJson;
        QByteArray huge = sound;
        // 1e400 follows JSON grammar but is beyond the range of a double, about 1.8e308. It is
        // refused while parsing, before the amount is checked as a whole number.
        huge.replace("\"amountMinor\": 500", "\"amountMinor\": 1e400");
        QTest::newRow("amount 1e400") << huge << kNotJson;
        // Spaces alone are not JSON either, so the text on size shows that the length is checked
        // before parsing. The row holds 300 MiB of memory for as long as the table exists.
        QTest::newRow("300 MiB") << QByteArray(300 * 1024 * 1024, ' ')
                                 << QStringLiteral("Backup fajl je prevelik (najviše 256 MiB).");
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(verdictOf(bytes), text);
    }

    // Every cut and every flipped byte gives a verdict, never a crash or another exception.
    void truncatedAndFlippedFiles()
    {
        const QByteArray sound = bytesOf(soundDocument());
        // Cuts run from 0 to 19 twentieths, so the first file is empty and the last keeps 95
        // percent. The full length is left out because it would pass. Multiplying before dividing
        // keeps the cuts evenly spaced.
        for (int i = 0; i < 20; ++i) {
            const QString verdict = verdictOf(sound.left(sound.size() * i / 20));
            QVERIFY2(!verdict.isEmpty(), qPrintable(QStringLiteral("cut %1/20 passed").arg(i)));
        }
        for (qsizetype at = 0; at < sound.size(); at += 7) {
            QByteArray flipped = sound;
            // XOR with a nonzero value changes the byte for certain, for example "1" (0x31) to "k"
            // (0x6B). The step of 7 keeps the number of full parses down.
            flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
            // The verdict is not compared, because a flip inside free text such as a name can
            // leave a valid document. An exception of another type is what would fail the test.
            verdictOf(flipped);
        }
    }

    // A version-1 file of schema 30 lacks the later sections and columns; the migrations fill them.
    void versionOneSchema30Migrates()
    {
        Json doc = soundDocument();
        doc["backupVersion"] = 1;
        doc["databaseSchemaVersion"] = 30;
        for (const char *key :
             {"advanceAllocations", "incomingInvoices", "sefSyncLedgers", "catalogItems", "invoiceAuditEntries"})
            doc["data"].erase(key);
        Json &companyRow = row(doc, "companies");
        for (const char *key : {"defaultTurnoverKind", "annualTurnoverLimitMinor", "rollingTurnoverLimitMinor",
                                "annualLimitBehavior", "rollingLimitBehavior", "postalCode"})
            companyRow.erase(key);
        // The older schema has one flag where there are now two behaviours. With false, both must
        // become "require_confirmation".
        companyRow["blockInvoiceLimitExceeding"] = false;
        for (Json &client : doc["data"]["clients"]) {
            client.erase("partnerRole");
            client.erase("market");
            client.erase("country");
        }
        Json &firstInvoice = row(doc, "invoices");
        for (const char *key : {"source", "turnoverKind", "market", "documentKind", "language", "exchangeRateScaled",
                                "accountingAmountRsdMinor", "includeInAnnualLimit", "sefInvoiceId", "issuerPostalCode"})
            firstInvoice.erase(key);
        // The invoices now differ in kind: the first has none and falls back to "service", the
        // second says "goods". Moving the item between them later shows where its kind comes from.
        row(doc, "invoices", 1)["turnoverKind"] = "goods";
        Json &item = row(doc, "invoiceItems");
        item.erase("turnoverKind");
        item.erase("discountBasisPoints");
        item.erase("unitPriceTenThousandths");

        const ValidatedBackup backup = parseAndValidateBytes(bytesOf(doc), RefusingSefHistoricalReader());
        const BackupDataset &d = backup.dataset;
        QVERIFY(d.advanceAllocations.isEmpty() && d.incomingInvoices.isEmpty() && d.sefSyncLedgers.isEmpty());
        QCOMPARE(d.companies[0].defaultTurnoverKind, QStringLiteral("service"));
        // Both limits were erased above, so these numbers are defaults from the migration,
        // although company() uses the same ones.
        QCOMPARE(d.companies[0].annualTurnoverLimitMinor, 600000000);
        QCOMPARE(d.companies[0].rollingTurnoverLimitMinor, 800000000);
        QCOMPARE(d.companies[0].annualLimitBehavior, QStringLiteral("require_confirmation"));
        QCOMPARE(d.companies[0].rollingLimitBehavior, QStringLiteral("require_confirmation"));
        QCOMPARE(d.clients[0].partnerRole, QStringLiteral("customer"));
        QCOMPARE(d.clients[0].market, QStringLiteral("domestic"));
        QCOMPARE(d.invoices[0].source, QStringLiteral("local_created"));
        QCOMPARE(d.invoices[0].turnoverKind, QStringLiteral("service"));
        QCOMPARE(d.invoices[0].exchangeRateScaled, 1000000);
        // Taken from the invoice total of 10000, since the erased amount is nowhere else in the
        // row.
        QCOMPARE(d.invoices[0].accountingAmountRsdMinor, 10000);
        QCOMPARE(d.invoices[0].documentKind, QStringLiteral("invoice"));
        QVERIFY(d.invoices[0].includeInAnnualLimit);
        QCOMPARE(d.invoiceItems[0].turnoverKind, std::optional<QString>(QStringLiteral("service")));
        QCOMPARE(d.invoiceItems[0].discountBasisPoints, 0);

        // From schema 34 an item's missing kind stays null; an item of the goods invoice takes goods.
        Json later = doc;
        later["databaseSchemaVersion"] = 34;
        // At schema 34 these two sections are mandatory, so they return as empty arrays. The sync
        // ledgers may stay away until 37.
        later["data"]["advanceAllocations"] = Json::array();
        later["data"]["incomingInvoices"] = Json::array();
        QCOMPARE(
            parseAndValidateBytes(bytesOf(later), RefusingSefHistoricalReader()).dataset.invoiceItems[0].turnoverKind,
            std::nullopt);
        row(doc, "invoiceItems")["invoiceId"] = 2;
        QCOMPARE(
            parseAndValidateBytes(bytesOf(doc), RefusingSefHistoricalReader()).dataset.invoiceItems[0].turnoverKind,
            std::optional<QString>(QStringLiteral("goods")));

        // A supplier of an incoming document becomes "both".
        Json withSupplier = later;
        // Client 2 has no role in the file and is named as supplier, while client 1 is named only
        // by invoices. The two asserts show that just the supplier is raised to "both" and the
        // other keeps the default.
        withSupplier["data"]["incomingInvoices"].push_back(Json{{"id", 1},
                                                                {"companyId", 1},
                                                                {"supplierId", 2},
                                                                {"supplierName", "Dobavljač"},
                                                                {"supplierNumber", "D-1"},
                                                                {"issueDate", "2025-03-01T00:00:00.000"},
                                                                {"dueDate", "2025-03-10T00:00:00.000"},
                                                                {"currency", "RSD"},
                                                                {"totalAmountMinor", 100},
                                                                {"paymentStatus", "unpaid"},
                                                                {"createdAt", "2025-03-01T00:00:00.000"},
                                                                {"updatedAt", "2025-03-01T00:00:00.000"}});
        const BackupDataset withRoles =
            parseAndValidateBytes(bytesOf(withSupplier), RefusingSefHistoricalReader()).dataset;
        QCOMPARE(withRoles.clients[0].partnerRole, QStringLiteral("customer"));
        QCOMPARE(withRoles.clients[1].partnerRole, QStringLiteral("both"));
    }

private:
    // Only the position goes into Qt's data table, under the name of the case. A Case holds a
    // function, and this way it need not be known to Qt's type system.
    static void cases(const QList<Case> &table)
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < table.size(); ++i)
            QTest::newRow(table[i].name) << i;
    }

    // The document is rebuilt for each row, so no case sees the edits of another and the order of
    // rows does not matter.
    static void check(const QList<Case> &table)
    {
        QFETCH(int, index);
        const Case &c = table[index];
        Json doc = soundDocument();
        c.mutate(doc);
        QCOMPARE(verdictOf(bytesOf(doc)), c.text);
    }
};

// The class with Q_OBJECT is defined in a source file, so the code moc generates for it has to be
// included after the class, at the very end.
KORVIK_TEST_GUILESS_MAIN(BackupDocumentTest)
#include "backup_document_test.moc"
