/*
 * Drives the invoice detail page, and the invoice card that leads to it, through Qt Test slots,
 * most with a data table in a _data twin. Apart from the SEF summary check, which calls one
 * function on a hand-filled InvoiceDetails, each test builds its own DetailFixture, so no rows or
 * pages carry over. The usual path is to store a document through the service, adjust its columns
 * with SQL where needed, rewire providers, open the page, then find widgets by object name and
 * compare their texts. Rewiring comes before opening so that the page's first reads meet the
 * overrides. Whatever the page does asynchronously is awaited with the QTRY macros, and the
 * helpers at the top flatten cards and menus into string lists.
 */
#include "detail_fixture.h"
#include "test_main.h"

#include "app/design/design_label.h"
#include "app/design/design_menu_panel.h"
#include "app/design/lumeno_detail_panel.h"
#include "app/hooks/task_runner.h"
#include "core/formatters/currency_formatter.h"
#include "features/invoices/application/invoice_detail_providers.h"
#include "features/invoices/application/sef_send_coordinator.h"
#include "features/invoices/presentation/detail/invoice_detail_texts.h"
#include "features/invoices/presentation/invoice_card.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::tap;

namespace {

// The lines of a summary card, in order.
QStringList cardLines(QWidget *page, const QString &key)
{
    // The lookup runs afresh on each call, so a QTRY_COMPARE around it can follow a page that
    // replaces its cards between polls.
    QStringList lines;
    auto *card = page ? page->findChild<QWidget *>(key) : nullptr;
    // A missing page or card yields one marker line holding the key instead of an empty list. A
    // failed comparison then names the card that was not there, and a caller that takes first()
    // still has an element to take.
    if (!card)
        return {QStringLiteral("<no card ") + key + QStringLiteral(">")};
    // findChildren searches nested children too and returns them in child order, so both the
    // number and the order of lines take part in the comparison.
    for (auto *label : card->findChildren<design::DesignLabel *>(QStringLiteral("summary-action-line")))
        lines.append(label->text());
    return lines;
}

QString labelText(QWidget *page, const QString &key)
{
    // A missing label gives a null QString, which compares equal to an empty one. Compare the
    // result with non-empty text only, or an absent label would pass for a blank one.
    auto *label = page ? page->findChild<design::DesignLabel *>(key) : nullptr;
    return label ? label->text() : QString();
}

QString rsd(qint64 minor)
{
    // Amounts are in minor units, so 50000 stands for 500 dinars. Expected texts go through the
    // application's own formatter, which leaves these tests to check which amount is shown and not
    // how it is punctuated.
    return formatters::formatCurrency(minor, QStringLiteral("RSD"));
}

// Menu entries as labels, "|" for a divider, "!" after a destructive one.
QStringList entryLabels(const QList<design::DesignMenuEntry> &entries)
{
    // Folding the kind and the destructive flag into the text lets one QStringList comparison
    // cover order, dividers and styling. A destructive "Obriši" becomes "Obriši!", so an entry
    // that loses its flag fails just as a missing one does.
    QStringList labels;
    for (const design::DesignMenuEntry &entry : entries) {
        if (entry.kind == design::DesignMenuEntry::Kind::Divider)
            labels.append(QStringLiteral("|"));
        else
            labels.append(entry.label + (entry.destructive ? QStringLiteral("!") : QString()));
    }
    return labels;
}

QString attachmentJson(int n)
{
    // Builds one JSON object, without the list brackets. The first arg() replaces every %1, so n =
    // 2 gives an id ending in 2 and "prilog-2.pdf" in both name and path; the second fills %2 with
    // 64 letters. Keep n to a single digit so that ids stay the same length.
    return QStringLiteral(R"({"id":"PDF-00000000-0000-4000-8000-00000000000%1","name":"prilog-%1.pdf",)"
                          R"("path":"/tmp/prilog-%1.pdf","size":1200,"sha256":"%2"})")
        .arg(n)
        .arg(QString(64, QLatin1Char('a')));
}

// A visible widget of that name in any window (the detail panels are dialogs of their own).
QWidget *openWidget(const QString &name)
{
    // Only the visibility of the window is tested, not that of the widget found. findChild looks
    // at descendants, so a name carried by the top-level window itself is not found. With several
    // visible windows the first match wins.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto *found = window->findChild<QWidget *>(name))
            return found;
    }
    return nullptr;
}

// A send whose preflight takes a while and then finds an earlier send of unknown outcome.
struct SlowPreflight : SefSendCoordinator
{
    // Counted before the first suspension, so a second preflight would show up here even if it
    // never finished.
    int calls = 0;
    QCoro::Task<SefSendPreflight> preflight(qint64) override
    {
        ++calls;
        // The delay keeps the send in its running state long enough for the polling checks to see
        // it. With an immediate answer the page could be idle again before the test looked.
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        SefSendPreflight answer;
        // This answer ends the send at the preflight: the test that uses it sees the page become
        // idle again with no further tap.
        answer.blockingState = SefSendState::unknownOutcome;
        co_return answer;
    }
    QCoro::Task<SefSendResult> send(qint64, std::optional<QString>, SefEnvironment) override
    {
        // Needed because the base class is used through its interface. The result is a default
        // one, and the test makes no check on it.
        co_return SefSendResult();
    }
};

// One line of the SEF summary table. The optionals keep "no value stored" apart from "an empty
// value stored", which the remote status rows rely on.
struct SummaryRow
{
    std::optional<QString> sefStatus;
    std::optional<QString> stornoState;
    std::optional<QString> remoteStatus;
    std::optional<qint64> sefInvoiceId;
    std::optional<qint64> salesInvoiceId;
    bool checked = false;
    QString expected;
};

} // namespace

// Lets QTest carry a SummaryRow in a data column. The macro specialises a template in the global
// namespace, so it has to stay outside the unnamed namespace and ahead of the first
// addColumn<SummaryRow>.
Q_DECLARE_METATYPE(SummaryRow)

class InvoiceDetailPageTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows spell out the precedence. An open or rejected send, or an open storno, asks for a
    // check first; then come a failed send, a confirmed storno, a non-empty remote status, and
    // "sent" or either SEF id; what is left counts as not sent. Most rows set a lower rule as
    // well, so swapping two rules breaks one of them: send "failed" with remote "Approved" must
    // give "Slanje neuspešno", not "Prihvaćeno".
    void sefSummaryTakesTheFirstRuleThatFits_data()
    {
        QTest::addColumn<SummaryRow>("row");
        // Wraps a literal as a present value. s("") is therefore an optional that holds an empty
        // string, while {} in the same position holds nothing; both must end as "Nije poslato"
        // when there are no ids.
        const auto s = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("pending send") << SummaryRow{s("pending"), {}, {}, {}, {}, false, "Potrebna provera"};
        QTest::newRow("unknown send before a failed storno")
            << SummaryRow{s("unknown"), s("rejected"), {}, {}, {}, false, "Potrebna provera"};
        QTest::newRow("rejected send before a remote status")
            << SummaryRow{s("sefRejected"), {}, s("Approved"), 5, 7, true, "Potrebna provera"};
        QTest::newRow("uncertain storno before a failed send")
            << SummaryRow{s("failed"), s("unknown"), {}, {}, {}, false, "Potrebna provera"};
        QTest::newRow("pending storno") << SummaryRow{s("sent"), s("pending"), {}, 5, 7, false, "Potrebna provera"};
        QTest::newRow("failed send before a remote status")
            << SummaryRow{s("failed"), {}, s("Approved"), {}, {}, false, "Slanje neuspešno"};
        QTest::newRow("authentication failed")
            << SummaryRow{s("authenticationFailed"), {}, {}, {}, {}, false, "Slanje neuspešno"};
        QTest::newRow("confirmed storno before its remote label")
            << SummaryRow{s("sent"), s("confirmed"), s("Storno"), 5, 7, true, "Stornirano"};
        QTest::newRow("remote status") << SummaryRow{s("sent"), {}, s("Approved"), 5, 7, true, "Prihvaćeno"};
        QTest::newRow("remote status without ids") << SummaryRow{{}, {}, s("Rejected"), {}, {}, true, "Odbijeno"};
        QTest::newRow("empty remote status, no ids") << SummaryRow{{}, {}, s(""), {}, {}, false, "Nije poslato"};
        QTest::newRow("never sent") << SummaryRow{{}, {}, {}, {}, {}, false, "Nije poslato"};
        QTest::newRow("sent without ids") << SummaryRow{s("sent"), {}, {}, {}, {}, false, "Poslato"};
        QTest::newRow("a SEF id without a status") << SummaryRow{{}, {}, {}, 5, {}, false, "Poslato"};
        // An id outweighs the stored send status here: "draft" alone matches no rule, but sales id
        // 7 is enough for "Poslato".
        QTest::newRow("a sales id") << SummaryRow{s("draft"), {}, {}, {}, 7, false, "Poslato"};
    }

    void sefSummaryTakesTheFirstRuleThatFits()
    {
        QFETCH(SummaryRow, row);
        // No database or page is involved. The summary is computed from these invoice fields
        // alone, and everything else keeps its default.
        InvoiceDetails details;
        details.invoice.sefStatus = row.sefStatus;
        details.invoice.sefStornoState = row.stornoState;
        details.invoice.sefRemoteStatus = row.remoteStatus;
        details.invoice.sefInvoiceId = row.sefInvoiceId;
        details.invoice.sefSalesInvoiceId = row.salesInvoiceId;
        if (row.checked)
            details.invoice.sefStatusCheckedAt = day(2025, 6, 1);
        QCOMPARE(invoiceSefSummary(details), row.expected);
    }

    // The advance is worth 50000 in every row. Paid with 30000 used leaves 20000, while the same
    // use on a merely sent advance leaves 0, because what has not been received cannot be drawn
    // on. The used amount is shown whatever the status.
    void advanceShowsWhatIsLeftOnlyOncePaid_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("usedMinor");
        QTest::addColumn<qint64>("availableMinor");
        QTest::newRow("draft") << QStringLiteral("draft") << qint64(0) << qint64(0);
        // Advances stored as sent before issuing recorded their receipt.
        QTest::newRow("sent, unused") << QStringLiteral("sent") << qint64(0) << qint64(0);
        QTest::newRow("sent, partly used") << QStringLiteral("sent") << qint64(30000) << qint64(0);
        QTest::newRow("paid, unused") << QStringLiteral("paid") << qint64(0) << qint64(50000);
        QTest::newRow("paid, partly used") << QStringLiteral("paid") << qint64(30000) << qint64(20000);
    }

    void advanceShowsWhatIsLeftOnlyOncePaid()
    {
        QFETCH(QString, status);
        QFETCH(qint64, usedMinor);
        QFETCH(qint64, availableMinor);
        DetailFixture fx;
        qint64 advance = 0;
        // The draft is saved with the same 50000, so its available 0 comes from the status and not
        // from an empty document. The other rows start from the fixture's advance, which the paid
        // rows use as it comes.
        if (status == u"draft") {
            advance = testsupport::waitForTask(
                fx.service->createDraft(fx.clientId, InvoiceDocumentKind::advance, InvoiceMarket::domestic, fx.now()));
            testsupport::waitForTask(
                fx.service->saveDraft(false, issuableContent(fx.clientId, fx.now(), 50000), advance, fx.now()));
        } else {
            advance = fx.advance(50000);
        }
        // The final invoice is made while the advance is still paid. The status is turned back
        // afterwards, which gives a sent advance that already has a use against it.
        if (usedMinor > 0)
            fx.finalInvoice(advance, usedMinor);
        // paid_at is cleared along with the status, so the row holds no trace of a payment that
        // could still count as received.
        if (status == u"sent")
            fx.execute(QStringLiteral("UPDATE invoices SET status = 'sent', paid_at = NULL WHERE id = ") +
                       QString::number(advance));
        InvoiceDetailPage *page = fx.open(advance);
        QVERIFY(page);
        QCOMPARE(labelText(page, QStringLiteral("invoiceAdvanceUsed")),
                 QStringLiteral("Iskorišćeno: ") + rsd(usedMinor));
        QCOMPARE(labelText(page, QStringLiteral("invoiceAdvanceAvailable")),
                 QStringLiteral("Raspoloživo: ") + rsd(availableMinor));
    }

    // Covers the count, its singular and plural forms, and the names joined by commas on a second
    // line. With nothing attached there is no second line. A bare object is valid JSON but not a
    // list, and is reported as damaged instead of being counted as one attachment.
    void attachmentsCardCountsAndNamesTheList_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("none stored") << QString() << QStringList{QStringLiteral("0 priloga")};
        QTest::newRow("an empty list") << QStringLiteral("[]") << QStringList{QStringLiteral("0 priloga")};
        QTest::newRow("one") << QStringLiteral("[") + attachmentJson(1) + QStringLiteral("]")
                             << QStringList{QStringLiteral("1 prilog"), QStringLiteral("prilog-1.pdf")};
        QTest::newRow("two") << QStringLiteral("[") + attachmentJson(1) + QStringLiteral(",") + attachmentJson(2) +
                                    QStringLiteral("]")
                             << QStringList{QStringLiteral("2 priloga"), QStringLiteral("prilog-1.pdf, prilog-2.pdf")};
        QTest::newRow("an object instead of a list")
            << attachmentJson(1)
            << QStringList{QStringLiteral("Podaci o prilozima nisu ispravni. Proverite priloge fakture.")};
    }

    void attachmentsCardCountsAndNamesTheList()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, lines);
        DetailFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, fx.now()));
        // A null QString means the column is left as issuing stored it, while "[]" is written.
        // isNull() is needed for that: isEmpty() would also be true for a stored empty string.
        if (!json.isNull()) {
            // The work captures id and json by value, so it does not depend on when or where the
            // database runs it. The JSON goes in as a bound parameter, which avoids quoting it
            // inside the statement.
            auto work = [id, json](database::Session &session) {
                session.execute(QStringLiteral("UPDATE invoices SET sef_attachments_json = ? WHERE id = ?"),
                                {database::SqlValue(json), database::sqlInteger(id)});
            };
            testsupport::waitForFuture(fx.database->run(std::move(work)));
        }
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        QCOMPARE(cardLines(page, QStringLiteral("invoiceAttachmentsCard")), lines);
        // The page still works around a damaged list.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("invoiceSefCard")));
    }

    // Each document totals 100000, and the second line reads paid over total. An applied advance
    // counts as paid: 30000 taken from an advance of 50000 gives "30000 / 100000", the partly paid
    // state and a third line naming the advance. Cancelling changes the state but keeps the paid
    // amount.
    void paymentCardShowsTheState_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("draft") << QStringLiteral("draft")
                               << QStringList{QStringLiteral("Nacrt"), rsd(0) + QStringLiteral(" / ") + rsd(100000)};
        QTest::newRow("sent, nothing paid")
            << QStringLiteral("sent")
            << QStringList{QStringLiteral("Neplaćena"), rsd(0) + QStringLiteral(" / ") + rsd(100000)};
        QTest::newRow("partly paid") << QStringLiteral("partly")
                                     << QStringList{QStringLiteral("Delimično plaćena"),
                                                    rsd(40000) + QStringLiteral(" / ") + rsd(100000)};
        QTest::newRow("paid") << QStringLiteral("paid")
                              << QStringList{QStringLiteral("Plaćena"),
                                             rsd(100000) + QStringLiteral(" / ") + rsd(100000)};
        QTest::newRow("cancelled after it was paid")
            << QStringLiteral("cancelled")
            << QStringList{QStringLiteral("Stornirana"), rsd(100000) + QStringLiteral(" / ") + rsd(100000)};
        QTest::newRow("an advance applied")
            << QStringLiteral("advance")
            << QStringList{QStringLiteral("Delimično plaćena"), rsd(30000) + QStringLiteral(" / ") + rsd(100000),
                           QStringLiteral("Avansom: ") + rsd(30000)};
    }

    void paymentCardShowsTheState()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, lines);
        DetailFixture fx;
        qint64 id = 0;
        if (kind == u"draft") {
            id = fx.draft();
        } else if (kind == u"advance") {
            // The advance is larger than the part applied, so the card must show the 30000 used on
            // this invoice and not the 50000 received.
            id = fx.finalInvoice(fx.advance(50000), 30000);
        } else {
            id = fx.issue(issuableContent(fx.clientId, fx.now()));
            if (kind == u"partly")
                fx.pay(id, 40000);
            // A cancelled invoice passes through here as well and is paid before it is cancelled.
            // That order is what lets its row expect 100000 paid next to "Stornirana".
            if (kind == u"paid" || kind == u"cancelled")
                fx.pay(id, 100000);
            if (kind == u"cancelled")
                testsupport::waitForTask(fx.service->cancelSentInvoice(id, fx.now()));
        }
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        QCOMPARE(cardLines(page, QStringLiteral("invoicePaymentCard")), lines);
    }

    // A draft has no download, print, email or repeat entry. Cancelling an invoice swaps the
    // destructive "Storniraj fakturu!" for "Vrati iz storna", which carries no mark, and leaves
    // the rest of the list alone.
    void overflowListsItsEntriesInOrderWithDividers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("draft") << QStringLiteral("draft")
                               << QStringList{QStringLiteral("Pregled PDF-a"), QStringLiteral("Podeli"),
                                              QStringLiteral("|"), QStringLiteral("Obriši!")};
        QTest::newRow("sent") << QStringLiteral("sent") << QStringList{QStringLiteral("Pregled PDF-a"),
                                                                       QStringLiteral("Preuzmi PDF"),
                                                                       QStringLiteral("Štampaj"),
                                                                       QStringLiteral("Pošalji emailom"),
                                                                       QStringLiteral("Podeli"),
                                                                       QStringLiteral("|"),
                                                                       QStringLiteral("Ponovi"),
                                                                       QStringLiteral("|"),
                                                                       QStringLiteral("Storniraj fakturu!"),
                                                                       QStringLiteral("Obriši!")};
        QTest::newRow("cancelled") << QStringLiteral("cancelled")
                                   << QStringList{QStringLiteral("Pregled PDF-a"),   QStringLiteral("Preuzmi PDF"),
                                                  QStringLiteral("Štampaj"),         QStringLiteral("Pošalji emailom"),
                                                  QStringLiteral("Podeli"),          QStringLiteral("|"),
                                                  QStringLiteral("Ponovi"),          QStringLiteral("|"),
                                                  QStringLiteral("Vrati iz storna"), QStringLiteral("Obriši!")};
    }

    void overflowListsItsEntriesInOrderWithDividers()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, entries);
        DetailFixture fx;
        qint64 id = 0;
        if (kind == u"draft") {
            id = fx.draft();
        } else {
            id = fx.issue(issuableContent(fx.clientId, fx.now()));
            if (kind == u"cancelled")
                testsupport::waitForTask(fx.service->cancelSentInvoice(id, fx.now()));
        }
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        // The list is checked twice, first as the page computes it and then as the opened menu
        // holds it, so an entry lost or reordered on the way to the menu is caught too.
        QCOMPARE(entryLabels(page->overflowEntries()), entries);
        fx.host->click(QStringLiteral("invoiceDetailOverflowButton"));
        // Searched from the window and not from the page, since the menu need not be a child of
        // the page that opened it.
        auto *menu = fx.host->window()->findChild<design::DesignMenuPanel *>(QStringLiteral("invoiceDetailOverflow"));
        QVERIFY(menu);
        QCOMPARE(entryLabels(menu->entries()), entries);
        menu->closeMenu();
    }

    void advanceAndFinalInvoiceOpenEachOther()
    {
        DetailFixture fx;
        const qint64 advance = fx.advance(50000);
        const qint64 final = fx.finalInvoice(advance, 30000);
        InvoiceDetailPage *page = fx.open(final);
        QVERIFY(page);
        fx.host->click(QStringLiteral("invoiceAdvanceReference-") + QString::number(advance));
        // The first half guards the second: while the pages change, the top one may not be an
        // InvoiceDetailPage, and topAs would then give null.
        QTRY_VERIFY(fx.host->topAs<InvoiceDetailPage>() && fx.host->topAs<InvoiceDetailPage>()->invoiceId() == advance);
        // The page on top may still be loading its content, so the link is awaited before it is
        // clicked.
        QTRY_VERIFY(fx.host->find(QStringLiteral("invoiceAdvanceUse-") + QString::number(final)));
        // The opened invoice sits at depth 2, above the root page. Each link pushes another page,
        // so following it back to the final invoice reaches depth 4 instead of returning to the
        // page already on the stack.
        QCOMPARE(fx.host->depth(), 3);
        fx.host->click(QStringLiteral("invoiceAdvanceUse-") + QString::number(final));
        QTRY_VERIFY(fx.host->topAs<InvoiceDetailPage>() && fx.host->topAs<InvoiceDetailPage>()->invoiceId() == final);
        QCOMPARE(fx.host->depth(), 4);
    }

    // The enabled flag matters only while nothing has been sent: a failed send shows its outcome
    // even with SEF off, and a flag still loading reads as not sent, not as switched off. The time
    // line uses whichever time is stored: the attempt in the failed row, the sync in the uncertain
    // one. 1749540000 is 07:20 UTC on 10 June 2025, shown as 09:20 at two hours ahead.
    void sefCardFollowsTheSefFlagAndTheSend_data()
    {
        QTest::addColumn<QString>("sefColumns");
        QTest::addColumn<int>("sefEnabled");
        QTest::addColumn<QStringList>("lines");
        // -1: the flag is still loading (its provider never completes here).
        QTest::newRow("not sent, SEF off") << QString() << 0 << QStringList{QStringLiteral("SEF nije uključen")};
        QTest::newRow("not sent, SEF on") << QString() << 1 << QStringList{QStringLiteral("Nije poslato")};
        QTest::newRow("not sent, flag loading") << QString() << -1 << QStringList{QStringLiteral("Nije poslato")};
        QTest::newRow("failed send, SEF off")
            << QStringLiteral("sef_status = 'failed', sef_last_attempt_at = 1749540000") << 0
            << QStringList{QStringLiteral("Slanje neuspešno"), QStringLiteral("10.06.2025. 09:20")};
        // The three times fall on different days, so the expected 10.06. can only come from the
        // check time. The sync would read 09.06. and the attempt 08.06.
        QTest::newRow("accepted, the check time first")
            << QStringLiteral("sef_status = 'sent', sef_invoice_id = 4, sef_sales_invoice_id = 9, "
                              "sef_remote_status = 'Approved', sef_status_checked_at = 1749540000, "
                              "sef_last_synced_at = 1749500000, sef_last_attempt_at = 1749400000")
            << 1 << QStringList{QStringLiteral("Prihvaćeno"), QStringLiteral("10.06.2025. 09:20")};
        QTest::newRow("uncertain send") << QStringLiteral("sef_status = 'pending', sef_last_synced_at = 1749540000")
                                        << 1
                                        << QStringList{QStringLiteral("Potrebna provera"),
                                                       QStringLiteral("Prethodno slanje nema potvrđen ishod"),
                                                       QStringLiteral("10.06.2025. 09:20")};
    }

    void sefCardFollowsTheSefFlagAndTheSend()
    {
        QFETCH(QString, sefColumns);
        QFETCH(int, sefEnabled);
        QFETCH(QStringList, lines);
        DetailFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, fx.now()));
        if (!sefColumns.isEmpty())
            fx.execute(QStringLiteral("UPDATE invoices SET ") + sefColumns + QStringLiteral(" WHERE id = ") +
                       QString::number(id));
        // Value 0 adds no override and leaves the fixture's own wiring in place, which these rows
        // expect to mean switched off.
        if (sefEnabled == 1) {
            fx.rewire({invoiceSefEnabledProvider(id).overrideWithValue(true)});
        } else if (sefEnabled == -1) {
            fx.rewire({invoiceSefEnabledProvider(id).overrideWith([](app::providers::Ref) -> QCoro::Task<bool> {
                // An hour is far longer than the test runs, so the page never leaves the loading
                // state of this flag. The value returned after it plays no part.
                co_await QCoro::sleepFor(std::chrono::hours(1));
                co_return true;
            })});
        }
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        QTRY_COMPARE(cardLines(page, QStringLiteral("invoiceSefCard")), lines);
        // A foreign document has neither the SEF nor the attachments card.
        fx.execute(QStringLiteral("UPDATE invoices SET market = 'foreign', currency = 'EUR' WHERE id = ") +
                   QString::number(id));
        // The page is already open when the market changes, so this also checks that it follows
        // the stored row. Waiting for the SEF card to go gives the update time to arrive; the
        // other two cards are then checked at once.
        QTRY_VERIFY(!page->findChild<QWidget *>(QStringLiteral("invoiceSefCard")));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("invoiceAttachmentsCard")));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("invoicePaymentCard")));
    }

    void aFailedReadShowsTheDocumentAsUnavailable()
    {
        DetailFixture fx;
        // The override must be for the same id as the page built below. No invoice is stored: the
        // read suspends briefly and then throws, so the failure arrives after the page is already
        // up.
        fx.rewire({invoiceDetailProvider(77).overrideWith(
            [](app::providers::Ref) -> QCoro::Task<std::optional<InvoiceDetails>> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                throw StateError(QStringLiteral("Čitanje nije uspelo."));
            })});
        // The page is put up as the root of a new host, built on the container as rewired, instead
        // of going through the fixture's open().
        fx.host = std::make_unique<testsupport::ScreenHost>(fx.container.get(),
                                                            [] { return new InvoiceDetailPage(77, detailPages()); });
        auto *page = fx.host->topAs<InvoiceDetailPage>();
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("invoiceDetailUnavailable")));
        // The text is the page's own and not the message of the thrown error. It also differs from
        // the one for a document that was deleted while open.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("invoiceDetailUnavailable"))->text(),
                 QStringLiteral("Faktura nije dostupna."));
        QVERIFY(page->overflowEntries().isEmpty());
    }

    void theSourceProformaAndTheDescriptionsAreShown()
    {
        DetailFixture fx;
        const qint64 proforma = testsupport::waitForTask(
            fx.service->createDraft(fx.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, fx.now()));
        testsupport::waitForTask(
            fx.service->saveDraft(false, issuableContent(fx.clientId, fx.now()), proforma, fx.now()));
        const qint64 id = testsupport::waitForTask(fx.service->createInvoiceFromProforma(fx.now(), proforma));
        // The plain description and the formatted runs differ on purpose: only the runs contain
        // angle brackets. Finding them in the label shows that the text was built from
        // description_json.
        fx.execute(
            QStringLiteral(R"(UPDATE invoice_items SET description = 'Izrada sajta', description_json = )"
                           R"('[{"text":"Izrada","bold":true,"italic":false,"underline":false},)"
                           R"({"text":" <sajta>","bold":false,"italic":true,"underline":true}]' WHERE invoice_id = )") +
            QString::number(id));
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        // Each run becomes its own piece of rich text: the first is bold, the second italic around
        // underline. The brackets must be escaped, or the label would take "<sajta>" for a tag and
        // drop it; the leading space of the second run is kept.
        QTRY_COMPARE(page->findChild<QLabel *>(QStringLiteral("invoiceDescription-0"))->text(),
                     QStringLiteral("<b>Izrada</b><i><u> &lt;sajta&gt;</u></i>"));
        fx.host->click(QStringLiteral("invoiceSourceProforma"));
        // The source pro-forma opens in the editor and not in a detail page. The property shows
        // that it was given the id of the pro-forma and not that of the invoice.
        QTRY_VERIFY(fx.host->top() && fx.host->top()->objectName() == u"editorStandIn");
        QCOMPARE(fx.host->top()->property("invoiceId").toLongLong(), proforma);
    }

    void aDocumentDeletedElsewhereIsNoLongerAvailable()
    {
        DetailFixture fx;
        const qint64 id = fx.draft();
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        // Deleted through the service, behind the page's back. The page has to notice by itself,
        // replace its content with the message and drop the cards of the old document.
        testsupport::waitForTask(fx.service->deleteDraft(id));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("invoiceDetailUnavailable")));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("invoiceDetailUnavailable"))->text(),
                 QStringLiteral("Dokument više nije dostupan."));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("invoicePaymentCard")));
    }

    void deletingADraftFromTheOverflowClosesThePage()
    {
        DetailFixture fx;
        // A second draft that must survive. Its one item row at the end shows that the delete was
        // limited to the chosen invoice.
        const qint64 kept = fx.draft();
        const qint64 id = fx.draft();
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        // Pushed over a page of its own, as a card opens it.
        fx.host->click(QStringLiteral("invoiceDetailOverflowButton"));
        auto *menu = fx.host->window()->findChild<design::DesignMenuPanel *>(QStringLiteral("invoiceDetailOverflow"));
        QVERIFY(menu);
        tap(menu->entryWidget(QStringLiteral("Obriši")));
        QTRY_VERIFY(fx.host->find(QStringLiteral("deleteDraftDialog-confirm")));
        // The page counts as busy from the moment the confirmation is open, not only during the
        // delete. The button is disabled and openOverflow() refuses too, so no second action can
        // start from either way in.
        QVERIFY(page->isBusy());
        QVERIFY(!page->findChild<QToolButton *>(QStringLiteral("invoiceDetailOverflowButton"))->isEnabled());
        QVERIFY(!page->openOverflow());
        fx.host->click(QStringLiteral("deleteDraftDialog-confirm"));
        // The page was at depth 2, so depth 1 means that it closed itself and uncovered the root
        // page. The rows are read only after that, when the delete has finished.
        QTRY_COMPARE(fx.host->depth(), 1);
        QCOMPARE(fx.host->top()->objectName(), QStringLiteral("rootPage"));
        const QList<database::SqlValue> params{database::sqlInteger(id)};
        QCOMPARE(fx.rows(QStringLiteral("SELECT id FROM invoices WHERE id = ?"), params).size(), 0);
        QCOMPARE(fx.rows(QStringLiteral("SELECT id FROM invoice_items WHERE invoice_id = ?"), params).size(), 0);
        QCOMPARE(
            fx.rows(QStringLiteral("SELECT id FROM invoice_items WHERE invoice_id = ?"), {database::sqlInteger(kept)})
                .size(),
            1);
    }

    void primaryActionsFollowTheDocument()
    {
        DetailFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, fx.now()));
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        auto *pay = page->findChild<QPushButton *>(QStringLiteral("invoiceDetailAddPayment"));
        QVERIFY(pay);
        QCOMPARE(pay->text(), QStringLiteral("Evidentiraj uplatu"));
        auto *edit = page->findChild<QPushButton *>(QStringLiteral("invoiceDetailEdit"));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("Izmeni"));
        tap(edit);
        QTRY_VERIFY(fx.host->top() && fx.host->top()->objectName() == u"editorStandIn");
        QCOMPARE(fx.host->top()->property("invoiceId").toLongLong(), id);
        // Returns from the editor to the detail page, which stayed on the stack below it, so the
        // page pointer is still good for the checks that follow.
        fx.host->navigator()->pop();

        fx.pay(id, 100000);
        // 100000 settles the invoice in full, after which no payment can be added. The button is
        // looked up by name again because the earlier pointer may belong to a widget the page has
        // since replaced.
        QTRY_VERIFY(!page->findChild<QPushButton *>(QStringLiteral("invoiceDetailAddPayment")));
        QTRY_COMPARE(cardLines(page, QStringLiteral("invoicePaymentCard")).first(), QStringLiteral("Plaćena"));
    }

    void thePaymentCardRunsPaymentsAndHoldsThePageMeanwhile()
    {
        DetailFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, fx.now()));
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        QVERIFY(page->actions().contains(InvoiceAction::payments));
        fx.host->click(QStringLiteral("invoicePaymentCard"));
        // The payments screen is pushed over the detail page, and the action lasts as long as that
        // screen is open. Busy and sending are separate states: a payment sets only the first.
        QTRY_COMPARE(fx.host->depth(), 3);
        QVERIFY(page->isBusy());
        QVERIFY(!page->isSending());
        // A second action while one runs is ignored.
        testsupport::waitForTask(page->run(InvoiceAction::addPayment));
        QCOMPARE(fx.host->depth(), 3);
        fx.host->navigator()->pop();
        QTRY_VERIFY(!page->isBusy());
        // Both lookups are repeated at each poll, and the first guards the second, so the check
        // holds even if the button is rebuilt once the page is free.
        QTRY_VERIFY(page->findChild<QToolButton *>(QStringLiteral("invoiceDetailOverflowButton")) &&
                    page->findChild<QToolButton *>(QStringLiteral("invoiceDetailOverflowButton"))->isEnabled());
    }

    void sefPanelShowsTheStateWithoutTheSefDocumentActions()
    {
        DetailFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, fx.now()));
        // No time column is set, so the card has two lines and no date. The request id is there
        // for the panel to display.
        fx.execute(QStringLiteral("UPDATE invoices SET sef_status = 'unknown', sef_request_id = 'req-1' WHERE id = ") +
                   QString::number(id));
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        QTRY_COMPARE(
            cardLines(page, QStringLiteral("invoiceSefCard")),
            (QStringList{QStringLiteral("Potrebna provera"), QStringLiteral("Prethodno slanje nema potvrđen ishod")}));
        fx.host->click(QStringLiteral("invoiceSefCard"));
        QTRY_VERIFY(openWidget(QStringLiteral("invoiceSefPanel")));
        QWidget *panel = openWidget(QStringLiteral("invoiceSefPanel"));
        QCOMPARE(panel->findChild<design::DesignLabel *>(QStringLiteral("invoiceSefPanelSummary"))->text(),
                 QStringLiteral("Potrebna provera"));
        // Until the SEF services exist, no SEF document action is offered.
        for (InvoiceAction action :
             {InvoiceAction::sendToSef, InvoiceAction::refreshSefStatus, InvoiceAction::recoverSef,
              InvoiceAction::downloadSefPdf, InvoiceAction::downloadSefXml}) {
            // Checked in both places: the page must not list the action and the panel must not
            // draw a button for it, even though an unknown send would otherwise call for recovery.
            QVERIFY(!page->actions().contains(action));
            QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("invoiceSefAction-") + invoiceActionName(action)));
        }
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("invoiceSefId-Request ID"))->text(),
                 QStringLiteral("req-1"));
        // "Podešavanja agencije" opens the agency's page (a stand-in here).
        tap(panel->findChild<QPushButton *>(QStringLiteral("invoiceSefAgency")));
        QTRY_COMPARE(fx.host->depth(), 3);
        QVERIFY(!fx.host->topAs<InvoiceDetailPage>());
    }

    // Here the fixture is told that the SEF services are present, which the test above leaves out.
    // The rows vary the stored send and the enabled flag, since both decide which buttons the
    // panel has.
    void withTheSefServicesThePanelOffersTheirActions_data()
    {
        QTest::addColumn<QString>("sefColumns");
        QTest::addColumn<bool>("sefEnabled");
        QTest::newRow("not sent, SEF on") << QString() << true;
        QTest::newRow("not sent, SEF off") << QString() << false;
        QTest::newRow("accepted") << QStringLiteral(
                                         "sef_status = 'sent', sef_invoice_id = 4, sef_sales_invoice_id = 9, "
                                         "sef_remote_status = 'Approved', sef_status_checked_at = 1749540000")
                                  << true;
        QTest::newRow("uncertain send") << QStringLiteral("sef_status = 'unknown', sef_request_id = 'r-1', "
                                                          "sef_last_attempt_at = 1749540000")
                                        << true;
    }

    void withTheSefServicesThePanelOffersTheirActions()
    {
        QFETCH(QString, sefColumns);
        QFETCH(bool, sefEnabled);
        DetailFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, fx.now()));
        if (!sefColumns.isEmpty())
            fx.execute(QStringLiteral("UPDATE invoices SET ") + sefColumns + QStringLiteral(" WHERE id = ") +
                       QString::number(id));
        fx.rewire({app::sefDocumentServicesPresentProvider.overrideWithValue(true),
                   invoiceSefEnabledProvider(id).overrideWithValue(sefEnabled)});
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        const QList<InvoiceAction> available = availableInvoiceActions(fx.invoice(id), false);
        // The page's actions do not depend on the enabled flag: the same list is expected with SEF
        // on and off. Leaving out the send button when SEF is off is therefore the panel's own
        // doing.
        QTRY_COMPARE(page->actions(), available);
        QStringList expected;
        // Sending and recovery come first, then the refresh, which is left out when recovery is on
        // offer, and the downloads last. Unavailable actions are skipped, but this order stays.
        QList<InvoiceAction> first{InvoiceAction::sendToSef, InvoiceAction::recoverSef};
        if (!available.contains(InvoiceAction::recoverSef))
            first.append(InvoiceAction::refreshSefStatus);
        for (InvoiceAction action :
             first + QList<InvoiceAction>{InvoiceAction::downloadSefPdf, InvoiceAction::downloadSefXml}) {
            if (available.contains(action) && !(action == InvoiceAction::sendToSef && !sefEnabled))
                expected.append(QStringLiteral("invoiceSefAction-") + invoiceActionName(action));
        }
        // Guards against an empty comparison: with SEF on, at least one button must be expected,
        // or two empty lists would match and prove nothing.
        QVERIFY(!expected.isEmpty() || !sefEnabled);
        fx.host->click(QStringLiteral("invoiceSefCard"));
        QTRY_VERIFY(openWidget(QStringLiteral("invoiceSefPanel")));
        QStringList shown;
        for (QPushButton *button : openWidget(QStringLiteral("invoiceSefPanel"))->findChildren<QPushButton *>()) {
            if (button->objectName().startsWith(u"invoiceSefAction-"))
                shown.append(button->objectName());
        }
        // Buttons are collected in child order, so this checks their sequence as well as their
        // presence. Other buttons of the panel are passed over by the name prefix.
        QCOMPARE(shown, expected);
        // The overflow keeps its own list: the SEF document actions live in the panel.
        for (const design::DesignMenuEntry &entry : page->overflowEntries())
            QVERIFY(!entry.value.canConvert<InvoiceAction>() ||
                    !isSefDocumentAction(entry.value.value<InvoiceAction>()));
        // Closes the panel with an empty result, so no action is chosen and no open panel is left
        // for a later openWidget() to find.
        design::LumenoDetailPanel::of(openWidget(QStringLiteral("invoiceSefPanel")))->closeWith(QVariant());
    }

    void aSendFromThePanelMarksTheSefCardWhileItRuns()
    {
        DetailFixture fx;
        const qint64 id = fx.issue(issuableContent(fx.clientId, fx.now()));
        // Shared between the test and the provider, so the call count can still be read here once
        // the page has used the coordinator.
        auto coordinator = std::make_shared<SlowPreflight>();
        fx.rewire({app::sefDocumentServicesPresentProvider.overrideWithValue(true),
                   app::sefSendCoordinatorProvider.overrideWith(
                       [coordinator](app::providers::Ref) -> QCoro::Task<std::shared_ptr<SefSendCoordinator>> {
                           co_return coordinator;
                       }),
                   invoiceSefEnabledProvider(id).overrideWithValue(true)});
        InvoiceDetailPage *page = fx.open(id);
        QVERIFY(page);
        // Whether the action is offered depends on providers that may still be resolving, so it is
        // awaited before the card is clicked and the panel built from it.
        QTRY_VERIFY(page->actions().contains(InvoiceAction::sendToSef));
        fx.host->click(QStringLiteral("invoiceSefCard"));
        QTRY_VERIFY(openWidget(QStringLiteral("invoiceSefAction-sendToSef")));
        tap(openWidget(QStringLiteral("invoiceSefAction-sendToSef")));
        // The three checks fall within the 300 ms of the preflight. A send sets both sending and
        // busy, and the card shows it as running although nothing has been stored on the invoice.
        QTRY_VERIFY(page->isSending());
        QVERIFY(page->isBusy());
        QTRY_COMPARE(cardLines(page, QStringLiteral("invoiceSefCard")).first(), QStringLiteral("Slanje u toku"));
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(!page->isSending());
        QCOMPARE(coordinator->calls, 1);
        // The blocked send wrote nothing to the invoice, so once the running mark is gone the card
        // is back to its earlier text.
        QTRY_COMPARE(cardLines(page, QStringLiteral("invoiceSefCard")).first(), QStringLiteral("Nije poslato"));
    }

    // The kind of document decides the target, not the way in: tapping the card and choosing view
    // from its menu must end at the same place.
    void aCardTapOpensTheDetailPageButAProformaInTheEditor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("viaMenu");
        QTest::newRow("invoice, tapped") << QStringLiteral("invoice") << false;
        QTest::newRow("invoice, view from the menu") << QStringLiteral("invoice") << true;
        QTest::newRow("advance, tapped") << QStringLiteral("advance") << false;
        QTest::newRow("pro-forma, tapped") << QStringLiteral("proforma") << false;
        QTest::newRow("pro-forma, view from the menu") << QStringLiteral("proforma") << true;
    }

    void aCardTapOpensTheDetailPageButAProformaInTheEditor()
    {
        QFETCH(QString, kind);
        QFETCH(bool, viaMenu);
        DetailFixture fx;
        qint64 id = 0;
        if (kind == u"advance") {
            id = fx.advance(50000);
        } else if (kind == u"proforma") {
            id = testsupport::waitForTask(
                fx.service->createDraft(fx.clientId, InvoiceDocumentKind::proforma, InvoiceMarket::domestic, fx.now()));
        } else {
            id = fx.issue(issuableContent(fx.clientId, fx.now()));
        }
        // The card works from a list item, so the item is filled by hand around the stored invoice
        // instead of being read through the list.
        InvoiceListItem item;
        item.invoice = fx.invoice(id);
        item.clientName = QStringLiteral("Klijent d.o.o.");
        InvoiceCard *card = nullptr;
        // A bare page with a single card replaces the fixture's host. The factory has run by the
        // time the constructor returns, which is why card can be checked straight after; item is
        // captured by value so that the factory holds its own copy.
        fx.host = std::make_unique<testsupport::ScreenHost>(fx.container.get(), [&card, item] {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            layout->addWidget(card = new InvoiceCard(item, false, false, detailPages()));
            layout->addStretch(1);
            return page;
        });
        QVERIFY(card);
        if (viaMenu) {
            // Started without waiting for its end, because the check is on the page it opens
            // meanwhile.
            app::startTask(card->act(InvoiceAction::view));
        } else {
            tap(card->findChild<QWidget *>(QStringLiteral("invoiceCard-") + QString::number(id)));
        }
        // The card's page is the root at depth 1, so 2 means that exactly one page was pushed,
        // whichever kind it is.
        QTRY_COMPARE(fx.host->depth(), 2);
        if (kind == u"proforma") {
            QCOMPARE(fx.host->top()->objectName(), QStringLiteral("editorStandIn"));
            QCOMPARE(fx.host->top()->property("invoiceId").toLongLong(), id);
        } else {
            auto *page = fx.host->topAs<InvoiceDetailPage>();
            QVERIFY(page);
            QCOMPARE(page->invoiceId(), id);
        }
    }
};

KORVIK_TEST_MAIN(InvoiceDetailPageTest)
#include "invoice_detail_page_test.moc"
