/*
 * Drives a database session through its inserts, updates, removals, selects, raw statements and
 * transactions, and checks stored values, returned counts and the type of error thrown. Each test
 * that needs a database builds its own WorkspaceFixture, so expected ids such as 1 and exact row
 * counts rest on nothing left over from another test. Most checks write through the session and
 * read back through it, using optional reads for nulls and the require variants where a value must
 * be present. The refusal tests pair an error with a count or change counter, to show that the
 * failed call left the data as it was.
 */
#include "core/database/database_errors.h"
#include "core/database/schema/workspace_schema.h"
#include "workspace_fixture.h"

#include "test_main.h"

using namespace korvik;
using namespace korvik::database;
using namespace korvik::testsupport;

// Qt Test runs the private slots as test functions, apart from one ending in _data, which supplies
// rows to the slot of the same base name. A helper that must not run as a test belongs in the
// plain private section at the end.
class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void insertTakesSqlDefaults()
    {
        WorkspaceFixture w;
        // Taken before the insert so that created_at can be bracketed between two clock readings.
        // Both readings are whole seconds, the unit of the stored value, so equality at either end
        // is accepted.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const qint64 id = w.session->insert(QStringLiteral("clients"), {cv("name", txt("Klijent d.o.o."))});
        const SqlRow row = w.session->selectSingle(
            SelectQuery::from(QStringLiteral("clients")).where(Filter::eq(QStringLiteral("id"), id)));
        QCOMPARE(row.requireText(QStringLiteral("partner_role")), QStringLiteral("customer"));
        QCOMPARE(row.requireText(QStringLiteral("market")), QStringLiteral("domestic"));
        QVERIFY(!row.text(QStringLiteral("tax_id")));
        const qint64 created = row.requireInteger(QStringLiteral("created_at"));
        // Both timestamps must hold the same second, so a fresh row never looks as if it had been
        // edited later.
        QCOMPARE(row.requireInteger(QStringLiteral("updated_at")), created);
        QVERIFY(created >= before && created <= QDateTime::currentSecsSinceEpoch());
        // Keys follow the declaration's order.
        QCOMPARE(row.keys(), schema::clientsTable().columnNames());
    }

    void insertWithoutValuesWritesDefaultValues()
    {
        WorkspaceFixture w;
        // An empty value list is a valid insert: the columns are filled from the table's defaults,
        // and the id is 1 because this is the first row.
        const qint64 id = w.session->insert(QStringLiteral("companies"), {});
        QCOMPARE(id, 1);
        const SqlRow row = w.session->selectSingle(SelectQuery::from(QStringLiteral("companies")));
        QCOMPARE(row.requireText(QStringLiteral("name")), QStringLiteral("Moj korvik"));
        QCOMPARE(row.requireBool(QStringLiteral("setup_completed")), false);
        QCOMPARE(row.requireBool(QStringLiteral("block_invoice_limit_exceeding")), true);
        QCOMPARE(row.requireInteger(QStringLiteral("annual_turnover_limit_minor")), 600000000);
        QCOMPARE(row.requireText(QStringLiteral("default_invoice_notes")),
                 QStringLiteral("Preduzetnik nije u sistemu PDV-a.\nFaktura je validna bez pečata i potpisa."));
    }

    // Each row gives a table, the values to write, whether to insert or update, and the full error
    // text. The text is compared exactly, so the column order, the absent and null markers and the
    // trailing newline all matter.
    void integrityCheckRefusesBeforeSql_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<ColumnValue>>("values");
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<QString>("expected");
        // Of the columns left out here, name alone is reported. The other absent ones, such as
        // currency and priceMinor, may be omitted on an insert.
        QTest::newRow("missing required") << "catalog_items" << QList<ColumnValue>{cv("kind", txt("service"))} << true
                                          << "Sorry, CatalogItemsCompanion(id: absent, kind: service, name: absent, "
                                             "description: absent, unit: absent, "
                                             "priceMinor: absent, currency: absent) cannot be used for that because: \n"
                                             "• name: This value was required, but isn't present\n";
        // An explicit null is refused even though currency gets a default when it is left out:
        // null does not mean "use the default". The absent kind and name go unreported because
        // this row is an update, where missing values are allowed.
        QTest::newRow("null in not null, with default")
            << "catalog_items" << QList<ColumnValue>{cv("currency", SqlValue{})} << false
            << "Sorry, CatalogItemsCompanion(id: absent, kind: absent, name: absent, description: absent, unit: "
               "absent, "
               "priceMinor: absent, currency: null) cannot be used for that because: \n"
               "• currency: This column is not nullable and doesn't have a default value. Null fields thus can't be "
               "inserted.\n";
        // The values are passed as account_number, then company_id, yet the message lists
        // companyId first. Two different problems, a null and a missing label, are gathered into
        // one error instead of stopping at the first.
        QTest::newRow("both, in column order")
            << "bank_accounts" << QList<ColumnValue>{cv("account_number", txt("160-1")), cv("company_id", SqlValue{})}
            << true
            << "Sorry, BankAccountsCompanion(id: absent, companyId: null, label: absent, accountNumber: 160-1, "
               "currency: "
               "absent, isDefault: absent, iban: absent, swiftBic: absent, bankName: absent, createdAt: absent, "
               "updatedAt: absent) cannot be used for that because: \n"
               "• companyId: This column is not nullable and doesn't have a default value. Null fields thus can't be "
               "inserted.\n"
               "• label: This value was required, but isn't present\n";
    }

    void integrityCheckRefusesBeforeSql()
    {
        QFETCH(QString, table);
        QFETCH(QList<ColumnValue>, values);
        QFETCH(bool, inserting);
        QFETCH(QString, expected);
        WorkspaceFixture w;
        // Read after the fixture is built, since creating the workspace may itself change rows;
        // the difference then belongs to the refused write alone.
        const qint64 changesBefore = sqlite3TotalChanges(w);
        try {
            if (inserting)
                w.session->insert(table, values);
            else
                w.session->update(table, values, std::nullopt);
            QFAIL("the write was not refused");
        } catch (const InvalidDataError &e) {
            // Another exception type is not caught here and fails the test, so an error raised by
            // SQLite would not pass for the session's own refusal.
            QCOMPARE(e.message(), expected);
        }
        QCOMPARE(sqlite3TotalChanges(w), changesBefore);
        QCOMPARE(w.count(table), 0);
    }

    void missingRequiredPassesAsUpdate()
    {
        WorkspaceFixture w;
        const qint64 id =
            w.session->insert(QStringLiteral("catalog_items"),
                              {cv("kind", txt("service")), cv("name", txt("A")), cv("price_minor", num(500))});
        // The update names neither kind nor name, which an insert would demand. A null in the
        // nullable price_minor is written as a real change from 500 to null, and the return value
        // is the number of rows updated.
        QCOMPARE(w.session->update(QStringLiteral("catalog_items"), {cv("price_minor", SqlValue{})},
                                   Filter::eq(QStringLiteral("id"), id)),
                 1);
        const SqlRow row = w.session->selectSingle(SelectQuery::from(QStringLiteral("catalog_items")));
        QVERIFY(!row.integer(QStringLiteral("price_minor")));
        QCOMPARE(row.requireText(QStringLiteral("currency")), QStringLiteral("RSD"));
        // With no values there is nothing to set, so the result is 0 although the missing filter
        // would match the one stored row.
        QCOMPARE(w.session->update(QStringLiteral("catalog_items"), {}, std::nullopt), 0);
    }

    void unknownColumnsAreRefused()
    {
        WorkspaceFixture w;
        // Column names cannot be bound as parameters in SQL, so a name that the table does not
        // declare has to be refused before it reaches the statement text.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, w.session->insert(QStringLiteral("clients"),
                                                                  {cv("name\" TEXT); DROP TABLE x; --", txt("x"))}));
        QVERIFY_THROWS_EXCEPTION(
            ArgumentError,
            w.session->select(
                SelectQuery::from(QStringLiteral("clients")).where(Filter::eq(QStringLiteral("nope"), num(1)))));
        // This call passes no filter and no columns, so the table name itself is what gets
        // refused.
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
                                 w.session->remove(QStringLiteral("account_workspace_binding"), std::nullopt));
    }

    void valuesAreBoundNeverSpliced()
    {
        WorkspaceFixture w;
        // The quote would close a string literal if the text were pasted into the SQL. As a bound
        // value it stays plain data, both when stored and when used in the filter.
        const QString hostile = QStringLiteral("x'); DELETE FROM clients; --");
        w.session->insert(QStringLiteral("clients"), {cv("name", txt("Prvi"))});
        w.session->insert(QStringLiteral("clients"), {cv("name", SqlValue{hostile})});
        const QList<SqlRow> rows = w.session->select(
            SelectQuery::from(QStringLiteral("clients")).where(Filter::eq(QStringLiteral("name"), hostile)));
        QCOMPARE(rows.size(), 1);
        // Both rows are still there, so the DELETE inside the text never ran.
        QCOMPARE(w.count(QStringLiteral("clients")), 2);
    }

    void insertOrIgnoreAndUpsert()
    {
        WorkspaceFixture w;
        QCOMPARE(w.session->insertOrIgnore(QStringLiteral("backup_preferences"), {cv("id", num(1))}),
                 std::optional<qint64>(1));
        // The repeated id conflicts with the stored row, which yields an empty optional instead of
        // an id or an exception.
        QCOMPARE(w.session->insertOrIgnore(QStringLiteral("backup_preferences"), {cv("id", num(1))}), std::nullopt);
        QCOMPARE(w.count(QStringLiteral("backup_preferences")), 1);

        // Builds ledger rows that differ only in environment and documents_json, so the upserts
        // below show which of the two takes part in the conflict key.
        const auto ledger = [](const char *env, const char *docs) {
            return QList<ColumnValue>{cv("company_id", num(1)),        cv("environment", txt(env)),
                                      cv("supplier_tax_id", txt("1")), cv("documents_json", txt(docs)),
                                      cv("history_from", num(100)),    cv("completed_through", num(200)),
                                      cv("checked_at", num(300))};
        };
        w.session->upsert(QStringLiteral("sef_sync_ledgers"), ledger("demo", "{}"));
        w.session->upsert(QStringLiteral("sef_sync_ledgers"), ledger("production", "{}"));
        // Three upserts leave two rows: "production" does not collide with "demo", while the
        // second "demo" replaces the documents of the first, turning {} into {"1":{}}.
        w.session->upsert(QStringLiteral("sef_sync_ledgers"), ledger("demo", "{\"1\":{}}"));
        QCOMPARE(w.count(QStringLiteral("sef_sync_ledgers")), 2);
        const SqlRow demo = w.session->selectSingle(SelectQuery::from(QStringLiteral("sef_sync_ledgers"))
                                                        .where(Filter::eq(QStringLiteral("environment"), txt("demo"))));
        QCOMPARE(demo.requireText(QStringLiteral("documents_json")), QStringLiteral("{\"1\":{}}"));
        // The environment value is case-sensitive. "Demo" passes the session's own checks and is
        // rejected by SQLite, hence SqliteError and not InvalidDataError.
        QVERIFY_THROWS_EXCEPTION(SqliteError,
                                 w.session->upsert(QStringLiteral("sef_sync_ledgers"), ledger("Demo", "{}")));
    }

    void guardedUpdateNeedsExactlyOneRow()
    {
        WorkspaceFixture w;
        w.session->insert(QStringLiteral("clients"), {cv("name", txt("A")), cv("city", txt("Niš"))});
        w.session->insert(QStringLiteral("clients"), {cv("name", txt("B")), cv("city", txt("Niš"))});
        // Both clients match the city, so the guard reports false, and the count that follows
        // shows that neither row kept the new phone.
        QVERIFY(!w.session->updateGuarded(QStringLiteral("clients"), {cv("phone", txt("1"))},
                                          Filter::eq(QStringLiteral("city"), txt("Niš"))));
        QCOMPARE(w.count(QStringLiteral("clients WHERE phone IS NOT NULL")), 0);
        // No match is a failure as well: false covers zero rows just as it covers two.
        QVERIFY(!w.session->updateGuarded(QStringLiteral("clients"), {cv("phone", txt("1"))},
                                          Filter::eq(QStringLiteral("name"), txt("C"))));
        QVERIFY(w.session->updateGuarded(QStringLiteral("clients"), {cv("phone", txt("1"))},
                                         Filter::eq(QStringLiteral("name"), txt("A")) &&
                                             Filter::eq(QStringLiteral("city"), txt("Niš"))));
        // The argument carries a WHERE clause, so count treats it as SQL text and not as a bare
        // table name. Pass it fixed strings.
        QCOMPARE(w.count(QStringLiteral("clients WHERE phone = '1'")), 1);
    }

    void removeAndBatchInsert()
    {
        WorkspaceFixture w;
        QList<QList<ColumnValue>> rows;
        for (int i = 0; i < 5; ++i)
            rows.append({cv("kind", txt("product")), cv("name", SqlValue{QStringLiteral("Item %1").arg(i)})});
        // The returned ids are in the order of the input rows, so a caller can pair them by index.
        const QList<qint64> ids = w.session->insertAll(QStringLiteral("catalog_items"), rows);
        QCOMPARE(ids, (QList<qint64>{1, 2, 3, 4, 5}));
        // Ids 4 and 5 are greater than 3, so two rows go and three remain for the checks below.
        QCOMPARE(w.session->remove(QStringLiteral("catalog_items"), Filter::gt(QStringLiteral("id"), num(3))), 2);

        // One bad row refuses the whole batch before anything is written.
        rows.append({cv("kind", txt("product"))});
        QVERIFY_THROWS_EXCEPTION(InvalidDataError, w.session->insertAll(QStringLiteral("catalog_items"), rows));
        QCOMPARE(w.count(QStringLiteral("catalog_items")), 3);
        // No filter means the whole table, and the result is the number of rows deleted.
        QCOMPARE(w.session->remove(QStringLiteral("catalog_items"), std::nullopt), 3);
    }

    void selectFiltersOrderAndLimit()
    {
        WorkspaceFixture w;
        for (const char *name : {"Cvet", "Ana", "Boro", "Dule"})
            w.session->insert(QStringLiteral("clients"), {cv("name", txt(name))});
        w.session->update(QStringLiteral("clients"), {cv("city", txt("Beograd"))},
                          Filter::in(QStringLiteral("name"), {txt("Ana"), txt("Dule")}));
        // Ana and Dule have a city, so the filter keeps Cvet, Boro and Dule. Sorting by name
        // descending gives Dule, Cvet, Boro; skipping one row and taking two leaves Cvet and Boro.
        const QList<SqlRow> rows = w.session->select(
            SelectQuery::from(QStringLiteral("clients"))
                .where(Filter::isNull(QStringLiteral("city")) || Filter::eq(QStringLiteral("name"), txt("Dule")))
                .orderBy(QStringLiteral("name"), true)
                .limit(2, 1));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).requireText(QStringLiteral("name")), QStringLiteral("Cvet"));
        QCOMPARE(rows.at(1).requireText(QStringLiteral("name")), QStringLiteral("Boro"));
        // An empty list of candidates matches no row; it neither drops the condition nor raises an
        // error.
        QVERIFY(w.session
                    ->select(SelectQuery::from(QStringLiteral("clients")).where(Filter::in(QStringLiteral("name"), {})))
                    .isEmpty());
        // Four clients match, and selectOne throws instead of picking one of them.
        QVERIFY_THROWS_EXCEPTION(StateError, w.session->selectOne(SelectQuery::from(QStringLiteral("clients"))));
    }

    void joinedSelectReadsUnderTablePrefix()
    {
        WorkspaceFixture w;
        const qint64 company = w.session->insert(QStringLiteral("companies"), {});
        const qint64 client = w.session->insert(QStringLiteral("clients"), {cv("name", txt("Kupac"))});
        const qint64 invoice = w.session->insert(
            QStringLiteral("invoices"), {cv("company_id", num(company)), cv("client_id", num(client)),
                                         cv("issue_date", num(1)), cv("supply_date", num(1)), cv("due_date", num(2))});
        // This invoice has no client_id, so the left join keeps it with nulls in the clients
        // columns.
        w.session->insert(QStringLiteral("invoices"), {cv("company_id", num(company)), cv("issue_date", num(1)),
                                                       cv("supply_date", num(1)), cv("due_date", num(2))});
        // Both tables have an id column, so the join and the ordering use qualified names.
        // Ordering by invoices.id fixes which row is at index 0.
        const QList<SqlRow> rows = w.session->select(
            SelectQuery::from(QStringLiteral("invoices"))
                .leftJoin(QStringLiteral("clients"),
                          Filter::columnsEqual(QStringLiteral("clients.id"), QStringLiteral("invoices.client_id")))
                .orderBy(QStringLiteral("invoices.id")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).requireInteger(QStringLiteral("invoices"), QStringLiteral("id")), invoice);
        QCOMPARE(rows.at(0).text(QStringLiteral("clients"), QStringLiteral("name")), QStringLiteral("Kupac"));
        QVERIFY(!rows.at(1).text(QStringLiteral("clients"), QStringLiteral("name")));
        QCOMPARE(rows.at(0).requireText(QStringLiteral("invoices"), QStringLiteral("status")), QStringLiteral("draft"));
        // The optional read of the same null gave an empty result above; the require form turns it
        // into an exception.
        QVERIFY_THROWS_EXCEPTION(NullValueError,
                                 rows.at(1).requireText(QStringLiteral("clients"), QStringLiteral("name")));
    }

    void rawStatementsAreOneStatementEach()
    {
        WorkspaceFixture w;
        // Two statements in one string are refused as a whole, and blank text is refused too. A
        // single trailing semicolon, as in the select below, still counts as one statement.
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
                                 w.session->execute(QStringLiteral("DELETE FROM clients; DELETE FROM companies")));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, w.session->execute(QStringLiteral("  ")));
        QCOMPARE(w.session->rawSelect(QStringLiteral("SELECT ? + 1 AS v;"), {num(41)})
                     .first()
                     .requireInteger(QStringLiteral("v")),
                 42);
        // Transaction control is refused in raw SQL, whatever its case or leading space.
        // Transactions go through transaction(), which keeps inTransaction() in step with the
        // database.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, w.session->execute(QStringLiteral(" commit")));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, w.session->execute(QStringLiteral("BEGIN IMMEDIATE")));
        w.session->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        QVERIFY_THROWS_EXCEPTION(StateError, w.session->transaction([](Session &s) {
            s.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        }));
        QVERIFY(!w.session->inTransaction());
    }

    void rowsHandedOneAtATimeAreTheRowsOfTheResult()
    {
        WorkspaceFixture w;
        for (const char *name : {"Prvi", "Drugi", "Treći"})
            w.session->insert(QStringLiteral("clients"), {cv("name", txt(name))});
        const QString sql = QStringLiteral("SELECT id, name FROM clients WHERE id >= ? ORDER BY id");
        QList<SqlRow> handed;
        // The row is passed by reference for the length of the call, so the callback copies it
        // into the list to keep it. Binding 2 selects the second and third clients.
        w.session->rawSelectEach(sql, {num(2)}, [&handed](const SqlRow &row) { handed.append(row); });
        QCOMPARE(handed, w.session->rawSelect(sql, {num(2)}));
        QCOMPARE(handed.size(), 2);

        // A reader that stops half-way by throwing leaves the statement ready to run again.
        QVERIFY_THROWS_EXCEPTION(StateError, w.session->rawSelectEach(sql, {num(1)}, [](const SqlRow &) {
            throw StateError(QStringLiteral("Dosta."));
        }));
        // The same SQL text runs again with the same binding and must return all three rows,
        // starting from the first and not from where the reader stopped.
        QCOMPARE(w.session->rawSelect(sql, {num(1)}).size(), 3);
    }

    void nestedTransactionJoinsAndFailureRollsOuterBack()
    {
        WorkspaceFixture w;
        try {
            // A nested transaction has no separate outcome: its failure dooms the outer one. The
            // outer body catches the error, inserts "after" and returns normally, yet the outer
            // call rolls back and rethrows the inner error.
            w.session->transaction([](Session &s) {
                s.insert(QStringLiteral("clients"), {cv("name", txt("outer"))});
                try {
                    s.transaction([](Session &inner) {
                        QVERIFY(inner.inTransaction());
                        inner.insert(QStringLiteral("clients"), {cv("name", txt("inner"))});
                        throw StateError(QStringLiteral("inner failed"));
                    });
                } catch (const StateError &) {
                    // swallowed by the outer body: the outer transaction still rolls back
                }
                s.insert(QStringLiteral("clients"), {cv("name", txt("after"))});
            });
            QFAIL("the outer transaction committed");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("inner failed"));
        }
        // "outer", "inner" and "after" are all gone, including the row written after the failure
        // was caught.
        QCOMPARE(w.count(QStringLiteral("clients")), 0);
        QVERIFY(!w.session->inTransaction());

        // The earlier failure leaves no mark on the session: a new pair of nested transactions
        // commits both rows.
        w.session->transaction([](Session &s) {
            s.insert(QStringLiteral("clients"), {cv("name", txt("a"))});
            s.transaction([](Session &inner) { inner.insert(QStringLiteral("clients"), {cv("name", txt("b"))}); });
        });
        QCOMPARE(w.count(QStringLiteral("clients")), 2);
    }

    void typedReadsFollowTheKindRules()
    {
        // Built by hand from keys and values, so the conversions are tested without a database.
        const SqlRow row(QStringList{QStringLiteral("i"), QStringLiteral("r"), QStringLiteral("t"), QStringLiteral("b"),
                                     QStringLiteral("d")},
                         QList<SqlValue>{num(7), SqlValue{-2.9}, txt("12"), num(2), num(-1)});
        QCOMPARE(row.integer(QStringLiteral("i")), 7);
        // A real is cut toward zero, so -2.9 reads as -2 and not -3.
        QCOMPARE(row.integer(QStringLiteral("r")), -2);
        QCOMPARE(row.integer(QStringLiteral("t")), 12);
        QCOMPARE(row.text(QStringLiteral("i")), QStringLiteral("7"));
        // A nonzero integer, here 2, reads as true.
        QCOMPARE(row.boolean(QStringLiteral("b")), true);
        QCOMPARE(row.dateTime(QStringLiteral("d"))->toSecsSinceEpoch(), -1);
        // An unknown key reads as empty, just like a null, and does not throw.
        QVERIFY(!row.integer(QStringLiteral("missing")));
        // Writing a time rounds down to the whole second, also before the epoch: -500 ms becomes
        // -1, where cutting toward zero would give 0, and 1999 ms becomes 1.
        QCOMPARE(sqlDateTime(QDateTime::fromMSecsSinceEpoch(-500)), SqlValue{qint64(-1)});
        QCOMPARE(sqlDateTime(QDateTime::fromMSecsSinceEpoch(1999)), SqlValue{qint64(1)});
    }

private:
    // SQLite's total_changes() counts rows inserted, updated or deleted since the connection was
    // opened and is not reset, so callers compare two readings. It must run on the session under
    // test, because the counter belongs to one connection.
    static qint64 sqlite3TotalChanges(WorkspaceFixture &w)
    {
        return w.session->rawSelect(QStringLiteral("SELECT total_changes() AS n"))
            .first()
            .requireInteger(QStringLiteral("n"));
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so its generated moc
// code has to be included after it.
KORVIK_TEST_GUILESS_MAIN(SessionTest)
#include "session_test.moc"
