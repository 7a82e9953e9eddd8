/*
 * Runs the life of a document against a workspace database: payments, storno and restore,
 * deletion, pro-forma conversion, repetition, advances and incoming documents. LifecycleFixture
 * adds services and raw SQL readers to the invoice fixture, so a test can act through a service
 * and then look at the rows it left. Refusals and forced failures share one shape: prepare a
 * workspace, take a snapshot of the tables, run the operation and compare a second snapshot. The
 * SEF side is played by fakes that write to the same rows, or set directly through SQL. Money is
 * in minor units.
 */
#include "invoice_service_fixture.h"
#include "test_main.h"

#include "core/database/rows/payment.h"
#include "features/invoices/application/invoice_storno_service.h"
#include "features/invoices/application/local_advance_deletion.h"
#include "features/invoices/application/payment_service.h"
#include "features/invoices/application/sef_storno_gateways.h"
#include "features/invoices/data/incoming_invoice_repository.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/sef_advance_link_state.h"
#include "features/invoices/domain/sef_storno_exception.h"
#include "features/settings/data/bank_account_repository.h"

#include <QTest>

#include <functional>
#include <vector>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::DateTime;
using korvik::Error;
using korvik::database::Session;
using korvik::database::sqlInteger;
using korvik::database::SqlRow;
using korvik::testsupport::waitForTask;

namespace {

// The payments service and the other services beside the invoice service, on one workspace.
class LifecycleFixture : public InvoiceServiceFixture
{
public:
    using InvoiceServiceFixture::InvoiceServiceFixture;

    // An issued invoice of 1.000,00 (100000 minor units).
    qint64 issued(int day = 2) { return issue(issuableContent(clientId, DateTime::local(2025, 6, day))); }

    // Issues an advance invoice dated 1 June, a day before the default date of issued(). Issuing
    // it also records the money received: the deletion plan of a fresh advance lists one payment.
    qint64 advance(qint64 amountMinor = 30000)
    {
        InvoiceContent content = issuableContent(clientId, DateTime::local(2025, 6, 1), amountMinor);
        content.advanceReceivedAt = DateTime::local(2025, 6, 1);
        return issue(content, InvoiceDocumentKind::advance);
    }

    // An issued invoice that applies the advance.
    qint64 usingAdvance(qint64 advanceId, qint64 appliedMinor)
    {
        // Dated 3 June, after the advance of 1 June it draws on. The content's total is not
        // reduced here; appliedMinor sets only how much of the advance is used, so a test can
        // apply 1000 out of 30000.
        InvoiceContent content = issuableContent(clientId, DateTime::local(2025, 6, 3));
        content.advanceApplications = {AdvanceApplication{advanceId, appliedMinor}};
        return issue(content);
    }

    QString text(const QString &sql, const char *column, QList<korvik::database::SqlValue> params = {})
    {
        const QList<SqlRow> found = rows(sql, params);
        if (found.isEmpty())
            return QStringLiteral("<none>");
        return cell(found.first(), QString::fromLatin1(column));
    }

    // Only integers and text are rendered; anything else, NULL included, comes out as "null".
    // Integers become decimal text, which is why the tests expect values such as "1" or "100000".
    static QString cell(const SqlRow &row, const QString &key)
    {
        const korvik::database::SqlValue value = row.value(key);
        if (const auto *number = std::get_if<long long>(&value))
            return QString::number(*number);
        if (const auto *text = std::get_if<QString>(&value))
            return *text;
        return QStringLiteral("null");
    }

    // Reads the stored column rather than the mapped Invoice, so flags come back as "0" or "1" and
    // dates as seconds since the epoch.
    QString invoiceColumn(qint64 id, const char *column)
    {
        return text(QStringLiteral("SELECT * FROM invoices WHERE id = ?"), column, {sqlInteger(id)});
    }

    QString kpoColumn(qint64 id, const char *column)
    {
        return text(QStringLiteral("SELECT * FROM kpo_entries WHERE invoice_id = ?"), column, {sqlInteger(id)});
    }

    // The order by id makes positions usable as references: in the payments() cases index 0 is the
    // payment added first.
    QList<qint64> paymentIds(qint64 invoiceId)
    {
        QList<qint64> ids;
        for (const SqlRow &row :
             rows(QStringLiteral("SELECT id FROM payments WHERE invoice_id = ? ORDER BY id"), {sqlInteger(invoiceId)}))
            ids.append(row.requireInteger(QStringLiteral("id")));
        return ids;
    }

    // Makes the document one that SEF holds in the demo environment, as a status read left it.
    void markOnSef(qint64 id, const QString &remoteStatus = QStringLiteral("Sent"))
    {
        // The SEF ids are derived from the row id, so documents marked in one test do not share
        // them: document 3 gets 5503 and 7703. The local status is left alone. remoteStatus is
        // pasted between quotes, so it must not contain one.
        execute(QStringLiteral("UPDATE invoices SET sef_status = 'sent', sef_sales_invoice_id = 5500 + id, "
                               "sef_invoice_id = 7700 + id, sef_import_environment = 'demo', sef_remote_status = "
                               "'%1', sef_status_checked_at = 1749540000 WHERE id = %2")
                    .arg(remoteStatus)
                    .arg(id));
    }

    // Sets only the SEF columns. The document stays "sent" locally, which is the state after SEF
    // has confirmed a storno and before the local books follow; cancelSentInvoice has to be called
    // separately for that second half.
    void confirmSefStorno(qint64 id)
    {
        execute(QStringLiteral("UPDATE invoices SET sef_remote_status = 'Storno', sef_storno_state = 'confirmed', "
                               "sef_storno_confirmed_at = 1749540000 WHERE id = %1")
                    .arg(id));
    }

    // Every row of the tables these operations write, as text: equal snapshots mean nothing
    // changed.
    QString snapshot()
    {
        // Reads each table in rowid order, so equal contents give equal text. The clients table is
        // not in the list: a changed partner role does not show up in a snapshot.
        QString all;
        for (const char *table : {"invoices", "invoice_items", "payments", "kpo_entries", "invoice_advance_allocations",
                                  "invoice_audit_entries", "sef_sync_ledgers", "incoming_invoices", "companies"}) {
            for (const SqlRow &row : rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
                all += QString::fromLatin1(table) + QLatin1Char(':');
                for (const QString &column : row.keys())
                    all += column + QLatin1Char('=') + cell(row, column) + QLatin1Char(';');
                all += QLatin1Char('\n');
            }
        }
        return all;
    }

    // SQLite answers this check with the single row "ok" when it finds no damage.
    QString integrity() { return text(QStringLiteral("PRAGMA integrity_check"), "integrity_check"); }

    // These members are built after the base class, so its database and clock already exist when
    // they are handed over. Sharing the database keeps what all the services write in one
    // workspace, where snapshot() can see it.
    std::shared_ptr<PaymentService> payments = std::make_shared<PaymentService>(database, clock);
    LocalAdvanceDeletion advances{database};
    IncomingInvoiceRepository incoming{database, clock};
};

// The user text of what fn throws, or "<no error>".
QString failureOf(const std::function<void()> &fn)
{
    // The project's own Error is caught first and gives its message alone. Any other
    // std::exception gets the <foreign> prefix, so it cannot pass for an expected refusal text.
    try {
        fn();
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("<foreign> ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

enum class PaymentStep { add, edit, remove };

// One step of a payments() case. The steps run in order on one invoice of 100000, so what a step
// leads to depends on what the earlier ones left.
struct PaymentOp
{
    PaymentStep step = PaymentStep::add;
    qint64 amountMinor = 0;
    // Day of June 2025; empty means a payment without a date.
    std::optional<int> day;
    // Position in paymentIds() at the time of the step. Edit and remove use it; add ignores it.
    int paymentIndex = 0;
};

// The steps of one case and the state the invoice must have after the last of them.
struct PaymentCase
{
    std::vector<PaymentOp> ops;
    // payments() overwrites the text at each step, so this describes the last step only; empty
    // stands for success.
    QString error;
    QString status;
    bool locked = false;
    // Day of June 2025 expected in paidAt. Empty means no paid date, which holds for an open
    // invoice and also for one paid in full without a date.
    std::optional<int> paidDay;
};

// The SEF side of the storno orchestration as a test drives it: the status refresh stores
// the remote status it is given, the storno confirms it on the row.
class FakeSefStatus final : public SefStatusGateway
{
public:
    // Holds the fixture by reference: the fake writes into the same database the services read, so
    // it must not be used once the fixture is gone.
    explicit FakeSefStatus(LifecycleFixture &f) : m_f(f) {}
    QCoro::Task<QString> refreshStatus(qint64 invoiceId) override
    {
        ++calls;
        // The answer is stored on the row as well as returned, so code that reads the invoice
        // again after the refresh sees the same status. This overwrites whatever markOnSef or
        // confirmSefStorno put there.
        m_f.execute(QStringLiteral("UPDATE invoices SET sef_remote_status = '%1' WHERE id = %2")
                        .arg(remoteStatus)
                        .arg(invoiceId));
        // A copy: QCoro's return_value moves from what it is given, a member too.
        co_return QString(remoteStatus);
    }
    // What SEF will report next; a test changes it before the call that should see it.
    QString remoteStatus = QStringLiteral("Sent");
    // A count that stays at 0 proves that a route was chosen without asking SEF.
    int calls = 0;

private:
    LifecycleFixture &m_f;
};

// Confirms the storno at once by setting the SEF columns on the row, and keeps the reason it was
// given. An empty list of reasons therefore proves that no storno was sent.
class FakeSefStorno final : public SefStornoGateway
{
public:
    explicit FakeSefStorno(LifecycleFixture &f) : m_f(f) {}
    QCoro::Task<> storno(qint64 invoiceId, QString reason) override
    {
        reasons.append(reason);
        m_f.confirmSefStorno(invoiceId);
        co_return;
    }
    QStringList reasons;

private:
    LifecycleFixture &m_f;
};

using Refusal = std::function<std::function<void()>(LifecycleFixture &)>;
// An operation that must be undone as a whole, together with the write at which it is made to
// fail.
struct FailureCase
{
    // The trigger body's table and event: the last write of the operation.
    QString triggerOn;
    // Builds the workspace and returns the operation without running it, so that the test can take
    // its snapshot in between. The returned function refers to the fixture and has to run while
    // that is alive.
    Refusal prepare;
};

} // namespace

// The types live in the anonymous namespace, but Q_DECLARE_METATYPE has to stand at global scope.
// It lets QTest::addColumn and QFETCH carry them.
Q_DECLARE_METATYPE(PaymentCase)
Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(FailureCase)

class InvoiceLifecycleTest : public QObject
{
    Q_OBJECT

private slots:
    void payments_data()
    {
        using P = PaymentOp;
        QTest::addColumn<PaymentCase>("c");
        // Shared by the two rows that go over by one minor unit: adding 60001 to 40000, and
        // editing 40000 to 40001 beside 60000.
        const QString over = QStringLiteral("Zbir uplata ne sme preći iznos fakture.");
        // 40000 of 100000 leaves the invoice open, and so unlocked and without a paid date.
        QTest::newRow("partial") << PaymentCase{{P{PaymentStep::add, 40000, 5}}, {}, "sent", false, {}};
        // 40000 + 60000 reach the total exactly. The paid date is the latest payment date, 5 June,
        // although the payment that completed the sum is dated the 4th.
        QTest::newRow("full in two payments, dated by the later")
            << PaymentCase{{P{PaymentStep::add, 40000, 5}, P{PaymentStep::add, 60000, 4}}, {}, "paid", true, 5};
        // 40000 + 60001 = 100001 exceeds the total by one, so the second payment is refused and
        // the first one stays.
        QTest::newRow("over the total") << PaymentCase{
            {P{PaymentStep::add, 40000, 5}, P{PaymentStep::add, 60001, 6}}, over, "sent", false, {}};
        QTest::newRow("zero") << PaymentCase{
            {P{PaymentStep::add, 0, 5}}, QStringLiteral("Iznos uplate mora biti veći od nule."), "sent", false, {}};
        // The status depends on the amount, not on the date: 100000 without a date still pays and
        // locks the invoice.
        QTest::newRow("an undated payment leaves no paid date")
            << PaymentCase{{P{PaymentStep::add, 100000, {}}}, {}, "paid", true, {}};
        // The new amount replaces the old one in the sum, so 100000 is held against the total, not
        // 40000 + 100000.
        QTest::newRow("edit up to the total")
            << PaymentCase{{P{PaymentStep::add, 40000, 5}, P{PaymentStep::edit, 100000, 8, 0}}, {}, "paid", true, 8};
        // The refused edit must leave the state from before: 40000 + 60000, locked and paid on the
        // 6th.
        QTest::newRow("edit over the total") << PaymentCase{
            {P{PaymentStep::add, 40000, 5}, P{PaymentStep::add, 60000, 6}, P{PaymentStep::edit, 40001, 5, 0}},
            over,
            "paid",
            true,
            6};
        // One minor unit short of the total is enough to undo the paid state, with the lock and
        // the paid date.
        QTest::newRow("edit back below the total")
            << PaymentCase{{P{PaymentStep::add, 100000, 5}, P{PaymentStep::edit, 99999, 5, 0}}, {}, "sent", false, {}};
        // Removing the only payment opens the invoice again. Amount and day mean nothing for a
        // removal and are just placeholders for the index after them.
        QTest::newRow("delete back to unpaid")
            << PaymentCase{{P{PaymentStep::add, 100000, 5}, P{PaymentStep::remove, 0, {}, 0}}, {}, "sent", false, {}};
    }

    void payments()
    {
        QFETCH(PaymentCase, c);
        LifecycleFixture f;
        const qint64 id = f.issued();
        QString error;
        for (const PaymentOp &op : c.ops) {
            const std::optional<DateTime> paidOn =
                op.day ? std::optional<DateTime>(DateTime::local(2025, 6, *op.day)) : std::nullopt;
            // A refused step does not end the loop: the next one still runs, and error keeps the
            // text of the latest.
            error = failureOf([&] {
                switch (op.step) {
                case PaymentStep::add:
                    waitForTask(f.payments->add(op.amountMinor, id, QStringLiteral("  uplata "), paidOn));
                    break;
                case PaymentStep::edit:
                    // The ids are read at this point, since the payments exist only after the
                    // earlier steps have run.
                    waitForTask(
                        f.payments->edit(op.amountMinor, std::nullopt, paidOn, f.paymentIds(id).at(op.paymentIndex)));
                    break;
                case PaymentStep::remove:
                    waitForTask(f.payments->deletePayment(f.paymentIds(id).at(op.paymentIndex)));
                    break;
                }
            });
        }
        QCOMPARE(error, c.error.isEmpty() ? QStringLiteral("<no error>") : c.error);
        const korvik::database::Invoice invoice = f.invoice(id);
        QCOMPARE(invoice.status, c.status);
        QCOMPARE(invoice.isLocked, c.locked);
        // A case without a paid day must give an empty paidAt, not some default date.
        QCOMPARE(invoice.paidAt,
                 c.paidDay ? std::optional<DateTime>(DateTime::local(2025, 6, *c.paidDay)) : std::nullopt);
        QCOMPARE(invoice.updatedAt, f.now());
    }

    // Compares the audit JSON as exact text, so key order, trimming, the spelling of null and the
    // order of the payments are all fixed here. Changing the format would make new entries differ
    // from those already stored.
    void auditTextAfterTwoPayments()
    {
        LifecycleFixture f;
        const qint64 id = f.issued();
        const qint64 first =
            waitForTask(f.payments->add(30000, id, QStringLiteral(" Prva "), DateTime::local(2025, 6, 4)));
        const qint64 second = waitForTask(f.payments->add(20000, id, std::nullopt, std::nullopt));
        // Restricts the list to payment actions, so that entries of other actions on the same
        // invoice cannot upset the count of two.
        const QList<SqlRow> entries = f.rows(
            QStringLiteral("SELECT action, old_values, new_values FROM invoice_audit_entries WHERE invoice_id = ? AND "
                           "action LIKE 'payment%' ORDER BY id"),
            {sqlInteger(id)});
        QCOMPARE(entries.size(), 2);
        // The column holds seconds while the JSON holds milliseconds, hence the factor 1000. The
        // value is read back from the row because the test does not pass it in.
        const auto created = [&f](qint64 payment) {
            return f.text(QStringLiteral("SELECT created_at FROM payments WHERE id = ?"), "created_at",
                          {sqlInteger(payment)})
                       .toLongLong() *
                   1000;
        };
        // The note given as " Prva " is expected trimmed, and the method, which the test does not
        // pass, as bank_transfer.
        const QString firstJson = QStringLiteral("{\"id\":%1,\"invoiceId\":%2,\"paidOn\":%3,\"amountMinor\":30000,"
                                                 "\"method\":\"bank_transfer\",\"note\":\"Prva\",\"createdAt\":%4}")
                                      .arg(first)
                                      .arg(id)
                                      .arg(DateTime::local(2025, 6, 4).secondsSinceEpoch() * 1000)
                                      .arg(created(first));
        // A payment without a date stands first in book order.
        const QString secondJson = QStringLiteral("{\"id\":%1,\"invoiceId\":%2,\"paidOn\":null,\"amountMinor\":20000,"
                                                  "\"method\":\"bank_transfer\",\"note\":null,\"createdAt\":%3}")
                                       .arg(second)
                                       .arg(id)
                                       .arg(created(second));
        // Index 1 is the second addition: its old values hold the first payment alone, its new
        // values hold both.
        QCOMPARE(entries.at(1).text(QStringLiteral("action")).value_or(QString()), QStringLiteral("payment_added"));
        QCOMPARE(entries.at(1).text(QStringLiteral("old_values")).value_or(QString()),
                 QStringLiteral("{\"payments\":[") + firstJson + QStringLiteral("]}"));
        QCOMPARE(entries.at(1).text(QStringLiteral("new_values")).value_or(QString()),
                 QStringLiteral("{\"payments\":[") + secondJson + QLatin1Char(',') + firstJson + QStringLiteral("]}"));
    }

    // Edit and delete ask what add asks: a cancelled document's payments stay as they were
    // until it is restored.
    void paymentsOfCancelledDocumentsStay()
    {
        LifecycleFixture f;
        const qint64 id = f.issued();
        // This payment outlives the storno: after the restore below it is edited under the same
        // id.
        const qint64 payment = waitForTask(f.payments->add(40000, id, std::nullopt, DateTime::local(2025, 6, 4)));
        QCOMPARE(waitForTask(f.service->cancelSentInvoice(id, DateTime::local(2025, 6, 9))),
                 LocalStornoResult::cancelled);
        const QString inactive = QStringLiteral("Uplate su dostupne samo za aktivne izdate fakture.");
        QCOMPARE(failureOf([&] { waitForTask(f.payments->add(100, id, std::nullopt, std::nullopt)); }), inactive);
        QCOMPARE(failureOf([&] { waitForTask(f.payments->edit(100, std::nullopt, std::nullopt, payment)); }), inactive);
        QCOMPARE(failureOf([&] { waitForTask(f.payments->deletePayment(payment)); }), inactive);
        // A payment id that does not exist gets its own message, not the one about inactive
        // invoices.
        QCOMPARE(failureOf([&] { waitForTask(f.payments->edit(100, std::nullopt, std::nullopt, payment + 99)); }),
                 QStringLiteral("Uplata nije pronađena."));
        waitForTask(f.service->restoreCancelledInvoice(id, f.now()));
        // Once the invoice is active again the same payment may change; 100000 covers the total,
        // so the invoice becomes paid.
        waitForTask(f.payments->edit(100000, std::nullopt, DateTime::local(2025, 6, 5), payment));
        QCOMPARE(f.invoice(id).status, QStringLiteral("paid"));

        // This invoice is cancelled on SEF only. Its local status is still "sent", so the refusal
        // has to come from the SEF columns.
        const qint64 onSef = f.issued(3);
        // Added before the SEF state is set, while the invoice still takes payments.
        const qint64 sefPayment = waitForTask(f.payments->add(500, onSef, std::nullopt, std::nullopt));
        f.markOnSef(onSef);
        f.confirmSefStorno(onSef);
        QCOMPARE(failureOf([&] { waitForTask(f.payments->deletePayment(sefPayment)); }),
                 QStringLiteral("Stornirana SEF faktura ne može da primi uplatu."));
    }

    void legacyFullPaymentAndPaymentDate()
    {
        LifecycleFixture f;
        const qint64 legacy = f.issued();
        // Makes a paid invoice with no payment row behind it, the state that ensureLegacyPayment
        // completes.
        f.execute(QStringLiteral("UPDATE invoices SET status = 'paid', paid_at = %1 WHERE id = %2")
                      .arg(DateTime::local(2025, 6, 7).secondsSinceEpoch())
                      .arg(legacy));
        waitForTask(f.payments->ensureLegacyPayment(f.invoice(legacy)));
        // The second call must find the payment made by the first and add nothing, or the invoice
        // would count as paid twice over.
        waitForTask(f.payments->ensureLegacyPayment(f.invoice(legacy)));
        QCOMPARE(f.paymentIds(legacy).size(), 1);
        // The payment filled in for the invoice covers its whole total and takes its date from
        // paid_at.
        QCOMPARE(f.text(QStringLiteral("SELECT amount_minor FROM payments WHERE invoice_id = ?"), "amount_minor",
                        {sqlInteger(legacy)}),
                 QStringLiteral("100000"));
        QCOMPARE(f.text(QStringLiteral("SELECT paid_on FROM payments WHERE invoice_id = ?"), "paid_on",
                        {sqlInteger(legacy)}),
                 QString::number(DateTime::local(2025, 6, 7).secondsSinceEpoch()));

        const qint64 id = f.issued(3);
        const QString onlyPaid = QStringLiteral("Datum uplate menja se samo za plaćenu fakturu.");
        // The invoice is still open here, so there is no payment date to move.
        QCOMPARE(
            failureOf([&] { waitForTask(f.service->updatePaymentDate(id, f.now(), DateTime::local(2025, 6, 8))); }),
            onlyPaid);
        waitForTask(f.payments->add(30000, id, std::nullopt, DateTime::local(2025, 6, 4)));
        // Records only what is missing: 100000 - 30000 = 70000.
        waitForTask(f.service->recordFullPayment(id, DateTime::local(2025, 6, 6)));
        QCOMPARE(f.invoice(id).status, QStringLiteral("paid"));
        // The descending order puts the newest payment first, which is the row text() reads.
        QCOMPARE(f.text(QStringLiteral("SELECT amount_minor FROM payments WHERE invoice_id = ? ORDER BY id DESC"),
                        "amount_minor", {sqlInteger(id)}),
                 QStringLiteral("70000"));
        // The invoice now has two payments with dates of their own, 4 and 6 June; this action
        // takes a single date and so refuses.
        QCOMPARE(
            failureOf([&] { waitForTask(f.service->updatePaymentDate(id, f.now(), DateTime::local(2025, 6, 8))); }),
            QStringLiteral("Datume više pojedinačnih uplata nije moguće menjati ovom akcijom."));

        // With a single payment the date changes in both places, the invoice's paid_at and the
        // payment's paid_on, and the change leaves one audit entry.
        waitForTask(f.service->updatePaymentDate(legacy, f.now(), DateTime::local(2025, 6, 9)));
        QCOMPARE(f.invoice(legacy).paidAt, std::optional<DateTime>(DateTime::local(2025, 6, 9)));
        QCOMPARE(f.text(QStringLiteral("SELECT paid_on FROM payments WHERE invoice_id = ?"), "paid_on",
                        {sqlInteger(legacy)}),
                 QString::number(DateTime::local(2025, 6, 9).secondsSinceEpoch()));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_audit_entries WHERE invoice_id = ? AND "
                                       "action = 'payment_date_edited'"),
                        "n", {sqlInteger(legacy)}),
                 QStringLiteral("1"));
    }

    // A paid invoice without payment rows (older versions, restores) stays paid with its paid
    // date through every road that reconciles it, the paid date kept as one payment.
    void legacyPaidInvoiceKeepsItsPaidState_data()
    {
        // The two flags are crossed, so issued and imported invoices both go through the re-save
        // and through the storno with restore.
        QTest::addColumn<bool>("historical");
        QTest::addColumn<bool>("throughStorno");
        QTest::newRow("re-save") << false << false;
        QTest::newRow("historical re-save") << true << false;
        QTest::newRow("storno and restore") << false << true;
        QTest::newRow("historical storno and restore") << true << true;
    }

    void legacyPaidInvoiceKeepsItsPaidState()
    {
        QFETCH(bool, historical);
        QFETCH(bool, throughStorno);
        LifecycleFixture f;
        // Used for the issue and again for the re-save, so that the second save brings no change
        // of content that could affect the paid state.
        const InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 6, 2));
        qint64 id = 0;
        if (historical) {
            // An imported invoice brings its own number, 7/2025, as text.
            HistoricalInvoiceInput input;
            input.numberText = QStringLiteral("7/2025");
            input.content = content;
            id = waitForTask(f.service->importHistoricalInvoice(false, input, f.now()));
        } else {
            id = f.issue(content);
        }
        const DateTime paidOn = DateTime::local(2025, 6, 7);
        // Written past the service, since recording the payment through it would create the very
        // row that must be absent here.
        f.execute(QStringLiteral("UPDATE invoices SET status = 'paid', is_locked = 1, paid_at = %1 WHERE id = %2")
                      .arg(paidOn.secondsSinceEpoch())
                      .arg(id));
        // Both roads bring the paid state in line with the stored payments. With none stored, the
        // invoice would fall back to "sent" unless its missing payment is filled in first.
        if (throughStorno) {
            waitForTask(f.service->cancelSentInvoice(id, DateTime::local(2025, 6, 9)));
            waitForTask(f.service->restoreCancelledInvoice(id, f.now()));
        } else {
            waitForTask(f.service->sendInvoice(false, content, id, f.now()));
        }
        const korvik::database::Invoice invoice = f.invoice(id);
        QCOMPARE(invoice.status, QStringLiteral("paid"));
        QVERIFY(invoice.isLocked);
        QCOMPARE(invoice.paidAt, std::optional<DateTime>(paidOn));
        const QList<SqlRow> payments =
            f.rows(QStringLiteral("SELECT amount_minor, paid_on FROM payments WHERE invoice_id = ?"), {sqlInteger(id)});
        // One payment of the full total, dated by the old paid date, now backs the paid state; a
        // second row would mean that the total was counted twice.
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().requireInteger(QStringLiteral("amount_minor")), 100000);
        QCOMPARE(payments.first().requireInteger(QStringLiteral("paid_on")), paidOn.secondsSinceEpoch());
    }

    void stornoAndRestore()
    {
        LifecycleFixture f;
        const qint64 advance = f.advance(30000);
        const qint64 id = f.usingAdvance(advance, 30000);
        // Remembered because the restore has to revive this entry, with the same number, instead
        // of adding a new one to the book.
        const qint64 entry = f.kpoColumn(id, "entry_number").toLongLong();
        const DateTime stornoDate = DateTime::local(2025, 6, 9);
        QCOMPARE(waitForTask(f.service->cancelSentInvoice(id, stornoDate)), LocalStornoResult::cancelled);
        QCOMPARE(f.invoiceColumn(id, "status"), QStringLiteral("cancelled"));
        // A cancelled invoice is locked; restoring it as unpaid takes the lock off again.
        QCOMPARE(f.invoiceColumn(id, "is_locked"), QStringLiteral("1"));
        QCOMPARE(f.invoiceColumn(id, "cancelled_at"), QString::number(stornoDate.secondsSinceEpoch()));
        // The book entry is marked void, not deleted. Its voided_at is the time of the operation,
        // while cancelled_at above is the storno date passed in, 9 June.
        QCOMPARE(f.kpoColumn(id, "is_voided"), QStringLiteral("1"));
        QCOMPARE(f.kpoColumn(id, "voided_at"), QString::number(f.now().secondsSinceEpoch()));
        // The advance is freed by stamping the allocation with a release time. The row itself
        // stays, so the restore can take it up again by clearing the stamp.
        QCOMPARE(
            f.text(QStringLiteral("SELECT released_at FROM invoice_advance_allocations WHERE final_invoice_id = ?"),
                   "released_at", {sqlInteger(id)}),
            QString::number(f.now().secondsSinceEpoch()));
        // A second storno is not an error: it reports that the invoice was cancelled already and
        // writes no second audit entry.
        QCOMPARE(waitForTask(f.service->cancelSentInvoice(id, stornoDate)), LocalStornoResult::alreadyCancelled);
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_audit_entries WHERE invoice_id = ? AND "
                                       "action = 'cancelled'"),
                        "n", {sqlInteger(id)}),
                 QStringLiteral("1"));

        // The restore reverses the marks checked above: status, lock, storno date, void mark and
        // release of the advance.
        waitForTask(f.service->restoreCancelledInvoice(id, f.now()));
        QCOMPARE(f.invoiceColumn(id, "status"), QStringLiteral("sent"));
        QCOMPARE(f.invoiceColumn(id, "is_locked"), QStringLiteral("0"));
        QCOMPARE(f.invoiceColumn(id, "cancelled_at"), QStringLiteral("null"));
        QCOMPARE(f.kpoColumn(id, "is_voided"), QStringLiteral("0"));
        QCOMPARE(f.kpoColumn(id, "voided_at"), QStringLiteral("null"));
        QCOMPARE(f.kpoColumn(id, "entry_number").toLongLong(), entry);
        QCOMPARE(
            f.text(QStringLiteral("SELECT released_at FROM invoice_advance_allocations WHERE final_invoice_id = ?"),
                   "released_at", {sqlInteger(id)}),
            QStringLiteral("null"));
        QCOMPARE(f.text(QStringLiteral("SELECT COUNT(*) AS n FROM invoice_audit_entries WHERE invoice_id = ? AND "
                                       "action = 'restored_from_cancelled'"),
                        "n", {sqlInteger(id)}),
                 QStringLiteral("1"));
        // Unlike a repeated storno, a repeated restore is refused, since the invoice is active
        // again.
        QCOMPARE(failureOf([&] { waitForTask(f.service->restoreCancelledInvoice(id, f.now())); }),
                 QStringLiteral("Samo stornirana faktura može biti vraćena."));

        // An advance a final invoice applies cannot go before that invoice.
        QVERIFY(failureOf([&] {
                    // The restore made the allocation active again, and that is what blocks this
                    // storno.
                    waitForTask(f.service->cancelSentInvoice(advance, stornoDate));
                }).startsWith(QStringLiteral("Avansni račun je iskorišćen")));
        // The storno goes through without a book entry, but the restore needs one that it can make
        // valid again.
        f.execute(QStringLiteral("DELETE FROM kpo_entries WHERE invoice_id = %1").arg(id));
        waitForTask(f.service->cancelSentInvoice(id, stornoDate));
        QCOMPARE(failureOf([&] { waitForTask(f.service->restoreCancelledInvoice(id, f.now())); }),
                 QStringLiteral("Stornirana faktura mora imati KPO stavku."));
    }

    // The limits are checked again on restore: what was issued since counts.
    void restoreChecksTheLimitsAgain()
    {
        LifecycleFixture f;
        // An annual limit of 150000 fits one invoice of 100000 but not two. It asks for
        // confirmation when exceeded, while the rolling limit is set to warn and allow, so the
        // confirmation asked for below comes from the annual one.
        f.execute(QStringLiteral("UPDATE companies SET annual_turnover_limit_minor = 150000, "
                                 "annual_limit_behavior = 'require_confirmation', rolling_limit_behavior = "
                                 "'warn_allow'"));
        const qint64 first = f.issued(2);
        // The storno takes the first invoice's 100000 out of the turnover, which leaves room to
        // issue the next one without confirmation.
        waitForTask(f.service->cancelSentInvoice(first, DateTime::local(2025, 6, 3)));
        f.issued(4);
        try {
            waitForTask(f.service->restoreCancelledInvoice(first, f.now()));
            // Reached only if no exception came; QFAIL records the failure and leaves the test
            // function.
            QFAIL("a restore over the limit went through");
        } catch (const InvoiceLimitExceededException &error) {
            // Only the second invoice is counted here, as the first is void; the restore would
            // bring the turnover to 200000 against the limit of 150000.
            QCOMPARE(error.check().projection.annualTurnoverMinor, 100000);
            QVERIFY(error.check().requiresConfirmation());
        }
        // The refusal must not leave half a restore behind: neither the status nor the book entry
        // has changed.
        QCOMPARE(f.invoiceColumn(first, "status"), QStringLiteral("cancelled"));
        QCOMPARE(f.kpoColumn(first, "is_voided"), QStringLiteral("1"));
        // The last argument confirms going over the limit, and the same restore then succeeds.
        waitForTask(f.service->restoreCancelledInvoice(first, f.now(), true));
        QCOMPARE(f.invoiceColumn(first, "status"), QStringLiteral("sent"));
    }

    void stornoRoutes()
    {
        LifecycleFixture f;
        auto status = std::make_shared<FakeSefStatus>(f);
        auto storno = std::make_shared<FakeSefStorno>(f);
        const auto repository = std::make_shared<InvoiceRepository>(f.database);
        // The test keeps its own pointers to the fakes it hands over, so it can change the
        // reported status and look at the recorded calls between steps.
        InvoiceStornoService service(repository, f.service, storno, status);

        const qint64 local = f.issued(2);
        QCOMPARE(waitForTask(service.preflight(local)).route, InvoiceStornoRoute::local);
        // A document that was not sent to SEF is routed without asking SEF, so local work does not
        // depend on the connection.
        QCOMPARE(status->calls, 0);
        QCOMPARE(waitForTask(service.cancel(local, DateTime::local(2025, 6, 9), QString(), false)),
                 LocalStornoResult::cancelled);
        QCOMPARE(waitForTask(service.preflight(local)).route, InvoiceStornoRoute::alreadyCancelled);

        const qint64 onSef = f.issued(3);
        f.markOnSef(onSef);
        // SEF is asked this time and reports "Sent", so the storno has to be made there before the
        // local one.
        QCOMPARE(waitForTask(service.preflight(onSef)).route, InvoiceStornoRoute::sef);
        QCOMPARE(status->calls, 1);
        QCOMPARE(failureOf([&] {
                     // The last argument true asks only to follow a storno that SEF already has.
                     // SEF still reports "Sent", so the call is refused, and no storno may be sent
                     // on the way.
                     waitForTask(service.cancel(onSef, DateTime::local(2025, 6, 9), QStringLiteral("Greška"), true));
                 }),
                 QStringLiteral("SEF trenutno ne potvrđuje storno. Lokalno usklađivanje nije izvršeno."));
        QVERIFY(storno->reasons.isEmpty());
        // With false the storno is sent with its reason, confirmed on the row by the fake, and
        // then followed by the local storno.
        QCOMPARE(waitForTask(service.cancel(onSef, DateTime::local(2025, 6, 9), QStringLiteral("Greška"), false)),
                 LocalStornoResult::cancelled);
        QCOMPARE(storno->reasons, QStringList{QStringLiteral("Greška")});
        QCOMPARE(f.invoiceColumn(onSef, "status"), QStringLiteral("cancelled"));

        const qint64 uncertain = f.issued(4);
        // Status unknown with a request id means that the outcome of a send is open. The document
        // may be on SEF, so the storno service and the invoice service called directly both have
        // to refuse a local storno.
        f.execute(QStringLiteral("UPDATE invoices SET sef_status = 'unknown', sef_request_id = 'r-1' WHERE id = %1")
                      .arg(uncertain));
        QCOMPARE(failureOf([&] { waitForTask(service.preflight(uncertain)); }),
                 QStringLiteral("Potrebna je provera prethodnog SEF slanja. Lokalni storno nije izvršen."));
        QCOMPARE(failureOf([&] { waitForTask(f.service->cancelSentInvoice(uncertain, DateTime::local(2025, 6, 9))); }),
                 QStringLiteral("Pre lokalnog storna potrebno je potvrditi storno na SEF-u."));

        // SEF reports a storno that was never asked for here: only the local books follow.
        const qint64 reconciled = f.issued(5);
        f.markOnSef(reconciled);
        f.confirmSefStorno(reconciled);
        // Needed although the row is already confirmed: the refresh writes this value to the row
        // and would otherwise put "Sent" over it.
        status->remoteStatus = QStringLiteral("Storno");
        QCOMPARE(waitForTask(service.preflight(reconciled)).route, InvoiceStornoRoute::reconcile);

        // A status SEF allows no storno from.
        const qint64 paidOnSef = f.issued(6);
        f.markOnSef(paidOnSef);
        status->remoteStatus = QStringLiteral("Paid");
        try {
            waitForTask(service.preflight(paidOnSef));
            QFAIL("a storno was offered for a status SEF refuses");
        } catch (const SefStornoException &error) {
            // The failure is converted to its plain enum so that QCOMPARE gets the same type on
            // both sides.
            QCOMPARE(SefStornoFailure::Value(error.failure()), SefStornoFailure::statusNotAllowed);
        }

        // The local storno failing after SEF confirmed the storno asks for a reconciliation.
        status->remoteStatus = QStringLiteral("Storno");
        // The audit insert belongs to the local storno, so aborting it fails the local half while
        // SEF reports the storno as done.
        f.execute(QStringLiteral("CREATE TRIGGER fail_storno BEFORE INSERT ON invoice_audit_entries BEGIN "
                                 "SELECT RAISE(ABORT, 'forced'); END"));
        // An exception type of its own tells this apart from a refusal: SEF has the storno and
        // only the local books are behind, so what remains is to reconcile, not to send the storno
        // again.
        QVERIFY_THROWS_EXCEPTION(LocalStornoRecoveryException,
                                 waitForTask(service.cancel(reconciled, DateTime::local(2025, 6, 9), QString(), true)));
        f.execute(QStringLiteral("DROP TRIGGER fail_storno"));
        // The local storno was rolled back, so the invoice is still "sent" and the reconciliation
        // can be repeated.
        QCOMPARE(f.invoiceColumn(reconciled, "status"), QStringLiteral("sent"));
    }

    // Until the SEF clients exist, a document on SEF is never cancelled locally.
    void unavailableSefLeavesTheDocument()
    {
        LifecycleFixture f;
        InvoiceStornoService service(std::make_shared<InvoiceRepository>(f.database), f.service,
                                     std::make_shared<UnavailableSefStornoGateway>(),
                                     std::make_shared<UnavailableSefStatusGateway>());
        const qint64 onSef = f.issued();
        f.markOnSef(onSef);
        QCOMPARE(failureOf([&] {
                     waitForTask(service.cancel(onSef, DateTime::local(2025, 6, 9), QStringLiteral("x"), false));
                 }),
                 QStringLiteral("SEF storno još nije dostupan."));
        // The gateway's failure ends the operation before the local storno, so the invoice stays
        // active.
        QCOMPARE(f.invoiceColumn(onSef, "status"), QStringLiteral("sent"));
    }

    void refusals_data()
    {
        QTest::addColumn<Refusal>("prepare");
        QTest::addColumn<QString>("text");
        // The text speaks of records, not of a document on SEF: a bare request id on a draft is
        // enough to bring it up.
        const QString sefRecord = QStringLiteral(
            "Fakturu sa SEF evidencijom nije moguće obrisati. Evidencija slanja i provere mora ostati sačuvana.");
        const QString advanceRecord = QStringLiteral(
            "Dokument sa avansnom evidencijom se ne briše trajno. Koristite storno radi očuvanja istorije.");
        const QString converted = QStringLiteral("Predračun je povezan sa fakturom i ne može se menjati.");
        // The rows below capture this lambda by value, because they run after refusals_data() has
        // returned and its locals are gone.
        const auto draft = [](LifecycleFixture &f, InvoiceDocumentKind kind) {
            return waitForTask(f.service->createDraft(f.clientId, kind, InvoiceMarket::domestic, f.now()));
        };
        QTest::newRow("deleteDraft of an issued invoice") << Refusal([](LifecycleFixture &f) {
            const qint64 id = f.issued();
            return [&f, id] { waitForTask(f.service->deleteDraft(id)); };
        }) << QStringLiteral("Ova operacija nije dozvoljena za status sent.");
        QTest::newRow("deleteDraft of a draft with a SEF attempt") << Refusal([draft](LifecycleFixture &f) {
            const qint64 id = draft(f, InvoiceDocumentKind::invoice);
            // A request id alone, with no SEF document id, already marks a send attempt that has
            // to stay on record.
            f.execute(QStringLiteral("UPDATE invoices SET sef_request_id = 'r-9' WHERE id = %1").arg(id));
            return [&f, id] { waitForTask(f.service->deleteDraft(id)); };
        }) << sefRecord;
        QTest::newRow("deleteDraft of a converted pro-forma") << Refusal([draft](LifecycleFixture &f) {
            const qint64 id = draft(f, InvoiceDocumentKind::proforma);
            // The conversion links the pro-forma to a new invoice; deleting it now would leave
            // that invoice without its source.
            waitForTask(f.service->createInvoiceFromProforma(f.now(), id));
            return [&f, id] { waitForTask(f.service->deleteDraft(id)); };
        }) << converted;
        QTest::newRow("deleteInvoice of an invoice on SEF") << Refusal([](LifecycleFixture &f) {
            const qint64 id = f.issued();
            f.markOnSef(id);
            return [&f, id] { waitForTask(f.service->deleteInvoice(id)); };
        }) << sefRecord;
        QTest::newRow("deleteInvoice of an invoice applying an advance") << Refusal([](LifecycleFixture &f) {
            // A small part of the advance, 1000 of 30000, is enough to tie the invoice to the
            // advance's history.
            const qint64 id = f.usingAdvance(f.advance(), 1000);
            return [&f, id] { waitForTask(f.service->deleteInvoice(id)); };
        }) << advanceRecord;
        QTest::newRow("deleteInvoice of an advance") << Refusal([](LifecycleFixture &f) {
            // An advance is refused here even with nothing applied to it. The local way to remove
            // one is LocalAdvanceDeletion, which checks the linked documents and the SEF state
            // first.
            const qint64 id = f.advance();
            return [&f, id] { waitForTask(f.service->deleteInvoice(id)); };
        }) << advanceRecord;
        QTest::newRow("cancelProforma of an invoice") << Refusal([](LifecycleFixture &f) {
            const qint64 id = f.issued();
            return [&f, id] { waitForTask(f.service->cancelProforma(id, f.now())); };
        }) << QStringLiteral("Dokument nije predračun.");
        QTest::newRow("cancelProforma of a converted pro-forma") << Refusal([draft](LifecycleFixture &f) {
            const qint64 id = draft(f, InvoiceDocumentKind::proforma);
            waitForTask(f.service->createInvoiceFromProforma(f.now(), id));
            return [&f, id] { waitForTask(f.service->cancelProforma(id, f.now())); };
        }) << converted;
        QTest::newRow("converting a cancelled pro-forma") << Refusal([draft](LifecycleFixture &f) {
            const qint64 id = draft(f, InvoiceDocumentKind::proforma);
            // A cancelled pro-forma cannot be invoiced at all. That differs from a converted one,
            // where asking again returns the invoice that exists, as proformaConversionIsMadeOnce
            // shows.
            waitForTask(f.service->cancelProforma(id, f.now()));
            return [&f, id] { waitForTask(f.service->createInvoiceFromProforma(f.now(), id)); };
        }) << QStringLiteral("Predračun nije dostupan za fakturisanje.");
        QTest::newRow("advance removal of an invoice") << Refusal([](LifecycleFixture &f) {
            const qint64 id = f.issued();
            // inspect() already refuses, so the wrong kind of document is noticed before a
            // deletion is even planned.
            return [&f, id] { waitForTask(f.advances.inspect(id)); };
        }) << QStringLiteral("Dokument nije avansni račun.");
        QTest::newRow("advance removal with a linked document")
            << Refusal([](LifecycleFixture &f) {
                   const qint64 id = f.advance();
                   // The invoice applying the advance is numbered 1/2025, and the refusal has to
                   // name it so that the user can find the link.
                   f.usingAdvance(id, 1000);
                   return [&f, id] { waitForTask(f.advances.deleteAdvance(id)); };
               })
            << QStringLiteral("Povezani dokumenti: 1/2025. Brisanje je blokirano jer bi uklonilo osnov za njihove "
                              "avansne obračune. Prvo razrešite veze u povezanim dokumentima.");
        QTest::newRow("advance removal with an uncertain send") << Refusal([](LifecycleFixture &f) {
            const qint64 id = f.advance();
            // The outcome of the send is open, so the advance may exist on SEF; removing it here
            // would drop the local record needed to find out.
            f.execute(QStringLiteral("UPDATE invoices SET sef_status = 'unknown', sef_request_id = 'r-2' WHERE id = %1")
                          .arg(id));
            return [&f, id] { waitForTask(f.advances.deleteAdvance(id)); };
        }) << QStringLiteral("SEF identitet ili ishod zahteva nije potvrđen. Prvo proverite stanje dokumenta.");
        // Its receipt payment and paid date would no longer match the new amount.
        QTest::newRow("re-saving an issued advance") << Refusal([](LifecycleFixture &f) {
            const qint64 id = f.advance(40000);
            InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 6, 1), 90000);
            content.advanceReceivedAt = DateTime::local(2025, 6, 1);
            return [&f, id, content] { waitForTask(f.service->sendInvoice(false, content, id, f.now())); };
        }) << QStringLiteral("Izdat avansni račun nije moguće menjati.");
        QTest::newRow("restore of a storno SEF confirmed") << Refusal([](LifecycleFixture &f) {
            const qint64 id = f.issued();
            f.markOnSef(id);
            f.confirmSefStorno(id);
            // The local storno is allowed because SEF confirmed its own first. Undoing it would
            // make the books disagree with SEF for good, hence the refusal that follows.
            waitForTask(f.service->cancelSentInvoice(id, f.now()));
            return [&f, id] { waitForTask(f.service->restoreCancelledInvoice(id, f.now())); };
        }) << QStringLiteral("Faktura stornirana na SEF-u ne može biti vraćena.");
    }

    // Each refusal leaves the workspace as it was.
    void refusals()
    {
        QFETCH(Refusal, prepare);
        QFETCH(QString, text);
        LifecycleFixture f;
        // The preparation may write what it likes; the snapshot is taken after it, so the
        // comparison measures the refused operation alone.
        const std::function<void()> act = prepare(f);
        const QString before = f.snapshot();
        QCOMPARE(failureOf(act), text);
        QCOMPARE(f.snapshot(), before);
    }

    // Deleting an issued invoice takes its entry out of the book; the book keeps the gap
    // of its number, and a source pro-forma becomes a draft again.
    void deletingAnIssuedInvoiceLeavesAGap()
    {
        LifecycleFixture f;
        // Takes entry 1 of the book; the invoice to be deleted becomes entry 2 and the last one
        // entry 3.
        f.issued(2);
        const qint64 proforma = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, f.now()));
        // This makes only a draft; it gets its place in the book when it is sent below.
        const qint64 middle = waitForTask(f.service->createInvoiceFromProforma(f.now(), proforma));
        waitForTask(
            f.service->sendInvoice(false, issuableContent(f.clientId, DateTime::local(2025, 6, 3)), middle, f.now()));
        // The source is marked as used up while the invoice exists; deleting the invoice has to
        // take this back.
        QCOMPARE(f.invoiceColumn(proforma, "status"), QStringLiteral("invoiced"));
        // Has to vanish with the invoice, as its audit entries do, or rows would remain that
        // belong to no document.
        waitForTask(f.payments->add(500, middle, std::nullopt, std::nullopt));
        f.issued(4);
        waitForTask(f.service->deleteInvoice(middle));
        QCOMPARE(f.count(QStringLiteral("invoices WHERE id = ") + QString::number(middle)), 0);
        QCOMPARE(f.count(QStringLiteral("payments")), 0);
        QCOMPARE(f.count(QStringLiteral("invoice_audit_entries WHERE invoice_id = ") + QString::number(middle)), 0);
        QStringList numbers;
        for (const SqlRow &row : f.rows(QStringLiteral("SELECT entry_number FROM kpo_entries ORDER BY entry_number")))
            numbers.append(QString::number(row.requireInteger(QStringLiteral("entry_number"))));
        // Entry 3 is not moved down to 2: a number once given stays with its invoice.
        QCOMPARE(numbers, (QStringList{"1", "3"}));
        QCOMPARE(f.invoiceColumn(proforma, "status"), QStringLiteral("draft"));

        const qint64 draft = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
        // deleteInvoice takes a draft as well, whereas deleteDraft refuses an issued invoice.
        waitForTask(f.service->deleteInvoice(draft));
        QCOMPARE(f.count(QStringLiteral("invoices WHERE id = ") + QString::number(draft)), 0);
    }

    void advanceRemovalUnlinksTheLedger()
    {
        LifecycleFixture f;
        const qint64 advance = f.advance();
        f.markOnSef(advance, QStringLiteral("Approved"));
        // Builds one ledger entry as text. The link is pasted in unquoted, so it can be a number
        // or null. The expected ledger is built with the same lambda and so differs from the
        // stored one in that place alone.
        const auto entry = [](int sales, const QString &link) {
            return QStringLiteral("\"%1\":{\"salesId\":%1,\"invoiceId\":9,\"environment\":\"demo\",\"status\":"
                                  "\"Approved\",\"number\":\"AR-01/2025\",\"supplierTaxId\":\"1\",\"xmlBase64\":\"\","
                                  "\"checkedAt\":\"2025-06-01T10:00:00\",\"localInvoiceId\":%2,\"review\":null}")
                .arg(sales)
                .arg(link);
        };
        const QString id = QString::number(advance);
        // Two entries: 10 points to the advance, while 11 points to document 999 and has to keep
        // its link.
        const QString demo =
            QLatin1Char('{') + entry(10, id) + QLatin1Char(',') + entry(11, QStringLiteral("999")) + QLatin1Char('}');
        // Points to the same local id in the other environment. The advance is marked as sent to
        // demo, so this ledger has to stay as it is.
        const QString production = QLatin1Char('{') + entry(10, id) + QLatin1Char('}');
        for (const auto &[environment, documents] :
             {std::pair{QStringLiteral("demo"), demo}, std::pair{QStringLiteral("production"), production}})
            f.execute(QStringLiteral("INSERT INTO sef_sync_ledgers VALUES (1, '%1', '1', '%2', 0, 0, 0)")
                          .arg(environment, documents));
        // Approval on SEF makes the advance remote but does not block its local removal. The one
        // payment is the receipt recorded when the advance was issued, and it goes with the
        // advance.
        const AdvanceDeletionPlan plan = waitForTask(f.advances.inspect(advance));
        QVERIFY(!plan.blocked());
        QVERIFY(plan.remote());
        QCOMPARE(plan.payments.size(), 1);

        waitForTask(f.advances.deleteAdvance(advance));
        QCOMPARE(f.count(QStringLiteral("invoices WHERE id = ") + id), 0);
        QCOMPARE(f.count(QStringLiteral("payments")), 0);
        // Only the link to the advance becomes null. The entry itself stays on record, and
        // comparing the exact text shows that the other fields and the neighbouring entry were
        // left untouched.
        QCOMPARE(f.text(QStringLiteral("SELECT documents_json FROM sef_sync_ledgers WHERE environment = 'demo'"),
                        "documents_json"),
                 QLatin1Char('{') + entry(10, QStringLiteral("null")) + QLatin1Char(',') +
                     entry(11, QStringLiteral("999")) + QLatin1Char('}'));
        QCOMPARE(f.text(QStringLiteral("SELECT documents_json FROM sef_sync_ledgers WHERE environment = 'production'"),
                        "documents_json"),
                 production);
    }

    // problem is the text about an advance that cannot be used on SEF, empty when it can; label is
    // the short state shown for it. removable is a separate question: a rejected or cancelled
    // advance has a problem and can still be removed.
    void advanceLinkState_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("removable");
        // Ends with a comma, so each row that uses it has to append its own sef_remote_status.
        const QString onSef = QStringLiteral("sef_status = 'sent', sef_sales_invoice_id = 5, sef_invoice_id = 6, "
                                             "sef_import_environment = 'demo', sef_status_checked_at = 1, ");
        QTest::newRow("never sent") << QString() << QStringLiteral("Avans AR-1 nema SEF identitet.")
                                    << QStringLiteral("NIJE NA SEF-u") << true;
        // Has the same problem text as an advance that was not sent, but a request was made, so it
        // may not be removed locally.
        QTest::newRow("failed send") << QStringLiteral("sef_status = 'failed', sef_request_id = 'r'")
                                     << QStringLiteral("Avans AR-1 nema SEF identitet.")
                                     << QStringLiteral("SEF: Slanje neuspešno") << false;
        QTest::newRow("uncertain send") << QStringLiteral("sef_status = 'unknown', sef_request_id = 'r'")
                                        << QStringLiteral("SEF slanje avansa AR-1 zahteva proveru.")
                                        << QStringLiteral("SEF: Potrebna provera") << false;
        QTest::newRow("cancelled on SEF")
            << onSef + QStringLiteral("sef_remote_status = 'Storno', "
                                      "sef_storno_state = 'confirmed'")
            << QStringLiteral("Avans AR-1 je storniran na SEF-u.") << QStringLiteral("SEF: Stornirano") << true;
        QTest::newRow("rejected on SEF") << onSef + QStringLiteral("sef_remote_status = 'Rejected'")
                                         << QStringLiteral("Avans AR-1 nije spreman za SEF.")
                                         << QStringLiteral("SEF: Odbijeno") << true;
        QTest::newRow("approved") << onSef + QStringLiteral("sef_remote_status = 'Approved'") << QString()
                                  << QStringLiteral("SEF: Prihvaćeno") << true;
        // With a NULL remote status the label falls back on the local sef_status, which gives
        // "Poslato", and no problem is reported.
        QTest::newRow("sent without a status read") << onSef + QStringLiteral("sef_remote_status = NULL") << QString()
                                                    << QStringLiteral("SEF: Poslato") << true;
    }

    void advanceLinkState()
    {
        QFETCH(QString, update);
        QFETCH(QString, problem);
        QFETCH(QString, label);
        QFETCH(bool, removable);
        LifecycleFixture f;
        const qint64 advance = f.advance();
        // The "never sent" row has no update, and an empty SET list would not be valid SQL.
        if (!update.isEmpty())
            f.execute(QStringLiteral("UPDATE invoices SET %1 WHERE id = %2").arg(update).arg(advance));
        const SefAdvanceLinkState state = SefAdvanceLinkState::fromInvoice(f.invoice(advance));
        QCOMPARE(state.problem(QStringLiteral("AR-1")), problem);
        QCOMPARE(state.label(), label);
        QCOMPARE(canRemoveLocalAdvance(f.invoice(advance)), removable);
        // An ordinary invoice does not qualify for this removal, even though it was not sent to
        // SEF.
        QVERIFY(!canRemoveLocalAdvance(f.invoice(f.issued())));
    }

    void proformaConversionIsMadeOnce()
    {
        LifecycleFixture f;
        const qint64 proforma = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, f.now()));
        // The pro-forma gets dates of its own, 20 May and 1 July, so that copied dates can be told
        // from new ones.
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 5, 20));
        content.proformaValidUntil = DateTime::local(2025, 7, 1);
        content.note = QStringLiteral("Napomena");
        waitForTask(f.service->saveDraft(false, content, proforma, f.now()));
        // Moves the day on, so that the issue date must come from the conversion. It is expected
        // as plain 12 June, without the 08:00.
        f.clock->set(DateTime::local(2025, 6, 12, 8, 0));
        const qint64 id = waitForTask(f.service->createInvoiceFromProforma(f.now(), proforma));
        // A repeated conversion hands back the invoice it made before and creates nothing; the
        // count of two documents at the end confirms this.
        QCOMPARE(waitForTask(f.service->createInvoiceFromProforma(f.now(), proforma)), id);
        const korvik::database::Invoice invoice = f.invoice(id);
        QCOMPARE(invoice.documentKind, QStringLiteral("invoice"));
        QCOMPARE(invoice.status, QStringLiteral("draft"));
        QCOMPARE(invoice.sourceProformaId, std::optional<qint64>(proforma));
        QCOMPARE(invoice.issueDate, DateTime::local(2025, 6, 12));
        QCOMPARE(invoice.proformaValidUntil, std::nullopt);
        // The rate is scaled by a million, so 1000000 is a rate of 1, as for the other RSD
        // documents.
        QCOMPARE(invoice.exchangeRateScaled, 1000000);
        QCOMPARE(invoice.exchangeRateSource, QStringLiteral("domestic"));
        // The RSD amount for the books starts at 0: the invoice is still a draft and has not been
        // issued.
        QCOMPARE(invoice.accountingAmountRsdMinor, 0);
        QCOMPARE(invoice.note, std::optional<QString>(QStringLiteral("Napomena")));
        QCOMPARE(f.count(QStringLiteral("invoice_items WHERE invoice_id = ") + QString::number(id)), 1);
        QCOMPARE(f.count(QStringLiteral("invoices")), 2);
    }

    void repeatCopiesTheListedFields()
    {
        LifecycleFixture f;
        InvoiceContent content = issuableContent(f.clientId, DateTime::local(2025, 3, 3));
        // Basis points: 500 is a discount of 5 percent.
        content.simpleDiscountBasisPoints = 500;
        const qint64 source = f.issue(content);
        // Fills two kinds of column at once: those the copy must take over, such as language,
        // note, market and currency, and those that belong to the source alone, such as the SEF
        // id, the exchange rate, the IBAN and the historical mark. A field forgotten on either
        // side then shows in the comparisons below.
        f.execute(QStringLiteral("UPDATE invoices SET language = 'en', note = 'Hvala', description_json = '[1]', "
                                 "market = 'foreign', currency = 'EUR', exchange_rate_scaled = 117000000, "
                                 "exchange_rate_source = 'nbs_middle', exchange_rate_date = 1, sef_invoice_id = 4, "
                                 "proforma_valid_until = 5, payment_iban = 'RS35', is_historical = 1 WHERE id = %1")
                      .arg(source));
        // Two item fields with opposite fates: the unit code is copied, the tax category has to
        // come out empty.
        f.execute(QStringLiteral("UPDATE invoice_items SET sef_tax_category = 'SS', sef_unit_code = 'H87'"));
        // The copy takes its dates from this day: issue and supply on 20 June, and due 15 days
        // later, on 5 July, to match the payment terms "15 dana".
        f.clock->set(DateTime::local(2025, 6, 20, 12, 0));
        const qint64 id = waitForTask(f.service->repeatInvoice(source, f.now()));
        const korvik::database::Invoice was = f.invoice(source);
        const korvik::database::Invoice copy = f.invoice(id);
        QCOMPARE(copy.documentKind, was.documentKind);
        QCOMPARE(copy.status, QStringLiteral("draft"));
        QCOMPARE(copy.clientId, was.clientId);
        QCOMPARE(copy.market, QStringLiteral("foreign"));
        QCOMPARE(copy.currency, QStringLiteral("EUR"));
        QCOMPARE(copy.language, QStringLiteral("en"));
        QCOMPARE(copy.invoiceType, was.invoiceType);
        QCOMPARE(copy.turnoverKind, was.turnoverKind);
        QCOMPARE(copy.simpleDiscountBasisPoints, 500);
        QCOMPARE(copy.note, was.note);
        QCOMPARE(copy.descriptionJson, was.descriptionJson);
        QCOMPARE(copy.paymentTerms, QStringLiteral("15 dana"));
        QCOMPARE(copy.issueDate, DateTime::local(2025, 6, 20));
        QCOMPARE(copy.supplyDate, DateTime::local(2025, 6, 20));
        QCOMPARE(copy.dueDate, DateTime::local(2025, 7, 5));
        // The source's rate belonged to its own date and is not reused. The copy starts at 0 with
        // source "manual" and no rate date, while its currency stays EUR.
        QCOMPARE(copy.exchangeRateScaled, 0);
        QCOMPARE(copy.exchangeRateSource, QStringLiteral("manual"));
        QCOMPARE(copy.exchangeRateDate, std::nullopt);
        // The account is resolved for the company from the stored one, not taken over unseen, so
        // the expected value comes from the same repository function. The lambda captures by value
        // because it is handed over to the database to be run there.
        auto resolve = [companyId = copy.companyId, stored = was.paymentAccount](Session &session) {
            return korvik::settings::BankAccountRepository::resolveForRepeat(session, companyId, stored);
        };
        QCOMPARE(copy.paymentAccount, korvik::testsupport::waitForFuture(f.database->run(std::move(resolve))));
        // Number, SEF id, pro-forma validity, IBAN and client snapshot are details of the source;
        // the new draft must start without them.
        QCOMPARE(copy.invoiceNumber, std::nullopt);
        QCOMPARE(copy.displayNumber, std::nullopt);
        QCOMPARE(copy.sefInvoiceId, std::nullopt);
        QCOMPARE(copy.proformaValidUntil, std::nullopt);
        QCOMPARE(copy.paymentIban, std::nullopt);
        QCOMPARE(copy.clientName, std::nullopt);
        QVERIFY(!copy.isHistorical);
        QCOMPARE(f.text(QStringLiteral("SELECT sef_tax_category FROM invoice_items WHERE invoice_id = ?"),
                        "sef_tax_category", {sqlInteger(id)}),
                 QStringLiteral("null"));
        QCOMPARE(f.text(QStringLiteral("SELECT sef_unit_code FROM invoice_items WHERE invoice_id = ?"), "sef_unit_code",
                        {sqlInteger(id)}),
                 QStringLiteral("H87"));
        QCOMPARE(f.text(QStringLiteral("SELECT description FROM invoice_items WHERE invoice_id = ?"), "description",
                        {sqlInteger(id)}),
                 QStringLiteral("Izrada sajta"));

        // The kind is copied as well: repeating a pro-forma gives a pro-forma, not an invoice.
        const qint64 proforma = waitForTask(
            f.service->createDraft(f.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, f.now()));
        QCOMPARE(f.invoice(waitForTask(f.service->repeatInvoice(proforma, f.now()))).documentKind,
                 QStringLiteral("proforma"));
    }

    void incomingDocuments_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // The checks on number, amount, currency and status share one text; the partner and the
        // document id have texts of their own.
        const QString check = QStringLiteral("Proverite broj, valutu, iznos i status dokumenta.");
        QTest::newRow("blank number") << "number" << check;
        QTest::newRow("total not above 0") << "total" << check;
        QTest::newRow("currency in lower case") << "currency" << check;
        QTest::newRow("unknown status") << "status" << check;
        QTest::newRow("customer only") << "customer"
                                       << QStringLiteral("Potvrdite da se klijent koristi i za dokumente.");
        QTest::newRow("missing supplier") << "missing" << QStringLiteral("Poslovni partner nije pronađen.");
        QTest::newRow("update of another document") << "id" << QStringLiteral("Ulazni dokument nije pronađen.");
    }

    void incomingDocuments()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        LifecycleFixture f;
        // The role "both" lets the client serve as a supplier; with "customer" alone save()
        // refuses it.
        f.execute(QStringLiteral("UPDATE clients SET partner_role = 'both'"));
        IncomingInvoiceFields fields;
        fields.supplierId = f.clientId;
        // Stored trimmed, as "UL-1". The note of two spaces below ends up as an empty text in the
        // same way.
        fields.number = QStringLiteral(" UL-1 ");
        fields.issueDate = DateTime::local(2025, 6, 1);
        fields.dueDate = DateTime::local(2025, 6, 15);
        fields.currency = QStringLiteral("EUR");
        fields.totalAmountMinor = 123450;
        fields.paymentStatus = QStringLiteral("unpaid");
        fields.note = QStringLiteral("  ");
        const qint64 first = waitForTask(f.incoming.save(fields, std::nullopt));
        // The same fields may be saved twice, supplier and number included. The second document
        // later shows that an update leaves other rows alone.
        const qint64 second = waitForTask(f.incoming.save(fields, std::nullopt));
        const QString before = f.snapshot();

        // The refused saves are updates of the first document, except in the "id" case, which
        // names a document that does not exist.
        std::optional<qint64> id = first;
        IncomingInvoiceFields bad = fields;
        if (field == QLatin1String("number"))
            bad.number = QStringLiteral("   ");
        else if (field == QLatin1String("total"))
            bad.totalAmountMinor = 0;
        else if (field == QLatin1String("currency"))
            bad.currency = QStringLiteral("eur");
        else if (field == QLatin1String("status"))
            bad.paymentStatus = QStringLiteral("overdue");
        else if (field == QLatin1String("customer"))
            f.execute(QStringLiteral("UPDATE clients SET partner_role = 'customer'"));
        else if (field == QLatin1String("missing"))
            bad.supplierId = f.clientId + 100;
        else
            id = second + 100;
        // Taken after the setup, because the customer case writes to the database there; only
        // save() itself may be held against it.
        const QString afterSetup = f.snapshot();
        QCOMPARE(failureOf([&] { waitForTask(f.incoming.save(bad, id)); }), text);
        QCOMPARE(f.snapshot(), afterSetup);
        // The other cases change nothing but the input, so the two snapshots have to be equal
        // before save() is even tried.
        if (field != QLatin1String("customer"))
            QCOMPARE(afterSetup, before);

        if (field == QLatin1String("id")) {
            // An update changes exactly the one row it names.
            IncomingInvoiceFields changed = fields;
            changed.totalAmountMinor = 5;
            changed.note = QStringLiteral(" plaćeno ");
            QCOMPARE(waitForTask(f.incoming.save(changed, first)), first);
            QCOMPARE(f.text(QStringLiteral("SELECT total_amount_minor FROM incoming_invoices WHERE id = ?"),
                            "total_amount_minor", {sqlInteger(first)}),
                     QStringLiteral("5"));
            QCOMPARE(
                f.text(QStringLiteral("SELECT note FROM incoming_invoices WHERE id = ?"), "note", {sqlInteger(first)}),
                QStringLiteral("plaćeno"));
            QCOMPARE(f.text(QStringLiteral("SELECT total_amount_minor FROM incoming_invoices WHERE id = ?"),
                            "total_amount_minor", {sqlInteger(second)}),
                     QStringLiteral("123450"));
            QCOMPARE(f.text(QStringLiteral("SELECT supplier_number FROM incoming_invoices WHERE id = ?"),
                            "supplier_number", {sqlInteger(second)}),
                     QStringLiteral("UL-1"));
            QCOMPARE(
                f.text(QStringLiteral("SELECT note FROM incoming_invoices WHERE id = ?"), "note", {sqlInteger(second)}),
                QString());
        }
    }

    void failureHalfway_data()
    {
        QTest::addColumn<FailureCase>("c");
        // These texts are pasted into CREATE TRIGGER right after BEFORE. For the operations that
        // write their audit entry last, a failure there finds the other changes already made,
        // which is the hardest point to undo.
        const QString audit = QStringLiteral("INSERT ON invoice_audit_entries");
        QTest::newRow("payment add") << FailureCase{
            audit, [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = f.issued();
                // Pays the full amount, so that payment, status and lock have all been changed
                // when the audit entry fails.
                return [&f, id] { waitForTask(f.payments->add(100000, id, std::nullopt, std::nullopt)); };
            }};
        QTest::newRow("payment edit") << FailureCase{
            audit, [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = f.issued();
                const qint64 p = waitForTask(f.payments->add(10, id, std::nullopt, std::nullopt));
                // Raising 10 to 100000 makes the invoice paid, so the edit also has a change of
                // the invoice to undo.
                return [&f, p] { waitForTask(f.payments->edit(100000, std::nullopt, std::nullopt, p)); };
            }};
        QTest::newRow("payment delete") << FailureCase{
            audit, [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = f.issued();
                const qint64 p = waitForTask(f.payments->add(100000, id, std::nullopt, std::nullopt));
                // The reverse case: removing the full payment opens the invoice again, and that
                // has to be undone as well.
                return [&f, p] { waitForTask(f.payments->deletePayment(p)); };
            }};
        QTest::newRow("legacy payment") << FailureCase{
            QStringLiteral("INSERT ON payments"), [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = f.issued();
                // Paid but without a payment row; otherwise there would be nothing to insert and
                // the trigger would not fire.
                f.execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = %1").arg(id));
                return [&f, id] { waitForTask(f.payments->ensureLegacyPayment(f.invoice(id))); };
            }};
        QTest::newRow("payment date") << FailureCase{
            audit, [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = f.issued();
                // Gives the invoice a single payment, without a date, as updatePaymentDate refuses
                // open invoices and those with several payments.
                waitForTask(f.service->recordFullPayment(id, std::nullopt));
                return
                    [&f, id] { waitForTask(f.service->updatePaymentDate(id, f.now(), DateTime::local(2025, 6, 3))); };
            }};
        QTest::newRow("storno") << FailureCase{audit, [](LifecycleFixture &f) -> std::function<void()> {
                                                   // With 500 of an advance applied, the storno also
                                                   // releases an allocation, besides voiding the book
                                                   // entry; both have to be undone.
                                                   const qint64 id = f.usingAdvance(f.advance(), 500);
                                                   return [&f, id] {
                                                       waitForTask(f.service->cancelSentInvoice(id, f.now()));
                                                   };
                                               }};
        QTest::newRow("restore") << FailureCase{audit, [](LifecycleFixture &f) -> std::function<void()> {
                                                    const qint64 id = f.usingAdvance(f.advance(), 500);
                                                    // Runs during the preparation, before the trigger
                                                    // exists, so this storno succeeds and only the
                                                    // restore is hit.
                                                    waitForTask(f.service->cancelSentInvoice(id, f.now()));
                                                    return [&f, id] {
                                                        waitForTask(f.service->restoreCancelledInvoice(id, f.now()));
                                                    };
                                                }};
        QTest::newRow("invoice deletion")
            << FailureCase{QStringLiteral("UPDATE ON invoices"), [](LifecycleFixture &f) -> std::function<void()> {
                               // The invoice comes from a pro-forma because its deletion then has
                               // to update that pro-forma back to a draft, and this UPDATE is the
                               // write the trigger stops.
                               const qint64 proforma = waitForTask(f.service->createDraft(
                                   f.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, f.now()));
                               const qint64 id = waitForTask(f.service->createInvoiceFromProforma(f.now(), proforma));
                               waitForTask(f.service->sendInvoice(
                                   false, issuableContent(f.clientId, DateTime::local(2025, 6, 3)), id, f.now()));
                               return [&f, id] { waitForTask(f.service->deleteInvoice(id)); };
                           }};
        QTest::newRow("draft deletion") << FailureCase{
            QStringLiteral("DELETE ON invoices"), [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = waitForTask(
                    f.service->createDraft(f.clientId, InvoiceDocumentKind::invoice, InvoiceMarket::domestic, f.now()));
                // Saving content gives the draft an item, so that there is more to bring back than
                // the invoice row itself.
                waitForTask(f.service->saveDraft(false, issuableContent(f.clientId, f.now()), id, f.now()));
                return [&f, id] { waitForTask(f.service->deleteDraft(id)); };
            }};
        QTest::newRow("pro-forma conversion") << FailureCase{
            QStringLiteral("INSERT ON invoice_items"), [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = waitForTask(f.service->createDraft(f.clientId, InvoiceDocumentKind::proforma,
                                                                     InvoiceMarket::domestic, f.now()));
                // The pro-forma needs an item for the conversion to copy; the trigger fires on
                // that copy, when the rest of the new invoice has to be undone.
                waitForTask(f.service->saveDraft(false, issuableContent(f.clientId, f.now()), id, f.now()));
                return [&f, id] { waitForTask(f.service->createInvoiceFromProforma(f.now(), id)); };
            }};
        QTest::newRow("repetition") << FailureCase{
            QStringLiteral("INSERT ON invoice_items"), [](LifecycleFixture &f) -> std::function<void()> {
                // An issued invoice has an item, so the repetition reaches the insert that the
                // trigger stops.
                const qint64 id = f.issued();
                return [&f, id] { waitForTask(f.service->repeatInvoice(id, f.now())); };
            }};
        QTest::newRow("advance removal") << FailureCase{
            QStringLiteral("UPDATE ON sef_sync_ledgers"), [](LifecycleFixture &f) -> std::function<void()> {
                const qint64 id = f.advance();
                f.markOnSef(id, QStringLiteral("Approved"));
                // The localInvoiceId names the advance; without that link the removal would have
                // no ledger entry to change and the trigger would not be reached.
                f.execute(QStringLiteral("INSERT INTO sef_sync_ledgers VALUES (1, 'demo', '1', "
                                         "'{\"1\":{\"localInvoiceId\":%1}}', 0, 0, 0)")
                              .arg(id));
                return [&f, id] { waitForTask(f.advances.deleteAdvance(id)); };
            }};
        QTest::newRow("incoming document") << FailureCase{
            QStringLiteral("UPDATE ON incoming_invoices"), [](LifecycleFixture &f) -> std::function<void()> {
                f.execute(QStringLiteral("UPDATE clients SET partner_role = 'supplier'"));
                IncomingInvoiceFields fields;
                fields.supplierId = f.clientId;
                fields.number = QStringLiteral("UL-7");
                fields.currency = QStringLiteral("RSD");
                fields.totalAmountMinor = 100;
                fields.paymentStatus = QStringLiteral("paid");
                // The first save inserts the row and comes before the trigger; the operation under
                // test then updates it by its id.
                const qint64 id = waitForTask(f.incoming.save(fields, std::nullopt));
                // A different total, so that the successful run at the end leaves a change the
                // snapshot can show.
                fields.totalAmountMinor = 200;
                return [&f, fields, id] { waitForTask(f.incoming.save(fields, id)); };
            }};
    }

    // The operation's last write fails: nothing of it stays.
    void failureHalfway()
    {
        QFETCH(FailureCase, c);
        LifecycleFixture f;
        const std::function<void()> act = c.prepare(f);
        const QString before = f.snapshot();
        // Created after the preparation and the snapshot, so only the tested operation meets it.
        // In SQLite RAISE(ABORT) undoes just the statement that fired the trigger; the operation's
        // earlier writes disappear only if it rolls back its own transaction, and that is what the
        // snapshot checks.
        f.execute(QStringLiteral("CREATE TRIGGER fail_last BEFORE %1 BEGIN SELECT RAISE(ABORT, 'forced'); END")
                      .arg(c.triggerOn));
        // Any failure will do here; what counts is that the operation did not report success.
        QVERIFY(failureOf(act) != QStringLiteral("<no error>"));
        // Has to go before the second run below, which would otherwise fail in the same way.
        f.execute(QStringLiteral("DROP TRIGGER fail_last"));
        QCOMPARE(f.integrity(), QStringLiteral("ok"));
        QCOMPARE(f.snapshot(), before);
        // The same operation goes through once the write may happen.
        act();
        // Shows that the operation does change these tables, so the equal snapshots above were not
        // just the result of an operation with nothing to do.
        QVERIFY(f.snapshot() != before);
    }
};

KORVIK_TEST_GUILESS_MAIN(InvoiceLifecycleTest)
#include "invoice_lifecycle_test.moc"
