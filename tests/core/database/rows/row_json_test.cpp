/*
 * Checks how rows of the workspace database turn into JSON and back, and which errors the readers
 * give for bad JSON. Tests usually start from the golden text of a table, supplied by
 * readableTables() as one TableCase per table, and change a single member with withMember().
 * TableCase hides the row type behind functions, so one test body can serve sixteen tables; tests
 * about particular fields use Invoice, Payment or BackupPreference directly. Some expected
 * instants hold only where local time is one hour ahead of UTC in early March.
 */
#include "core/database/schema/workspace_schema.h"
#include "core/errors/errors.h"
#include "deep_json.h"
#include "row_test_support.h"
#include "test_main.h"

#include <QRegularExpression>

using namespace korvik;
using namespace korvik::database;
using namespace korvik::database::testdata;

namespace {

// QCOMPARE cannot take JSON values directly (nlohmann's conversions confuse its overloads).
QByteArray text(const json::Json &value)
{
    return json::toCompact(value);
}

// Anchored at both ends and without a zone designator, so a date-only text or one ending in "Z"
// does not match and is treated as plain text by millisecondsForm().
const QRegularExpression isoDateTime(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)"));

} // namespace

// Qt Test pairs a test slot with its data by name: the slot with the suffix _data fills the rows
// and the test then runs once for each row. That is why tests over all tables need their own small
// _data slots that forward to goldenBackupForm_data().
class RowJsonTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenBackupForm_data();
    void goldenBackupForm();
    void millisecondsForm_data() { goldenBackupForm_data(); }
    void millisecondsForm();
    void keysAndColumnsFollowTheDeclarations_data() { goldenBackupForm_data(); }
    void keysAndColumnsFollowTheDeclarations();
    void backupPreferenceHasOnlyAWriter();
    void badInput_data();
    void badInput();
    void acceptedInput_data();
    void acceptedInput();
    void deepNestingInAnyFieldIsTheNormalError_data() { goldenBackupForm_data(); }
    void deepNestingInAnyFieldIsTheNormalError();
    void zoneDesignatorGivesUtc();
    void fractionsOfSecondsAndEarlyDates();
};

void RowJsonTest::goldenBackupForm_data()
{
    QTest::addColumn<TableCase>("table");
    for (const TableCase &c : readableTables()) {
        // The SQL name serves as the row tag, so a failure names its table and a single table can
        // be picked on the command line.
        QTest::newRow(qPrintable(c.table)) << c;
    }
}

// The backup writing of a full row is exactly the golden text: keys in column order, nulls
// written, date-times as local ISO text with milliseconds; reading it gives the same row.
void RowJsonTest::goldenBackupForm()
{
    QFETCH(TableCase, table);
    // The comparison is of bytes, not of parsed values, so a changed key order or number format
    // fails even where the JSON would mean the same.
    QCOMPARE(table.rewrite(json::parse(table.golden), ValueSerializer::isoText()), table.golden);
}

// Without a serializer every date-time is integer milliseconds of the same instant; read back
// the row is equal, with an equal hash.
void RowJsonTest::millisecondsForm()
{
    QFETCH(TableCase, table);
    const json::Json golden = json::parse(table.golden);
    const json::Json millis = json::parse(table.rewrite(golden, ValueSerializer()));
    // The loop below goes over the golden keys alone; equal sizes make sure that the milliseconds
    // form has no extra key either.
    QCOMPARE(millis.size(), golden.size());
    int dates = 0;
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        const json::Json &written = millis.at(it.key());
        if (it->is_string() && isoDateTime.match(json::fromUtf8(it->get<std::string>())).hasMatch()) {
            ++dates;
            // QVERIFY2 leaves the function on failure, so toInt64() is dereferenced below only for
            // a value already known to be an integer.
            QVERIFY2(written.is_number_integer(), it.key().c_str());
            QCOMPARE(*json::toInt64(written),
                     DateTime::parseIso(json::fromUtf8(it->get<std::string>())).millisecondsSinceEpoch());
            // The golden date-times are whole seconds, such as 09:30:00.000, so the last three
            // digits must be zero.
            QCOMPARE(*json::toInt64(written) % 1000, 0);
        } else {
            // Members that are not date-times must not depend on the serializer. Comparing their
            // compact text also tells 1 from "1" or 1.0.
            QCOMPARE(text(written), text(*it));
        }
    }
    // The first call reads date-times from ISO text and the second from integers, so both reading
    // paths have to end in an equal row and hash.
    QVERIFY(table.roundTripsWithMilliseconds(golden));
    QVERIFY(table.roundTripsWithMilliseconds(millis));
    // These three golden rows hold no date-time. For the others at least one must have been found,
    // or the integer branch above would have passed without testing anything.
    if (table.table == u"tax_references" || table.table == u"invoice_items" || table.table == u"catalog_items") {
        QCOMPARE(dates, 0);
    } else {
        QVERIFY(dates > 0);
    }
}

// The JSON keys are the field names of the table's declared columns in CREATE order, and the
// companion of a full row writes every declared column.
void RowJsonTest::keysAndColumnsFollowTheDeclarations()
{
    QFETCH(TableCase, table);
    const schema::TableDescriptor &descriptor = schema::workspaceTable(table.table);
    QStringList fields;
    for (const schema::ColumnDescriptor &column : descriptor.columns()) {
        fields.append(column.fieldName());
    }
    QStringList keys;
    const json::Json golden = json::parse(table.golden);
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        keys.append(json::fromUtf8(it.key()));
    }
    QCOMPARE(keys, fields);
    // Unlike the toColumns() of a row, which leaves out nulls, the companion must list a null
    // column too: the null note of the golden payment is still among its names.
    QCOMPARE(table.companionColumnNames(golden), descriptor.columnNames());
}

// readableTables() has no entry for this table, so there is no golden text to read. The row is
// filled by hand and compared with its written form.
void RowJsonTest::backupPreferenceHasOnlyAWriter()
{
    BackupPreference row;
    row.id = 1;
    row.storageMode = QStringLiteral("cloud");
    row.selectedProvider = QStringLiteral("googleDrive");
    row.connectionStatus = QStringLiteral("connected");
    row.lastSuccessfulBackupAt = DateTime::local(2025, 3, 1, 9, 30);
    row.backupPending = true;
    row.lastBackupError = std::nullopt;
    row.updatedAt = DateTime::local(2025, 3, 2, 18, 5, 7);
    QCOMPARE(json::toCompact(row.toJson(ValueSerializer::isoText())),
             QByteArray(R"({"id":1,"storageMode":"cloud","selectedProvider":"googleDrive",)"
                        R"("connectionStatus":"connected","lastSuccessfulBackupAt":"2025-03-01T09:30:00.000",)"
                        R"("backupPending":true,"lastBackupError":null,"updatedAt":"2025-03-02T18:05:07.000"})"));
    // 18:05:07 local time is 17:05:07 UTC in winter time, which is 1740935107 seconds after the
    // epoch, here with three zeros for the milliseconds.
    QCOMPARE(json::toCompact(row.toJson()).count("\"updatedAt\":1740935107000"), 1);
    // Counting the table's columns against the JSON members catches a column that was added to the
    // table but not to toJson().
    QCOMPARE(schema::backupPreferencesTable().columnNames().size(), row.toJson().size());
}

void RowJsonTest::badInput_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    // Damages one member of the golden row. An absent value removes the key, while
    // json::Json(nullptr) is a present value and writes an explicit null; the readers have to
    // refuse both for a non-null field.
    const auto add = [](const char *name, const char *table, const char *key, std::optional<json::Json> value,
                        const char *kind, const QString &message) {
        const TableCase c = readableTable(QString::fromLatin1(table));
        QTest::newRow(name) << c.table << json::toCompact(withMember(c.golden, key, std::move(value)))
                            << QString::fromLatin1(kind) << message;
    };
    // These helpers build the exact Serbian text the reader must give: %1 is the row type, %2 the
    // JSON key. This one says that the field must be an integer, and is the same for nullable and
    // non-null fields.
    const auto integer = [](const char *type, const char *key) {
        return QStringLiteral("Neispravan zapis %1: polje \"%2\" mora biti ceo broj.")
            .arg(QLatin1String(type), QLatin1String(key));
    };
    // Hides the file-level text() inside this function; here it builds the message that a field
    // must be text.
    const auto text = [](const char *type, const char *key) {
        return QStringLiteral("Neispravan zapis %1: polje \"%2\" mora biti tekst.")
            .arg(QLatin1String(type), QLatin1String(key));
    };
    const auto boolean = [](const char *type, const char *key) {
        return QStringLiteral("Neispravan zapis %1: polje \"%2\" mora biti true ili false.")
            .arg(QLatin1String(type), QLatin1String(key));
    };
    // A missing key and a null share one message, so the reader does not tell the two apart.
    const auto missing = [](const char *type, const char *key) {
        return QStringLiteral("Neispravan zapis %1: polje \"%2\" nedostaje ili je null.")
            .arg(QLatin1String(type), QLatin1String(key));
    };
    // Ends in a colon because the reader adds a detail after it. badInput() therefore compares
    // just the start of a FormatError message.
    const auto date = [](const char *type, const char *key) {
        return QStringLiteral("Neispravan zapis %1: polje \"%2\" nije ispravan datum i vreme: ")
            .arg(QLatin1String(type), QLatin1String(key));
    };

    // wrong JSON type
    add("integer given as text", "invoices", "id", json::Json("1"), "TypeError", integer("Invoice", "id"));
    add("integer given as boolean", "payments", "amountMinor", json::Json(true), "TypeError",
        integer("Payment", "amountMinor"));
    add("nullable integer given as text", "invoices", "clientId", json::Json("1"), "TypeError",
        integer("Invoice", "clientId"));
    add("text given as number", "invoices", "status", json::Json(1), "TypeError", text("Invoice", "status"));
    // This field holds JSON as text, so the string "{}" would be right and the object {} is not;
    // the reader must not turn the object into text by itself.
    add("text given as nested object", "invoice_audit_entries", "oldValues", json::parse(QByteArray("{}")), "TypeError",
        text("InvoiceAuditEntry", "oldValues"));
    add("reference number given as number", "tax_references", "referenceNumber", json::Json(97), "TypeError",
        text("TaxReference", "referenceNumber"));
    add("company id of a ledger given as text", "sef_sync_ledgers", "companyId", json::Json("1"), "TypeError",
        integer("SefSyncLedger", "companyId"));
    // fraction where an integer is expected
    add("fraction 1.0 in an integer", "invoices", "totalAmountMinor", json::Json(1.0), "TypeError",
        integer("Invoice", "totalAmountMinor"));
    // A number written with a fraction part is refused by its type, whatever its value: 12.5 here
    // fails the same way as 1.0 and 2.0 in the neighbouring rows.
    add("fraction 12.5 in an integer", "payments", "amountMinor", json::Json(12.5), "TypeError",
        integer("Payment", "amountMinor"));
    add("fraction in a nullable integer", "kpo_entries", "productAmountMinor", json::Json(2.0), "TypeError",
        integer("KpoEntry", "productAmountMinor"));
    // This is 2^64 - 1. nlohmann keeps it as an unsigned integer, so a check of the JSON type
    // alone would let it through; the reader also has to check the signed 64-bit range.
    add("integer beyond 64 bits", "tax_periods", "assessedAmountMinor", json::Json(18446744073709551615ull),
        "TypeError", integer("TaxPeriod", "assessedAmountMinor"));
    // 1/0 for a boolean
    add("1 for a boolean", "invoices", "isLocked", json::Json(1), "TypeError", boolean("Invoice", "isLocked"));
    // SQLite keeps booleans as 0 and 1, but in JSON they must be true or false, so neither number
    // is converted.
    add("0 for a boolean", "kpo_entries", "isVoided", json::Json(0), "TypeError", boolean("KpoEntry", "isVoided"));
    add("1 for correctionPaid", "tax_periods", "correctionPaid", json::Json(1), "TypeError",
        boolean("TaxPeriod", "correctionPaid"));
    add("1 for isDefault", "bank_accounts", "isDefault", json::Json(1), "TypeError",
        boolean("BankAccount", "isDefault"));
    add("text true for a boolean", "companies", "setupCompleted", json::Json("true"), "TypeError",
        boolean("Company", "setupCompleted"));
    // missing key or null of a non-null field
    add("missing updatedAt", "invoices", "updatedAt", std::nullopt, "TypeError", missing("Invoice", "updatedAt"));
    add("null status", "invoices", "status", json::Json(nullptr), "TypeError", missing("Invoice", "status"));
    add("missing name", "clients", "name", std::nullopt, "TypeError", missing("Client", "name"));
    add("missing currency", "catalog_items", "currency", std::nullopt, "TypeError", missing("CatalogItem", "currency"));
    add("missing entry date", "kpo_entries", "entryDate", std::nullopt, "TypeError", missing("KpoEntry", "entryDate"));
    add("null createdAt", "invoice_advance_allocations", "createdAt", json::Json(nullptr), "TypeError",
        missing("InvoiceAdvanceAllocation", "createdAt"));
    add("missing environment", "sef_sync_ledgers", "environment", std::nullopt, "TypeError",
        missing("SefSyncLedger", "environment"));
    add("missing id", "tax_decisions", "id", std::nullopt, "TypeError", missing("TaxDecision", "id"));
    // date-times that are neither ISO-8601 text nor integer milliseconds
    add("date text that does not parse", "invoices", "issueDate", json::Json("01.03.2025."), "FormatError",
        date("Invoice", "issueDate"));
    // The text has the right shape but February has no 30th day. The reader must fail and not roll
    // over into March.
    add("impossible date", "payments", "createdAt", json::Json("2025-02-30T10:00:00.000"), "FormatError",
        date("Payment", "createdAt"));
    // Without the .5 this would be a valid instant, 2025-03-01 00:00 UTC; the fraction alone makes
    // it wrong.
    add("fraction for a date-time", "tax_periods", "dueDate", json::Json(1740787200000.5), "FormatError",
        date("TaxPeriod", "dueDate"));
    // A nullable field may be null or missing, but a present value of the wrong type is still an
    // error.
    add("boolean for a nullable date-time", "invoices", "paidAt", json::Json(true), "FormatError",
        date("Invoice", "paidAt"));

    // Built without add(), since the whole input is wrong and not one member. The message
    // accordingly names no key.
    QTest::newRow("not an object") << QStringLiteral("invoices") << QByteArray("[1,2]") << QStringLiteral("TypeError")
                                   << QStringLiteral("Neispravan zapis Invoice: očekuje se JSON objekat.");
}

void RowJsonTest::badInput()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, input);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const TableCase c = readableTable(table);
    try {
        c.read(json::parse(input));
        // QFAIL does not throw here but returns, so it cannot end up in the catch below.
        QFAIL("the reader accepted the input");
    } catch (const Error &error) {
        QCOMPARE(error.kind(), kind);
        if (kind == u"FormatError") {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
        } else {
            QCOMPARE(error.message(), message);
        }
    }
}

void RowJsonTest::acceptedInput_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected"); // the backup writing of what was read

    const auto add = [](const char *name, const char *table, const json::Json &input, const json::Json &expected) {
        QTest::newRow(name) << QString::fromLatin1(table) << json::toCompact(input) << json::toCompact(expected);
    };
    const TableCase invoice = readableTable(QStringLiteral("invoices"));
    const json::Json golden = json::parse(invoice.golden);
    // The key comes back as an explicit null in its usual place, because the writer puts out every
    // column whether or not the input had it.
    add("missing nullable key reads as null", "invoices", withMember(invoice.golden, "note", std::nullopt),
        withMember(invoice.golden, "note", json::Json(nullptr)));
    json::Json unknown = golden;
    unknown["somethingNew"] = "ignored";
    add("unknown keys are ignored", "invoices", unknown, golden);
    // The number is computed from the local text and not written out, so this row holds in any
    // time zone.
    add("date-time as integer milliseconds", "invoices",
        withMember(invoice.golden, "issueDate",
                   json::Json(DateTime::parseIso(QStringLiteral("2025-03-05T14:07:09.000")).millisecondsSinceEpoch())),
        withMember(invoice.golden, "issueDate", json::Json("2025-03-05T14:07:09.000")));
    add("date-only text is local midnight", "invoices", withMember(invoice.golden, "dueDate", json::Json("2025-04-01")),
        withMember(invoice.golden, "dueDate", json::Json("2025-04-01T00:00:00.000")));
    add("negative integers and zero stay integers", "payments",
        withMember(readableTable(QStringLiteral("payments")).golden, "amountMinor", json::Json(-5)),
        withMember(readableTable(QStringLiteral("payments")).golden, "amountMinor", json::Json(-5)));
    const TableCase item = readableTable(QStringLiteral("invoice_items"));
    // An empty string and null are different values here, and a reader that folded one into the
    // other would change the restored row.
    add("empty turnover kind stays empty, not null", "invoice_items",
        withMember(item.golden, "turnoverKind", json::Json("")),
        withMember(item.golden, "turnoverKind", json::Json("")));
    // Codes that other parts of the program write beside the documented ones stay as text.
    for (const auto &[key, code] : {std::pair{"sefStatus", "sefRejected"}, std::pair{"sefStornoState", "rejected"},
                                    std::pair{"sefRemoteStatus", "Cancelled"}}) {
        // Gives tags such as "kept code sefStatus sefRejected", one for each pair.
        const QByteArray name = QByteArray("kept code ") + key + ' ' + code;
        add(name.constData(), "invoices", withMember(invoice.golden, key, json::Json(code)),
            withMember(invoice.golden, key, json::Json(code)));
    }
}

void RowJsonTest::acceptedInput()
{
    QFETCH(QString, table);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(readableTable(table).rewrite(json::parse(input), ValueSerializer::isoText()), expected);
}

// A zone designator gives a UTC value, which is a different value from the local one of the
// same instant; the backup writing then carries the "Z".
namespace {

// The kind and text a reader fails with, or "read" when it did not fail.
QString outcome(const TableCase &table, const json::Json &row)
{
    try {
        table.read(row);
        return QStringLiteral("read");
    } catch (const Error &e) {
        return e.kind() + QStringLiteral(": ") + e.message();
    }
}

} // namespace

// A field nested 100,000 levels fails exactly as the same field holding an empty array or
// object does: the reader looks at the value's type, never walks or prints the value.
void RowJsonTest::deepNestingInAnyFieldIsTheNormalError()
{
    QFETCH(TableCase, table);
    const json::Json golden = json::parse(table.golden);
    // Arrays and objects are tried separately because they are different JSON types and nest
    // through different containers.
    for (const bool objects : {false, true}) {
        // Parsed once and moved from field to field: a copy would recurse in the test itself.
        // nlohmann's own parse, not json::parse, which refuses such a text: the readers hold
        // even for a deep value that did not come through it.
        const QByteArray text = testsupport::deeplyNestedJson(testsupport::kHostileJsonDepth, objects);
        json::Json nested = json::Json::parse(std::string_view(text.constData(), std::size_t(text.size())));
        for (auto it = golden.begin(); it != golden.end(); ++it) {
            const char *key = it.key().c_str();
            const QString expected =
                outcome(table, withMember(table.golden, key, objects ? json::Json::object() : json::Json::array()));
            // Had the reader accepted the empty container, equal outcomes would say nothing about
            // an error.
            QVERIFY2(expected != QStringLiteral("read"), key);
            json::Json row = golden;
            row[key] = std::move(nested);
            const QString actual = outcome(table, row);
            // Taken back before the checks, as the next field needs the same value. The row is
            // then left with a cheap moved-from member, and outcome() took it by reference, so the
            // deep value was not copied on the way.
            nested = std::move(row[key]);
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(key), actual.left(300))));
            // The nested text has at least 100,000 characters, so a short message shows that none
            // of the value was printed into it.
            QVERIFY(actual.size() < 200);
        }
    }
}

void RowJsonTest::zoneDesignatorGivesUtc()
{
    const TableCase c = readableTable(QStringLiteral("invoices"));
    const Invoice local = Invoice::fromJson(withMember(c.golden, "issueDate", json::Json("2025-03-05T13:07:09.000")));
    const Invoice utc = Invoice::fromJson(withMember(c.golden, "issueDate", json::Json("2025-03-05T12:07:09.000Z")));
    QVERIFY(utc.issueDate.isUtc());
    QVERIFY(utc.issueDate.isAtSameMomentAs(local.issueDate));
    // Equality of rows looks at the UTC flag as well as the moment: 13:07:09 local and 12:07:09Z
    // are the same instant but unequal values.
    QVERIFY(!(utc == local));
    QCOMPARE(text(utc.toJson(ValueSerializer::isoText()).at("issueDate")), QByteArray(R"("2025-03-05T12:07:09.000Z")"));
    // Milliseconds carry no zone, so in this form the two rows become the same number.
    QCOMPARE(text(utc.toJson().at("issueDate")), text(local.toJson().at("issueDate")));
}

void RowJsonTest::fractionsOfSecondsAndEarlyDates()
{
    Payment payment = Payment::fromJson(json::parse(readableTable(QStringLiteral("payments")).golden));
    // One microsecond before the epoch separates rounding down from cutting off: rounded down it
    // is -1 in milliseconds and in seconds, cut off it would be 0 in both.
    payment.paidOn = DateTime::fromMicrosecondsSinceEpoch(-1);
    // 250 milliseconds and 5 microseconds give six digits, .250005; a value without microseconds
    // is written with three.
    payment.createdAt = DateTime::local(2025, 3, 1, 9, 30, 0, 250, 5);
    const json::Json iso = payment.toJson(ValueSerializer::isoText());
    QCOMPARE(text(iso.at("createdAt")), QByteArray(R"("2025-03-01T09:30:00.250005")"));
    const json::Json millis = payment.toJson();
    QCOMPARE(text(millis.at("paidOn")), QByteArray("-1"));
    // The database keeps whole seconds, rounded down also before 1970.
    const QList<ColumnValue> columns = payment.toColumns();
    QCOMPARE(columns.at(2).column, QStringLiteral("paid_on"));
    QCOMPARE(std::get<qint64>(columns.at(2).value), qint64(-1));
    QCOMPARE(columns.size(), 6); // the null note is left out
    QCOMPARE(std::get<qint64>(columns.at(5).value), payment.createdAt.secondsSinceEpoch());
    // The ISO text keeps microseconds, so the row comes back equal. The milliseconds form could
    // not do this: -1 there means -1000 microseconds.
    QCOMPARE(Payment::fromJson(iso), payment);
}

// The .moc include below holds the meta-object code of a Q_OBJECT class declared in a .cpp file
// and has to come after the class.
KORVIK_TEST_GUILESS_MAIN(RowJsonTest)
#include "row_json_test.moc"
