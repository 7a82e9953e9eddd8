/*
 * Checks the typed rows and their companions without opening a database. Golden JSON texts and
 * insert forms give rows and companions, toColumns turns these into column and value pairs, and
 * the tests compare names, order and values; in the other direction, hand-built SqlRow objects go
 * through fromSqlRow. Much of it turns on the difference between an absent field, which is not
 * written, and a present null, which writes NULL. The row reader also remembers the last header it
 * saw, so one test reads several results in a deliberate order.
 */
#include "core/database/database_errors.h"
#include "core/database/schema/workspace_schema.h"
#include "core/errors/errors.h"
#include "row_test_support.h"
#include "test_main.h"

using namespace korvik;
using namespace korvik::database;
using namespace korvik::database::testdata;

namespace {

// "column=value" for each written column, so one QCOMPARE shows names, order and values.
QStringList described(const QList<ColumnValue> &columns)
{
    // Values are printed bare: a NULL shows as null, a true flag as 1, and an empty text as
    // nothing after the equals sign. A text that reads null would look the same as a NULL, so keep
    // it out of the expected lists.
    QStringList out;
    for (const ColumnValue &c : columns) {
        out.append(c.column + u'=' + sqlValueText(c.value));
    }
    return out;
}

QStringList names(const QList<ColumnValue> &columns)
{
    QStringList out;
    for (const ColumnValue &c : columns) {
        out.append(c.column);
    }
    return out;
}

// Money and flags cannot be set by a lossy conversion: 12.5 does not become 12, 1 not true.
static_assert(!std::is_convertible_v<double, Value<qint64>>);
// The nullable form needs its own check, because std::optional<qint64> by itself accepts a double.
static_assert(!std::is_convertible_v<double, Value<std::optional<qint64>>>);
static_assert(!std::is_convertible_v<int, Value<bool>>);
// An int only widens to qint64, so plain literals such as the 1000 and 900 of the invoice item
// below compile.
static_assert(std::is_convertible_v<int, Value<qint64>>);
static_assert(std::is_convertible_v<std::nullopt_t, Value<std::optional<QString>>>);
static_assert(!std::is_convertible_v<std::nullopt_t, Value<QString>>);

// Local midnight, so the epoch seconds depend on the time zone of the machine. The expected texts
// use march1Seconds for this reason; a number written out would match in one zone and fail in
// another.
const DateTime march1 = DateTime::local(2025, 3, 1);
const QString march1Seconds = QString::number(DateTime::local(2025, 3, 1).secondsSinceEpoch());

template <class Row> Row golden(const char *text)
{
    return Row::fromJson(json::parse(QByteArray(text)));
}

// An invoice whose 58 nullable fields are all null.
Invoice bareInvoice()
{
    // The nullable columns are taken from the schema, so a new one is nulled without a change
    // here. The counts 58 and 85 in the tests below do have to follow it.
    json::Json j = json::parse(QByteArray(goldenInvoice));
    for (const schema::ColumnDescriptor &column : schema::invoicesTable().columns()) {
        if (column.nullable) {
            j[json::toUtf8(column.fieldName())] = nullptr;
        }
    }
    return Invoice::fromJson(j);
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot ending in _data
// is not a test itself: it fills the table for the slot of the same name, which then runs once for
// each row.
class RowCompanionTest : public QObject
{
    Q_OBJECT

private slots:
    void insertForms_data();
    void insertForms();
    void rowColumnsLeaveNullsOut();
    void companionOfARowWritesEveryColumn();
    void textForms();
    void copyWith();
    void equalityAndHash();
    void readingResultRows();
    void nullInANotNullColumnFailsTheRead();
    void resultsOfOtherShapesAreReadByTheirOwnColumns();
};

void RowCompanionTest::insertForms_data()
{
    QTest::addColumn<QStringList>("actual");
    QTest::addColumn<QStringList>("expected");
    const QString m = march1Seconds;

    // The due days are not an argument, yet they are written as 0. Left out, the column would take
    // its database default instead, so the 0 is part of what this insert form promises.
    QTest::newRow("invoice: four required values and due days 0")
        << described(InvoicesCompanion::insert(1, march1, march1, march1).toColumns())
        << QStringList{u"company_id=1"_qs, u"issue_date="_qs + m, u"supply_date="_qs + m, u"due_date="_qs + m,
                       u"due_days=0"_qs};
    // The options are passed last, but source_proforma_id goes out first and client_name last, as
    // the table orders them. The null client name is present and so is written, not dropped.
    // Designated initializers must follow declaration order too, or the call does not compile.
    QTest::newRow("invoice: options stand in column order")
        << described(InvoicesCompanion::insert(
                         2, march1, march1, march1,
                         {.sourceProformaId = qint64(4), .status = QStringLiteral("sent"), .clientName = std::nullopt})
                         .toColumns())
        << QStringList{u"source_proforma_id=4"_qs, u"company_id=2"_qs,  u"status=sent"_qs, u"issue_date="_qs + m,
                       u"supply_date="_qs + m,     u"due_date="_qs + m, u"due_days=0"_qs,  u"client_name=null"_qs};
    QTest::newRow("catalog item") << described(
                                         CatalogItemsCompanion::insert(u"service"_qs, u"Konsultacije"_qs).toColumns())
                                  << QStringList{u"kind=service"_qs, u"name=Konsultacije"_qs};
    QTest::newRow("catalog item with currency")
        << described(CatalogItemsCompanion::insert(u"product"_qs, u"Kabl"_qs,
                                                   {.priceMinor = qint64(1250), .currency = u"EUR"_qs})
                         .toColumns())
        << QStringList{u"kind=product"_qs, u"name=Kabl"_qs, u"price_minor=1250"_qs, u"currency=EUR"_qs};
    QTest::newRow("company: nothing, a row of defaults")
        << described(CompaniesCompanion::insert().toColumns()) << QStringList{};
    QTest::newRow("client") << described(ClientsCompanion::insert(u"Kupac d.o.o."_qs).toColumns())
                            << QStringList{u"name=Kupac d.o.o."_qs};
    QTest::newRow("bank account")
        << described(
               BankAccountsCompanion::insert(1, u"Glavni račun"_qs, u"160-1-11"_qs, {.isDefault = true}).toColumns())
        << QStringList{u"company_id=1"_qs, u"label=Glavni račun"_qs, u"account_number=160-1-11"_qs, u"is_default=1"_qs};
    QTest::newRow("invoice item") << described(InvoiceItemsCompanion::insert(7, u"Usluga"_qs, 1000, 900).toColumns())
                                  << QStringList{u"invoice_id=7"_qs, u"description=Usluga"_qs,
                                                 u"unit_price_minor=1000"_qs, u"total_amount_minor=900"_qs};
    QTest::newRow("payment") << described(PaymentsCompanion::insert(7, 500).toColumns())
                             << QStringList{u"invoice_id=7"_qs, u"amount_minor=500"_qs};
    QTest::newRow("kpo entry")
        << described(KpoEntriesCompanion::insert(7, 1, march1, u"1/2025"_qs, u"Faktura 1/2025"_qs, 12000).toColumns())
        << QStringList{u"invoice_id=7"_qs,
                       u"entry_number=1"_qs,
                       u"entry_date="_qs + m,
                       u"document_number=1/2025"_qs,
                       u"description=Faktura 1/2025"_qs,
                       u"amount_minor=12000"_qs};
    // The null goods amount is passed last, yet its column is written, and written first. If
    // toColumns tested for null instead of absence, it would drop the column.
    QTest::newRow("kpo entry with a null goods amount")
        << names(KpoEntriesCompanion::insert(7, 1, march1, u"1"_qs, u"d"_qs, 1, {.productAmountMinor = std::nullopt})
                     .toColumns())
        << QStringList{u"product_amount_minor"_qs, u"invoice_id"_qs,  u"entry_number"_qs, u"entry_date"_qs,
                       u"document_number"_qs,      u"description"_qs, u"amount_minor"_qs};
    QTest::newRow("advance allocation")
        << names(InvoiceAdvanceAllocationsCompanion::insert(3, 2, 100, march1).toColumns())
        << QStringList{u"final_invoice_id"_qs, u"advance_invoice_id"_qs, u"applied_amount_minor"_qs, u"created_at"_qs};
    QTest::newRow("audit entry")
        << names(InvoiceAuditEntriesCompanion::insert(3, u"edited"_qs, u"{}"_qs, u"{}"_qs, march1).toColumns())
        << QStringList{u"invoice_id"_qs, u"action"_qs, u"old_values"_qs, u"new_values"_qs, u"changed_at"_qs};
    QTest::newRow("tax obligation")
        << names(TaxObligationsCompanion::insert(u"Porez"_qs, u"monthly"_qs, march1).toColumns())
        << QStringList{u"name"_qs, u"recurrence_type"_qs, u"valid_from"_qs};
    QTest::newRow("tax decision") << names(TaxDecisionsCompanion::insert(1, 2025, 100, u"r"_qs, u"a"_qs, u"253"_qs,
                                                                         u"97"_qs, u"p"_qs, march1, march1)
                                               .toColumns())
                                  << QStringList{u"obligation_id"_qs, u"decision_year"_qs,     u"amount_minor"_qs,
                                                 u"recipient"_qs,     u"recipient_account"_qs, u"payment_code"_qs,
                                                 u"model"_qs,         u"purpose_template"_qs,  u"effective_from"_qs,
                                                 u"entered_at"_qs};
    QTest::newRow("tax reference") << names(TaxReferencesCompanion::insert(1, 2025, u"97-1"_qs).toColumns())
                                   << QStringList{u"decision_id"_qs, u"reference_year"_qs, u"reference_number"_qs};
    // Both options land among the required columns: the month between the year and the label, the
    // payer just before the recipient. The payer is a present null and is therefore listed.
    QTest::newRow("tax period") << names(TaxPeriodsCompanion::insert(
                                             1, 2025, u"Mart 2025."_qs, march1, 100, 100, u"r"_qs, u"a"_qs, u"253"_qs,
                                             u"97"_qs, u"p"_qs, {.obligationMonth = qint64(3), .payer = std::nullopt})
                                             .toColumns())
                                << QStringList{u"obligation_id"_qs,
                                               u"obligation_year"_qs,
                                               u"obligation_month"_qs,
                                               u"period_label"_qs,
                                               u"due_date"_qs,
                                               u"original_assessed_amount_minor"_qs,
                                               u"assessed_amount_minor"_qs,
                                               u"payer"_qs,
                                               u"recipient"_qs,
                                               u"recipient_account"_qs,
                                               u"payment_code"_qs,
                                               u"model"_qs,
                                               u"purpose"_qs};
    QTest::newRow("backup preference: only id 1")
        << described(BackupPreferencesCompanion::insert({.id = qint64(1)}).toColumns()) << QStringList{u"id=1"_qs};
    QTest::newRow("sef ledger: seven columns, never the rowid")
        << names(
               SefSyncLedgersCompanion::insert(1, u"demo"_qs, u"101"_qs, u"{}"_qs, march1, march1, march1).toColumns())
        << QStringList{u"company_id"_qs,   u"environment"_qs,       u"supplier_tax_id"_qs, u"documents_json"_qs,
                       u"history_from"_qs, u"completed_through"_qs, u"checked_at"_qs};
    // The rowid is a field of the companion and appears in its toString, but toColumns passes over
    // it even when it is present, so the 9 never reaches SQL.
    QTest::newRow("sef ledger with a rowid set still writes no rowid")
        << names(SefSyncLedgersCompanion{.documentsJson = u"{}"_qs, .rowid = qint64(9)}.toColumns())
        << QStringList{u"documents_json"_qs};
    QTest::newRow("general form: one present field")
        << described(KpoEntriesCompanion{.description = u"x"_qs}.toColumns()) << QStringList{u"description=x"_qs};
    QTest::newRow("general form: a present null writes NULL")
        << described(InvoiceAdvanceAllocationsCompanion{.releasedAt = std::nullopt}.toColumns())
        << QStringList{u"released_at=null"_qs};
    // No due_days=0 here: the insert form adds that value, the general form does not.
    QTest::newRow("general form: nothing present") << described(InvoicesCompanion{}.toColumns()) << QStringList{};
    QTest::newRow("incoming invoice: general form only")
        << names(IncomingInvoicesCompanion{.companyId = qint64(1), .supplierId = qint64(2), .note = u""_qs}.toColumns())
        << QStringList{u"company_id"_qs, u"supplier_id"_qs, u"note"_qs};
}

void RowCompanionTest::insertForms()
{
    QFETCH(QStringList, actual);
    QFETCH(QStringList, expected);
    QCOMPARE(actual, expected);
}

// Handed to an update as a row, null fields are left out, so the stored values stay.
void RowCompanionTest::rowColumnsLeaveNullsOut()
{
    const Invoice bare = bareInvoice();
    // An invoice has 85 columns, 58 of them nullable. With all of those null, 85 - 58 = 27 are
    // left to write.
    QCOMPARE(bare.toColumns().size(), 27);
    QVERIFY(!names(bare.toColumns()).contains(u"client_id"_qs));
    // Building the entry in a lambda lets the changed copy be const. With both nullable fields
    // null, the row writes 12 - 2 = 10 columns, while its companion writes all 12, two of them as
    // NULL.
    const KpoEntry entry = [] {
        KpoEntry e = golden<KpoEntry>(goldenKpoEntry);
        e.productAmountMinor = std::nullopt;
        e.voidedAt = std::nullopt;
        return e;
    }();
    QCOMPARE(entry.toColumns().size(), 10);
    QCOMPARE(entry.toCompanion().toColumns().size(), 12);
    QCOMPARE(golden<TaxDecision>(goldenTaxDecision).toColumns().size(), 12);

    // An empty turnover kind (the line follows its document) is a value, not a null.
    InvoiceItem item = golden<InvoiceItem>(goldenInvoiceItem);
    item.turnoverKind = u""_qs;
    // turnover_kind is the first column of the table, so it heads the list whenever it is written.
    // Had the empty text been taken for a null, another column would stand first.
    QCOMPARE(described(item.toColumns()).first(), u"turnover_kind="_qs);
    QCOMPARE(item.toCompanion().turnoverKind.value(), std::optional<QString>(u""_qs));
    item.turnoverKind = std::nullopt;
    QVERIFY(!names(item.toColumns()).contains(u"turnover_kind"_qs));
    QCOMPARE(item.toCompanion().turnoverKind.value(), std::optional<QString>());
}

// toCompanion makes every field present, nulls as present nulls, so a restore writes each
// column explicitly; with nullToAbsent the nulls are left to the defaults instead.
void RowCompanionTest::companionOfARowWritesEveryColumn()
{
    const Invoice bare = bareInvoice();
    const QList<ColumnValue> all = bare.toCompanion().toColumns();
    QCOMPARE(all.size(), 85);
    QCOMPARE(std::count_if(all.begin(), all.end(), [](const ColumnValue &c) { return isNull(c.value); }), 58);
    // With nullToAbsent the 58 nulls become absent, which leaves the same 27 columns, in the same
    // order, as the row's own toColumns.
    QCOMPARE(names(bare.toCompanion(true).toColumns()), names(bare.toColumns()));
    const InvoicesCompanion companion = bare.toCompanion();
    // The field is present although its value is null. Whether a column will be written is
    // therefore a question for isPresent(), not for the value.
    QVERIFY(companion.clientId.isPresent());
    QCOMPARE(companion.clientId.value(), std::optional<qint64>());
    QCOMPARE(companion.dueDays.value(), bare.dueDays);
}

void RowCompanionTest::textForms()
{
    // Description and price are never assigned and print as null. A row has no absent state; the
    // companion text further down does, and keeps Value.absent() apart from Value(null).
    CatalogItem item;
    item.id = 3;
    item.kind = u"service"_qs;
    item.name = u"Konsultacije"_qs;
    item.unit = u"sat"_qs;
    item.currency = u"RSD"_qs;
    QCOMPARE(item.toString(), u"CatalogItem(id: 3, kind: service, name: Konsultacije, description: null, unit: sat, "
                              u"priceMinor: null, currency: RSD)"_qs);
    QCOMPARE(CatalogItemsCompanion::insert(u"service"_qs, u"Konsultacije"_qs, {.priceMinor = std::nullopt}).toString(),
             u"CatalogItemsCompanion(id: Value.absent(), kind: Value(service), name: Value(Konsultacije), "
             u"description: Value.absent(), unit: Value.absent(), priceMinor: Value(null), "
             u"currency: Value.absent())"_qs);
    // Dates print with milliseconds even when there are none, as in 09:03:21.000. Checking the two
    // ends pins the first and last fields without repeating the whole text.
    const Payment payment = golden<Payment>(goldenPayment);
    QVERIFY(payment.toString().startsWith(u"Payment(id: 1, invoiceId: 1, paidOn: 2025-03-04 09:03:21.000, "_qs));
    QVERIFY(payment.toString().endsWith(u", note: null, createdAt: 2025-03-08 09:07:49.000)"_qs));
    const QString ledger = SefSyncLedgersCompanion{}.toString();
    QVERIFY(ledger.startsWith(u"SefSyncLedgersCompanion(companyId: Value.absent(), "_qs));
    QVERIFY(ledger.endsWith(u", checkedAt: Value.absent(), rowid: Value.absent())"_qs));
    const QString invoice = golden<Invoice>(goldenInvoice).toString();
    QVERIFY(invoice.startsWith(u"Invoice(sourceProformaId: 7, fixedDiscountRsdMinor: 14, "_qs));
    QVERIFY(invoice.endsWith(
        u"emailedTo: null, createdAt: 2025-03-04 09:24:48.000, updatedAt: 2025-03-05 09:25:55.000)"_qs));
    // Each field name is followed by a colon and a space, so the count equals the 85 fields. Times
    // such as 09:24:48 have colons without a space and do not count, but a golden value containing
    // a colon and a space would raise the number.
    QCOMPARE(invoice.count(u": "_qs), 85);
}

void RowCompanionTest::copyWith()
{
    const Invoice invoice = golden<Invoice>(goldenInvoice);
    const Invoice paid = invoice.copyAsPaid();
    QCOMPARE(paid.status, u"paid"_qs);
    // The expected row differs from the source in its status alone, so the comparison also shows
    // that copyAsPaid leaves the payment time and the update time as they were.
    Invoice expected = invoice;
    expected.status = u"paid"_qs;
    QCOMPARE(paid, expected);
    QCOMPARE(paid.copyAsPaid(), paid);

    const KpoEntry entry = golden<KpoEntry>(goldenKpoEntry);
    const KpoEntry moved = entry.copyWith(march1);
    QCOMPARE(moved.entryDate, march1);
    // Putting the old date back must give the old row again, which proves that copyWith changed no
    // other field.
    KpoEntry sameButDate = moved;
    sameButDate.entryDate = entry.entryDate;
    QCOMPARE(sameButDate, entry);
}

void RowCompanionTest::equalityAndHash()
{
    const Invoice a = golden<Invoice>(goldenInvoice);
    const Invoice b = golden<Invoice>(goldenInvoice);
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    Invoice later = a;
    later.updatedAt = a.updatedAt.addSeconds(1);
    QVERIFY(!(later == a));
    Invoice utc = a;
    // The same instant marked as UTC does not equal the local one, so comparing rows also catches
    // a date that was read with the wrong flag.
    utc.issueDate = a.issueDate.toUtc();
    QVERIFY(!(utc == a));
    Invoice nulled = a;
    nulled.note = std::nullopt;
    QVERIFY(!(nulled == a));
    // Unequal rows may share a hash by chance. For this fixed row the check shows that the note
    // takes part in it.
    QVERIFY(qHash(nulled) != qHash(a));
}

void RowCompanionTest::readingResultRows()
{
    const qint64 seconds = march1.secondsSinceEpoch();
    // Joined selects read under "table.column"; a missing nullable key reads as null.
    const SqlRow joined({u"p.id"_qs, u"p.invoice_id"_qs, u"p.paid_on"_qs, u"p.amount_minor"_qs, u"p.method"_qs,
                         u"p.created_at"_qs, u"id"_qs},
                        {qint64(4), qint64(9), SqlValue{}, qint64(250), u"bank_transfer"_qs, seconds, qint64(77)});
    // The prefix p selects p.id, which is 4; the bare id 77 in the same row must not be taken.
    // paid_on is in the header with a NULL, note is not in the header at all, and both give an
    // empty optional.
    const Payment payment = Payment::fromSqlRow(joined, u"p"_qs);
    QCOMPARE(payment.id, qint64(4));
    QCOMPARE(payment.paidOn, std::optional<DateTime>());
    QCOMPARE(payment.note, std::optional<QString>());
    QCOMPARE(payment.createdAt, march1);
    QVERIFY(!payment.createdAt.isUtc());

    // Integers: a real is truncated toward zero, a text parsed; booleans: any non-zero is true.
    const SqlRow loose({u"id"_qs, u"decision_id"_qs, u"reference_year"_qs, u"reference_number"_qs},
                       {2.9, u"12"_qs, qint64(2025), qint64(97)});
    // Traced through the reader, the real 2.9 gives 2, the text 12 gives the number 12, and the
    // integer 97 read for a text field gives the text 97.
    const TaxReference reference = TaxReference::fromSqlRow(loose);
    QCOMPARE(reference.id, qint64(2));
    QCOMPARE(reference.decisionId, qint64(12));
    QCOMPARE(reference.referenceNumber, u"97"_qs);
    TaxObligation obligation = golden<TaxObligation>(goldenTaxObligation);
    QList<ColumnValue> columns = obligation.toColumns();
    // Names and values must stay parallel, since SqlRow pairs them by position. Null fields are in
    // neither list and are read back as null.
    QStringList keys = names(columns);
    QList<SqlValue> values;
    for (const ColumnValue &c : columns) {
        // 2 is neither 0 nor 1, so a reader that compared the flag with 1 would give false here.
        values.append(c.column == u"active" ? SqlValue(qint64(2)) : c.value);
    }
    const TaxObligation read = TaxObligation::fromSqlRow(SqlRow(keys, values));
    QVERIFY(read.active);
    QCOMPARE(read.validFrom, obligation.validFrom);
    QCOMPARE(read.scheduleJson, obligation.scheduleJson);
}

void RowCompanionTest::resultsOfOtherShapesAreReadByTheirOwnColumns()
{
    // The reader keeps the positions of the last header it saw: a result of another column
    // order, another prefix, or a new result of the same keys is looked up anew.
    const qint64 seconds = march1.secondsSinceEpoch();
    // The second header is the first one reversed, and the third begins with a foreign x.id that
    // shifts the rest by one. Stale positions would therefore show: with the places of the first
    // header, the joined row would yield 99 for the id and 40 for the amount.
    const QStringList bare{u"id"_qs, u"invoice_id"_qs, u"amount_minor"_qs, u"method"_qs, u"created_at"_qs};
    const QStringList reordered{u"created_at"_qs, u"method"_qs, u"amount_minor"_qs, u"invoice_id"_qs, u"id"_qs};
    const QStringList prefixed{u"x.id"_qs,           u"p.id"_qs,     u"p.invoice_id"_qs,
                               u"p.amount_minor"_qs, u"p.method"_qs, u"p.created_at"_qs};
    // One header object serves both rows, like two rows of one result, so positions found for the
    // first also hold for the second.
    const auto header = SqlRow::makeHeader(bare);
    const SqlRow first(header, {qint64(1), qint64(10), qint64(100), u"cash"_qs, seconds});
    const SqlRow sameResult(header, {qint64(2), qint64(20), qint64(200), u"card"_qs, seconds});
    const SqlRow other(reordered, {seconds, u"bank"_qs, qint64(300), qint64(30), qint64(3)});
    const SqlRow joined(prefixed, {qint64(99), qint64(4), qint64(40), qint64(400), u"giro"_qs, seconds});

    QCOMPARE(Payment::fromSqlRow(first).amountMinor, qint64(100));
    QCOMPARE(Payment::fromSqlRow(sameResult).method, u"card"_qs);
    const Payment fromOther = Payment::fromSqlRow(other);
    // amount_minor has index 2 in both orders and would not reveal stale positions, so the id, the
    // invoice id and the method are compared instead.
    QCOMPARE(fromOther.id, qint64(3));
    QCOMPARE(fromOther.invoiceId, qint64(30));
    QCOMPARE(fromOther.method, u"bank"_qs);
    const Payment fromJoined = Payment::fromSqlRow(joined, u"p"_qs);
    QCOMPARE(fromJoined.id, qint64(4));
    QCOMPARE(fromJoined.amountMinor, qint64(400));
    // Returning to the first header after two others shows that the remembered positions are
    // replaced on a change and not just filled once.
    QCOMPARE(Payment::fromSqlRow(first).invoiceId, qint64(10));
    try {
        (void)Payment::fromSqlRow(joined); // no bare "id" in this result
        QFAIL("a missing NOT NULL column was read");
    } catch (const NullValueError &error) {
        // Without a prefix the reader looks for a bare id. The header has x.id and p.id only, and
        // a column that is not there counts as null, which a NOT NULL field refuses.
        QCOMPARE(error.message(), u"Null value in the non-null column id"_qs);
    }
}

void RowCompanionTest::nullInANotNullColumnFailsTheRead()
{
    const SqlRow row({u"id"_qs, u"decision_id"_qs, u"reference_year"_qs, u"reference_number"_qs},
                     {qint64(1), qint64(1), SqlValue{}, u"97"_qs});
    try {
        (void)TaxReference::fromSqlRow(row);
        QFAIL("a NULL in a NOT NULL column was read");
    } catch (const NullValueError &error) {
        // The column is in the header this time and its value is NULL. The error must name the
        // column, so that the bad value can be found.
        QVERIFY2(error.message().contains(u"reference_year"_qs), qPrintable(error.message()));
    }
}

// Q_OBJECT is used in a .cpp, so moc writes its code to the .moc file, which has to be included
// after the class it refers to.
KORVIK_TEST_GUILESS_MAIN(RowCompanionTest)
#include "row_companion_test.moc"
