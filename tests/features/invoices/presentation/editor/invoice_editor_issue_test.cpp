// The editor page over a temporary workspace: the issue checks with their lines, the
// turnover-limit stops and the annual question, what stored and new documents open with,
// and focus and caret through the refreshes that rewrite a field.

#include "editor_pages.h"
#include "test_main.h"

#include "core/formatters/currency_formatter.h"
#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"

#include <QAbstractItemModel>
#include <QComboBox>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;
namespace database = korvik::database;

namespace {

// A row of the issue-check table: what is removed from a filled-in document and the "• "
// lines the notice must give, in order.
struct IssueCheckCase
{
    // The kind of document the editor opens for this row. It defaults to a plain invoice, and only
    // the advance row changes it.
    InvoiceDocumentKind kind = InvoiceDocumentKind::invoice;
    // Runs on the page state after the least data has been filled in, so whatever it clears is the
    // only thing missing. Being a std::function, it takes the helpers below as well as a lambda
    // that combines them.
    std::function<void(InvoiceEditorPageState *)> remove;
    // The expected lines without their "• " mark. Order counts, because the test joins both lists
    // into one string before comparing.
    QStringList lines;
};

// The state holds the chosen client twice, as an id and as a loaded record. Both are cleared,
// since clearing one alone would leave a half-chosen client that a user could not produce by
// leaving the field empty.
void noClient(InvoiceEditorPageState *state)
{
    state->set(&InvoiceEditorFields::clientId, std::optional<qint64>());
    state->set(&InvoiceEditorFields::client, std::optional<database::Client>());
}

// Empties both dates at once, so a single row can pin the order of their two lines: the supply
// date comes before the issue date.
void noDates(InvoiceEditorPageState *state)
{
    state->set(&InvoiceEditorFields::issueDate, std::optional<QDate>());
    state->set(&InvoiceEditorFields::supplyDate, std::optional<QDate>());
}

// The place is an optional in the state, so it is emptied with a null value, unlike the terms
// below, which are a plain string and become an empty one.
void noPlace(InvoiceEditorPageState *state)
{
    state->set(&InvoiceEditorFields::issuePlace, std::optional<QString>());
}

void noTerms(InvoiceEditorPageState *state)
{
    state->set(&InvoiceEditorFields::termsText, QString());
}

// Blanks the first row but keeps it in the document, so the check must report its fields rather
// than a missing row. It needs at least one item, because first() may not be called on an empty
// list. The description goes through its controller, while the price is set on the row itself.
void emptyRow(InvoiceEditorPageState *state)
{
    InvoiceItemFields *row = state->items().first();
    row->description()->load(std::nullopt, QString());
    row->setPrice(QString());
}

// The notice's "• " lines, without the marks.
QStringList noticeLines(const ScreenHost &host)
{
    QStringList lines;
    // The first line is the headline "Nije moguće izdati fakturu. Popunite:", so mid(1) starts
    // with the line after it.
    for (const QString &line : host.notice().split(QLatin1Char('\n')).mid(1)) {
        // The mark is two characters, a bullet and a space, so mid(2) turns "• Klijent" into
        // "Klijent". A line without the mark is left out of the result.
        if (line.startsWith(QStringLiteral("• ")))
            lines.append(line.mid(2));
    }
    return lines;
}

// Sets a company column of the fixture's workspace.
void setCompany(EditorFixture &fixture, const QString &column, const QString &value)
{
    // A placeholder can stand for a value but not for a column name, so the name is joined into
    // the statement and only the value is bound. There is no WHERE, so the value goes into every
    // company row of the workspace.
    fixture.execute(QStringLiteral("UPDATE companies SET ") + column + QStringLiteral(" = ?"),
                    {database::sqlText(value)});
}

// Returns all the texts of the limit dialog joined by line breaks, not just its heading, so
// callers look for a part with contains(). With no visible dialog the result is empty, which lets
// QTRY_VERIFY call it again and again until the dialog comes up.
QString limitDialogTitle(const ScreenHost &host)
{
    QWidget *dialog = host.window()->findChild<QWidget *>(QStringLiteral("invoiceLimitDialog"));
    // A dialog that was closed may still exist as a hidden child of the window, so finding it is
    // not enough to say that it is open.
    if (!dialog || !dialog->isVisible())
        return {};
    return windowTexts(dialog).join(QLatin1Char('\n'));
}

} // namespace

// QTest::addColumn and QFETCH carry the struct as a metatype, which needs this declaration. It
// stands outside the anonymous namespace because the macro specialises a Qt template and has to be
// used at global scope.
Q_DECLARE_METATYPE(IssueCheckCase)

class InvoiceEditorIssueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every data row as well as every plain test, so a
    // count of 0 or 1 in a table-driven test never includes what an earlier row stored.
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    // Runs after the test function has returned, when its local ScreenHost is already destroyed.
    // The workspace container therefore outlives the window that works on it.
    void cleanup() { m_fixture.reset(); }

    // The notice has two parts: first the names of the missing fields, then the "field: reason"
    // messages of the form. A client gives a line in both parts, while the dates and the terms
    // give a name only.
    void issueChecksListTheMissingData_data()
    {
        QTest::addColumn<IssueCheckCase>("row");
        // The reason lines are named here because the single rows and the "everything" row must
        // expect the same wording.
        const QString clientReason = QStringLiteral("Klijent: Izaberite klijenta");
        const QString placeReason = QStringLiteral("Mesto izdavanja: Unesite mesto izdavanja");
        const QString descriptionReason = QStringLiteral("Naziv / opis: Unesite opis stavke");
        const QString priceReason = QStringLiteral("Cena po jedinici (RSD): Unesite cenu veću od 0");
        QTest::newRow("client") << IssueCheckCase{
            InvoiceDocumentKind::invoice, noClient, {QStringLiteral("Klijent"), clientReason}};
        // Two names and no reason line: the dates add nothing to the second part of the notice.
        QTest::newRow("both dates") << IssueCheckCase{
            InvoiceDocumentKind::invoice,
            noDates,
            {QStringLiteral("Datum prometa"), QStringLiteral("Datum izdavanja")}};
        // The same removal as in the row above, but on an advance the supply date goes by another
        // label, "Datum prijema avansa". The order of the two lines stays the same.
        QTest::newRow("advance dates") << IssueCheckCase{
            InvoiceDocumentKind::advance,
            noDates,
            {QStringLiteral("Datum prijema avansa"), QStringLiteral("Datum izdavanja")}};
        QTest::newRow("place") << IssueCheckCase{
            InvoiceDocumentKind::invoice, noPlace, {QStringLiteral("Mesto izdavanja"), placeReason}};
        QTest::newRow("terms") << IssueCheckCase{
            InvoiceDocumentKind::invoice, noTerms, {QStringLiteral("Rok plaćanja")}};
        // The names carry the number of the row, "Stavka 1", but the reasons carry only the label
        // of the field. One empty row gives four lines, with both names ahead of both reasons.
        QTest::newRow("empty row") << IssueCheckCase{InvoiceDocumentKind::invoice,
                                                     emptyRow,
                                                     {QStringLiteral("Stavka 1: naziv/opis"),
                                                      QStringLiteral("Stavka 1: cena po jedinici"), descriptionReason,
                                                      priceReason}};
        // Seven names followed by four reasons. The client is removed first and yet stands third,
        // after the two dates, which shows that the order comes from the check and not from the
        // order in which the fields were emptied.
        QTest::newRow("everything") << IssueCheckCase{
            InvoiceDocumentKind::invoice,
            [](InvoiceEditorPageState *state) {
                noClient(state);
                noDates(state);
                noPlace(state);
                noTerms(state);
                emptyRow(state);
            },
            {QStringLiteral("Datum prometa"), QStringLiteral("Datum izdavanja"), QStringLiteral("Klijent"),
             QStringLiteral("Mesto izdavanja"), QStringLiteral("Rok plaćanja"), QStringLiteral("Stavka 1: naziv/opis"),
             QStringLiteral("Stavka 1: cena po jedinici"), clientReason, placeReason, descriptionReason, priceReason}};
    }
    // Fills in a document that could be issued, takes away what the row names, and presses the
    // issue button. The notice must list exactly the removed parts, and nothing may reach the
    // database.
    void issueChecksListTheMissingData()
    {
        QFETCH(IssueCheckCase, row);
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, editorKind(row.kind));
        QVERIFY(page);
        // The filling has to come before remove(), otherwise it would put back what the row is
        // meant to leave out.
        fillLeast(host, m_fixture->clientId);
        row.remove(page->state());
        // Lets the event loop run once, so that work queued by the state changes is done before
        // the button is pressed.
        QTest::qWait(0);
        pressButton(host, names::primaryButton);
        QTRY_VERIFY(host.notice().startsWith(QStringLiteral("Nije moguće izdati fakturu. Popunite:\n")));
        // Joined, so that a failure shows the whole list.
        QCOMPARE(noticeLines(host).join(QLatin1Char('|')), row.lines.join(QLatin1Char('|')));
        // A refused issue does not fall back to storing a draft: the table stays empty.
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
    }

    // Types a price above the turnover limit into a draft that is already stored, tries to issue
    // it and goes back from the limit dialog. The stored row must come out untouched: still a
    // draft, without a number, without a ledger entry and with its old price.
    void aBlockedLimitKeepsAStoredDraftUnnumbered()
    {
        const qint64 id = storeDraft(*m_fixture);
        QVERIFY(id > 0);
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, storedDocument(id));
        QVERIFY(page);
        typePrice(host, 1, QStringLiteral("7000000"));
        // The typed text has to arrive in the state first, else the issue could run with the old
        // price and never meet the limit.
        QTRY_COMPARE(page->state()->items().first()->price(), QStringLiteral("7000000"));
        pressButton(host, names::primaryButton);
        // The ordinary issue question comes first; the limit dialog appears only after it has been
        // confirmed.
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_VERIFY(limitDialogTitle(host).contains(QStringLiteral("Prekoračenje limita — akcija je blokirana")));
        answer(host, QStringLiteral("invoiceLimitDialog-back"));
        // The issue action is still running while the dialog closes. The database is read only
        // once the page is idle, so a late write could not slip past the checks below.
        QTRY_VERIFY(!page->state()->isBusy());
        const auto rows =
            m_fixture->rows(QStringLiteral("SELECT status, invoice_number, display_number FROM invoices"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().requireText(QStringLiteral("status")), QStringLiteral("draft"));
        QVERIFY(!rows.first().integer(QStringLiteral("invoice_number")));
        QVERIFY(!rows.first().text(QStringLiteral("display_number")));
        QCOMPARE(m_fixture->count(QStringLiteral("kpo_entries")), 0);
        // The typed 7,000,000 would be 700000000 in minor units. Finding 100000, which is
        // 1,000.00, shows that the price in the editor was not written to the stored item.
        QCOMPARE(m_fixture->rows(QStringLiteral("SELECT unit_price_minor AS p FROM invoice_items"))
                     .first()
                     .requireInteger(QStringLiteral("p")),
                 100000);
        // The root page and the editor: going back from the dialog leaves the editor open with
        // what was typed.
        QCOMPARE(host.depth(), 2);
    }

    // The same stop for a document that was never stored. Here the proof is that nothing was
    // created, neither an invoice nor an item, and that the state did not take on the id of a
    // draft.
    void aBlockedLimitWritesNoNewDocument()
    {
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::invoice));
        QVERIFY(page);
        fillLeast(host, m_fixture->clientId, QStringLiteral("7000000"));
        pressButton(host, names::primaryButton);
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_VERIFY(limitDialogTitle(host).contains(QStringLiteral("Prekoračenje limita — akcija je blokirana")));
        // A blocked limit can't be overridden, so the dialog offers no button to go on. The check
        // comes after the dialog has been seen, otherwise the button would be missing simply
        // because the dialog was not open yet.
        QVERIFY(!host.window()->findChild<QWidget *>(QStringLiteral("invoiceLimitDialog-continue")));
        answer(host, QStringLiteral("invoiceLimitDialog-back"));
        QTRY_VERIFY(!page->state()->isBusy());
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
        QCOMPARE(m_fixture->count(QStringLiteral("invoice_items")), 0);
        // An id left here would make the page treat the document as stored although the table is
        // empty.
        QVERIFY(!page->state()->fields().createdDraftId);
    }

    // Below the limit but close to it, the issue is allowed after a second question. The test
    // holds still between the two answers to see that nothing is written before the second one.
    void anIssueCloseToTheAnnualLimitAsksFirst()
    {
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::invoice));
        QVERIFY(page);
        // 5,950,000.00 RSD: 50,000.00 under the limit of 6,000,000.00.
        fillLeast(host, m_fixture->clientId, QStringLiteral("5950000"));
        pressButton(host, names::primaryButton);
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        // formatRsd takes minor units, so 600000000 stands for 6,000,000.00 RSD. Using the
        // formatter keeps the expected title in step with the way amounts are shown.
        const QString title =
            QStringLiteral("⚠ Približavate se korvik limitu od ") + korvik::formatters::formatRsd(600000000);
        // Both questions use the same name for their confirm button. Waiting for this title makes
        // sure that the next answer goes to the second question and not to the first one while it
        // is closing.
        QTRY_VERIFY(windowTexts(host.window()).contains(title));
        QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Faktura je izdata."));
        QCOMPARE(m_fixture->rows(QStringLiteral("SELECT status FROM invoices"))
                     .first()
                     .requireText(QStringLiteral("status")),
                 QStringLiteral("sent"));
    }

    // What the company's default terms turn into on a new document. Case and spacing are evened
    // out, so "  15   DANA " becomes "15 dana", and a dash becomes "Nema". An advance ignores the
    // default, takes "0 dana" and hides the drop-down.
    void newDocumentsShowTheirTerms_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("defaultTerms");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<bool>("termsShown");
        // The kind travels through the table as an int and is turned back into an
        // InvoiceDocumentKind in the test.
        QTest::newRow("advance") << int(InvoiceDocumentKind::advance) << QStringLiteral("15 dana")
                                 << QStringLiteral("0 dana") << false;
        QTest::newRow("capitals and spaces")
            << int(InvoiceDocumentKind::invoice) << QStringLiteral("  15   DANA ") << QStringLiteral("15 dana") << true;
        QTest::newRow("dash") << int(InvoiceDocumentKind::invoice) << QStringLiteral("—") << QStringLiteral("Nema")
                              << true;
    }
    void newDocumentsShowTheirTerms()
    {
        QFETCH(int, kind);
        QFETCH(QString, defaultTerms);
        QFETCH(QString, terms);
        QFETCH(bool, termsShown);
        // The default has to be stored before the page opens, since the test looks at what a new
        // document starts with.
        setCompany(*m_fixture, QStringLiteral("default_payment_terms"), defaultTerms);
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::Value(kind)));
        QVERIFY(page);
        QCOMPARE(page->state()->fields().termsText, terms);
        // The text in the field and the terms in the content must agree, so that what the user
        // sees is also what the document holds.
        QCOMPARE(page->state()->content().paymentTerms, terms);
        auto *dropDown = editorWidget<QComboBox>(host, QStringLiteral("invoicePaymentTerms"));
        QVERIFY(dropDown);
        // isVisibleTo asks whether the drop-down would show if the page did, so the answer does
        // not depend on the state of the window around it.
        QTRY_COMPARE(dropDown->isVisibleTo(page), termsShown);
        if (termsShown)
            QCOMPARE(dropDown->currentText(), terms);
    }

    // The label tells the number a document will get, or that it gets one later. An invoice shows
    // the next number at once, an advance and a pro-forma show a text instead, and a document that
    // has its number shows that one.
    void theNumberLabels()
    {
        // Read before any editor opens, so the first label must match a number that opening the
        // page has not moved on.
        const QString next = m_fixture->nextNumber();
        // Looks the widget up again on every call, so QTRY_COMPARE can wait for it to appear. If
        // it never does, the failure shows "(none)" instead of a crash on a null pointer.
        const auto label = [](const ScreenHost &host) {
            auto *number = editorWidget<QLineEdit>(host, names::numberLabel);
            return number ? number->text() : QStringLiteral("(none)");
        };
        {
            // Each host lives in a block of its own, so its window is gone before the next kind is
            // opened.
            ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
            QVERIFY(openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::invoice)));
            QTRY_COMPARE(label(host), next);
        }
        {
            ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
            QVERIFY(openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::advance)));
            QTRY_COMPARE(label(host), QStringLiteral("AR (broj pri izdavanju)"));
        }
        {
            ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
            QVERIFY(openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::proforma)));
            QTRY_COMPARE(label(host), QStringLiteral("Predračun (broj nakon čuvanja)"));
        }
        // An issued invoice shows its own number.
        const qint64 id = storeDraft(*m_fixture);
        // Writes the issued state straight into the row, which keeps the test independent of the
        // issue flow. The number 7 of 2024 is a fixed value that the label has to take from the
        // row.
        m_fixture->execute(
            QStringLiteral("UPDATE invoices SET status = 'sent', invoice_number = 7, invoice_year = 2024, "
                           "display_number = 'INV-7/2024' WHERE id = ?"),
            {database::sqlInteger(id)});
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        QVERIFY(openEditorOn(host, *m_fixture, storedDocument(id)));
        QTRY_COMPARE(label(host), QStringLiteral("INV-7/2024"));
    }

    // caseName only selects how the test prepares the database; title and line are the two texts
    // that the notice must contain word for word.
    void lockedDocumentsOpenReadOnly_data()
    {
        QTest::addColumn<QString>("caseName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("linked pro-forma") << QStringLiteral("linked") << QStringLiteral("Status: FAKTURISAN")
                                          << QStringLiteral("Predračun je povezan sa fakturom i ne može se menjati.");
        QTest::newRow("paid invoice") << QStringLiteral("paid") << QStringLiteral("Status: PLAĆENA")
                                      << QStringLiteral("Plaćena faktura je zaključana.");
    }
    void lockedDocumentsOpenReadOnly()
    {
        QFETCH(QString, caseName);
        QFETCH(QString, title);
        QFETCH(QString, line);
        qint64 id = 0;
        // The pro-forma is locked by another row: an invoice that names it in source_proforma_id.
        // Its own record is not changed, and id keeps pointing at the pro-forma, which is the
        // document to open.
        if (caseName == QStringLiteral("linked")) {
            id = storeDraft(*m_fixture, InvoiceDocumentKind::proforma);
            const qint64 invoice = storeDraft(*m_fixture);
            m_fixture->execute(QStringLiteral("UPDATE invoices SET source_proforma_id = ? WHERE id = ?"),
                               {database::sqlInteger(id), database::sqlInteger(invoice)});
        } else {
            id = storeDraft(*m_fixture);
            m_fixture->execute(QStringLiteral("UPDATE invoices SET status = 'paid', invoice_number = 3, "
                                              "invoice_year = 2024, display_number = 'INV-3/2024' WHERE id = ?"),
                               {database::sqlInteger(id)});
        }
        QVERIFY(id > 0);
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, storedDocument(id));
        QVERIFY(page);
        QVERIFY(!page->state()->isEditable());
        auto *notice = editorWidget(host, names::lockedNotice);
        QTRY_VERIFY(notice && notice->isVisible());
        const QStringList texts = windowTexts(notice);
        QVERIFY2(texts.contains(title), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(line), qPrintable(texts.join(QLatin1Char('|'))));
        // The buttons are hidden and the fields disabled, but all of them exist. That differs from
        // a document locked by SEF, further down, for which no form is built at all.
        QVERIFY(!editorWidget(host, names::primaryButton)->isVisible());
        QVERIFY(!editorWidget(host, names::saveDraftButton)->isVisible());
        QVERIFY(!editorWidget(host, names::issuePlaceField)->isEnabled());
        QVERIFY(!editorWidget(host, names::clientField)->isEnabled());
    }

    // The counterpart of the paid case above: the same status and number, with is_historical = 1
    // added. That flag alone keeps the document editable, so the locked notice must stay hidden.
    void aHistoricalPaidInvoiceStaysEditable()
    {
        const qint64 id = storeDraft(*m_fixture);
        m_fixture->execute(QStringLiteral("UPDATE invoices SET status = 'paid', is_historical = 1, invoice_number = 3, "
                                          "invoice_year = 2024, display_number = 'INV-3/2024' WHERE id = ?"),
                           {database::sqlInteger(id)});
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, storedDocument(id));
        QVERIFY(page);
        QVERIFY(page->state()->isEditable());
        QTRY_VERIFY(editorWidget(host, names::primaryButton)->isVisible());
        QVERIFY(!editorWidget(host, names::lockedNotice)->isVisible());
    }

    // An invoice with a remote SEF status gets a message in place of the form. The heading still
    // names the document, but the form, its button and its client field must not exist, so they
    // are compared with null rather than checked for being hidden.
    void aSefLockedDocumentShowsOnlyTheLockedText()
    {
        const qint64 id = storeDraft(*m_fixture);
        m_fixture->execute(
            QStringLiteral("UPDATE invoices SET status = 'sent', invoice_number = 4, invoice_year = 2024, "
                           "display_number = 'INV-4/2024', sef_remote_status = 'Sent' WHERE id = ?"),
            {database::sqlInteger(id)});
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        openEditorWith(host, storedDocument(id), InvoiceEditorBackend::fromContainer(&m_fixture->workspace.container()),
                       InvoiceEditorDialogs::standard(), false);
        QLabel *locked = nullptr;
        // The assignment sits inside the condition so that each retry looks the label up again,
        // since it may not exist on the first try. The last result stays in locked for the check
        // of its text.
        QTRY_VERIFY((locked = editorWidget<QLabel>(host, names::lockedText)) != nullptr && locked->isVisible());
        QCOMPARE(locked->text(), QStringLiteral("Sadržaj fakture povezane sa SEF-om nije moguće menjati. Za korekciju "
                                                "koristite storno i novu fakturu."));
        QVERIFY(windowTexts(host.window()).contains(QStringLiteral("Faktura INV-4/2024")));
        QVERIFY(!editorOf(host)->form());
        QVERIFY(!editorWidget(host, names::primaryButton));
        QVERIFY(!editorWidget(host, names::clientField));
    }

    // One refresh has two jobs here: to take in a typed key and to let the account rule rewrite
    // another field. The rewrite must not rebuild the price field, move its caret or take its
    // focus.
    void typingAPriceWhileTheAccountRuleRewritesKeepsFocusAndCaret()
    {
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::invoice));
        QVERIFY(page);
        // The only account has to be in place first, or its late arrival could be mistaken for the
        // rewrite this test provokes.
        QTRY_COMPARE(page->state()->fields().paymentAccount, std::optional<QString>(accountNumber));
        pressButton(host, names::addItemButton);
        QTRY_VERIFY(itemRow(host, 2));
        typePrice(host, 2, QStringLiteral("1200"));
        // The pointer is kept, so that the test can later tell whether the row still uses the same
        // widget.
        auto *price = inRow<QLineEdit>(host, 2, names::itemPrice);
        QTRY_COMPARE(page->state()->items().at(1)->price(), QStringLiteral("1200"));
        auto *account = editorWidget<QComboBox>(host, names::bankAccountField);
        QVERIFY(account);
        // With the caret after the "1" of "1200", typing 5 gives "15200" and moves the caret to 2.
        // Setting the text anew would put the caret at the end, at 5, so the position shows the
        // difference.
        price->setCursorPosition(1);
        // An account that is not in the list: the refresh after the key puts the only one back.
        page->state()->set(&InvoiceEditorFields::paymentAccount, std::optional<QString>(QStringLiteral("000-1-00")));
        QTest::keyClick(price, '5');
        QTRY_COMPARE(page->state()->fields().paymentAccount, std::optional<QString>(accountNumber));
        QTRY_COMPARE(page->state()->items().at(1)->price(), QStringLiteral("15200"));
        // Gives a refresh that is still queued the time to run, since it could disturb the caret
        // after the values already match.
        QTest::qWait(20);
        QCOMPARE(inRow<QLineEdit>(host, 2, names::itemPrice), price);
        QCOMPARE(price->text(), QStringLiteral("15200"));
        QVERIFY(price->hasFocus());
        QCOMPARE(price->cursorPosition(), 2);
        QCOMPARE(account->currentData().toString(), accountNumber);
    }

    // Raising clientFieldRevision asks for the client list to be filled again. The drop-down must
    // take the new rows without being replaced, and keep both the chosen client and the focus.
    void aNewClientRevisionRebuildsTheDropDownInPlace()
    {
        ScreenHost host(&m_fixture->workspace.container(), plainRootPage);
        InvoiceEditorPage *page = openEditorOn(host, *m_fixture, editorKind(InvoiceDocumentKind::invoice));
        QVERIFY(page);
        chooseClient(host, m_fixture->clientId);
        auto *combo = editorWidget<QComboBox>(host, names::clientField);
        QTRY_COMPARE(page->state()->fields().clientId, std::optional<qint64>(m_fixture->clientId));
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        int inserted = 0;
        // Connected only after the client has been chosen, so the counter sees the rows of the
        // rebuild and not those of the first filling. Without it, a refresh that did nothing would
        // pass the checks below.
        connect(combo->model(), &QAbstractItemModel::rowsInserted, this, [&inserted] { ++inserted; });
        const quint64 refreshes = page->refreshCount();
        // No other field changes, so the new revision is the only reason the list has to be filled
        // again.
        page->state()->set(&InvoiceEditorFields::clientFieldRevision, page->state()->fields().clientFieldRevision + 1);
        QTRY_VERIFY(page->refreshCount() > refreshes);
        QVERIFY(inserted > 0);
        QCOMPARE(editorWidget<QComboBox>(host, names::clientField), combo);
        QCOMPARE(combo->currentData().toLongLong(), m_fixture->clientId);
        QVERIFY(combo->hasFocus());
    }

    // The widths lie on both sides of the two limits: 519 and 520 for the second column, 779 and
    // 780 for the third.
    void theBasicDataColumnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("519") << 519 << 1;
        QTest::newRow("520") << 520 << 2;
        QTest::newRow("779") << 779 << 2;
        QTest::newRow("780") << 780 << 3;
    }
    // Checks the rule on its own through columnsFor, then the real layout of a widget at that
    // width. It needs no page and no host.
    void theBasicDataColumnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(InvoiceBasicDataRows::columnsFor(width), columns);
        InvoiceBasicDataRows rows;
        QList<QWidget *> first{new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b"))};
        QList<QWidget *> middle{new QLabel(QStringLiteral("c")), new QLabel(QStringLiteral("d")),
                                new QLabel(QStringLiteral("e"))};
        auto *last = new QLabel(QStringLiteral("f"));
        rows.setFields(first, middle, last);
        rows.resize(width, 400);
        rows.show();
        QTRY_COMPARE(rows.columns(), columns);
        // Columns are 12 pixels apart, and the division drops the remainder. At 520 a field gets
        // (520 - 12) / 2 = 254, at 779 it gets 767 / 2 = 383, and at 780 it gets (780 - 24) / 3 =
        // 252.
        const int fieldWidth = (width - 12 * (columns - 1)) / columns;
        QCOMPARE(last->width(), fieldWidth);
        // The fields of one group stand side by side up to the column count.
        QTRY_COMPARE(middle.at(columns - 1)->y(), middle.first()->y());
        // The middle group has three fields. With one or two columns the field at index columns is
        // the first to wrap; with three columns nothing wraps and that index would lie past the
        // end of the list.
        if (columns < 3)
            QVERIFY(middle.at(columns)->y() > middle.first()->y());
    }

private:
    std::unique_ptr<EditorFixture> m_fixture;
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code has to be
// included at the end of this same file.
KORVIK_TEST_MAIN(InvoiceEditorIssueTest)
#include "invoice_editor_issue_test.moc"
