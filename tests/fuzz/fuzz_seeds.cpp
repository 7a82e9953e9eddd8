// Writes the seed corpus of every fuzz target, made by the project's own encoders so the
// seeds follow the formats as they change:
//
//     fuzz_seeds <folder>      (writes <folder>/<target>/<n>)

#include "app/theme/appearance_settings.h"
#include "core/channels/standard_message_codec.h"
#include "core/channels/standard_method_codec.h"
#include "core/database/rows/rows.h"
#include "core/diagnostics/diagnostic_entry.h"
#include "core/diagnostics/diagnostic_time.h"
#include "core/diagnostics/technical_data.h"
#include "core/documents/formatted_description.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/quantity_formatter.h"
#include "core/json/json.h"
#include "core/time/date_time.h"
#include "features/account/domain/auth_session.h"
#include "features/backup/domain/backup_dataset.h"
#include "features/invoices/data/invoice_recovery_store.h"
#include "features/invoices/domain/sef_attachment.h"
#include "features/taxes/domain/tax_schedule.h"

#include "../core/database/rows/golden_rows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

using namespace korvik;

namespace {

// Turns sample data into small numbered files, one folder per fuzz target, for the fuzzers to
// start mutating from. The entry point at the bottom calls one function per group of targets; such
// a function opens a folder object named after its target and hands it byte strings, built by the
// application's encoders or written out by hand where the input comes from outside or must be
// malformed. The folders share no state, so the calls can run in any order, but within a folder
// the order of the adds decides the file numbers. A seed that cannot be made or written ends the
// process with exit code 1, leaving the folders finished before it in place.
class Corpus
{
public:
    Corpus(const QString &root, const char *target) : m_folder(QDir(root).filePath(QLatin1String(target)))
    {
        // mkpath also creates missing parents and succeeds when the folder is already there, so a
        // second run into the same root works. Its result is not looked at here: a folder that
        // could not be made shows up in add, where the open fails.
        QDir().mkpath(m_folder);
    }
    void add(const QByteArray &seed)
    {
        // The counter is raised before use, so the first seed is file 1. WriteOnly truncates, so a
        // rerun replaces files of the same number; files with higher numbers from an earlier run
        // stay, since nothing here deletes them.
        QFile file(QDir(m_folder).filePath(QString::number(++m_count)));
        // write gives the number of bytes taken, or -1 on an error, so comparing with the size
        // catches a short write as well as a failed one. An empty seed passes, 0 against 0, and
        // leaves an empty file.
        if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size()) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
    }
    // Text is stored as UTF-8. A bare string literal converts to both parameter types and would be
    // ambiguous, so callers pass a QByteArray or a QString explicitly.
    void add(const QString &seed) { add(seed.toUtf8()); }

private:
    QString m_folder;
    int m_count = 0;
};

void codecSeeds(const QString &root)
{
    using namespace korvik::channels;
    Corpus corpus(root, "codec_fuzzer");
    // Values at the edges of the encoding: 1 << 40 does not fit an int32 and has to stay an int64,
    // and a string of 300 characters has a length that one byte cannot hold. The byte array is
    // given its length 3 because it starts with a zero byte, which would otherwise end it at once.
    const QList<EncodableValue> values{
        EncodableValue(),
        EncodableValue(true),
        EncodableValue(std::int32_t{-7}),
        EncodableValue(std::int64_t{1} << 40),
        EncodableValue(2.5),
        EncodableValue(QStringLiteral("Đak, račun 1/2025")),
        EncodableValue(QByteArray("\x00\xff\x10", 3)),
        EncodableValue(std::vector<std::int32_t>{1, -1}),
        EncodableValue(std::vector<std::int64_t>{5, std::numeric_limits<std::int64_t>::min()}),
        EncodableValue(std::vector<float>{1.0F, -2.5F}),
        EncodableValue(std::vector<double>{0.5}),
        EncodableValue(EncodableList{EncodableValue(), EncodableList{true}, 2.0}),
        EncodableValue(EncodableMap{{EncodableValue("workspace"), EncodableValue("a1b2")},
                                    {std::int32_t{3}, EncodableList{std::int64_t{1} << 33}},
                                    {EncodableList{EncodableValue("k")}, EncodableMap{{1.5, false}}}}),
        EncodableValue(QString(300, QLatin1Char('z'))),
    };
    // A success envelope whose int64 map key is smaller than its int32 one: ordered by width,
    // the first encoding moved it.
    corpus.add(QByteArray::fromHex("000d040000040000000e000000bc000300000000010e000000"));
    // The fuzzer feeds each input to three decoders, so each value is written in three shapes:
    // bare message, method call and reply. With 14 values, the seed before the loop and the error
    // envelope after it, the folder gets 1 + 14 * 3 + 1 = 44 files.
    for (const EncodableValue &value : values) {
        corpus.add(StandardMessageCodec::encode(value));
        corpus.add(StandardMethodCodec::encodeMethodCall(MethodCall{QStringLiteral("showNotification"), value}));
        corpus.add(StandardMethodCodec::encodeSuccessEnvelope(value));
    }
    // The loop makes only success replies; this one gives the reply decoder its error form, with a
    // code, a message and details.
    corpus.add(StandardMethodCodec::encodeErrorEnvelope(
        MethodError{QStringLiteral("error"), QStringLiteral("Nije uspelo."), EncodableValue(std::int32_t{1})}));
}

// Reads the golden JSON text into a row and writes it out twice, with the ISO text serializer and
// with the default one. The seeds therefore carry the row's own present writing, not the golden
// text itself.
template <typename Row> void rowSeeds(Corpus &corpus, const char *golden)
{
    const Row row = Row::fromJson(json::parse(QByteArray(golden)));
    corpus.add(json::toCompact(row.toJson(database::ValueSerializer::isoText())));
    corpus.add(json::toCompact(row.toJson()));
}

void rowJsonSeeds(const QString &root)
{
    using namespace korvik::database;
    using namespace korvik::database::testdata;
    Corpus corpus(root, "row_json_fuzzer");
    // Row cannot be deduced from a plain character pointer, so type and golden constant are paired
    // by hand and the compiler accepts a wrong pair. The same constants fill the sections of the
    // backup seeds, so a change to one of them alters both corpora.
    rowSeeds<CatalogItem>(corpus, goldenCatalogItem);
    rowSeeds<Company>(corpus, goldenCompany);
    rowSeeds<Client>(corpus, goldenClient);
    rowSeeds<BankAccount>(corpus, goldenBankAccount);
    rowSeeds<Invoice>(corpus, goldenInvoice);
    rowSeeds<InvoiceItem>(corpus, goldenInvoiceItem);
    rowSeeds<IncomingInvoice>(corpus, goldenIncomingInvoice);
    rowSeeds<KpoEntry>(corpus, goldenKpoEntry);
    rowSeeds<Payment>(corpus, goldenPayment);
    rowSeeds<InvoiceAdvanceAllocation>(corpus, goldenInvoiceAdvanceAllocation);
    rowSeeds<InvoiceAuditEntry>(corpus, goldenInvoiceAuditEntry);
    rowSeeds<TaxObligation>(corpus, goldenTaxObligation);
    rowSeeds<TaxDecision>(corpus, goldenTaxDecision);
    rowSeeds<TaxReference>(corpus, goldenTaxReference);
    rowSeeds<TaxPeriod>(corpus, goldenTaxPeriod);
    rowSeeds<SefSyncLedger>(corpus, goldenSefSyncLedger);
}

void dateTimeSeeds(const QString &root)
{
    Corpus corpus(root, "date_time_fuzzer");
    // Edge instants: 30 March 2025 at 02:30 falls in the hour that Central European clocks skip,
    // -1 is the last microsecond before 1970, 9999 is the last year of four digits, and the
    // largest qint64 count of microseconds lies beyond the year 294000. The local values depend on
    // the time zone of the machine that writes the seeds.
    const QList<DateTime> values{
        DateTime::local(2025, 3, 5, 14, 7, 9, 123),
        DateTime::local(2025, 3, 30, 2, 30),
        DateTime::utc(2024, 12, 31, 23, 30, 0, 5, 7),
        DateTime::fromMicrosecondsSinceEpoch(-1, true),
        DateTime::utc(9999, 12, 31, 23, 59, 59, 999),
        DateTime::fromMicrosecondsSinceEpoch(std::numeric_limits<qint64>::max(), true),
    };
    for (const DateTime &value : values) {
        // The target tries the whole input with each of its readers in turn, so each value is
        // added separately in five writings, 30 files in all. A seed made for one reader may
        // simply be refused by the others.
        corpus.add(value.toIsoString());
        corpus.add(value.toString());
        corpus.add(json::toCompact(value.toJson()));
        corpus.add(json::toCompact(value.toJson(DateTime::JsonForm::IsoText)));
        corpus.add(diagnostics::formatDiagnosticTime(
            diagnostics::DiagnosticTimePoint(std::chrono::microseconds(value.microsecondsSinceEpoch()))));
    }
}

void decimalSeeds(const QString &root)
{
    Corpus corpus(root, "decimal_fuzzer");
    // Undoes the target's choice of scale, 1 + first byte % 18: scale 2 is stored as byte 1, which
    // gives 1 + 1 = 2 again. This holds for scales 1 to 18; a larger one would wrap round to a
    // small scale.
    const auto withScale = [](int scale, const QString &text) -> QByteArray { return char(scale - 1) + text.toUtf8(); };
    // The same integers are written for three scales, so zero, a negative and the largest value
    // reach the reader with and without display formatting.
    for (const qint64 minor : {qint64(0), qint64(123456), qint64(-5), std::numeric_limits<qint64>::max()}) {
        // The display form without its currency: what a user copies back into a field.
        corpus.add(withScale(2, formatters::formatRsd(minor).section(QChar(0x00A0), 0, 0)));
        corpus.add(withScale(3, formatters::formatQuantity(minor)));
        // Bare digits with no decimal point are a whole number to the reader. At scale 6 the text
        // 123456 stands for 123456000000, while the largest qint64 times a million no longer fits
        // 64 bits, which makes that seed an overflow case.
        corpus.add(withScale(6, QString::number(minor)));
    }
}

void descriptionSeeds(const QString &root)
{
    using documents::DescriptionRun;
    Corpus corpus(root, "description_fuzzer");
    corpus.add(documents::FormattedDescription().encode());
    // The three flags of the first run are the opposite of those of the second, so two runs are
    // enough to show each flag both set and clear.
    corpus.add(documents::FormattedDescription({DescriptionRun{QStringLiteral("Izrada "), true, false, false},
                                                DescriptionRun{QStringLiteral("sajta"), false, true, true}})
                   .encode());
}

void appearanceSeeds(const QString &root)
{
    using namespace korvik::theme;
    Corpus corpus(root, "appearance_fuzzer");
    // The with... calls return the changed palette, so they can be chained on a temporary and the
    // result kept const. The one palette then serves both palette arguments of the settings below
    // and the palette seed.
    const ThemePalette palette = ThemePalette()
                                     .withColor(PaletteRole::Primary, Color::fromArgb(0xFF1565C0))
                                     .withColor(PaletteRole::Sidebar, Color::fromArgb(0xFF0D47A1))
                                     .withGradient(0.2);
    corpus.add(AppearanceSettings().encode());
    corpus.add(AppearanceSettings().copyWith(ThemeMode::Dark, palette, palette).encode());
    // The target reads each input both as settings and as a palette, so both stored forms belong
    // in this one folder.
    corpus.add(palette.toJsonText());
}

void taxScheduleSeeds(const QString &root)
{
    using korvik::taxes::TaxSchedule;
    Corpus corpus(root, "tax_schedule_fuzzer");
    corpus.add(TaxSchedule().encode());
    // Chained calls set the first three properties; the object is not const because the remaining
    // fields are assigned directly afterwards. Day 31 is one that not every month has.
    TaxSchedule changed = TaxSchedule()
                              .withDeletedDecisionYears({2024, 2025})
                              .withEndDate(QDate(2025, 8, 31))
                              .withTaxpayer(QStringLiteral("Agencija Primer"));
    changed.monthlyDueDay = 31;
    changed.quarterMonths = {4, 7, 10, 24};
    changed.quarterDays = {15, 31, 1, 28};
    corpus.add(changed.encode());
    // Not an encoded schedule but plain text with placeholders, one seed with {period} alone and
    // one with {year} as well.
    corpus.add(QStringLiteral("Porez {period}"));
    corpus.add(QStringLiteral("Doprinos za obavezno zdravstveno osiguranje {year} {period}"));
}

void diagnosticsSeeds(const QString &root)
{
    using namespace korvik::diagnostics;
    Corpus corpus(root, "diagnostics_fuzzer");
    DiagnosticEntry entry;
    entry.time = QStringLiteral("2025-03-01T08:15:30.123456Z");
    entry.event = QStringLiteral("navigation.push");
    entry.section = QStringLiteral("invoices");
    entry.route = QStringLiteral("invoices/2:PageRoute");
    entry.from = QStringLiteral("root/1:PageRoute");
    entry.reason = QStringLiteral("navigator_observer");
    entry.errorType = QStringLiteral("StateError");
    entry.codeLocations = {QStringLiteral("src/app/shell/app_shell.cpp:120:5")};
    // Log content of two identical lines, each closed by a newline. Two objects in a row are not
    // one JSON document, so this seed exercises the log half of the target and skips the
    // technical-data half, which wants a single object.
    corpus.add(entry.toJson() + '\n' + entry.toJson() + '\n');
    TechnicalData data;
    data.version = QStringLiteral("1.0.0");
    data.build = QStringLiteral("7");
    data.platform = QStringLiteral("Linux");
    // Copies from the entry filled above, so these assignments have to come after it. The whole
    // entry is nested as the last error too, which gives the technical-data filter an object
    // inside an object.
    data.reportedAt = entry.time;
    data.screen = entry.route;
    data.accessState = QStringLiteral("online");
    data.lastError = entry;
    // One JSON object, which the target's QJsonDocument check lets through to the technical-data
    // filter.
    corpus.add(data.toJson());
}

} // namespace

// The fields of payment orders, joined by 0x1F in the order ips_qr_fuzzer reads them: the
// example order, a payer, a model-00 reference with hyphens and a refused one.
void ipsQrSeeds(const QString &root)
{
    Corpus corpus(root, "ips_qr_fuzzer");
    // join puts the separator between fields only and keeps empty ones: the last order ends in
    // three separators after 321. Fields are told apart by position alone, so an empty field must
    // stay in the list. The second order has an eighth field, the payer, which the others leave
    // off.
    const QChar unit(0x1F);
    // The last order's account differs from the first one's only in its final digit, and its name
    // holds the '|' that separates the fields of an IPS QR text.
    const QList<QStringList> orders{
        {"1234567", "Primalac d.o.o. Beograd", "123-4567-68", "253", "97", "11 2025-001", "Porez 2025"},
        {"6262500", "Studio Korvik, Beograd", "160000000001234595", "221", "00", "12-2025",
         "Plaćanje po fakturi 12/2025", "Pera Perić, Beograd"},
        {"5", "A|B", "123-4567-69", "321", "", "", ""},
    };
    for (const QStringList &order : orders)
        corpus.add(order.join(unit));
}

// The synthetic page of the test fixtures, a page cut inside its table and one of another list.
void nbsRatePageSeeds(const QString &root)
{
    Corpus corpus(root, "nbs_rate_page_fuzzer");
    // The path is fixed at build time by the KORVIK_SOURCE_DIR macro, so the tool needs the source
    // tree in that place when it runs, not only when it is built.
    QFile file(QStringLiteral(KORVIK_SOURCE_DIR "/tests/fixtures/nbs-exchange-rate/index-by-date-synthetic.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    const QByteArray page = file.readAll();
    corpus.add(page);
    // The fixture must keep a cell that starts with <td>USD: without it indexOf gives -1 and this
    // seed no longer holds a table cut in the middle.
    corpus.add(page.left(page.indexOf("<td>USD")));
    QByteArray other = page;
    // replace does nothing when the heading is not found, and this seed would then be a copy of
    // the first. The fixture's heading and this text have to change together.
    other.replace("ZA ZVANIČNI SREDNJI KURS DINARA", "ZA EFEKTIVNI STRANI NOVAC");
    corpus.add(other);
    // Small markup traps in one line: a '>' inside an attribute value, named, hexadecimal, zero
    // and unknown character references, a '<' inside a script, a comment, and an end tag that the
    // input cuts off.
    corpus.add(QByteArrayLiteral("<p a='>'>&amp;&#x17D;&#0;&bogus;<script>x<y</script><!-- c -->t</p"));
}

// Attachment lists as the invoice row stores them, stored send errors and SEF's answers.
void sefStoredFormatsSeeds(const QString &root)
{
    Corpus corpus(root, "sef_stored_formats_fuzzer");
    const QString digest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    Json list = Json::array();
    for (int i = 1; i <= 3; ++i) {
        const invoices::SefAttachment attachment{QStringLiteral("PDF-%1").arg(i),
                                                 QStringLiteral("Prilog %1.PDF").arg(i),
                                                 QStringLiteral("/home/ana/Prilog %1.pdf").arg(i), 1000 * i, digest};
        list.push_back(attachment.toJson());
        // Added inside the loop while the list grows, so the files hold lists of one, two and
        // three attachments. The paths and the digest are only text; no such file is opened or
        // hashed.
        corpus.add(json::toCompact(list));
    }
    corpus.add(QByteArrayLiteral("[]"));
    // An object where the other seeds have an array, holding just one of the attachment's members.
    corpus.add(QByteArrayLiteral(R"({"id":"PDF-1"})"));
    const QByteArray rejection = R"({"ErrorCode":"Invalid","Message":"Bad date","FieldName":"Invoice.IssueDate"})";
    corpus.add(rejection);
    // The same rejection body as the seed before, now behind the status prefix, so a bare answer
    // and a stored error are both present.
    corpus.add(QByteArray("HTTP 422: " + rejection));
    // Member names that differ only in case, a code padded with blanks and a number where text is
    // usual, all in one body.
    corpus.add(
        QByteArrayLiteral("HTTP 400: {\n \"errorcode\": \" FIELD_REQUIRED \",\n \"message\": 7, \"Message\": \"m\", "
                          "\"FieldName\": \"Note\"}"));
    corpus.add(QByteArrayLiteral(R"(HTTP 422: {"ErrorCode":"DuplicateInvoice","Message":"exists","FieldName":"ID"})"));
    corpus.add(QByteArrayLiteral("HTTP unavailable: connection reset"));
}

// A UBL document as SEF returns it, the predefined entities, a document type and a deep nest.
void xmlReaderSeeds(const QString &root)
{
    Corpus corpus(root, "xml_reader_fuzzer");
    corpus.add(QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice "
        "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
        "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
        "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\"><cbc:ID>1/2026</cbc:ID>"
        "<cac:AccountingSupplierParty><cac:Party><cac:PartyTaxScheme><cbc:CompanyID>RS101134702</cbc:CompanyID>"
        "</cac:PartyTaxScheme></cac:Party></cac:AccountingSupplierParty></Invoice>"));
    // Character references in both notations for neighbouring letters: &#x17D; is 381, Ž, and
    // &#382; is ž. CDATA, a comment and a processing instruction follow, so markup that is not an
    // element is covered too.
    corpus.add(
        QByteArrayLiteral("<a b='&amp;&lt;&gt;&quot;&apos;'>&#x17D;&#382;<![CDATA[<x>]]><!-- c --><?pi x?></a>"));
    corpus.add(QByteArrayLiteral("<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>"));
    QByteArray deep;
    // The 300 elements are opened and never closed, so the input both nests deeply and ends too
    // early.
    for (int i = 0; i < 300; ++i)
        deep += "<d>";
    corpus.add(deep);
}

// SEF's answers, the first byte choosing the reader: status, sales ids, purchase ids, changes
// and Retry-After.
void sefAnswersSeeds(const QString &root)
{
    Corpus corpus(root, "sef_answers_fuzzer");
    // QByteArray(1, reader) makes a prefix of exactly one byte even when that byte is 0, which a C
    // string could not carry.
    const auto add = [&corpus](char reader, const QByteArray &body) { corpus.add(QByteArray(1, reader) + body); };
    add(0, R"({"InvoiceId":77,"Status":"Approved"})");
    add(char(0x80), R"({"invoiceid":12,"status":"Sent","Status":"Paid"})");
    // The same member name twice with different values; the seed before has names that differ in
    // case only.
    add(0, R"({"InvoiceId":5,"Status":"Sent","Status":"Paid"})");
    add(1, R"({"SalesInvoiceIds":[1,2,2,3]})");
    add(1, R"({"salesInvoiceIds":[1],"SALESINVOICEIDS":[2]})");
    add(2, R"({"PurchaseInvoiceIds":[31,0]})");
    add(3, R"([{"salesInvoiceId":4},{"salesInvoiceId":9,"x":[[[]]]}])");
    add(4, " 120 ");
    // The same instant in the three date forms HTTP knows: the current one, the older one with a
    // two-digit year, and the asctime one with a blank-padded day.
    add(4, "Sun, 06 Nov 1994 08:49:37 GMT");
    add(4, "Sunday, 06-Nov-94 08:49:37 GMT");
    add(4, "Sun Nov  6 08:49:37 1994");
}

// Brackets nested 100,000 levels deep: far past the 64 levels the JSON readers take, and
// what once overflowed the stack of whoever copied or wrote the value.
QByteArray nested(int depth = 100000)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The readers of outside JSON, each with a seed nested 100,000 levels deep (scripts/fuzz
// gives them inputs of up to 1 MiB so that mutations of it stay deep).
void jsonReaderSeeds(const QString &root)
{
    // Besides ordinary bodies this folder gets a bare token that is not JSON, and deep nesting
    // both at the top and inside a member. The seed with the wrapped value reaches 100,001 levels,
    // the enclosing object being the extra one.
    Corpus backend(root, "backend_input_fuzzer");
    backend.add(QByteArrayLiteral(
        R"({"email":"ana@example.com","password":"Lozinka2024","data":{"first_name":"Ana","last_name":"Anić"}})"));
    backend.add(QByteArrayLiteral(R"({"refresh_token":"abc","p_ids":[1,2,3],"nested":{"a":[{"b":"eyJ.x.y"}]}})"));
    backend.add(QByteArrayLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxIn0.c2ln"));
    backend.add(nested());
    backend.add(QByteArray(R"({"email":"ana@example.com","data":)") + nested() + "}");

    Corpus account(root, "account_formats_fuzzer");
    // The server's answer is parsed and written back by the session class, so the seed has the
    // stored form, not the answer's. The second argument is a constant, which keeps the seed the
    // same from run to run.
    const QString session = account::AuthSession::parse(
                                QStringLiteral(R"({"access_token":"at","token_type":"bearer","expires_in":3600,)"
                                               R"("refresh_token":"rt","user":{"id":"u-1","email":"ana@example.com",)"
                                               R"("email_confirmed_at":"2025-01-01T00:00:00Z",)"
                                               R"("user_metadata":{"first_name":"Ana","last_name":"Anić"}}})"),
                                1700000000)
                                .toText();
    account.add(session);
    account.add(QByteArrayLiteral(R"({"code":"invalid_credentials","message":"Invalid login credentials"})"));
    account.add(QByteArrayLiteral(R"({"u-1":"ana@example.com","u-2":"bora@example.com"})"));
    account.add(nested());
    account.add(QByteArray(R"({"access_token":"at","user":{"id":"u-1","app_metadata":)") + nested() + "}}");

    Corpus slot(root, "recovery_slot_fuzzer");
    // The folder and its content vanish when this function ends, so the slot file has to be read
    // before then.
    QTemporaryDir folder;
    invoices::RecoverySlot writer(folder.path(), QStringLiteral("fuzz"), QStringLiteral("new"),
                                  QStringLiteral("invoice"));
    Json state = Json::object();
    state["client"] = 3;
    state["items"] = Json::array({Json::object({{"description", "Konsultacije"}, {"quantity", "1,5"}})});
    writer.write(state, QStringLiteral("{}"));
    // The slot's first write is expected under the name 1.json; another naming scheme would end
    // the run with the error below.
    QFile written(QDir(folder.path()).filePath(QStringLiteral("1.json")));
    if (!written.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz_seeds: the recovery slot seed was not written\n");
        std::exit(1);
    }
    // The cut that follows relies on the hash being the last member and written without blanks:
    // {"a":1,"sha256":"x"} is cut at the comma and closed again as {"a":1}. Searching from the end
    // passes over the same text inside the state.
    const QByteArray file = written.readAll();
    slot.add(file);
    // The same without its hash: the target signs it, so mutations of it reach the parse.
    const QByteArray body = file.left(file.lastIndexOf(",\"sha256\"")) + "}";
    slot.add(body);
    QByteArray deep = body;
    // Matches the compact writing of the client value 3 set above. If either changes, nothing is
    // replaced and the deep seed is only a copy of the unsigned one.
    deep.replace(QByteArrayLiteral("\"client\":3"), QByteArray("\"client\":" + nested()));
    slot.add(deep);
}

// Invoices for the SEF document: texts split at 0x00, then the amounts (see sef_ubl_fuzzer.cpp).
void sefUblSeeds(const QString &root)
{
    Corpus corpus(root, "sef_ubl_fuzzer");
    // Five 64-bit words, 40 bytes, copied as they lie in memory, so their byte order is that of
    // the machine that runs this tool.
    const auto amounts = [](quint64 flags, qint64 total) {
        QByteArray bytes;
        for (quint64 word : {flags, quint64(total), flags, quint64(total), quint64(0)})
            bytes.append(reinterpret_cast<const char *>(&word), sizeof word);
        return bytes;
    };
    // Each text is closed by a zero byte, the last one included, and an empty text is that byte
    // alone. The amounts contain zero bytes themselves, so they must follow the texts, and the
    // calls below pass eight texts each to keep the boundary in place.
    const auto texts = [](const QStringList &fields) {
        QByteArray bytes;
        for (const QString &field : fields)
            bytes += field.toUtf8() + '\0';
        return bytes;
    };
    const QByteArray invoice =
        texts({QStringLiteral("Probni preduzetnik"), QStringLiteral("Kupac d.o.o."), QStringLiteral("Glavna 1"),
               QStringLiteral("Novi Sad"), QStringLiteral("Hvala\r\nna saradnji"), QStringLiteral("PO-17"),
               QStringLiteral("Usluga <programiranja> & \"podrška\""), QStringLiteral("Održavanje")});
    // The word is packed from three parts: 1 in the low 8 bits, 2500 in the 16 bits above them and
    // 5000 from bit 24 up. 2500 is below 65536, so the parts do not overlap; the ull suffix is
    // needed because 5000 << 24 exceeds 32 bits.
    corpus.add(invoice + amounts((5000ull << 24) | (2500ull << 8) | 1, 0));
    corpus.add(invoice + amounts(1 | 8, 0));
    // U+0007 is a character XML 1.0 does not allow, not even as a character reference, so escaping
    // alone cannot carry it into a document.
    const QString bell = QStringLiteral("D") + QChar(0x0007);
    corpus.add(texts({QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("C"), QStringLiteral("  "),
                      QString(), bell, QStringLiteral("E")}) +
               amounts(1, 0));
    corpus.add(texts({QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("C"), QString(), QString(),
                      QStringLiteral("D"), QStringLiteral("E")}) +
               amounts(2 | 4, 7));
}

// Backup files made by the document's own writer: golden rows in every section (the reader
// refuses them on the dataset rules, so mutations reach those), a sound document of one
// company, an older version-1 file of schema 30, and one member nested 100,000 levels deep.
void backupDocumentSeeds(const QString &root)
{
    using namespace korvik::database::testdata;
    Corpus corpus(root, "backup_document_fuzzer");
    // The base of the whole set: the sound document is a copy of it, the old one a copy of the
    // sound one, and the deep one is made from its text. A header field changed here reaches them
    // all unless it is overwritten later.
    backup::BackupDocument document;
    document.format = QString::fromLatin1(backup::kBackupFormatName);
    document.backupVersion = backup::kCurrentBackupVersion;
    document.createdAt = DateTime::local(2025, 3, 1, 0, 30);
    document.appVersion = QStringLiteral("1.0.0+1");
    document.databaseSchemaVersion = backup::kCurrentSchemaVersion;
    document.workspaceOwnerUserId = QStringLiteral("u-1");
    document.workspaceAuthority = QStringLiteral("ab12");
    const std::pair<const char *, const char *> golden[] = {
        {"sefSyncLedgers", goldenSefSyncLedger},
        {"incomingInvoices", goldenIncomingInvoice},
        {"advanceAllocations", goldenInvoiceAdvanceAllocation},
        {"catalogItems", goldenCatalogItem},
        {"companies", goldenCompany},
        {"clients", goldenClient},
        {"bankAccounts", goldenBankAccount},
        {"invoices", goldenInvoice},
        {"invoiceItems", goldenInvoiceItem},
        {"kpoEntries", goldenKpoEntry},
        {"payments", goldenPayment},
        {"invoiceAuditEntries", goldenInvoiceAuditEntry},
        {"taxObligations", goldenTaxObligation},
        {"taxDecisions", goldenTaxDecision},
        {"taxReferences", goldenTaxReference},
        {"taxPeriods", goldenTaxPeriod},
    };
    for (const auto &[key, row] : golden)
        document.data[key] = Json::array({json::parse(QByteArray(row))});
    corpus.add(document.encodeUtf8());

    backup::BackupDocument sound = document;
    // Walks the same table to empty the sections, so a section added to the table is cleared here
    // as well and cannot leave a golden row in the sound document.
    for (const auto &[key, row] : golden)
        sound.data[key] = Json::array();
    Json company = json::parse(QByteArray(goldenCompany));
    company["defaultTurnoverKind"] = "service";
    company["annualLimitBehavior"] = "block";
    company["rollingLimitBehavior"] = "block";
    sound.data["companies"] = Json::array({company});
    // The round-trip property needs at least one seed the reader accepts.
    try {
        // The result is dropped; only the absence of an exception matters. This runs before the
        // add, so a rule change that refuses the adjusted company stops the tool instead of
        // leaving a corpus whose mutations start from refused files only.
        backup::parseAndValidateBytes(sound.encodeUtf8(), backup::RefusingSefHistoricalReader());
    } catch (const Error &error) {
        std::fprintf(stderr, "fuzz_seeds: the sound backup seed is refused: %s\n", qPrintable(error.message()));
        std::exit(1);
    }
    corpus.add(sound.encodeUtf8());

    backup::BackupDocument old = sound;
    old.backupVersion = 1;
    old.databaseSchemaVersion = 30;
    old.workspaceOwnerUserId.reset();
    old.workspaceAuthority.reset();
    // Drops four of the 16 sections, leaving 12, along with the two workspace fields reset above.
    // Unlike the sound document, this one is not tried on the reader here.
    for (const char *key : {"advanceAllocations", "incomingInvoices", "sefSyncLedgers", "catalogItems"})
        old.data.erase(key);
    corpus.add(old.encodeUtf8());

    QByteArray deep = document.encodeUtf8();
    // The search text has a blank after the colon, as the document's writer puts it, unlike the
    // compact JSON used for the recovery slot. Without a match the seed would be a plain copy of
    // the golden document.
    deep.replace(QByteArrayLiteral("\"format\": "), QByteArray("\"deep\": " + nested() + ",\n  \"format\": "));
    corpus.add(deep);
}

// A corpus function takes effect only if it is called here. Wrong usage returns 2, which sets it
// apart from the 1 of a seed that failed.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds <folder>\n", stderr);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    codecSeeds(root);
    rowJsonSeeds(root);
    dateTimeSeeds(root);
    decimalSeeds(root);
    descriptionSeeds(root);
    appearanceSeeds(root);
    diagnosticsSeeds(root);
    taxScheduleSeeds(root);
    ipsQrSeeds(root);
    nbsRatePageSeeds(root);
    sefStoredFormatsSeeds(root);
    xmlReaderSeeds(root);
    sefAnswersSeeds(root);
    jsonReaderSeeds(root);
    sefUblSeeds(root);
    backupDocumentSeeds(root);
    return 0;
}
