/*
 * Checks the database schema by building a new workspace and asking SQLite what it holds and what
 * it refuses. The first group of tests compares the stored CREATE statements and column data with
 * the C++ descriptors and with literal text. The second runs SQL from data rows against triggers,
 * unique indexes, checks and foreign keys, and compares whether it was refused. Each run opens its
 * own WorkspaceFixture, so ids start at 1 and the SQL in the data rows can name them as constants.
 */
#include "core/database/database_errors.h"
#include "core/database/schema/kpo_year.h"
#include "core/database/schema/schema_makers.h"
#include "core/database/schema/workspace_schema.h"
#include "workspace_fixture.h"

#include "test_main.h"

#include <QTimeZone>

using namespace korvik;
using namespace korvik::database;
using namespace korvik::testsupport;

namespace {

// Turns a maker's statement into the text SQLite keeps in sqlite_master, which has no IF NOT
// EXISTS and no closing semicolon: "CREATE TABLE IF NOT EXISTS t (a);" becomes "CREATE TABLE t
// (a)". Without this the exact comparisons below could not match.
QString stored(const QString &statement)
{
    QString s = statement;
    s.replace(QStringLiteral(" IF NOT EXISTS"), QString());
    if (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s;
}

// Seconds since the epoch at midnight in Belgrade, whatever the zone of the machine. For 1 January
// 2025 this is 1735686000, which is 23:00 UTC on 31 December 2024.
qint64 localMidnight(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone("Europe/Belgrade")).toSecsSinceEpoch();
}

} // namespace

class SchemaMakersTest : public QObject
{
    Q_OBJECT

private slots:
    void freshWorkspaceHasTheTablesInCreationOrder()
    {
        WorkspaceFixture w;
        QCOMPARE(w.connection->userVersion(), 37);
        // Ordering by rowid gives the order in which the tables were made. The name filter drops
        // SQLite's own tables, such as sqlite_sequence.
        const QList<SqlRow> rows = w.session->rawSelect(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
        // Sixteen tables whose rows can be read from JSON, and backup_preferences. A new table has
        // to be counted here.
        QCOMPARE(rows.size(), 17);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const schema::TableDescriptor &table = schema::workspaceTables().at(i);
            QCOMPARE(rows.at(i).requireText(QStringLiteral("name")), table.entityName());
            // Compared as text, so even a change of spacing in a declaration fails.
            QCOMPARE(rows.at(i).requireText(QStringLiteral("sql")), stored(table.createStatement()));
        }
    }

    void columnsMatchTheDeclarations()
    {
        WorkspaceFixture w;
        for (const schema::TableDescriptor &table : schema::workspaceTables()) {
            const QList<SqlRow> info = w.session->rawSelect(
                QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {table.entityName()});
            // Stops the test before the loop uses one index for both lists.
            QCOMPARE(info.size(), table.columns().size());
            for (qsizetype i = 0; i < info.size(); ++i) {
                const schema::ColumnDescriptor &c = table.columns().at(i);
                QCOMPARE(info.at(i).requireText(QStringLiteral("name")), c.name);
                QCOMPARE(info.at(i).requireText(QStringLiteral("type")), c.sqlType());
                QCOMPARE(info.at(i).requireBool(QStringLiteral("notnull")), c.isNotNull());
                // Looks just at whether a default exists; its text is covered by the comparison of
                // whole CREATE statements in the test above.
                QCOMPARE(info.at(i).text(QStringLiteral("dflt_value")).has_value(), c.hasDefault());
            }
        }
    }

    void indexesAndTriggersHaveTheirExactStatements()
    {
        WorkspaceFixture w;
        // Listed in creation order, so moving a statement within the makers fails this test just
        // as changing its text does.
        const QStringList expected{
            "CREATE UNIQUE INDEX invoices_source_proforma_unique ON invoices (source_proforma_id) WHERE "
            "source_proforma_id IS NOT NULL",
            "CREATE INDEX invoices_client_id_idx ON invoices (client_id)",
            "CREATE INDEX invoices_status_idx ON invoices (status)",
            "CREATE INDEX invoices_issue_date_idx ON invoices (issue_date)",
            "CREATE UNIQUE INDEX invoices_number_year_unique ON invoices (invoice_number, invoice_year) WHERE "
            "invoice_number IS NOT NULL AND document_kind <> 'advance'",
            "CREATE UNIQUE INDEX advances_number_year_unique ON invoices (company_id, invoice_number, invoice_year) "
            "WHERE invoice_number IS NOT NULL AND document_kind = 'advance'",
            "CREATE INDEX invoice_items_invoice_id_idx ON invoice_items (invoice_id)",
            "CREATE INDEX kpo_entries_entry_date_idx ON kpo_entries (entry_date)",
            "CREATE UNIQUE INDEX kpo_entries_year_number_unique ON kpo_entries (CAST(strftime('%Y', entry_date + "
            "43200, 'unixepoch') AS INTEGER), entry_number)",
            "CREATE INDEX payments_invoice_id_idx ON payments (invoice_id)",
            "CREATE INDEX tax_decisions_obligation_year_idx ON tax_decisions (obligation_id, decision_year, "
            "entered_at)",
            "CREATE INDEX tax_references_year_idx ON tax_references (reference_year)",
            "CREATE INDEX tax_periods_due_status_idx ON tax_periods (due_date, status)",
            "CREATE INDEX bank_accounts_company_id_idx ON bank_accounts (company_id)",
            "CREATE UNIQUE INDEX bank_accounts_default_unique ON bank_accounts (company_id) WHERE is_default = 1",
            "CREATE INDEX invoice_audit_entries_invoice_id_idx ON invoice_audit_entries (invoice_id, changed_at)",
            "CREATE UNIQUE INDEX sef_import_identity ON invoices(company_id, sef_import_environment, "
            "sef_sales_invoice_id) WHERE source = 'sef_import'",
            stored(schema::sefImportImmutableTriggerSql()),
            "CREATE TRIGGER sef_import_items_immutable BEFORE UPDATE ON invoice_items WHEN EXISTS (SELECT 1 FROM "
            "invoices WHERE id = OLD.invoice_id AND source = 'sef_import') BEGIN SELECT RAISE(ABORT, 'SEF imported "
            "items are immutable'); END",
            "CREATE TRIGGER sef_import_allocations_immutable BEFORE UPDATE ON invoice_advance_allocations WHEN EXISTS "
            "(SELECT 1 FROM invoices WHERE id = OLD.final_invoice_id AND source = 'sef_import') AND "
            "(OLD.final_invoice_id IS NOT NEW.final_invoice_id OR OLD.advance_invoice_id IS NOT NEW.advance_invoice_id "
            "OR OLD.applied_amount_minor IS NOT NEW.applied_amount_minor) BEGIN SELECT RAISE(ABORT, 'SEF imported "
            "references are immutable'); END",
        };
        // Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY constraints have a null
        // sql and are left out by the query.
        QStringList actual;
        for (const SqlRow &row :
             w.session->rawSelect(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                                                 "sql IS NOT NULL ORDER BY rowid")))
            actual.append(row.requireText(QStringLiteral("sql")));
        QCOMPARE(actual, expected);

        // The list above takes this trigger's text from the same function and so shows only that
        // the database holds it. Its start, its end and the number of compared columns are pinned
        // here on their own.
        const QString trigger = schema::sefImportImmutableTriggerSql();
        QVERIFY(trigger.startsWith(QStringLiteral("CREATE TRIGGER IF NOT EXISTS sef_import_immutable BEFORE UPDATE ON "
                                                  "invoices WHEN OLD.source = 'sef_import' AND (OLD.source IS NOT "
                                                  "NEW.source OR OLD.company_id IS NOT NEW.company_id OR ")));
        QVERIFY(trigger.endsWith(QStringLiteral(" OR OLD.advance_received_at IS NOT NEW.advance_received_at) BEGIN "
                                                "SELECT RAISE(ABORT, 'SEF imported document is immutable'); END")));
        // One comparison for each guarded column, source and company_id included. IS NOT also sees
        // a change from or to null, where <> would give null and the trigger would not fire. The
        // number changes with the list of guarded columns.
        QCOMPARE(trigger.count(QStringLiteral(" IS NOT NEW.")), 43);
    }

    void makersRunTwiceWithoutChange()
    {
        WorkspaceFixture w;
        // The fixture has already built the whole schema, so these calls are the second run. They
        // must neither throw because an index exists nor change the text or order of what is
        // stored.
        const QString sqlBefore = schemaText(w);
        schema::createIndexes(*w.session);
        schema::createBankAccountIndexes(*w.session);
        schema::createInvoiceAuditIndexes(*w.session);
        schema::createSefImportIndexes(*w.session);
        QCOMPARE(schemaText(w), sqlBefore);
    }

    void importedDocumentGuards_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error"); // empty: the update passes
        // The columns status and paid_at are not compared by the trigger, so an imported invoice
        // can still be marked as paid.
        QTest::newRow("status") << "UPDATE invoices SET status = 'paid' WHERE id = 1"
                                << "";
        QTest::newRow("paid_at") << "UPDATE invoices SET paid_at = 5 WHERE id = 1"
                                 << "";
        // The trigger compares old and new values and does not look at which columns the statement
        // names, so writing back the same values passes.
        QTest::newRow("same values") << "UPDATE invoices SET note = note, client_country = client_country, "
                                        "advance_received_at = advance_received_at WHERE id = 1"
                                     << "";
        QTest::newRow("note") << "UPDATE invoices SET note = 'x' WHERE id = 1"
                              << "SEF imported document is immutable";
        // The fixture gives this column no value, so the old one is null. The row would pass
        // unnoticed if the trigger compared with <>.
        QTest::newRow("country from null") << "UPDATE invoices SET client_country = 'RS' WHERE id = 1"
                                           << "SEF imported document is immutable";
        QTest::newRow("advance cleared") << "UPDATE invoices SET advance_received_at = NULL WHERE id = 1"
                                         << "SEF imported document is immutable";
        // The guard looks at OLD.source and also protects source itself, so a document cannot be
        // relabelled as local to get round it.
        QTest::newRow("source") << "UPDATE invoices SET source = 'local_created' WHERE id = 1"
                                << "SEF imported document is immutable";
        QTest::newRow("local document") << "UPDATE invoices SET note = 'x', total_amount_minor = 1 WHERE id = 2"
                                        << "";
        // The trigger on items has no comparison of values: an update of an imported invoice's
        // item is refused even when nothing changes.
        QTest::newRow("item same values") << "UPDATE invoice_items SET description = description WHERE invoice_id = 1"
                                          << "SEF imported items are immutable";
        QTest::newRow("item of local document") << "UPDATE invoice_items SET description = 'y' WHERE invoice_id = 2"
                                                << "";
        // The triggers are BEFORE UPDATE, so deleting an item is not held back by them.
        QTest::newRow("item delete") << "DELETE FROM invoice_items WHERE invoice_id = 1"
                                     << "";
        // The allocation trigger compares the two invoice links and the amount; released_at is
        // outside it and may change.
        QTest::newRow("allocation released") << "UPDATE invoice_advance_allocations SET released_at = 9 WHERE id = 1"
                                             << "";
        QTest::newRow("allocation amount")
            << "UPDATE invoice_advance_allocations SET applied_amount_minor = 2 WHERE id = 1"
            << "SEF imported references are immutable";
        QTest::newRow("allocation link") << "UPDATE invoice_advance_allocations SET advance_invoice_id = 4 WHERE id = 1"
                                         << "SEF imported references are immutable";
    }

    // Builds one imported and three local invoices, then runs the statement of the data row and
    // compares the trigger's message, or expects no error where that is empty.
    void importedDocumentGuards()
    {
        QFETCH(QString, sql);
        QFETCH(QString, error);
        WorkspaceFixture w;
        Session &s = *w.session;
        const qint64 company = s.insert(QStringLiteral("companies"), {});
        const auto invoice = [&](const char *source, SqlValue advanceReceived) {
            return s.insert(QStringLiteral("invoices"),
                            {cv("company_id", num(company)), cv("source", txt(source)), cv("issue_date", num(1)),
                             cv("supply_date", num(1)), cv("due_date", num(1)), cv("note", txt("n")),
                             cv("advance_received_at", advanceReceived)});
        };
        // The ids are checked because the data rows use them as constants: 1 is the imported
        // invoice, 2 the local one.
        QCOMPARE(invoice("sef_import", num(3)), 1);
        QCOMPARE(invoice("local_created", SqlValue{}), 2);
        // Invoices 3 and 4 serve as advances: the allocation below points to 3, and the
        // "allocation link" row tries to move it to 4.
        invoice("local_created", SqlValue{});
        invoice("local_created", SqlValue{});
        for (qint64 id : {1, 2})
            s.insert(QStringLiteral("invoice_items"),
                     {cv("invoice_id", num(id)), cv("description", txt("d")), cv("unit_price_minor", num(1)),
                      cv("total_amount_minor", num(1))});
        // It belongs to invoice 1 as the final invoice, and that is the link by which the trigger
        // finds out that the document was imported.
        s.insert(QStringLiteral("invoice_advance_allocations"),
                 {cv("final_invoice_id", num(1)), cv("advance_invoice_id", num(3)), cv("applied_amount_minor", num(1)),
                  cv("created_at", num(1))});
        // The guards go with raw SQL too: they live in the file, not in this layer.
        try {
            s.execute(sql);
            // Reached when the statement passed, which is right only for a row without an expected
            // message. In the opposite case, an unexpected refusal, the comparison below fails
            // because its message is not empty.
            QVERIFY2(error.isEmpty(), "the update was not refused");
        } catch (const SqliteError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    // In each row the statements before the last must succeed; lastRefused says whether the last
    // one breaks a unique rule.
    void uniqueIndexes_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("lastRefused");
        // Filled in the order company, number, year, kind. The number stands without quotes, so
        // "NULL" can be passed as a real SQL null.
        const QString inv =
            QStringLiteral("INSERT INTO invoices (company_id, issue_date, supply_date, due_date, "
                           "invoice_number, invoice_year, document_kind) VALUES (%1, 0, 0, 0, %2, %3, '%4')");
        // The index for documents other than advances has no company column, so number 5 of 2025
        // is taken for both companies, and an invoice and a pro-forma share one series.
        QTest::newRow("numbers across companies")
            << QStringList{inv.arg(1).arg(5).arg(2025).arg("invoice"), inv.arg(2).arg(5).arg(2025).arg("proforma")}
            << true;
        // An advance falls under the other partial index, so it may carry the same number as an
        // invoice.
        QTest::newRow("advance beside invoice")
            << QStringList{inv.arg(1).arg(5).arg(2025).arg("invoice"), inv.arg(1).arg(5).arg(2025).arg("advance")}
            << false;
        QTest::newRow("two advances, one company")
            << QStringList{inv.arg(1).arg(5).arg(2025).arg("advance"), inv.arg(1).arg(5).arg(2025).arg("advance")}
            << true;
        // The index for advances does include the company, so each company has its own series
        // there.
        QTest::newRow("two advances, two companies")
            << QStringList{inv.arg(1).arg(5).arg(2025).arg("advance"), inv.arg(2).arg(5).arg(2025).arg("advance")}
            << false;
        // Both indexes skip rows without a number, so there may be many drafts in one year.
        QTest::newRow("drafts without number") << QStringList{inv.arg(1).arg("NULL").arg(2025).arg("invoice"),
                                                              inv.arg(1).arg("NULL").arg(2025).arg("invoice")}
                                               << false;
        const QString conv = QStringLiteral("INSERT INTO invoices (company_id, issue_date, supply_date, due_date, "
                                            "source_proforma_id) VALUES (1, 0, 0, 0, %1)");
        QTest::newRow("same pro-forma twice") << QStringList{conv.arg(9), conv.arg(9)} << true;
        QTest::newRow("no pro-forma twice") << QStringList{conv.arg("NULL"), conv.arg("NULL")} << false;
        const QString bank = QStringLiteral("INSERT INTO bank_accounts (company_id, label, account_number, is_default) "
                                            "VALUES (1, 'r', '%1', %2)");
        // The account numbers differ, which leaves the partial index on is_default = 1 as the
        // reason for the refusal.
        QTest::newRow("two defaults") << QStringList{bank.arg("1").arg(1), bank.arg("2").arg(1)} << true;
        QTest::newRow("many non-defaults")
            << QStringList{bank.arg("1").arg(1), bank.arg("2").arg(0), bank.arg("3").arg(0)} << false;
        // Neither account is a default, and no index in the list above covers account_number, so
        // this refusal comes from a constraint of the table itself.
        QTest::newRow("same number twice") << QStringList{bank.arg("160-1").arg(0), bank.arg("160-1").arg(0)} << true;
        // Account numbers are compared as stored text; the same digits with and without a dash
        // count as two numbers.
        QTest::newRow("dashes differ") << QStringList{bank.arg("160-1").arg(0), bank.arg("1601").arg(0)} << false;
        // The sales invoice id is 77 throughout, so the rows differ just by source and
        // environment.
        const QString sef =
            QStringLiteral("INSERT INTO invoices (company_id, issue_date, supply_date, due_date, source, "
                           "sef_import_environment, sef_sales_invoice_id) VALUES (1, 0, 0, 0, '%1', '%2', 77)");
        QTest::newRow("import twice") << QStringList{sef.arg("sef_import", "demo"), sef.arg("sef_import", "demo")}
                                      << true;
        QTest::newRow("demo and production")
            << QStringList{sef.arg("sef_import", "demo"), sef.arg("sef_import", "production")} << false;
        // The import index covers rows with source 'sef_import', so local rows may repeat the same
        // environment and id.
        QTest::newRow("local copies") << QStringList{sef.arg("local_created", "demo"), sef.arg("local_created", "demo")}
                                      << false;
    }

    void uniqueIndexes()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, lastRefused);
        WorkspaceFixture w;
        // Two companies, with ids 1 and 2, for the statements that name them.
        w.session->insert(QStringLiteral("companies"), {});
        w.session->insert(QStringLiteral("companies"), {});
        // Runs all but the last statement outside the try, so a failure while preparing fails the
        // test and is not taken for the expected refusal.
        for (qsizetype i = 0; i + 1 < statements.size(); ++i)
            w.session->execute(statements.at(i));
        bool refused = false;
        try {
            w.session->execute(statements.last());
        } catch (const SqliteError &e) {
            // Where a refusal is expected, an error of another kind does not count as one.
            refused = e.isConstraintViolation();
        }
        QCOMPARE(refused, lastRefused);
    }

    void turnoverBookNumbersPerLocalYear()
    {
        WorkspaceFixture w;
        // Invoice, number and date are the three values that decide about uniqueness; the others
        // are fixed filler.
        const auto entry = [&](qint64 invoiceId, qint64 number, qint64 date) {
            w.session->insert(QStringLiteral("kpo_entries"),
                              {cv("invoice_id", num(invoiceId)), cv("entry_number", num(number)),
                               cv("entry_date", num(date)), cv("document_number", txt("1/2024")),
                               cv("description", txt("Faktura")), cv("amount_minor", num(100))});
        };
        entry(1, 1, localMidnight(2024, 6, 1));
        // 1 January 2025 at local midnight is still 2024 in UTC; it belongs to 2025.
        entry(2, 1, localMidnight(2025, 1, 1));
        // The C++ function and the SQL expression used by the index have to agree on the year.
        // Here the C++ side is checked on both sides of the year's end; the SQL side follows
        // below.
        QCOMPARE(schema::kpoYearOfSeconds(localMidnight(2025, 1, 1)), 2025);
        QCOMPARE(schema::kpoYearOfSeconds(localMidnight(2024, 12, 31)), 2024);
        // Invoice 3 has no entry yet, so the refusal can come only from the year and number: 1 is
        // already taken in 2024.
        QVERIFY_THROWS_EXCEPTION(SqliteError, entry(3, 1, localMidnight(2024, 12, 31)));
        // Number 2 is free in 2024, so here it is the repeated invoice id that is refused.
        QVERIFY_THROWS_EXCEPTION(SqliteError, entry(1, 2, localMidnight(2024, 7, 1))); // one entry per invoice
        // The index adds 43200 seconds, twelve hours, before taking the UTC year: 23:00 on 31
        // December 2024 becomes 11:00 on 1 January 2025, which gives 2025.
        const qint64 year = w.session
                                ->rawSelect(QStringLiteral("SELECT ") + schema::kpoYearSql() +
                                            QStringLiteral(" AS y FROM kpo_entries WHERE invoice_id = 2"))
                                .first()
                                .requireInteger(QStringLiteral("y"));
        QCOMPARE(year, 2025);
    }

    void checksAndForeignKeys_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        // A boolean column is a plain integer to SQLite; a check has to keep it to 0 and 1.
        QTest::newRow("boolean 2")
            << "INSERT INTO bank_accounts (company_id, label, account_number, is_default) VALUES (1, 'a', 'b', 2)"
            << true;
        // Basis points are hundredths of a percent, so 10000 is a discount of exactly 100 % and
        // still allowed. The next row, 10001, is the first value above the limit.
        QTest::newRow("discount 10000") << "INSERT INTO invoices (company_id, issue_date, supply_date, due_date, "
                                           "simple_discount_basis_points) VALUES (1, 0, 0, 0, 10000)"
                                        << false;
        QTest::newRow("discount 10001") << "INSERT INTO invoices (company_id, issue_date, supply_date, due_date, "
                                           "simple_discount_basis_points) VALUES (1, 0, 0, 0, 10001)"
                                        << true;
        QTest::newRow("item discount -1") << "INSERT INTO invoice_items (invoice_id, description, unit_price_minor, "
                                             "total_amount_minor, discount_basis_points) VALUES (1, 'a', 1, 1, -1)"
                                          << true;
        QTest::newRow("allocation 0") << "INSERT INTO invoice_advance_allocations (final_invoice_id, "
                                         "advance_invoice_id, applied_amount_minor, created_at) VALUES (1, 2, 0, 0)"
                                      << true;
        // Amount 5 is valid, so it is the equal pair of ids that is refused.
        QTest::newRow("allocation to itself")
            << "INSERT INTO invoice_advance_allocations (final_invoice_id, advance_invoice_id, applied_amount_minor, "
               "created_at) VALUES (1, 1, 5, 0)"
            << true;
        // Passes with foreign keys switched on, so these two links are not foreign keys. It also
        // shows that the two refusals above do not come from missing invoices.
        QTest::newRow("allocation to missing invoice")
            << "INSERT INTO invoice_advance_allocations (final_invoice_id, advance_invoice_id, applied_amount_minor, "
               "created_at) VALUES (71, 72, 5, 0)"
            << false;
        QTest::newRow("missing client") << "INSERT INTO invoices (company_id, client_id, issue_date, supply_date, "
                                           "due_date) VALUES (1, 999, 0, 0, 0)"
                                        << true;
        QTest::newRow("missing company of account")
            << "INSERT INTO bank_accounts (company_id, label, account_number) VALUES (5, 'a', 'b')" << true;
        // Company 1 exists, so the capital letter in 'Demo' is what fails. The statement names no
        // columns and so depends on their order and number in the table.
        QTest::newRow("environment case")
            << "INSERT INTO sef_sync_ledgers VALUES (1, 'Demo', 't', '{}', 0, 0, 0)" << true;
        // Audit entries, unlike allocations, must point to an existing invoice.
        QTest::newRow("audit of missing invoice")
            << "INSERT INTO invoice_audit_entries (invoice_id, action, old_values, new_values, changed_at) VALUES (42, "
               "'edited', '{}', '{}', 0)"
            << true;
        // Repeats the period that the test has already inserted; on a fresh database without that
        // row it would pass.
        QTest::newRow("period twice")
            << "INSERT INTO tax_periods (obligation_id, obligation_year, period_label, due_date, "
               "original_assessed_amount_minor, assessed_amount_minor, recipient, recipient_account, payment_code, "
               "model, purpose) VALUES (1, 2025, 'x', 0, 1, 1, 'r', 'a', 'c', 'm', 'p')"
            << true;
    }

    void checksAndForeignKeys()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        WorkspaceFixture w;
        w.session->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        w.session->insert(QStringLiteral("companies"), {});
        // Becomes obligation 1, the parent that the period below and the "period twice" row refer
        // to.
        w.session->execute(QStringLiteral(
            "INSERT INTO tax_obligations (name, recurrence_type, valid_from) VALUES ('p', 'annual', 0)"));
        w.session->execute(
            QStringLiteral("INSERT INTO tax_periods (obligation_id, obligation_year, period_label, due_date, "
                           "original_assessed_amount_minor, assessed_amount_minor, recipient, recipient_account, "
                           "payment_code, model, purpose) VALUES (1, 2025, 'x', 0, 1, 1, 'r', 'a', 'c', 'm', 'p')"));
        bool failed = false;
        try {
            w.session->execute(sql);
        } catch (const SqliteError &e) {
            failed = e.isConstraintViolation();
        }
        QCOMPARE(failed, refused);
    }

private:
    // All objects, in creation order, as one text. Automatic indexes have a null sql and add an
    // empty line, so a change in their number or place still shows.
    static QString schemaText(WorkspaceFixture &w)
    {
        QStringList all;
        for (const SqlRow &row : w.session->rawSelect(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY rowid")))
            all.append(row.text(QStringLiteral("sql")).value_or(QString()));
        return all.join(QLatin1Char('\n'));
    }
};

KORVIK_TEST_GUILESS_MAIN(SchemaMakersTest)
#include "schema_makers_test.moc"
