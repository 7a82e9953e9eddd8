// The incoming-document form over a temporary workspace: what a save writes, the due date,
// the currency of the two shell actions, the supplier choice with its role question and
// "Novi klijent", the supply date, a failed save, and the form's screenshot
// (incoming-document-form.png in build/<preset>/screenshots/, copy in docs/screenshots/).

#include "account_workspace_fixture.h"
#include "design_test_support.h"
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/design/design_menu_entry.h"
#include "app/design/design_top_bar.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "app/shell/app_shell.h"
#include "core/database/app_database.h"
#include "core/database/rows/incoming_invoice.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/form_field.h"
#include "features/clients/data/client_repository.h"
#include "features/clients/presentation/client_form_page.h"
#include "features/invoices/presentation/incoming_invoice_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace korvik;
using clients::PartnerRole;
using database::Client;
using database::IncomingInvoice;
using formatters::formatDate;
using invoices::IncomingInvoicePage;
using testsupport::AccountWorkspaceFixture;
using testsupport::ScreenHost;
using testsupport::waitForFuture;
using testsupport::waitForTask;

namespace {

// The default "today" of the form. Fifteen days later is 4 November 2025, the due date several
// tests expect.
const QDate october20(2025, 10, 20);

// Stands in for the date dialog: a coroutine that ends at once with the given day. An absent day
// means that the user dismissed the picker.
QCoro::Task<std::optional<QDate>> answer(std::optional<QDate> day)
{
    co_return day;
}

// The object name lets a test see that a finished save has brought the stack back to this widget.
QWidget *stackRoot()
{
    auto *root = new QLabel(QStringLiteral("Fakture"));
    root->setObjectName(QStringLiteral("stackRoot"));
    return root;
}

} // namespace

// A test first stores partners with partner(), then calls open(), because the form loads its
// supplier list from the workspace. It fills the form through choose(), pick() and the host,
// presses save, and reads the result back with storedDocuments() or storedRole(). Much of the
// form's work is asynchronous, so steps that depend on a result wait with the QTRY macros before
// plain comparisons follow.
class IncomingInvoicePageTest : public QObject
{
    Q_OBJECT

private slots:
    // Points the navigation diagnostics at a temporary folder once, before the first page is
    // pushed.
    void initTestCase() { diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path()); }
    void init() { m_workspace = std::make_unique<AccountWorkspaceFixture>(); }
    // The host goes before the workspace because it was given a pointer to the workspace's
    // container. The queued answers are cleared too, since one left over from a failed test would
    // be handed to the next test's picker.
    void cleanup()
    {
        m_page.clear();
        m_host.reset();
        m_workspace.reset();
        m_picks.clear();
        m_requests.clear();
    }

    void savingWritesOneRowWithEveryValue();
    void dueDateIsFifteenCalendarDaysLater_data();
    void dueDateIsFifteenCalendarDaysLater();
    void currencyOfTheTwoActions_data();
    void currencyOfTheTwoActions();
    void declinedRoleQuestionKeepsThePreviousSupplier();
    void confirmedRoleQuestionMakesThePartnerBoth();
    void failedRoleChangeKeepsTheSupplier();
    void clientFromNewClientIsChosenAtOnce();
    void removedSupplyDateIsNotStored();
    void validationNamesTheFieldsThenFollowsTyping();
    void failedSaveKeepsEveryValue();
    void withoutAWorkspaceThePartnersAreUnavailable();
    void shellMenuOffersBothActions();
    void screenshot();

private:
    // Waits until the partner is stored and returns its id. The tax number is optional, and the
    // market is domestic even in the tests of foreign currency.
    qint64 partner(const QString &name, PartnerRole role, const QString &taxId = {})
    {
        clients::ClientFields fields;
        fields.name = name;
        fields.taxId = taxId;
        return waitForTask(m_workspace->container()
                               .read(app::clientRepositoryProvider)
                               ->create(fields, role, clients::ClientMarket::domestic));
    }

    // The page on a page stack above a root, with answers for its date picker.
    void open(bool foreign = false, QDate today = october20)
    {
        // The page lies above a root, so a successful save can be recognised by the stack's depth
        // falling back to 1.
        m_host = std::make_unique<ScreenHost>(&m_workspace->container(), stackRoot);
        // The flag and the date are captured by value because the builder is handed over to the
        // route. It also records the page in m_page, which does not own it.
        auto build = [this, foreign, today] {
            auto *page = new IncomingInvoicePage(
                foreign, [] { return new clients::ClientFormPage(PartnerRole::supplier); }, today);
            // Keeps the request for later checks and answers with the oldest queued day. With an
            // empty queue it answers as a dismissed picker, so an unexpected opening does not
            // block the test.
            page->setDatePicker([this](QWidget *, forms::DatePickerRequest request) {
                m_requests.append(request);
                return answer(m_picks.isEmpty() ? std::nullopt : m_picks.takeFirst());
            });
            return m_page = page;
        };
        m_host->navigator()->pushRoute(app::navigation::RouteSpec::page(std::move(build)));
        // Waits for the form itself. When the partners cannot be loaded the page has no save
        // button, and touching the fields before this point would find nothing.
        QTRY_VERIFY(m_host->find(QStringLiteral("incomingSave")));
    }

    // Looked up anew on each call, because the page can replace the supplier field and a kept
    // pointer would then belong to the old one.
    QComboBox *supplier() const { return m_host->find<QComboBox>(QStringLiteral("incomingSupplier")); }

    // What the user's choice in the drop-down does.
    void choose(qint64 id)
    {
        QComboBox *box = supplier();
        QVERIFY(box);
        // Searches by id rather than by text, since the shown name can carry the "(klijent)" mark.
        // A failed check here leaves this helper only; the calling test runs on.
        const int index = box->findData(id);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        // setCurrentIndex() does not send activated(), which Qt keeps for choices made by the
        // user, so it is sent by hand.
        emit box->activated(index);
    }

    // The answer must be queued before the click, since the picker takes it while opening. An
    // empty queue afterwards shows that the button really asked for a date; pass std::nullopt to
    // play a dismissal.
    void pick(const QString &button, std::optional<QDate> day)
    {
        m_picks.append(day);
        m_host->click(button);
        QTRY_VERIFY(m_picks.isEmpty());
    }

    // A button that is not there gives a text no real button has, so the comparison fails with a
    // readable message instead of a crash.
    QString buttonText(const QString &name) const
    {
        auto *button = m_host->find<QAbstractButton>(name);
        return button ? button->text() : QStringLiteral("<missing>");
    }

    // Reads the table with plain SQL, so the check does not pass through the code that saved the
    // document. Rows come in the order they were inserted.
    QList<IncomingInvoice> storedDocuments()
    {
        auto work = [](database::Session &session) {
            return session.rawSelect(QStringLiteral("SELECT * FROM incoming_invoices ORDER BY id"));
        };
        QList<IncomingInvoice> documents;
        for (const database::SqlRow &row : waitForFuture(m_workspace->database()->run(std::move(work))))
            documents.append(IncomingInvoice::fromSqlRow(row));
        return documents;
    }

    // The partner must exist: the result of findById() is used without a check.
    QString storedRole(qint64 id)
    {
        return waitForTask(m_workspace->container().read(app::clientRepositoryProvider)->findById(id))->partnerRole;
    }

    // Both texts are chosen to need treatment on saving: the number has a blank at each end and is
    // stored as "UF-2025/117", and "1.234,50" becomes 123450 minor units.
    void fillRequiredFields(qint64 supplierId)
    {
        choose(supplierId);
        m_host->type(QStringLiteral("incomingNumber"), QStringLiteral(" UF-2025/117 "));
        m_host->type(QStringLiteral("incomingAmount"), QStringLiteral("1.234,50"));
    }

    QTemporaryDir m_logs;
    // Declared before the host, so even without cleanup() the host would be destroyed first.
    std::unique_ptr<AccountWorkspaceFixture> m_workspace;
    std::unique_ptr<ScreenHost> m_host;
    QPointer<IncomingInvoicePage> m_page;
    // Days the picker will give, oldest first. An entry without a value is a dismissal.
    QList<std::optional<QDate>> m_picks;
    // What the page asked of the picker, newest last, which is why the tests look at last().
    QList<forms::DatePickerRequest> m_requests;
};

void IncomingInvoicePageTest::savingWritesOneRowWithEveryValue()
{
    // Given a tax number so the test can see it copied into the document's row.
    const qint64 supplierId =
        partner(QStringLiteral("Čistoća Kraljevo"), PartnerRole::supplier, QStringLiteral("101883817"));
    open();
    QVERIFY(m_host->find(QStringLiteral("incomingSupplierField")));
    auto *bar = m_page->findChild<design::DesignTopBar *>();
    QVERIFY(bar);
    QCOMPARE(bar->title(), QStringLiteral("Unesi dokument"));
    fillRequiredFields(supplierId);

    // The limits checked next belong to the picker request, not to the chosen day: any date from
    // 2000 to the start of 2100 can be offered.
    pick(QStringLiteral("incomingSupplyDate"), QDate(2025, 10, 18));
    QCOMPARE(m_requests.last().firstDate, QDate(2000, 1, 1));
    QCOMPARE(m_requests.last().lastDate, QDate(2100, 1, 1));
    // An empty supply date opens at the issue date, with nothing selected.
    QCOMPARE(m_requests.last().initialDate, october20);
    QCOMPARE(m_requests.last().selectedDate, std::optional<QDate>());
    QCOMPARE(buttonText(QStringLiteral("incomingSupplyDate")), QStringLiteral("Promet: 18.10.2025."));

    auto *status = m_host->find<QComboBox>(QStringLiteral("incomingPaymentStatus"));
    QCOMPARE(status->count(), 3);
    QCOMPARE(status->itemText(1), QStringLiteral("Delimično plaćena"));
    // The second entry is stored as "partial".
    status->setCurrentIndex(1);
    m_host->find<QPlainTextEdit>(QStringLiteral("incomingNote"))->setPlainText(QStringLiteral("  Račun za oktobar "));

    m_host->click(QStringLiteral("incomingSave"));
    // The page leaves the stack once the save has finished, so the row can be read after this.
    QTRY_COMPARE(m_host->depth(), 1);
    QCOMPARE(m_host->top()->objectName(), QStringLiteral("stackRoot"));
    QTRY_COMPARE(m_host->notice(), QStringLiteral("Dokument je sačuvana."));

    const QList<IncomingInvoice> stored = storedDocuments();
    QCOMPARE(stored.size(), 1);
    const IncomingInvoice &row = stored.first();
    QCOMPARE(row.supplierId, supplierId);
    // The row holds the supplier's name and tax number beside the id, not just a reference to the
    // partner.
    QCOMPARE(row.supplierName, QStringLiteral("Čistoća Kraljevo"));
    QCOMPARE(row.supplierTaxId, std::optional<QString>(QStringLiteral("101883817")));
    QCOMPARE(row.supplierNumber, QStringLiteral("UF-2025/117"));
    QCOMPARE(row.issueDate.date(), october20);
    QCOMPARE(row.supplyDate->date(), QDate(2025, 10, 18));
    QCOMPARE(row.dueDate.date(), QDate(2025, 11, 4));
    QCOMPARE(row.currency, QStringLiteral("RSD"));
    // The dot groups thousands and the comma starts the decimals: 1.234,50 is 1234 whole units and
    // 50 hundredths.
    QCOMPARE(row.totalAmountMinor, 123450);
    QCOMPARE(row.paymentStatus, QStringLiteral("partial"));
    QCOMPARE(row.note, std::optional<QString>(QStringLiteral("Račun za oktobar")));
}

void IncomingInvoicePageTest::dueDateIsFifteenCalendarDaysLater_data()
{
    // The rows cross dates where adding 15 times 24 hours differs from adding 15 calendar days.
    // Where clocks go back in between, midnight on 20 October plus 360 hours is 23:00 on 3
    // November, a day too early.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("due");
    QTest::newRow("20 October, over the change to winter time") << october20 << QDate(2025, 11, 4);
    QTest::newRow("20 March, over the change to summer time") << QDate(2025, 3, 20) << QDate(2025, 4, 4);
    QTest::newRow("over the turn of the year") << QDate(2025, 12, 20) << QDate(2026, 1, 4);
}

void IncomingInvoicePageTest::dueDateIsFifteenCalendarDaysLater()
{
    QFETCH(QDate, today);
    QFETCH(QDate, due);
    // A partner with both roles can be chosen like a plain supplier; no role question has to be
    // answered before the save below.
    const qint64 supplierId = partner(QStringLiteral("Konto plus"), PartnerRole::both);
    open(false, today);
    QCOMPARE(buttonText(QStringLiteral("incomingIssueDate")), QStringLiteral("Izdavanje: ") + formatDate(today));
    QCOMPARE(buttonText(QStringLiteral("incomingDueDate")), QStringLiteral("Dospeće: ") + formatDate(due));

    // A later issue date leaves the due date where it was.
    pick(QStringLiteral("incomingIssueDate"), today.addDays(3));
    QCOMPARE(m_requests.last().selectedDate, std::optional<QDate>(today));
    QCOMPARE(m_page->issueDate(), today.addDays(3));
    QCOMPARE(m_page->dueDate(), due);
    // A dismissed picker changes nothing.
    pick(QStringLiteral("incomingDueDate"), std::nullopt);
    QCOMPARE(m_requests.last().initialDate, due);
    QCOMPARE(m_page->dueDate(), due);

    fillRequiredFields(supplierId);
    m_host->click(QStringLiteral("incomingSave"));
    QTRY_COMPARE(m_host->depth(), 1);
    // Compares the whole moment and not just the date, so a due date shifted by an hour at the
    // clock change would fail here.
    QCOMPARE(storedDocuments().first().dueDate, DateTime::startOfDay(due));
    QCOMPARE(storedDocuments().first().issueDate, DateTime::startOfDay(today.addDays(3)));
}

void IncomingInvoicePageTest::currencyOfTheTwoActions_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<QString>("currency");
    QTest::newRow("domestic action") << false << QStringLiteral("RSD");
    QTest::newRow("foreign action") << true << QStringLiteral("EUR");
}

void IncomingInvoicePageTest::currencyOfTheTwoActions()
{
    QFETCH(bool, foreign);
    QFETCH(QString, currency);
    const qint64 supplierId = partner(QStringLiteral("Export GmbH"), PartnerRole::supplier);
    open(foreign);
    auto *box = m_host->find<QComboBox>(QStringLiteral("incomingCurrency"));
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    // The order matters as well, because the change below picks CHF by its index, 3.
    QCOMPARE(entries, (QStringList{"RSD", "EUR", "USD", "CHF", "GBP"}));
    QCOMPARE(box->currentText(), currency);
    auto *amount = m_host->find<forms::FormField>(QStringLiteral("incomingAmountField"));
    QCOMPARE(amount->labelText(), QStringLiteral("Ukupan iznos (") + currency + QLatin1Char(')'));

    // The label follows a change at once, and the row keeps the chosen currency.
    box->setCurrentIndex(3);
    // As in choose(), the user's signal has to be sent by hand after the index is set.
    emit box->activated(3);
    QCOMPARE(amount->labelText(), QStringLiteral("Ukupan iznos (CHF)"));
    fillRequiredFields(supplierId);
    m_host->click(QStringLiteral("incomingSave"));
    QTRY_COMPARE(m_host->depth(), 1);
    QCOMPARE(storedDocuments().first().currency, QStringLiteral("CHF"));
}

void IncomingInvoicePageTest::declinedRoleQuestionKeepsThePreviousSupplier()
{
    const qint64 supplierId = partner(QStringLiteral("Konto plus"), PartnerRole::supplier);
    const qint64 customerId = partner(QStringLiteral("Studio Mirna d.o.o."), PartnerRole::customer);
    open();
    // Customers are offered too, not only suppliers. The mark after the name tells them apart.
    QTRY_COMPARE(supplier()->count(), 2);
    QCOMPARE(supplier()->itemText(supplier()->findData(customerId)), QStringLiteral("Studio Mirna d.o.o. (klijent)"));
    QCOMPARE(supplier()->itemText(supplier()->findData(supplierId)), QStringLiteral("Konto plus"));

    // A supplier is chosen at once, without a question.
    choose(supplierId);
    QCOMPARE(m_page->supplierId(), std::optional<qint64>(supplierId));
    // The counter tells whether the supplier field has been made anew. It stands at 1 with the
    // supplier chosen and must reach 2 once the question is declined.
    QCOMPARE(m_page->supplierFieldGeneration(), 1);
    QVERIFY(!m_host->find(QStringLiteral("incomingSupplierRoleDialog-cancel")));

    choose(customerId);
    QTRY_VERIFY(m_host->find(QStringLiteral("incomingSupplierRoleDialog-cancel")));
    // The question is the top entry of the stack, so its labels are searched there and not on the
    // page below.
    QStringList texts;
    for (const QLabel *label : m_host->top()->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral("Koristiti klijenta i za dokumente?")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral(
        "Studio Mirna d.o.o.\n\nPostojeći profil će imati obe uloge. Novi profil neće biti napravljen.")));
    QCOMPARE(buttonText(QStringLiteral("incomingSupplierRoleDialog-cancel")), QStringLiteral("Odustani"));
    QCOMPARE(buttonText(QStringLiteral("incomingSupplierRoleDialog-confirm")), QStringLiteral("Potvrdi"));
    m_host->click(QStringLiteral("incomingSupplierRoleDialog-cancel"));

    // Waits on the counter and not on the supplier: the page still holds the old supplier while
    // the question is open, so a wait for that id would end too early.
    QTRY_COMPARE(m_page->supplierFieldGeneration(), 2);
    QCOMPARE(m_page->supplierId(), std::optional<qint64>(supplierId));
    // The field was made anew and shows the supplier the page holds.
    QTRY_COMPARE(supplier()->currentData().toLongLong(), supplierId);
    QCOMPARE(m_host->find(QStringLiteral("incomingSupplierField"))->property("generation").toInt(), 2);
    // Declining must leave the stored partner alone, not only the form.
    QCOMPARE(storedRole(customerId), QStringLiteral("customer"));

    // With nothing chosen before, declining leaves the field empty.
    m_host.reset();
    // A second page over the same workspace, so both partners are still stored while the page
    // starts with no supplier and a counter of its own.
    open();
    choose(customerId);
    QTRY_VERIFY(m_host->find(QStringLiteral("incomingSupplierRoleDialog-cancel")));
    m_host->click(QStringLiteral("incomingSupplierRoleDialog-cancel"));
    QTRY_COMPARE(m_page->supplierFieldGeneration(), 1);
    QCOMPARE(m_page->supplierId(), std::optional<qint64>());
    // -1 is a combo box without a selection; the declined customer must not stay visible in it.
    QCOMPARE(supplier()->currentIndex(), -1);
}

void IncomingInvoicePageTest::confirmedRoleQuestionMakesThePartnerBoth()
{
    const qint64 customerId = partner(QStringLiteral("Studio Mirna d.o.o."), PartnerRole::customer);
    open();
    choose(customerId);
    QTRY_VERIFY(m_host->find(QStringLiteral("incomingSupplierRoleDialog-confirm")));
    m_host->click(QStringLiteral("incomingSupplierRoleDialog-confirm"));
    QTRY_COMPARE(m_page->supplierId(), std::optional<qint64>(customerId));
    // Read without waiting: by the time the page holds the supplier, the new role must already be
    // stored.
    QCOMPARE(storedRole(customerId), QStringLiteral("both"));
    // The partners stream delivers the partner again, now without the mark.
    QTRY_COMPARE(supplier()->currentText(), QStringLiteral("Studio Mirna d.o.o."));
    // Still one entry, so the existing partner was changed and no second profile was made.
    QCOMPARE(supplier()->count(), 1);

    // Typed here instead of through fillRequiredFields(), which would choose the supplier again
    // and hide a choice lost after the question.
    m_host->type(QStringLiteral("incomingNumber"), QStringLiteral("R-9"));
    m_host->type(QStringLiteral("incomingAmount"), QStringLiteral("500"));
    m_host->click(QStringLiteral("incomingSave"));
    QTRY_COMPARE(m_host->depth(), 1);
    QCOMPARE(storedDocuments().first().supplierId, customerId);
    // An amount without decimals counts whole units: 500 is 50000 minor units.
    QCOMPARE(storedDocuments().first().totalAmountMinor, 50000);
}

void IncomingInvoicePageTest::failedRoleChangeKeepsTheSupplier()
{
    const qint64 supplierId = partner(QStringLiteral("Konto plus"), PartnerRole::supplier);
    const qint64 customerId = partner(QStringLiteral("Studio Mirna d.o.o."), PartnerRole::customer);
    open();
    // Chosen first so there is a supplier to return to after the failure.
    choose(supplierId);
    choose(customerId);
    QTRY_VERIFY(m_host->find(QStringLiteral("incomingSupplierRoleDialog-confirm")));
    // The partner is deleted elsewhere while the question is open.
    m_workspace->execute(QStringLiteral("DELETE FROM clients WHERE id = %1").arg(customerId));
    m_host->click(QStringLiteral("incomingSupplierRoleDialog-confirm"));
    QTRY_COMPARE(m_host->notice(), QStringLiteral("Klijent nije izabran. Pokušajte ponovo."));
    // The failure ends like a declined question: the field is made anew, and the supplier chosen
    // before is shown in it.
    QTRY_COMPARE(m_page->supplierFieldGeneration(), 2);
    QCOMPARE(m_page->supplierId(), std::optional<qint64>(supplierId));
    QCOMPARE(supplier()->currentData().toLongLong(), supplierId);
}

void IncomingInvoicePageTest::clientFromNewClientIsChosenAtOnce()
{
    // Another supplier is already there, so the test can tell choosing the new client from taking
    // the first entry.
    partner(QStringLiteral("Konto plus"), PartnerRole::supplier);
    open();
    m_host->click(QStringLiteral("incomingNewClient"));
    QTRY_VERIFY(m_host->topAs<clients::ClientFormPage>());
    QVERIFY(m_host->find(QStringLiteral("page-title-Novi dobavljač")));
    m_host->type(QStringLiteral("clientName"), QStringLiteral("Agencija Sever"));
    m_host->click(QStringLiteral("clientSave"));
    // The same page must come back, not a new one. The choice may follow a little after the form
    // has closed, hence the second wait.
    QTRY_COMPARE(m_host->top(), m_page.data());
    QTRY_VERIFY(m_page->supplierId().has_value());
    // The id is not known beforehand, so it is taken from the page and then compared with the
    // stored role and the field's entry.
    const qint64 id = *m_page->supplierId();
    QCOMPARE(storedRole(id), QStringLiteral("supplier"));
    QCOMPARE(supplier()->currentText(), QStringLiteral("Agencija Sever"));
    QCOMPARE(supplier()->currentData().toLongLong(), id);
}

void IncomingInvoicePageTest::removedSupplyDateIsNotStored()
{
    const qint64 supplierId = partner(QStringLiteral("Konto plus"), PartnerRole::both);
    open();
    auto *clear = m_host->find<QToolButton>(QStringLiteral("incomingClearSupplyDate"));
    // isVisibleTo() asks whether the button would show inside the page, whatever the state of the
    // window around it.
    QVERIFY(!clear->isVisibleTo(m_page));
    QCOMPARE(buttonText(QStringLiteral("incomingSupplyDate")), QStringLiteral("Promet: Nije unet"));
    pick(QStringLiteral("incomingSupplyDate"), QDate(2025, 10, 1));
    QTRY_VERIFY(clear->isVisibleTo(m_page));
    QCOMPARE(clear->toolTip(), QStringLiteral("Ukloni datum prometa"));
    // The next pick opens at the supply date and selects it.
    pick(QStringLiteral("incomingSupplyDate"), std::nullopt);
    QCOMPARE(m_requests.last().initialDate, QDate(2025, 10, 1));
    QCOMPARE(m_requests.last().selectedDate, std::optional<QDate>(QDate(2025, 10, 1)));

    m_host->click(QStringLiteral("incomingClearSupplyDate"));
    // Clearing takes effect directly, without a picker, so nothing here has to wait.
    QCOMPARE(m_page->supplyDate(), std::optional<QDate>());
    QCOMPARE(buttonText(QStringLiteral("incomingSupplyDate")), QStringLiteral("Promet: Nije unet"));
    QVERIFY(!clear->isVisibleTo(m_page));
    fillRequiredFields(supplierId);
    m_host->click(QStringLiteral("incomingSave"));
    QTRY_COMPARE(m_host->depth(), 1);
    // The column stays empty; the issue date is not put in its place.
    QCOMPARE(storedDocuments().first().supplyDate, std::optional<DateTime>());
}

void IncomingInvoicePageTest::validationNamesTheFieldsThenFollowsTyping()
{
    // A partner exists but is not chosen, so the supplier error below comes from the missing
    // choice and not from an empty list.
    partner(QStringLiteral("Konto plus"), PartnerRole::supplier);
    open();
    // Before the first save nothing is checked while typing.
    m_host->type(QStringLiteral("incomingAmount"), QStringLiteral("0,00"));
    auto *amount = m_host->find<forms::FormField>(QStringLiteral("incomingAmountField"));
    QCOMPARE(amount->errorText(), std::optional<QString>());

    m_host->click(QStringLiteral("incomingSave"));
    // One notice lists all three fields, each with its label and reason. The amount is included
    // although something was typed, because 0,00 is not above 0.
    QTRY_COMPARE(m_host->notice(), QStringLiteral("Ispravite sledeće podatke:\nKlijent: Izaberite klijenta\n"
                                                  "Broj dokumenta: Unesite broj dokumenta\n"
                                                  "Ukupan iznos (RSD): Unesite iznos veći od 0"));
    m_host->closeNotice();
    QVERIFY(storedDocuments().isEmpty());

    // From now on each field is checked as the user changes it.
    auto *number = m_host->find<forms::FormField>(QStringLiteral("incomingNumberField"));
    // One character is enough to clear the error without another save.
    m_host->type(QStringLiteral("incomingNumber"), QStringLiteral("7"));
    QCOMPARE(number->errorText(), std::optional<QString>());
    m_host->type(QStringLiteral("incomingAmount"), QStringLiteral("abc"));
    // Text that is no number gets the same message as zero.
    QCOMPARE(amount->errorText(), std::optional<QString>(QStringLiteral("Unesite iznos veći od 0")));
    // The smallest amount above zero, one minor unit, is accepted.
    m_host->type(QStringLiteral("incomingAmount"), QStringLiteral("0,01"));
    QCOMPARE(amount->errorText(), std::optional<QString>());
}

void IncomingInvoicePageTest::failedSaveKeepsEveryValue()
{
    const qint64 supplierId = partner(QStringLiteral("Konto plus"), PartnerRole::supplier);
    // Makes the database refuse new incoming documents. Other tables are untouched, so the
    // partners still load and the failure happens at the save itself.
    m_workspace->execute(QStringLiteral("CREATE TRIGGER forced_failure BEFORE INSERT ON incoming_invoices "
                                        "BEGIN SELECT RAISE(ABORT, 'forced'); END"));
    // Opened as a foreign document, so a form that falls back to its defaults after the failure
    // would show RSD instead of EUR.
    open(true);
    fillRequiredFields(supplierId);
    pick(QStringLiteral("incomingSupplyDate"), QDate(2025, 10, 2));
    m_host->find<QComboBox>(QStringLiteral("incomingPaymentStatus"))->setCurrentIndex(2);
    m_host->find<QPlainTextEdit>(QStringLiteral("incomingNote"))->setPlainText(QStringLiteral("Zakup"));

    m_host->click(QStringLiteral("incomingSave"));
    QTRY_COMPARE(m_host->notice(), QStringLiteral("Dokument nije sačuvana. Proverite podatke i pokušajte ponovo."));
    // The notice and the end of saving are awaited separately, as the notice alone does not prove
    // that the page can be used again.
    QTRY_VERIFY(!m_page->isSaving());
    QCOMPARE(m_host->top(), m_page.data());
    QCOMPARE(m_page->supplierId(), std::optional<qint64>(supplierId));
    QCOMPARE(supplier()->currentData().toLongLong(), supplierId);
    // The fields keep the text exactly as typed. Trimming and number reading apply to the stored
    // values and must not rewrite the input.
    QCOMPARE(m_host->find<QLineEdit>(QStringLiteral("incomingNumber"))->text(), QStringLiteral(" UF-2025/117 "));
    QCOMPARE(m_host->find<QLineEdit>(QStringLiteral("incomingAmount"))->text(), QStringLiteral("1.234,50"));
    QCOMPARE(m_page->currency(), QStringLiteral("EUR"));
    QCOMPARE(m_page->supplyDate(), std::optional<QDate>(QDate(2025, 10, 2)));
    QCOMPARE(m_page->dueDate(), QDate(2025, 11, 4));
    QCOMPARE(m_host->find<QComboBox>(QStringLiteral("incomingPaymentStatus"))->currentData().toString(),
             QStringLiteral("paid"));
    QCOMPARE(m_host->find<QPlainTextEdit>(QStringLiteral("incomingNote"))->toPlainText(), QStringLiteral("Zakup"));
    auto *save = m_host->find<QPushButton>(QStringLiteral("incomingSave"));
    QVERIFY(save->isEnabled());
    QCOMPARE(save->text(), QStringLiteral("Sačuvaj dokument"));

    // Once the cause is gone the same values save.
    m_workspace->execute(QStringLiteral("DROP TRIGGER forced_failure"));
    m_host->click(QStringLiteral("incomingSave"));
    QTRY_COMPARE(m_host->depth(), 1);
    // One row in total, so the refused attempt left nothing behind.
    QCOMPARE(storedDocuments().size(), 1);
    QCOMPARE(storedDocuments().first().currency, QStringLiteral("EUR"));
}

void IncomingInvoicePageTest::withoutAWorkspaceThePartnersAreUnavailable()
{
    // No container is given, so the page has nowhere to load partners from. It must then show the
    // message in place of the form.
    ScreenHost host(nullptr, [] { return new IncomingInvoicePage(false); });
    QTRY_VERIFY(host.find(QStringLiteral("incomingPartnersError")));
    QCOMPARE(host.find<QLabel>(QStringLiteral("incomingPartnersError"))->text(),
             QStringLiteral("Klijenti trenutno nisu dostupni."));
    QVERIFY(!host.find(QStringLiteral("incomingSave")));
}

void IncomingInvoicePageTest::shellMenuOffersBothActions()
{
    using app::shell::AppShell;
    using app::shell::ShellSection;
    // The host owns the shell; this pointer observes it and is filled when the builder runs.
    QPointer<AppShell> shell;
    ScreenHost host(&m_workspace->container(), [&shell] { return shell = new AppShell; });
    QTRY_VERIFY(shell);
    const QList<design::DesignMenuEntry> menu = shell->menu(ShellSection::invoices);
    // The entries are counted from the end, so those before the last four do not matter. The check
    // keeps the lowest index, size - 4, from being negative.
    QVERIFY(menu.size() >= 4);
    const qsizetype end = menu.size();
    QCOMPARE(menu.at(end - 4).label, QStringLiteral("Unesi postojeću"));
    QCOMPARE(menu.at(end - 3).kind, design::DesignMenuEntry::Kind::Divider);
    QCOMPARE(menu.at(end - 2).label, QStringLiteral("Unesi dokument"));
    QCOMPARE(menu.at(end - 1).label, QStringLiteral("Unesi devizni dokument"));

    // Runs the entry's action directly, without opening the menu. The last entry is the foreign
    // one, which is why EUR is expected.
    menu.at(end - 1).onChosen();
    IncomingInvoicePage *page = nullptr;
    // The search and the assignment are repeated on each try until the page exists. The inner
    // parentheses mark the assignment as intended.
    QTRY_VERIFY((page = shell->findChild<IncomingInvoicePage *>()));
    QCOMPARE(page->currency(), QStringLiteral("EUR"));
    QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("incomingNewClient")));
    QVERIFY(page->findChild<QWidget *>(QStringLiteral("incomingNewClient"))->isVisibleTo(page));
}

void IncomingInvoicePageTest::screenshot()
{
    // Font and theme are set before the page is built, so it is laid out with them from the start.
    design::testing::useBundledFont();
    design::testing::applySampleTheme(false);
    const qint64 supplierId =
        partner(QStringLiteral("Čistoća Kraljevo"), PartnerRole::supplier, QStringLiteral("101883817"));
    partner(QStringLiteral("Studio Mirna d.o.o."), PartnerRole::customer);
    open();
    m_host->window()->resize(1100, 900);
    fillRequiredFields(supplierId);
    pick(QStringLiteral("incomingSupplyDate"), QDate(2025, 10, 18));
    m_host->find<QPlainTextEdit>(QStringLiteral("incomingNote"))
        ->setPlainText(QStringLiteral("Komunalne usluge za oktobar"));
    // Lets the window come to rest after the resize and the input, before the picture is taken.
    design::testing::settle(m_host->window());
    const QImage image = m_host->window()->grab().toImage();
    // Holds at a scale factor of 1. On a display scaled by 2 the grabbed image would be 2200 x
    // 1800 pixels.
    QCOMPARE(image.size(), QSize(1100, 900));
    QVERIFY(image.save(design::testing::screenshotFolder() + QStringLiteral("/incoming-document-form.png")));
}

KORVIK_TEST_MAIN(IncomingInvoicePageTest)
#include "incoming_invoice_page_test.moc"
