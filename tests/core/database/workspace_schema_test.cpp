/*
 * Pins the declared workspace schema to expected names, order, counts and SQL text, using the
 * table descriptors alone; no database is opened. Tables are looked up by name or through their
 * own functions, and what the descriptors report is compared with values written out by hand. Two
 * of the tests are driven by the functions ending in _data: Qt Test runs such a function first and
 * then calls its test once per row. A change to a pinned name, count, required column or
 * definition needs the matching expectation changed here too.
 */
#include "core/database/schema/workspace_schema.h"

#include "test_main.h"

using namespace korvik::database::schema;

class WorkspaceSchemaTest : public QObject
{
    Q_OBJECT

private slots:
    // The whole list is compared at once, so an added, dropped, renamed or moved table fails. A
    // table such as bank_accounts, whose foreign key names companies, stands after the table it
    // refers to.
    void tablesInCreationOrder()
    {
        QStringList names;
        for (const TableDescriptor &t : workspaceTables())
            names.append(t.entityName());
        const QStringList expected{
            QStringLiteral("catalog_items"),
            QStringLiteral("companies"),
            QStringLiteral("clients"),
            QStringLiteral("bank_accounts"),
            QStringLiteral("invoices"),
            QStringLiteral("invoice_items"),
            QStringLiteral("incoming_invoices"),
            QStringLiteral("kpo_entries"),
            QStringLiteral("payments"),
            QStringLiteral("invoice_advance_allocations"),
            QStringLiteral("invoice_audit_entries"),
            QStringLiteral("tax_obligations"),
            QStringLiteral("tax_decisions"),
            QStringLiteral("tax_references"),
            QStringLiteral("tax_periods"),
            QStringLiteral("backup_preferences"),
            QStringLiteral("sef_sync_ledgers"),
        };
        QCOMPARE(names, expected);
    }

    // A row holds the number of columns, how many of them are NOT NULL, and the columns an insert
    // must supply, in declaration order. The row's name is only a label: "audit" tests
    // invoice_audit_entries.
    void columnCounts_data()
    {
        // Values are streamed in the order the columns are added here. Qt Test stores a plain
        // literal as a QString, which is why the table column has that type.
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("notNull");
        QTest::addColumn<QStringList>("required");
        // Of the 4 NOT NULL columns only kind and name must be supplied; currency is one of the
        // others, since it defaults to 'RSD'.
        QTest::newRow("catalog_items") << "catalog_items" << 7 << 4 << QStringList{"kind", "name"};
        // An empty list means an insert may leave out every column, although 27 of them are NOT
        // NULL.
        QTest::newRow("companies") << "companies" << 43 << 27 << QStringList{};
        QTest::newRow("clients") << "clients" << 15 << 6 << QStringList{"name"};
        QTest::newRow("bank_accounts") << "bank_accounts" << 11 << 7
                                       << QStringList{"company_id", "label", "account_number"};
        QTest::newRow("invoices") << "invoices" << 85 << 27
                                  << QStringList{"company_id", "issue_date", "supply_date", "due_date"};
        QTest::newRow("invoice_items") << "invoice_items" << 15 << 8
                                       << QStringList{"invoice_id", "description", "unit_price_minor",
                                                      "total_amount_minor"};
        QTest::newRow("incoming_invoices")
            << "incoming_invoices" << 15 << 12
            << QStringList{"company_id", "supplier_id", "supplier_name",     "supplier_number",
                           "issue_date", "due_date",    "total_amount_minor"};
        QTest::newRow("kpo_entries") << "kpo_entries" << 12 << 10
                                     << QStringList{"invoice_id",      "entry_number", "entry_date",
                                                    "document_number", "description",  "amount_minor"};
        QTest::newRow("payments") << "payments" << 7 << 5 << QStringList{"invoice_id", "amount_minor"};
        QTest::newRow("allocations") << "invoice_advance_allocations" << 6 << 5
                                     << QStringList{"final_invoice_id", "advance_invoice_id", "applied_amount_minor",
                                                    "created_at"};
        QTest::newRow("audit") << "invoice_audit_entries" << 6 << 6
                               << QStringList{"invoice_id", "action", "old_values", "new_values", "changed_at"};
        QTest::newRow("tax_obligations") << "tax_obligations" << 11 << 7
                                         << QStringList{"name", "recurrence_type", "valid_from"};
        QTest::newRow("tax_decisions") << "tax_decisions" << 12 << 12
                                       << QStringList{"obligation_id", "decision_year",     "amount_minor",
                                                      "recipient",     "recipient_account", "payment_code",
                                                      "model",         "purpose_template",  "effective_from",
                                                      "entered_at"};
        QTest::newRow("tax_references") << "tax_references" << 4 << 4
                                        << QStringList{"decision_id", "reference_year", "reference_number"};
        QTest::newRow("tax_periods") << "tax_periods" << 28 << 17
                                     << QStringList{"obligation_id",
                                                    "obligation_year",
                                                    "period_label",
                                                    "due_date",
                                                    "original_assessed_amount_minor",
                                                    "assessed_amount_minor",
                                                    "recipient",
                                                    "recipient_account",
                                                    "payment_code",
                                                    "model",
                                                    "purpose"};
        QTest::newRow("backup_preferences") << "backup_preferences" << 8 << 5 << QStringList{};
        // All 7 columns are NOT NULL and all 7 are required: the key is made of company_id and
        // environment, so there is no generated id to leave out.
        QTest::newRow("sef_sync_ledgers")
            << "sef_sync_ledgers" << 7 << 7
            << QStringList{"company_id",   "environment",       "supplier_tax_id", "documents_json",
                           "history_from", "completed_through", "checked_at"};
    }

    // One pass over the columns counts the NOT NULL ones and collects the required names, which
    // keeps them in declaration order for the list comparison at the end.
    void columnCounts()
    {
        QFETCH(QString, table);
        QFETCH(int, columns);
        QFETCH(int, notNull);
        QFETCH(QStringList, required);
        const TableDescriptor &t = workspaceTable(table);
        QCOMPARE(t.columns().size(), columns);
        int notNullCount = 0;
        QStringList requiredNames;
        for (const ColumnDescriptor &c : t.columns()) {
            notNullCount += c.isNotNull() ? 1 : 0;
            if (c.requiredOnInsert())
                requiredNames.append(c.name);
            // The schema's rules: a nullable column has no default; every boolean is NOT NULL with a default.
            if (c.nullable)
                QVERIFY2(!c.hasDefault(), qPrintable(c.name));
            // The failure message is the column's name. A failed check returns from the test at
            // once, so the two comparisons after the loop are not reached for that table.
            if (c.kind == ColumnKind::Boolean)
                QVERIFY2(c.isNotNull() && c.hasDefault(), qPrintable(c.name));
        }
        QCOMPARE(notNullCount, notNull);
        QCOMPARE(requiredNames, required);
    }

    // The SQL is compared character for character, including quotes and spaces, with one row for
    // each form a column takes: key, default, flag, time, nullable, and constraints of its own.
    void columnDefinitions_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("definition");
        QTest::newRow("key") << "clients"
                             << "id"
                             << R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)";
        QTest::newRow("text default") << "catalog_items"
                                      << "currency"
                                      << R"("currency" TEXT NOT NULL DEFAULT 'RSD')";
        // SQLite has no boolean type, so a flag is an INTEGER and the CHECK keeps out values other
        // than 0 and 1.
        QTest::newRow("boolean") << "bank_accounts"
                                 << "is_default"
                                 << R"("is_default" INTEGER NOT NULL DEFAULT 0 CHECK ("is_default" IN (0, 1)))";
        // The default is the time of the insert in whole seconds since 1970. strftime returns
        // text, hence the CAST, and SQLite accepts an expression as a default only in parentheses.
        QTest::newRow("now")
            << "clients"
            << "created_at"
            << R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))";
        QTest::newRow("nullable") << "catalog_items"
                                  << "price_minor"
                                  << R"("price_minor" INTEGER NULL)";
        // The limits are in basis points, so 10000 is 100 percent and 250 would be 2.5 percent;
        // both ends are allowed.
        QTest::newRow("check")
            << "invoices"
            << "simple_discount_basis_points"
            << R"("simple_discount_basis_points" INTEGER NOT NULL DEFAULT 0 CHECK(simple_discount_basis_points BETWEEN 0 AND 10000))";
        // UNIQUE on invoice_id allows at most one kpo_entries row per invoice.
        QTest::newRow("unique") << "kpo_entries"
                                << "invoice_id"
                                << R"("invoice_id" INTEGER NOT NULL UNIQUE)";
        // With NOT NULL and no default, environment has to be supplied, which agrees with its
        // place in the required list of columnCounts_data.
        QTest::newRow("custom") << "sef_sync_ledgers"
                                << "environment"
                                << R"("environment" TEXT NOT NULL CHECK (environment IN ('demo', 'production')))";
        QTest::newRow("empty text default") << "companies"
                                            << "invoice_separator2"
                                            << R"("invoice_separator2" TEXT NOT NULL DEFAULT '')";
    }

    void columnDefinitions()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, definition);
        const ColumnDescriptor *c = workspaceTable(table).column(column);
        // The lookup gives a pointer, checked before use so that an unknown column name fails this
        // row instead of crashing the program.
        QVERIFY(c);
        QCOMPARE(c->definition(), definition);
    }

    // A field name drops each underscore and capitalises the letter after it; a digit stays where
    // it is, as in invoice_separator1 to invoiceSeparator1.
    void fieldNames()
    {
        QCOMPARE(fieldNameOf(QStringLiteral("invoice_separator1")), QStringLiteral("invoiceSeparator1"));
        QCOMPARE(fieldNameOf(QStringLiteral("sef_tax_exemption_reason_code")),
                 QStringLiteral("sefTaxExemptionReasonCode"));
        // This also fixes which column companies declares first, and it is not the id; putting
        // another column in front fails here.
        QCOMPARE(companiesTable().columns().first().fieldName(), QStringLiteral("defaultTurnoverKind"));
    }

    void keysAndAliases()
    {
        QCOMPARE(backupPreferencesTable().primaryKey(), QStringList{QStringLiteral("id")});
        // The key columns are compared in order. The extra parentheses keep the preprocessor from
        // taking the comma between the two names as a separator of macro arguments.
        QCOMPARE(sefSyncLedgersTable().primaryKey(),
                 (QStringList{QStringLiteral("company_id"), QStringLiteral("environment")}));
        QCOMPARE(invoicesTable().primaryKey(), QStringList{QStringLiteral("id")});
        // An alias keeps the entity name and changes only the aliased name, which is the one the
        // CREATE TABLE text uses. The same columns can so be created under a temporary name.
        const TableDescriptor alias = paymentsTable().createAlias(QStringLiteral("tmp_for_copy_payments"));
        QCOMPARE(alias.entityName(), QStringLiteral("payments"));
        QCOMPARE(alias.aliasedName(), QStringLiteral("tmp_for_copy_payments"));
        QVERIFY(alias.createStatement().startsWith(
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"tmp_for_copy_payments\" (")));
        // Making the alias leaves the original descriptor with its own name.
        QCOMPARE(paymentsTable().aliasedName(), QStringLiteral("payments"));
    }

    void createStatementWithTableKeyAndConstraints()
    {
        // The expected text is 43 characters long, so right(43) cuts out exactly the end of the
        // statement; change the two together. Its last two parentheses close the key and the table
        // body.
        QCOMPARE(sefSyncLedgersTable().createStatement().right(43),
                 QStringLiteral("PRIMARY KEY (\"company_id\", \"environment\"));"));
        // Table constraints come last in the statement. The UNIQUE pair lets two companies hold
        // the same account number, but not one company twice.
        QVERIFY(bankAccountsTable().createStatement().endsWith(QStringLiteral(
            ", FOREIGN KEY (company_id) REFERENCES companies (id), UNIQUE (company_id, account_number));")));
        // The default text holds a real line break, which must reach the SQL as it is, and the
        // closing quote in the expected text shows that the literal ends there.
        QVERIFY(companiesTable()
                    .column(QStringLiteral("default_invoice_notes"))
                    ->definition()
                    .contains(QStringLiteral("PDV-a.\nFaktura je validna bez pečata i potpisa.'")));
    }
};

KORVIK_TEST_GUILESS_MAIN(WorkspaceSchemaTest)
#include "workspace_schema_test.moc"
