/*
 * Exercises the invoice service from draft to stored result. A typical test creates a fixture,
 * issues or saves a document through the service, and then reads invoices, kpo_entries, payments,
 * the audit entries or the company's counter back with SQL. Refusals are recognised by exception
 * type and message, often followed by a look at the rows that had to stay as they were. Tests that
 * touch the database build their own fixture, so numbers start at 1 in each of them and the
 * expected numbers depend on the order of the calls inside the test. The issue check and the due
 * date rule are called directly, without a database.
 */
#include "invoice_service_fixture.h"
#include "test_main.h"

#include "features/invoices/application/invoice_issue_rules.h"
#include "features/invoices/application/payment_service.h"

#include <QTest>

#include <vector>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::DateTime;
using korvik::StateError;
using korvik::database::Session;
using korvik::database::sqlInteger;
using korvik::database::SqlRow;
using korvik::settings::LimitExceedBehavior;
using korvik::testsupport::waitForFuture;
using korvik::testsupport::waitForTask;

namespace {

using Edit = std::function<void(InvoiceContent &)>;

// One change to otherwise issuable content, with the exact problems it has to cause. The list is
// compared whole, so order, wording and surplus entries count.
struct ValidationCase
{
    Edit edit;
    // When false, a payment term that asks for a chosen date passes without one.
    bool requireDeadline = true;
    QStringList problems;
};

// Gives the column as text, so numbers are compared as strings. A missing entry and a NULL both
// give an empty string, which cannot be mistaken for a stored "0".
QString kpoRow(InvoiceServiceFixture &f, qint64 invoiceId, const char *column)
{
    const auto rows = f.rows(QStringLiteral("SELECT * FROM kpo_entries WHERE invoice_id = ?"), {sqlInteger(invoiceId)});
    return rows.isEmpty() ? QString() : rows.first().text(QString::fromLatin1(column)).value_or(QString());
}

} // namespace

// Needed for the test's data column; it stands outside the unnamed namespace because the macro
// specialises a template at global scope.
Q_DECLARE_METATYPE(ValidationCase)

class InvoiceServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void validateForIssue_data()
    {
        QTest::addColumn<ValidationCase>("c");
        // Turns a sound domestic document into a foreign one still in RSD and without a rate. The
        // IBAN, the SWIFT code and the rate's date were never filled in, so the five foreign
        // problems appear together and no domestic one does.
        const auto foreign = [](InvoiceContent &c) {
            c.market = InvoiceMarket::foreign;
            c.currency = QStringLiteral("RSD");
            c.exchangeRateScaled = 0;
        };
        QTest::newRow("complete") << ValidationCase{[](InvoiceContent &) {}, true, {}};
        // A place made of blanks counts as missing. The exchange data is absent as well but is not
        // reported, since the document is still domestic.
        QTest::newRow("every field of the document missing, in order") << ValidationCase{
            [](InvoiceContent &c) {
                c.clientId.reset();
                c.issuePlace = QStringLiteral("  ");
                c.paymentTerms.clear();
                c.currency.clear();
                c.paymentAccount.reset();
                c.items.clear();
            },
            true,
            {"Klijent", "Mesto izdavanja", "Rok plaćanja", "Valuta", "Broj računa za uplatu", "Najmanje jedna stavka"}};
        // The term "Izabrati datum" carries no number of days, so the due date has to be given
        // separately. The next row makes the same change with the deadline not required and
        // expects no problem.
        QTest::newRow("chosen due date required") << ValidationCase{
            [](InvoiceContent &c) { c.paymentTerms = QStringLiteral("Izabrati datum"); }, true, {"Datum dospeća"}};
        QTest::newRow("chosen due date not required")
            << ValidationCase{[](InvoiceContent &c) { c.paymentTerms = QStringLiteral("Izabrati datum"); }, false, {}};
        QTest::newRow("foreign document without its data") << ValidationCase{
            foreign, true, {"Devizna valuta", "IBAN", "SWIFT/BIC", "Kurs NBS/RSD", "Kurs za datum izdavanja"}};
        // The negative fixed discount is not reported beside the missing items: the list ends
        // there.
        QTest::newRow("items end the list when there are none") << ValidationCase{[](InvoiceContent &c) {
                                                                                      c.items.clear();
                                                                                      c.fixedDiscountRsdMinor = -1;
                                                                                  },
                                                                                  true,
                                                                                  {"Najmanje jedna stavka"}};
        // The first item is sound and adds nothing, but it is still counted, so the bad one is
        // item 2. A discount of 10001 basis points is 100,01%, one step above the allowed range;
        // its message carries no item number.
        QTest::newRow("each item's problems, counted from 1")
            << ValidationCase{[](InvoiceContent &c) {
                                  InvoiceItemDraft bad;
                                  bad.quantityMilli = 0;
                                  bad.unitPriceMinor = 0;
                                  bad.discountBasisPoints = 10001;
                                  c.items.append(bad);
                              },
                              true,
                              {"Stavka 2: naziv/opis", "Stavka 2: tip stavke", "Stavka 2: količina",
                               "Stavka 2: jedinica mere", "Stavka 2: cena po jedinici", "Rabat od 0 do 100%"}};
        // The price in hundredths is 0, yet 5 ten-thousandths is a price of 0,0005, so the item is
        // not reported as having none.
        QTest::newRow("a price of four decimals counts in ten-thousandths")
            << ValidationCase{[](InvoiceContent &c) {
                                  c.items[0].unitPriceMinor = 0;
                                  c.items[0].unitPriceTenThousandths = 5;
                              },
                              true,
                              {}};
        QTest::newRow("simple documents need no unit") << ValidationCase{[](InvoiceContent &c) {
                                                                             c.invoiceType = InvoiceType::simple;
                                                                             c.items[0].unit.reset();
                                                                         },
                                                                         true,
                                                                         {}};
        // One message covers both ways a fixed discount can be wrong: too large, or used beside a
        // percentage.
        const QString fixed =
            QStringLiteral("Fiksni rabat u RSD (najviše do iznosa fakture, bez procentualnog rabata)");
        // The amount is one unit at 100000, so 100001 is the smallest discount above it. The last
        // row takes exactly 100000 and passes, which fixes the limit as inclusive.
        QTest::newRow("fixed discount above the amount")
            << ValidationCase{[](InvoiceContent &c) { c.fixedDiscountRsdMinor = 100001; }, true, {fixed}};
        // 100 is far below the amount, so it is the 5% on the item that makes the fixed discount
        // unacceptable.
        QTest::newRow("fixed discount beside a percentage") << ValidationCase{[](InvoiceContent &c) {
                                                                                  c.fixedDiscountRsdMinor = 100;
                                                                                  c.items[0].discountBasisPoints = 500;
                                                                              },
                                                                              true,
                                                                              {fixed}};
        QTest::newRow("fixed discount up to the amount")
            << ValidationCase{[](InvoiceContent &c) { c.fixedDiscountRsdMinor = 100000; }, true, {}};
    }

    void validateForIssue()
    {
        QFETCH(ValidationCase, c);
        // The check is static and gets no session, so the client's id has to be present but not to
        // exist; 7 is arbitrary.
        InvoiceContent content = issuableContent(7, DateTime::local(2025, 3, 1));
        c.edit(content);
        QCOMPARE(InvoiceService::validateForIssue(content, c.requireDeadline), c.problems);
    }

    // Confirmation and block differ in what the override does: it lets the first through and
    // leaves the second refused. A mere warning needs no override.
    void limitCheck_data()
    {
        QTest::addColumn<int>("behavior");
        QTest::addColumn<bool>("override");
        QTest::addColumn<bool>("refused");
        QTest::newRow("warn") << int(LimitExceedBehavior::warnAllow) << false << false;
        QTest::newRow("confirmation without override")
            << int(LimitExceedBehavior::requireConfirmation) << false << true;
        QTest::newRow("confirmation with override") << int(LimitExceedBehavior::requireConfirmation) << true << false;
        QTest::newRow("block") << int(LimitExceedBehavior::block) << false << true;
        QTest::newRow("block with override") << int(LimitExceedBehavior::block) << true << true;
    }

    // Through the whole issue: the excess refuses before anything is written, and the check
    // travels with the failure across the database worker.
    void limitCheck()
    {
        QFETCH(int, behavior);
        QFETCH(bool, override);
        QFETCH(bool, refused);
        // The issued 100'000 brings the turnover to 600'050'000, which is 50'000 above the annual
        // limit and well below the rolling one.
        InvoiceServiceFixture f(FakeTurnover{599'950'000});
        const QString code = LimitExceedBehavior(LimitExceedBehavior::Value(behavior)).code();
        // The rolling behavior is held at a warning, so the outcome depends on the annual setting
        // alone.
        f.execute(QStringLiteral("UPDATE companies SET annual_limit_behavior = '%1', rolling_limit_behavior = "
                                 "'warn_allow'")
                      .arg(code));
        const qint64 id = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        const InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 6, 1));
        // Both outcomes are judged against the row's refused flag, so a missing exception fails as
        // surely as an unexpected one.
        try {
            waitForTask(f.service->sendInvoice(override, content, id, f.now()));
            QVERIFY(!refused);
            QCOMPARE(f.invoice(id).status, QStringLiteral("sent"));
        } catch (const InvoiceLimitExceededException &error) {
            QVERIFY(refused);
            QVERIFY(error.check().projection.exceedsAnnualLimit());
            QCOMPARE(int(error.check().annualBehavior), behavior);
            // Refused and blocking are not the same: where confirmation is required the call is
            // refused without the override, yet the check reports no blocking excess.
            QCOMPARE(error.check().hasBlockingExceedance(), behavior == int(LimitExceedBehavior::block));
            QCOMPARE(f.invoice(id).status, QStringLiteral("draft"));
        }
    }

    // The turnover book's own projection: the issued invoice counts toward the next one.
    void limitCheckReadsTheTurnoverBook()
    {
        InvoiceServiceFixture f;
        // The limit of 150000 has room for one invoice of 100000 but not for two, since 200000 is
        // above it.
        f.execute(QStringLiteral("UPDATE companies SET annual_turnover_limit_minor = 150000, "
                                 "annual_limit_behavior = 'block', rolling_limit_behavior = 'warn_allow'"));
        f.issue(issuableContent(f.clientId, DateTime::local(2025, 3, 3)));
        const InvoiceContent next = issuableContent(f.clientId, DateTime::local(2025, 3, 4));
        // The limits can be evaluated from content alone, before a draft exists. The projection's
        // turnover holds what was issued earlier, 100000, without the document being checked.
        const InvoiceIssueLimitCheck check = waitForTask(f.service->evaluateIssueLimits(next));
        QCOMPARE(check.projection.annualTurnoverMinor, 100000);
        QVERIFY(check.hasBlockingExceedance());
        const qint64 id = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        // The override is on and the call still fails, because the behavior is block. The draft
        // stays usable and is sent further down.
        QVERIFY_THROWS_EXCEPTION(InvoiceLimitExceededException,
                                 waitForTask(f.service->sendInvoice(true, next, id, f.now())));
        // Leaving the invoice out of the annual limit is enough to issue it. The evaluation of the
        // stored invoice has to read that flag back, or it would report the same excess again.
        InvoiceContent outside = next;
        outside.includeInAnnualLimit = false;
        waitForTask(f.service->sendInvoice(false, outside, id, f.now()));
        QVERIFY(!waitForTask(f.service->evaluateStoredInvoiceLimits(id)).hasBlockingExceedance());
    }

    void seventhInvoiceOfTheYearTakesItsNumberAndEntry()
    {
        InvoiceServiceFixture f;
        // The order label, sequence, year with the separators "-" and "/" and three digits for the
        // sequence turns number 7 of 2025 into INV-007/2025.
        f.execute(QStringLiteral("UPDATE companies SET invoice_number_order = 'label,sequence,year', "
                                 "invoice_separator1 = '-', invoice_separator2 = '/', invoice_number_prefix = 'INV', "
                                 "invoice_number_digits = 3, invoice_year_digits = 4"));
        for (int i = 0; i < 6; ++i)
            f.issue(issuableContent(f.clientId, DateTime::local(2025, 2, 1 + i)));
        // The suggested number is read before the issue and has to match the one then assigned.
        // Six invoices are stored, so it is 7.
        const qint64 defaults = waitForTask(f.service->getDefaults(DateTime::local(2025, 5, 1))).nextInvoiceNumber;
        QCOMPARE(defaults, 7);
        const qint64 id = f.issue(issuableContent(f.clientId, DateTime::local(2025, 5, 20)));
        const korvik::database::Invoice invoice = f.invoice(id);
        QCOMPARE(invoice.displayNumber.value_or(QString()), QStringLiteral("INV-007/2025"));
        QCOMPARE(invoice.invoiceNumber.value_or(0), 7);
        QCOMPARE(invoice.status, QStringLiteral("sent"));
        QCOMPARE(invoice.clientName.value_or(QString()), QStringLiteral("Klijent d.o.o."));
        // The company's counter holds the next free number, not the last one used.
        QCOMPARE(f.rows(QStringLiteral("SELECT next_invoice_number FROM companies"))
                     .first()
                     .requireInteger(QStringLiteral("next_invoice_number")),
                 8);
        QCOMPARE(f.count(QStringLiteral("kpo_entries")), 7);
        QCOMPARE(kpoRow(f, id, "entry_number"), QStringLiteral("7"));
        // The description is put together from the document number, client, item and supply date,
        // so a change to any of these has to reach the entry.
        QCOMPARE(kpoRow(f, id, "description"),
                 QStringLiteral("Faktura INV-007/2025 - Klijent d.o.o. - Izrada sajta - Datum prometa: 20.05.2025."));
        QCOMPARE(kpoRow(f, id, "amount_minor"), QStringLiteral("100000"));
        // The item is a service, so nothing of the 100000 counts as products.
        QCOMPARE(kpoRow(f, id, "product_amount_minor"), QStringLiteral("0"));
        // 15 days from 20 May: 11 days to the end of the month and 4 more give 4 June.
        QCOMPARE(invoice.dueDate.toLocal().date(), QDate(2025, 6, 4));
        QCOMPARE(invoice.dueDays, 15);

        // The clock still stands in June 2025; it is the issue date that moves the invoice into
        // 2026. Both the number and the entry number start again at 1.
        const qint64 newYear = f.issue(issuableContent(f.clientId, DateTime::local(2026, 1, 1)));
        QCOMPARE(f.invoice(newYear).displayNumber.value_or(QString()), QStringLiteral("INV-001/2026"));
        QCOMPARE(kpoRow(f, newYear, "entry_number"), QStringLiteral("1"));
    }

    void reSavingKeepsTheNumberAndUpdatesTheEntry()
    {
        InvoiceServiceFixture f;
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 3, 3));
        const qint64 id = f.issue(content);
        // Price and kind change together, so both amounts of the entry have to move: the whole
        // 250000 now counts as products.
        content.items[0].unitPriceMinor = 250000;
        content.items[0].turnoverKind = InvoiceTurnoverKind::goods;
        // Sending a document that is already issued saves it again under its number and updates
        // the entry in place; it adds no second one.
        waitForTask(f.service->sendInvoice(false, content, id, f.now()));
        QCOMPARE(f.invoice(id).invoiceNumber.value_or(0), 1);
        QCOMPARE(f.count(QStringLiteral("kpo_entries")), 1);
        QCOMPARE(kpoRow(f, id, "entry_number"), QStringLiteral("1"));
        QCOMPARE(kpoRow(f, id, "amount_minor"), QStringLiteral("250000"));
        QCOMPARE(kpoRow(f, id, "product_amount_minor"), QStringLiteral("250000"));
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_audit_entries WHERE action = 'edited'"))
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 1);
        // The same content once more is no edit and leaves no audit entry. The count runs over the
        // whole table, so it also shows that the first issue wrote none.
        waitForTask(f.service->sendInvoice(false, content, id, f.now()));
        QCOMPARE(f.count(QStringLiteral("invoice_audit_entries")), 1);
    }

    void foreignInvoiceStoresItsAccountingAmount()
    {
        InvoiceServiceFixture f;
        const DateTime issued = DateTime::local(2025, 4, 2);
        // 10000 is 100,00 EUR, and the rate is scaled by a million, so 117123456 stands for
        // 117,123456. The product is 11.712,3456 RSD, rounded to 11.712,35 and stored as 1171235.
        InvoiceContent content = issuableContent(f.clientId, issued, 10000);
        content.market = InvoiceMarket::foreign;
        content.currency = QStringLiteral("EUR");
        content.exchangeRateScaled = 117123456;
        content.exchangeRateDate = issued;
        content.exchangeRateSource = QStringLiteral("nbs_middle");
        content.paymentIban = QStringLiteral("RS35160000000000000111");
        content.paymentSwiftBic = QStringLiteral("AAAARSBG");
        const qint64 id = f.issue(content);
        QCOMPARE(f.invoice(id).accountingAmountRsdMinor, 1171235);
        // The entry is kept in dinars whatever the currency of the document, so it takes the
        // converted amount and not the 10000.
        QCOMPARE(kpoRow(f, id, "amount_minor"), QStringLiteral("1171235"));
    }

    void failuresKeepTheirTypeAcrossTheWorker()
    {
        InvoiceServiceFixture f;
        // A pro-forma cannot be sent directly. If the exception lost its type on the way back from
        // the worker, the catch below would not match and the test would fail.
        const qint64 proforma = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, f.now()));
        const InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 3, 3));
        try {
            waitForTask(f.service->sendInvoice(false, content, proforma, f.now()));
            QFAIL("a pro-forma was issued");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Predračun mora prvo da se pretvori u fakturu."));
        }
        const qint64 id = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        // The validation failure has to arrive with its list of problems as well as its type,
        // since callers show that list to the user.
        InvoiceContent empty = content;
        empty.items.clear();
        try {
            waitForTask(f.service->sendInvoice(false, empty, id, f.now()));
            QFAIL("an empty invoice was issued");
        } catch (const InvoiceIssueValidationException &error) {
            QCOMPARE(error.problems(), QStringList{QStringLiteral("Najmanje jedna stavka")});
        }
    }

    void advanceIsIssuedPaidWithItsOwnSequence()
    {
        InvoiceServiceFixture f;
        // A regular invoice comes first and moves the company's counter to 2, which is what the
        // last check compares with.
        f.issue(issuableContent(f.clientId, DateTime::local(2025, 3, 3)));
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 3, 4));
        const qint64 draft = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::advance, InvoiceMarket::domestic, f.now()));
        // The content is enough for an invoice but not for an advance, which also needs the day
        // the money came in. The refusal leaves the draft in place, and the same id is sent again
        // below.
        try {
            waitForTask(f.service->sendInvoice(false, content, draft, f.now()));
            QFAIL("an advance without its receipt date was issued");
        } catch (const InvoiceIssueValidationException &error) {
            QCOMPARE(error.problems(), QStringList{QStringLiteral("Datum prijema avansa")});
        }
        content.advanceReceivedAt = DateTime::local(2025, 3, 4);
        waitForTask(f.service->sendInvoice(false, content, draft, f.now()));
        const korvik::database::Invoice advance = f.invoice(draft);
        // The advance is number 1 although an invoice already holds 1, because advances count in a
        // sequence of their own.
        QCOMPARE(advance.displayNumber.value_or(QString()), QStringLiteral("AR-01/2025"));
        QCOMPARE(advance.status, QStringLiteral("paid"));
        // The content still says 15 days. Issuing drops the terms, as an advance is paid already
        // and has nothing to fall due.
        QCOMPARE(advance.paymentTerms, QString());
        QCOMPARE(advance.dueDays, 0);
        QVERIFY(!advance.includeInAnnualLimit && !advance.includeInRollingLimit);
        // Issuing records the payment itself. The one kpo entry belongs to the regular invoice:
        // the advance adds none, and it is left out of both limits.
        QCOMPARE(f.count(QStringLiteral("payments")), 1);
        QCOMPARE(f.count(QStringLiteral("kpo_entries")), 1);
        QCOMPARE(f.rows(QStringLiteral("SELECT next_invoice_number FROM companies"))
                     .first()
                     .requireInteger(QStringLiteral("next_invoice_number")),
                 2);
    }

    void reconcileSetsStatusLockAndPaidDate()
    {
        InvoiceServiceFixture f;
        const qint64 id = f.issue(issuableContent(f.clientId, DateTime::local(2025, 3, 3)));
        // The two payments add up to exactly the invoice's 100000. They are inserted past the
        // service, so the status does not change until reconcile() runs.
        f.execute(QStringLiteral("INSERT INTO payments (invoice_id, amount_minor, paid_on, method) VALUES (%1, "
                                 "40000, %2, 'bank_transfer'), (%1, 60000, %3, 'bank_transfer')")
                      .arg(id)
                      .arg(DateTime::local(2025, 3, 5).secondsSinceEpoch())
                      .arg(DateTime::local(2025, 3, 9).secondsSinceEpoch()));
        waitForTask(PaymentService(f.database).reconcile(f.invoice(id), f.now()));
        korvik::database::Invoice paid = f.invoice(id);
        QCOMPARE(paid.status, QStringLiteral("paid"));
        QVERIFY(paid.isLocked);
        // The paid date is that of the later payment, the day the sum was reached.
        QCOMPARE(paid.paidAt->toLocal().date(), QDate(2025, 3, 9));

        // A re-save with a smaller amount than the payments is refused.
        InvoiceContent smaller = issuableContent(f.clientId, DateTime::local(2025, 3, 3), 90000);
        try {
            waitForTask(f.service->sendInvoice(false, smaller, id, f.now()));
            QFAIL("the amount fell below the payments");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Iznos fakture ne može biti manji od zbira uplata i avansa."));
        }
        // One payment without a date is enough to clear the paid date, since the day of full
        // payment can no longer be told.
        f.execute(QStringLiteral("UPDATE payments SET paid_on = NULL WHERE amount_minor = 40000"));
        waitForTask(PaymentService(f.database).reconcile(f.invoice(id), f.now()));
        QVERIFY(!f.invoice(id).paidAt.has_value());
        // Leaves 40000 of 100000, so the invoice goes back from paid to sent and the lock is
        // lifted. Reconciling has to work in both directions.
        f.execute(QStringLiteral("DELETE FROM payments WHERE amount_minor = 60000"));
        waitForTask(PaymentService(f.database).reconcile(f.invoice(id), f.now()));
        QCOMPARE(f.invoice(id).status, QStringLiteral("sent"));
        QVERIFY(!f.invoice(id).isLocked);
    }

    void historicalImportRefusesATakenNumberInItsValidation()
    {
        InvoiceServiceFixture f;
        HistoricalInvoiceInput input;
        // The blanks around the number are trimmed before it is stored and compared, as the checks
        // below expect "12/2024".
        input.numberText = QStringLiteral(" 12/2024 ");
        input.content = issuableContent(f.clientId, DateTime::local(2024, 11, 2));
        input.paid = true;
        input.paidOn = DateTime::local(2024, 11, 20);
        const qint64 id = waitForTask(f.service->importHistoricalInvoice(false, input, f.now()));
        const korvik::database::Invoice stored = f.invoice(id);
        QVERIFY(stored.isHistorical);
        QCOMPARE(stored.displayNumber.value_or(QString()), QStringLiteral("12/2024"));
        QCOMPARE(stored.status, QStringLiteral("paid"));
        QCOMPARE(kpoRow(f, id, "document_number"), QStringLiteral("12/2024"));
        // The imported number counts in its year: after 12/2024 the next one offered for 2024 is
        // 13.
        QCOMPARE(waitForTask(f.service->getDefaults(DateTime::local(2024, 12, 1))).nextInvoiceNumber, 13);
        // The same input again is refused for its number. The refusal comes as a validation
        // problem, in the same list as missing fields, and not as a StateError.
        try {
            waitForTask(f.service->importHistoricalInvoice(false, input, f.now()));
            QFAIL("a second invoice took the number");
        } catch (const InvoiceIssueValidationException &error) {
            QCOMPARE(error.problems(), QStringList{QStringLiteral("Faktura sa brojem „12/2024“ već postoji.")});
        }
        // Becomes 1/2025. It serves twice below, as a document whose number may not be edited and
        // as the owner of a taken number.
        const qint64 regular = f.issue(issuableContent(f.clientId, DateTime::local(2025, 1, 5)));
        // Gives the message of the refusal, or an empty string when the change was accepted.
        // Exceptions of other types pass through and fail the test.
        const auto refusal = [&f](qint64 invoiceId, const QString &number) {
            try {
                waitForTask(f.service->updateHistoricalInvoiceNumber(invoiceId, f.now(), number));
            } catch (const StateError &error) {
                return error.message();
            }
            return QString();
        };
        QCOMPARE(refusal(regular, QStringLiteral("99/2025")),
                 QStringLiteral("Broj redovno izdate fakture nije moguće proizvoljno menjati."));
        QCOMPARE(refusal(id, QStringLiteral("  ")), QStringLiteral("Unesite broj istorijske fakture."));
        // The number has to be free among regular invoices too, not just among historical ones.
        QCOMPARE(refusal(id, QStringLiteral("1/2025")), QStringLiteral("Faktura sa brojem „1/2025“ već postoji."));
        // The invoice's own present number is accepted: the search for duplicates must not find
        // the invoice itself.
        QCOMPARE(refusal(id, QStringLiteral("12/2024")), QString());
        waitForTask(f.service->updateHistoricalInvoiceNumber(id, f.now(), QStringLiteral("14/2024")));
        // One entry for two accepted calls: setting the number it already had is not recorded as a
        // change.
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_audit_entries WHERE action = "
                                       "'historical_number_changed'"))
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 1);
        // The kpo entry repeats the number in a column of its own and inside its description, and
        // both have to follow the change.
        QCOMPARE(kpoRow(f, id, "document_number"), QStringLiteral("14/2024"));
        QVERIFY(kpoRow(f, id, "description").startsWith(QStringLiteral("Faktura 14/2024 - ")));
    }

    // The editor's transaction: draft and issue together, undone together.
    void operationsJoinTheCallersTransaction()
    {
        InvoiceServiceFixture f;
        // The service is copied into the work, because the lambda runs on the database's side and
        // should not reach into this function.
        const InvoiceService service = *f.service;
        const qint64 clientId = f.clientId;
        const DateTime now = f.now();
        auto work = [service, clientId, now](Session &session) {
            const qint64 id =
                service.createDraft(session, clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, now);
            // The overloads that take a session work inside the transaction already open on it and
            // do not commit by themselves. That is what makes the rollback below reach them.
            service.sendInvoice(session, false, issuableContent(clientId, DateTime::local(2025, 3, 3)), id, now);
            // Thrown after both operations have succeeded, so what disappears is finished work and
            // not a step that failed.
            throw StateError(QStringLiteral("Stavke nisu sačuvane u katalog."));
        };
        QVERIFY_THROWS_EXCEPTION(StateError, waitForFuture(f.database->transaction(std::move(work))));
        // The draft is gone as well, unlike in the next test, because it was created in the same
        // transaction.
        QCOMPARE(f.count(QStringLiteral("invoices")), 0);
        QCOMPARE(f.count(QStringLiteral("kpo_entries")), 0);
    }

    // The last write of the issue fails: nothing of it stays.
    void failureInTheMiddleLeavesNothing()
    {
        InvoiceServiceFixture f;
        const qint64 id = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        // Remembered before the attempt, as the issue may already have moved the counter when its
        // last write fails.
        const qint64 counter = f.rows(QStringLiteral("SELECT next_invoice_number FROM companies"))
                                   .first()
                                   .requireInteger(QStringLiteral("next_invoice_number"));
        // A temporary trigger belongs to the connection that created it and fires for no other. It
        // works here because the fixture and the service write through the same database object.
        f.execute(QStringLiteral("CREATE TEMP TRIGGER fail_kpo BEFORE INSERT ON kpo_entries BEGIN "
                                 "SELECT RAISE(ABORT, 'forced failure'); END"));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 waitForTask(f.service->sendInvoice(
                                     false, issuableContent(f.clientId, DateTime::local(2025, 3, 3)), id, f.now())));
        // Dropped before the checks so that it cannot touch later writes on this connection.
        f.execute(QStringLiteral("DROP TRIGGER temp.fail_kpo"));
        const korvik::database::Invoice invoice = f.invoice(id);
        // The draft survives because it was committed by an earlier call. Number, items, entry and
        // counter belong to the failed issue and have to be back where they were.
        QCOMPARE(invoice.status, QStringLiteral("draft"));
        QVERIFY(!invoice.invoiceNumber.has_value());
        QVERIFY(!invoice.displayNumber.has_value());
        QCOMPARE(f.count(QStringLiteral("kpo_entries")), 0);
        QCOMPARE(f.count(QStringLiteral("invoice_items")), 0);
        QCOMPARE(f.rows(QStringLiteral("SELECT next_invoice_number FROM companies"))
                     .first()
                     .requireInteger(QStringLiteral("next_invoice_number")),
                 counter);
    }

    void concurrentIssuesOnOneWorkspaceGetConsecutiveNumbers()
    {
        InvoiceServiceFixture f;
        QList<qint64> ids;
        for (int i = 0; i < 4; ++i)
            ids << waitForTask(
                f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        // QCoro tasks start running when they are created, so the four issues are under way before
        // the first one is waited for.
        std::vector<QCoro::Task<>> tasks;
        for (qint64 id : ids)
            tasks.push_back(
                f.service->sendInvoice(false, issuableContent(f.clientId, DateTime::local(2025, 3, 3)), id, f.now()));
        // A task can be moved but not copied, so it is handed over to the wait.
        for (QCoro::Task<> &task : tasks)
            waitForTask(std::move(task));
        // Sorted by number, because which draft gets which number is left open. The result has to
        // be 1 to 4 with no gap and no repeat.
        const auto numbers = f.rows(QStringLiteral("SELECT invoice_number AS n FROM invoices ORDER BY invoice_number"));
        QCOMPARE(numbers.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(numbers.at(i).requireInteger(QStringLiteral("n")), i + 1);
    }

    // With one database object the calls could be put in order inside the program. Here two
    // objects open the same file, so reading and raising the counter has to hold between
    // connections.
    void concurrentIssuesOnTwoDatabaseObjectsOverOneFile()
    {
        InvoiceServiceFixture f;
        std::shared_ptr<korvik::database::AppDatabase> second =
            korvik::database::AppDatabase::atPath(f.workspace.mainPath());
        InvoiceService other(second, f.clock);
        const qint64 a = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        const qint64 b =
            waitForTask(other.createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        const InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 3, 3));
        // Both sends are started before either is waited for, so they can meet at the database.
        QCoro::Task<> first = f.service->sendInvoice(false, content, a, f.now());
        QCoro::Task<> next = other.sendInvoice(false, content, b, f.now());
        waitForTask(std::move(first));
        waitForTask(std::move(next));
        // The order is open, but a sum of 3 from two different numbers counted from 1 leaves just
        // 1 and 2. A counter read twice would give 1 and 1.
        QCOMPARE(f.invoice(a).invoiceNumber.value_or(0) + f.invoice(b).invoiceNumber.value_or(0), 3);
        QVERIFY(f.invoice(a).invoiceNumber != f.invoice(b).invoiceNumber);
        QCOMPARE(f.count(QStringLiteral("kpo_entries")), 2);
    }

    void issuedDocumentsThatMayNotChangeAreRefused()
    {
        InvoiceServiceFixture f;
        const InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 3, 3));
        const qint64 id = f.issue(content);
        // A small payment is enough: 1000 of 100000 already ties the invoice to its currency.
        f.execute(QStringLiteral("INSERT INTO payments (invoice_id, amount_minor, method) VALUES (%1, 1000, "
                                 "'bank_transfer')")
                      .arg(id));
        InvoiceContent euro = content;
        euro.currency = QStringLiteral("EUR");
        try {
            waitForTask(f.service->sendInvoice(false, euro, id, f.now()));
            QFAIL("the currency of a paid invoice changed");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Valuta fakture sa uplatama ne može da se menja."));
        }
        // Marks the invoice as sent to SEF directly in the table. After that even the content it
        // already has is refused, so the refusal rests on the document's state and not on what
        // changed.
        f.execute(
            QStringLiteral("UPDATE invoices SET sef_sales_invoice_id = 77, sef_status = 'sent' WHERE id = %1").arg(id));
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(f.service->sendInvoice(false, content, id, f.now())));
        QCOMPARE(f.invoice(id).totalAmountMinor, 100000);
    }

    // A paid historical invoice entered with one payment of its whole amount: a corrected
    // amount takes the payment along instead of being refused.
    void historicalPaymentFollowsACorrectedAmount()
    {
        InvoiceServiceFixture f;
        HistoricalInvoiceInput input;
        input.numberText = QStringLiteral("3/2024");
        input.content = issuableContent(f.clientId, DateTime::local(2024, 5, 2));
        input.paid = true;
        input.paidOn = DateTime::local(2024, 5, 10);
        const qint64 id = waitForTask(f.service->importHistoricalInvoice(false, input, f.now()));
        InvoiceContent corrected = input.content;
        // Lowers the amount from 100000 to 80000, below the payment that was recorded at import.
        // For a regular invoice this is the case the service refuses.
        corrected.items[0].unitPriceMinor = 80000;
        waitForTask(f.service->sendInvoice(false, corrected, id, f.now()));
        QCOMPARE(f.rows(QStringLiteral("SELECT amount_minor FROM payments"))
                     .first()
                     .requireInteger(QStringLiteral("amount_minor")),
                 80000);
        // The payment follows to 80000, so the invoice is still covered in full and stays paid.
        // The entered number is kept and the correction counts as one edit.
        QCOMPARE(f.invoice(id).status, QStringLiteral("paid"));
        QCOMPARE(f.invoice(id).displayNumber.value_or(QString()), QStringLiteral("3/2024"));
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_audit_entries WHERE action = 'edited'"))
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 1);
    }

    // The entry keeps its number within its year and takes the next one of a new year.
    void entryNumberFollowsTheYearOfTheIssueDate()
    {
        InvoiceServiceFixture f;
        // Takes entry 1 of 2026 in advance, so that the invoice moved there later has to become
        // number 2.
        f.issue(issuableContent(f.clientId, DateTime::local(2026, 2, 1)));
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 12, 30));
        const qint64 id = f.issue(content);
        QCOMPARE(kpoRow(f, id, "entry_number"), QStringLiteral("1"));
        // A move within 2025 keeps entry 1. The supply date stays on 30 December throughout, so it
        // is the issue date that decides the year.
        content.issueDate = DateTime::local(2025, 12, 31);
        waitForTask(f.service->sendInvoice(false, content, id, f.now()));
        QCOMPARE(kpoRow(f, id, "entry_number"), QStringLiteral("1"));
        // One day later is a new year: number 1 of 2026 is taken and the entry becomes 2.
        content.issueDate = DateTime::local(2026, 1, 1);
        waitForTask(f.service->sendInvoice(false, content, id, f.now()));
        QCOMPARE(kpoRow(f, id, "entry_number"), QStringLiteral("2"));
        QCOMPARE(f.invoice(id).invoiceYear.value_or(0), 2026);
    }

    // An issued invoice moved into the next year takes that year's number, and the company's
    // counter follows it as at issue.
    void movingIntoTheNextYearMovesTheCounter()
    {
        InvoiceServiceFixture f;
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 12, 30));
        // Takes number 1 of 2025, so the invoice that is moved starts out as number 2. Ending up
        // as 1 then shows a new number and not one it kept.
        f.issue(issuableContent(f.clientId, DateTime::local(2025, 12, 29)));
        const qint64 id = f.issue(content);
        content.issueDate = DateTime::local(2026, 1, 2);
        waitForTask(f.service->sendInvoice(false, content, id, f.now()));
        QCOMPARE(f.invoice(id).invoiceNumber.value_or(0), 1);
        QCOMPARE(f.invoice(id).invoiceYear.value_or(0), 2026);
        // Number and year are checked together, since the counter means something only for the
        // year stored beside it: the next number is 2, of 2026.
        const SqlRow counter =
            f.rows(QStringLiteral("SELECT next_invoice_number, invoice_number_year FROM companies")).first();
        QCOMPARE(counter.requireInteger(QStringLiteral("next_invoice_number")), 2);
        QCOMPARE(counter.requireInteger(QStringLiteral("invoice_number_year")), 2026);
    }

    // Each save stores the document's SEF tax codes on the items that have none of their own.
    void itemsTakeTheDocumentsSefTaxCodes_data()
    {
        // Selects which of the three ways of saving the row goes through; the test branches on it.
        QTest::addColumn<int>("save");
        QTest::newRow("draft") << 0;
        QTest::newRow("issue") << 1;
        QTest::newRow("historical entry") << 2;
    }

    void itemsTakeTheDocumentsSefTaxCodes()
    {
        QFETCH(int, save);
        InvoiceServiceFixture f;
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 3, 3));
        content.sefTaxCategory = QStringLiteral("SS");
        content.sefTaxExemptionReasonCode = QStringLiteral("PDV-RS-33");
        // Copied from the first item and then given codes of its own, so the two items differ in
        // whether they have any and the document's codes must not overwrite the second.
        InvoiceItemDraft own = content.items.first();
        own.description = QStringLiteral("Hosting");
        own.sefTaxCategory = QStringLiteral("O");
        own.sefTaxExemptionReasonCode = QStringLiteral("PDV-RS-24");
        content.items.append(own);
        // The historical entry needs no draft, since the import creates the invoice itself.
        if (save == 2) {
            HistoricalInvoiceInput input;
            input.numberText = QStringLiteral("4/2025");
            input.content = content;
            waitForTask(f.service->importHistoricalInvoice(false, input, f.now()));
        } else {
            const qint64 id = waitForTask(
                f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
            if (save == 0)
                waitForTask(f.service->saveDraft(false, content, id, f.now()));
            else
                waitForTask(f.service->sendInvoice(false, content, id, f.now()));
        }
        QStringList stored;
        // Read in the order of the items, so the one without codes comes first. A missing code is
        // written as NULL, which keeps it apart from an empty one.
        for (const SqlRow &row : f.rows(QStringLiteral("SELECT sef_tax_category, sef_tax_exemption_reason_code FROM "
                                                       "invoice_items ORDER BY sort_order")))
            stored << row.text(QStringLiteral("sef_tax_category")).value_or(QStringLiteral("NULL")) + QLatin1Char('/') +
                          row.text(QStringLiteral("sef_tax_exemption_reason_code")).value_or(QStringLiteral("NULL"));
        // The extra parentheses keep the commas of the list from being taken as further arguments
        // of the macro.
        QCOMPARE(stored, (QStringList{QStringLiteral("SS/PDV-RS-33"), QStringLiteral("O/PDV-RS-24")}));
    }

    // A pro-forma saved without its validity is valid for 15 days from the day of the save.
    void proformaValidityDefaultsToFifteenDays_data()
    {
        // A null date gives none.
        QTest::addColumn<QDate>("given");
        QTest::addColumn<QDate>("stored");
        // The fixture's clock stands on 10 June 2025, and 15 days later is 25 June.
        QTest::newRow("none given") << QDate() << QDate(2025, 6, 25);
        QTest::newRow("its own kept") << QDate(2025, 7, 1) << QDate(2025, 7, 1);
    }

    void proformaValidityDefaultsToFifteenDays()
    {
        QFETCH(QDate, given);
        QFETCH(QDate, stored);
        InvoiceServiceFixture f;
        const qint64 id = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, f.now()));
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 6, 10));
        // The field is left unset for a null date, so the save has to fill it in.
        if (given.isValid())
            content.proformaValidUntil = DateTime::startOfDay(given);
        waitForTask(f.service->saveDraft(false, content, id, f.now()));
        const std::optional<DateTime> validUntil = f.invoice(id).proformaValidUntil;
        QVERIFY(validUntil);
        QCOMPARE(validUntil->toLocal().date(), stored);
        // The validity is stored as the start of a day in local time, although the save happens at
        // 9:30.
        QCOMPARE(validUntil->toLocal().time(), QTime(0, 0));
    }

    void smallTaxpayerTreatmentNeedsTheCompanysAndLeavesSentDocuments()
    {
        InvoiceServiceFixture f;
        const qint64 id = f.issue(issuableContent(f.clientId, DateTime::local(2025, 3, 3)));
        // Repeats the same call after each change of the data and gives the message, or an empty
        // string once it is accepted.
        const auto refusal = [&f, id] {
            try {
                waitForTask(f.service->confirmSmallTaxpayerSefTreatment(id, f.now()));
            } catch (const StateError &error) {
                return error.message();
            }
            return QString();
        };
        // The conditions are checked in order: the company's own treatment comes first, then its
        // postal code. The steps below meet them one at a time, so each message shows up once.
        QCOMPARE(refusal(), QStringLiteral("Prvo potvrdite SEF tretman malog obveznika za agenciju."));
        f.execute(QStringLiteral("UPDATE companies SET sef_default_tax_category = 'SS', "
                                 "sef_default_tax_exemption_reason_code = 'PDV-RS-33'"));
        QCOMPARE(refusal(), QStringLiteral("Prvo unesite poštanski broj agencije."));
        f.execute(QStringLiteral("UPDATE companies SET postal_code = ' 11000 '"));
        QCOMPARE(refusal(), QString());
        // Confirming copies the company's postal code onto the issued invoice, trimmed, and puts
        // the company's two tax codes on its item.
        QCOMPARE(f.invoice(id).issuerPostalCode.value_or(QString()), QStringLiteral("11000"));
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_items WHERE sef_tax_category = 'SS' AND "
                                       "sef_tax_exemption_reason_code = 'PDV-RS-33'"))
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 1);
        // A pending document already counts as sent. The company's data is complete by now, so the
        // refusal comes from the invoice's own status.
        f.execute(QStringLiteral("UPDATE invoices SET sef_status = 'pending' WHERE id = %1").arg(id));
        QCOMPARE(refusal(), QStringLiteral("SEF podaci poslate fakture ne mogu se menjati."));
    }

    void dueDateFollowsThePaymentTerms()
    {
        // Five days from 28 March run over the end of the month: three to the 31st and two more
        // give 2 April.
        const DateTime issued = DateTime::local(2025, 3, 28, 0, 0);
        QCOMPARE(invoiceDue(QStringLiteral("5 dana"), issued, std::nullopt).dueDate.toLocal().date(),
                 QDate(2025, 4, 2));
        QCOMPARE(invoiceDue(QStringLiteral("5 dana"), issued, std::nullopt).dueDays, 5);
        // "Nema" names no term, so the invoice is due on the day it is issued.
        QCOMPARE(invoiceDue(QStringLiteral("Nema"), issued, std::nullopt).dueDate.toLocal().date(), QDate(2025, 3, 28));
        // The chosen date is taken as given; in the other calls it is absent and the term's text
        // decides.
        QCOMPARE(
            invoiceDue(QStringLiteral("Izabrati datum"), issued, DateTime::local(2025, 5, 1)).dueDate.toLocal().date(),
            QDate(2025, 5, 1));
        // A term of 9999 days is not accepted as a number of days and falls back to 0 instead of
        // giving a date decades ahead.
        QCOMPARE(invoiceDue(QStringLiteral("9999 dana"), issued, std::nullopt).dueDays, 0);
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoiceServiceTest)
#include "invoice_service_test.moc"
