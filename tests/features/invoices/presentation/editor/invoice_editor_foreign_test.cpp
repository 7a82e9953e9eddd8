// The editor's foreign documents, advances, pro-forma link and exchange calculator, driven
// through the real page on a temporary workspace; the central bank's page is served by a
// loopback HTTPS server, the rate races by a fake lookup whose answers the test releases.

#include "document_rows.h"
#include "editor_fixture.h"
#include "loopback_https_server.h"
#include "test_main.h"

#include "app/hooks/task_runner.h"
#include "app/shell/design_destinations.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/description_editor/description_controller.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/form_field.h"
#include "features/invoices/application/exchange_rate_service.h"
#include "features/invoices/presentation/editor/invoice_advance_picker.h"
#include "features/invoices/presentation/editor/invoice_exchange_calculator.h"

#include <QCheckBox>
#include <QFile>
#include <QPromise>
#include <QPushButton>

#include <QCoro/QCoroFuture>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::DateTime;
using korvik::testsupport::LoopbackHttpsServer;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::typeInto;
using korvik::testsupport::waitForTask;

namespace {

const QString &euroAccount = euroAccountNumber;

QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// The synthetic rate page with its list formed today and EUR at 117,123456.
QByteArray ratePageForToday()
{
    // The source folder comes from an environment variable that has to be set when the test runs.
    // A missing page ends the whole program, since no rate could be served without it.
    QFile file(qEnvironmentVariable("KORVIK_SOURCE_DIR") +
               QStringLiteral("/tests/fixtures/nbs-exchange-rate/index-by-date-synthetic.html"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture page missing");
    QByteArray page = file.readAll();
    const QByteArray formed =
        QByteArray("FORMIRANA NA DAN ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy.")).toUtf8();
    // The day in the page is set to today, the day the new invoice asks a rate for.
    // QByteArray::replace changes nothing when the text is absent, so the fixture has to keep both
    // this date and the rate replaced below exactly as written here.
    page.replace(QByteArray("FORMIRANA NA DAN 30.10.2026."), formed);
    page.replace(QByteArray("117,5367"), QByteArray("117,123456"));
    return page;
}

// A rate lookup whose answers the test gives, one call at a time.
class FakeRates
{
public:
    // One lookup in progress. The gate holds the coroutine back and the quote carries the answer,
    // empty meaning failure. Both are behind shared pointers, so the copy in the list and the copy
    // inside the coroutine refer to the same state, and the test can answer through the first.
    struct Call
    {
        QString currency;
        QDate date;
        std::shared_ptr<QPromise<void>> gate;
        std::shared_ptr<std::optional<ExchangeRateQuote>> quote;
    };

    ~FakeRates() { drain(); }

    // Hands out the lookup used as the backend's exchangeRate. It records each call in the shared
    // list and then waits at the gate, which lets a test answer calls late, in any order or not at
    // all. The list itself is shared, so the function stays valid even if it outlives this object.
    std::function<QCoro::Task<ExchangeRateQuote>(QString, QDate)> function() const
    {
        auto calls = m_calls;
        return [calls](QString currency, QDate date) -> QCoro::Task<ExchangeRateQuote> {
            Call call{currency, date, std::make_shared<QPromise<void>>(),
                      std::make_shared<std::optional<ExchangeRateQuote>>()};
            call.gate->start();
            calls->append(call);
            // After the wait the coroutine uses nothing but its own locals. The captured list
            // belongs to the closure, which may be gone by the time the gate opens.
            QFuture<void> gate = call.gate->future();
            co_await gate;
            // A gate opened without a quote is reported as a failed lookup, the same exception
            // type the editor has to handle from the real service. fail() and drain() both rely on
            // this.
            if (!*call.quote)
                throw ExchangeRateLookupException(ExchangeRateLookupException::lookupFailureText());
            co_return **call.quote;
        };
    }
    qsizetype count() const { return m_calls->size(); }
    const Call &call(qsizetype index) const { return m_calls->at(index); }
    // Answers the call at this index, counted in the order the lookups were made, with the rate
    // scaled by 1000000: 117123456 stands for 117,123456. The quote carries the date that was
    // asked for.
    void answer(qsizetype index, qint64 rate)
    {
        const Call &c = m_calls->at(index);
        *c.quote = ExchangeRateQuote{c.date, rate, QStringLiteral("nbs_middle")};
        // Opened only after the quote is stored, since the waiting coroutine reads the quote as
        // soon as it resumes. The short wait that follows lets it run through the editor before
        // the test looks at the result.
        c.gate->finish();
        QTest::qWait(20);
    }
    void fail(qsizetype index)
    {
        // Opens the gate with the quote still empty, which makes the lookup throw.
        m_calls->at(index).gate->finish();
        QTest::qWait(20);
    }
    // Every call still waiting ends (as a failure), so no coroutine is left suspended.
    void drain()
    {
        // Calls that were already answered are passed over, because their gate is finished. The
        // events processed afterwards let the released coroutines run to their end.
        for (const Call &c : *m_calls) {
            if (!c.gate->future().isFinished())
                c.gate->finish();
        }
        QCoreApplication::processEvents();
    }

private:
    std::shared_ptr<QList<Call>> m_calls = std::make_shared<QList<Call>>();
};

InvoiceEditorInputs foreignInputs(InvoiceDocumentKind kind = InvoiceDocumentKind::invoice)
{
    InvoiceEditorInputs inputs;
    inputs.market = InvoiceMarket::foreign;
    inputs.documentKind = kind;
    return inputs;
}

// Opens the editor with parts of its surroundings replaced. The backend is built from the
// workspace first and adjusted afterwards, so a test overrides just the entries it names, and the
// dialogs can be swapped for functions that answer without a window. Gives null if the primary
// button does not appear within 30 seconds.
InvoiceEditorPage *openEditor(ScreenHost &host, EditorFixture &fixture, InvoiceEditorInputs inputs,
                              const std::function<void(InvoiceEditorBackend &)> &adjust = {},
                              InvoiceEditorDialogs dialogs = InvoiceEditorDialogs::standard())
{
    InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
    if (adjust)
        adjust(backend);
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [inputs, backend, dialogs] { return new InvoiceEditorPage(inputs, backend, dialogs); }));
    if (!QTest::qWaitFor([&host] { return editorWidget(host, names::primaryButton) != nullptr; }, 30000))
        return nullptr;
    // Lets work queued while the page was loading run before the test starts to act.
    QTest::qWait(20);
    return editorOf(host);
}

void press(const ScreenHost &host, const QString &name)
{
    QPushButton *button = nullptr;
    // Looks the button up again at every poll, and waits for visible and enabled separately, so a
    // failure message tells which of the two was missing. A failure returns from this helper only.
    QTRY_VERIFY((button = host.window()->findChild<QPushButton *>(name)) != nullptr && button->isVisible());
    QTRY_VERIFY(button->isEnabled());
    button->click();
}

template <typename T = QWidget> T *shown(const ScreenHost &host, const QString &name)
{
    for (T *widget : host.window()->findChildren<T *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Gives an empty text for a missing label, so a comparison with real text fails cleanly instead of
// reading through a null pointer.
QString labelText(const ScreenHost &host, const QString &name)
{
    auto *label = editorWidget<QLabel>(host, name);
    return label ? label->text() : QString();
}

void chooseCombo(QComboBox *combo, const QString &text)
{
    QVERIFY(combo);
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    // Setting the index in code does not emit activated, so the signal that stands for a user's
    // choice is emitted by hand afterwards.
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// A missing field gives the text "<no field>" rather than an empty optional. Otherwise a check for
// no error would pass when the field is not there at all.
std::optional<QString> fieldError(const ScreenHost &host, const QString &name)
{
    auto *box = editorWidget<korvik::forms::FormField>(host, name + QStringLiteral("Box"));
    return box ? box->errorText() : std::optional<QString>(QStringLiteral("<no field>"));
}

} // namespace

// The tests drive the real page and then read two sides: the editor's state, and rows fetched
// straight from the database where something was saved. Each test gets its own fixture, already
// holding a euro account and a foreign client, so counts such as one invoice or none can be exact.
class InvoiceEditorForeignTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorFixture> m_fixture;
    qint64 m_foreignClient = 0;

    // Stores a document directly, without the editor or its rules, and gives back its id. The spec
    // is captured by value because the work is moved into the transaction. Waiting for the future
    // means the row exists when the caller goes on.
    qint64 document(korvik::testing::DocumentSpec spec)
    {
        auto work = [spec](korvik::database::Session &session) {
            return korvik::testing::DocumentRows(session).document(spec);
        };
        return korvik::testsupport::waitForFuture(m_fixture->database->transaction(std::move(work)));
    }

    // A draft invoice of the domestic client, stored by the service.
    qint64 storedDraft(InvoiceDocumentKind kind, InvoiceMarket market, qint64 clientId)
    {
        const auto service = m_fixture->workspace.container().read(korvik::app::invoiceServiceProvider);
        // Goes through the service, unlike document(), so the draft has what the editor needs to
        // open it again. The draft is created for the current time.
        return waitForTask(service->createDraft(clientId, kind, market, korvik::platform::SystemClock().now()));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<EditorFixture>();
        m_fixture->addEuroAccount();
        m_foreignClient = m_fixture->addForeignClient();
    }
    void cleanup() { m_fixture.reset(); }

    // 1. A foreign invoice issued end to end at the rate of the central bank's page.
    void issuesAForeignInvoiceAtTheCentralBankRate()
    {
        const QByteArray page = ratePageForToday();
        // The same page is served whatever is asked for, so the test does not depend on the form
        // of the request. The number of requests is checked further down.
        LoopbackHttpsServer server([page](const QByteArray &) {
            LoopbackHttpsServer::Answer answer;
            answer.body = page;
            return answer;
        });
        NbsExchangeRateEndpoint endpoint;
        endpoint.baseUrl = server.baseUrl();
        // The server's own certificates have to be accepted explicitly, as a loopback server has
        // none that the system would recognise.
        endpoint.trustedCertificates = server.certificates();
        auto rates = std::make_shared<NbsExchangeRateService>(std::move(endpoint));

        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor = openEditor(host, *m_fixture, foreignInputs(), [rates](InvoiceEditorBackend &b) {
            b.exchangeRate = [rates](QString currency, QDate date) -> QCoro::Task<ExchangeRateQuote> {
                // Copies the shared pointer into the coroutine frame before waiting. The capture
                // belongs to the closure, which need not outlive the wait, and the service must
                // stay alive until its answer is in.
                const auto service = rates;
                co_return co_await service->officialMiddleRate(std::move(currency), date);
            };
        });
        QVERIFY(editor);
        chooseClient(host, m_foreignClient);
        typeDescription(host, 1, QStringLiteral("Web development"));
        typePrice(host, 1, QStringLiteral("100"));
        // The euro account is filled in by the editor itself. It is awaited here because the IBAN
        // stored with the invoice is checked at the end.
        QTRY_COMPARE(editor->state()->fields().paymentAccount, std::optional<QString>(euroAccount));
        press(host, QStringLiteral("foreignRateButton"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Srednji kurs NBS je učitan."));
        const QDate today = QDate::currentDate();
        QTRY_COMPARE(editorWidget<QLineEdit>(host, QStringLiteral("foreignExchangeRateField"))->text(),
                     QStringLiteral("117,123456"));
        QTRY_COMPARE(labelText(host, QStringLiteral("foreignRateDate")),
                     QStringLiteral("Datum kursa: ") + korvik::formatters::formatDate(today));
        QCOMPARE(labelText(host, QStringLiteral("foreignRateSource")), QStringLiteral("Izvor kursa: srednji kurs NBS"));
        // 100,00 EUR at 117,123456: (10000 x 117123456 + 500000) / 1000000 = 1171235.
        QCOMPARE(labelText(host, QStringLiteral("foreignAccountingValue")),
                 QStringLiteral("RSD knjigovodstvena vrednost: ") + korvik::formatters::formatRsd(1171235));
        // Loading the rate takes a single request. A second one would mean that another change on
        // the page had started a lookup of its own.
        QVERIFY(server.requests().size() == 1);

        press(host, names::primaryButton);
        // Issuing asks for confirmation first, and nothing is sent until the question is answered.
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Faktura je izdata."));
        const auto rows = m_fixture->rows(
            QStringLiteral("SELECT status, exchange_rate_scaled, exchange_rate_date, exchange_rate_source, language, "
                           "currency, market, payment_iban, accounting_amount_rsd_minor FROM invoices"));
        QCOMPARE(rows.size(), 1);
        const auto &row = rows.first();
        QCOMPARE(row.requireText(QStringLiteral("status")), QStringLiteral("sent"));
        // Rates are stored as whole numbers scaled by 1000000, which keeps the six decimals exact.
        // The rate's day is stored as the start of that day in seconds, and the accounting value
        // in hundredths of a dinar, rounded as in the label above.
        QCOMPARE(row.requireInteger(QStringLiteral("exchange_rate_scaled")), qint64(117123456));
        QCOMPARE(row.requireInteger(QStringLiteral("exchange_rate_date")),
                 DateTime::startOfDay(today).secondsSinceEpoch());
        QCOMPARE(row.requireText(QStringLiteral("exchange_rate_source")), QStringLiteral("nbs_middle"));
        QCOMPARE(row.requireText(QStringLiteral("language")), QStringLiteral("en"));
        QCOMPARE(row.requireText(QStringLiteral("currency")), QStringLiteral("EUR"));
        QCOMPARE(row.requireText(QStringLiteral("market")), QStringLiteral("foreign"));
        QCOMPARE(row.requireText(QStringLiteral("payment_iban")), QStringLiteral("RS35160000000000009911"));
        QCOMPARE(row.requireInteger(QStringLiteral("accounting_amount_rsd_minor")), qint64(1171235));
    }

    void theShellOpensTheForeignDocuments_data()
    {
        // The actions travel through the test data as plain integers and are cast back where the
        // page is made.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("type");
        QTest::newRow("invoice") << int(korvik::app::shell::DesignAction::foreignInvoice)
                                 << QStringLiteral("Faktura (devizna)");
        QTest::newRow("pro-forma") << int(korvik::app::shell::DesignAction::foreignProforma)
                                   << QStringLiteral("Predračun (devizna)");
        QTest::newRow("advance") << int(korvik::app::shell::DesignAction::foreignAdvance)
                                 << QStringLiteral("Avansni račun (devizna)");
    }
    void theShellOpensTheForeignDocuments()
    {
        QFETCH(int, action);
        QFETCH(QString, type);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
            [action] { return korvik::app::shell::makeDesignActionPage(korvik::app::shell::DesignAction(action)); }));
        QTRY_VERIFY(editorWidget(host, names::primaryButton));
        QTRY_COMPARE(editorWidget<QLineEdit>(host, names::documentType)->text(), type);
        // A foreign document starts in euros and in English without the user choosing either. The
        // document type is checked first, which shows that the requested kind was opened and not
        // just any foreign page.
        QCOMPARE(editorOf(host)->state()->fields().currency, QStringLiteral("EUR"));
        QCOMPARE(editorOf(host)->state()->fields().language, InvoiceLanguage(InvoiceLanguage::english));
        QTRY_VERIFY(shown(host, QStringLiteral("foreignCurrencyField")));
    }

    // 2. Which rate answer is applied.
    void rateRaces_data()
    {
        // Several lookups can be under way while the user goes on editing. These rows set out
        // which answer may still be applied: the latest one, and only while nothing it depends on
        // has changed.
        QTest::addColumn<QString>("race");
        QTest::newRow("two quick requests") << QStringLiteral("two");
        QTest::newRow("currency changed while loading") << QStringLiteral("currency");
        QTest::newRow("rate typed while loading") << QStringLiteral("typed");
        QTest::newRow("new issue date reloads, supply date does not") << QStringLiteral("dates");
        QTest::newRow("rate of another day after an issue attempt") << QStringLiteral("stale");
    }
    void rateRaces()
    {
        QFETCH(QString, race);
        // Declared before the host and so destroyed after it. Lookups still waiting are released
        // only when the page has gone, which also covers an answer that comes after the editor was
        // closed.
        FakeRates rates;
        const QDate yesterday = QDate::currentDate().addDays(-1);
        InvoiceEditorDialogs dialogs = InvoiceEditorDialogs::standard();
        // Answers with yesterday at once and opens no dialog, so a date change needs no user
        // action. Yesterday differs from the issue date a new document starts with.
        dialogs.pickDate = [yesterday](QWidget *,
                                       korvik::forms::DatePickerRequest) -> QCoro::Task<std::optional<QDate>> {
            co_return yesterday;
        };
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor = openEditor(
            host, *m_fixture, foreignInputs(), [&rates](InvoiceEditorBackend &b) { b.exchangeRate = rates.function(); },
            dialogs);
        QVERIFY(editor);
        InvoiceEditorPageState *state = editor->state();
        auto *rateField = editorWidget<QLineEdit>(host, QStringLiteral("foreignExchangeRateField"));
        QVERIFY(rateField);

        if (race == QStringLiteral("two")) {
            // Both loads are started directly, without the button, so that they overlap. The
            // second replaces the first.
            korvik::app::startTask(editor->loadExchangeRate(false));
            korvik::app::startTask(editor->loadExchangeRate(false));
            QTRY_COMPARE(rates.count(), 2);
            // The answer to the replaced request is dropped: the editor is still loading and the
            // rate keeps its starting text "1". The second answer is the one that ends the
            // loading.
            rates.answer(0, 111000000);
            QVERIFY(state->fields().loadingRate);
            QCOMPARE(state->fields().rateText, QStringLiteral("1"));
            rates.answer(1, 117123456);
            QVERIFY(!state->fields().loadingRate);
            QCOMPARE(state->fields().rateText, QStringLiteral("117,123456"));
            QTRY_COMPARE(rateField->text(), QStringLiteral("117,123456"));
        } else if (race == QStringLiteral("currency")) {
            press(host, QStringLiteral("foreignRateButton"));
            QTRY_COMPARE(rates.count(), 1);
            chooseCombo(editorWidget<QComboBox>(host, QStringLiteral("foreignCurrencyField")), QStringLiteral("USD"));
            // Changing the currency while a rate is loading starts a new lookup by itself. The
            // user does not press the button again.
            QTRY_COMPARE(rates.count(), 2);
            QCOMPARE(rates.call(1).currency, QStringLiteral("USD"));
            // The late euro rate must not be applied to a document that is now in dollars. The
            // rate stays empty, with source "manual", until the dollar answer arrives.
            rates.answer(0, 117123456);
            QCOMPARE(state->fields().rateText, QString());
            QCOMPARE(state->fields().rateSource, QStringLiteral("manual"));
            rates.answer(1, 100910500);
            // The rate is written with six decimals, so 100910500 becomes "100,910500" and keeps
            // its trailing zeros.
            QCOMPARE(state->fields().rateText, QStringLiteral("100,910500"));
            QCOMPARE(state->fields().currency, QStringLiteral("USD"));
            QVERIFY(!state->fields().loadingRate);
        } else if (race == QStringLiteral("typed")) {
            press(host, QStringLiteral("foreignRateButton"));
            QTRY_COMPARE(rates.count(), 1);
            QTRY_VERIFY(state->fields().loadingRate);
            rateField->setFocus();
            // Typing takes over at once: loading ends, the source becomes manual, and the rate is
            // dated with the issue date. The button also returns to its normal text without
            // waiting for the lookup.
            typeInto(rateField, QStringLiteral("118,5"));
            QVERIFY(!state->fields().loadingRate);
            QCOMPARE(state->fields().rateSource, QStringLiteral("manual"));
            QCOMPARE(state->fields().rateDate, state->fields().issueDate);
            QTRY_COMPARE(editorWidget<QPushButton>(host, QStringLiteral("foreignRateButton"))->text(),
                         QStringLiteral("Učitaj srednji kurs NBS"));
            // The overtaken answer changes neither the state nor the field and shows no notice, so
            // the user is not told of a rate that was not used.
            rates.answer(0, 117123456);
            QCOMPARE(state->fields().rateText, QStringLiteral("118,5"));
            QCOMPARE(rateField->text(), QStringLiteral("118,5"));
            QCOMPARE(host.notice(), QString());
        } else if (race == QStringLiteral("dates")) {
            korvik::app::startTask(editor->loadExchangeRate(false));
            QTRY_COMPARE(rates.count(), 1);
            rates.answer(0, 117123456);
            QCOMPARE(state->fields().rateSource, QStringLiteral("nbs_middle"));
            // A rate belongs to the issue date. Moving that date first clears the loaded rate, its
            // day and its source, and then asks for the rate of the new day. Until the answer
            // arrives the document has no rate, rather than one for the wrong day.
            korvik::app::startTask(editor->pickDate(InvoiceEditorDateKind::issue));
            QTRY_COMPARE(rates.count(), 2);
            QCOMPARE(state->fields().issueDate, std::optional<QDate>(yesterday));
            QCOMPARE(state->fields().rateText, QString());
            QCOMPARE(state->fields().rateDate, std::optional<QDate>());
            QCOMPARE(state->fields().rateSource, QStringLiteral("manual"));
            QCOMPARE(rates.call(1).date, yesterday);
            rates.answer(1, 117000000);
            QCOMPARE(state->fields().rateText, QStringLiteral("117,000000"));
            QCOMPARE(state->fields().rateDate, std::optional<QDate>(yesterday));
            korvik::app::startTask(editor->pickDate(InvoiceEditorDateKind::supply));
            QTRY_COMPARE(state->fields().supplyDate, std::optional<QDate>(yesterday));
            // Time for an unwanted lookup to start. The supply date has no bearing on the rate, so
            // the count must still be 2 afterwards.
            QTest::qWait(50);
            QCOMPARE(rates.count(), 2);
            QCOMPARE(state->fields().rateText, QStringLiteral("117,000000"));
        } else {
            rateField->setFocus();
            typeInto(rateField, QStringLiteral("117,5"));
            QCOMPARE(state->fields().rateDate, state->fields().issueDate);
            // Typing a rate dates it correctly, so the mismatch has to be set in the state by
            // hand.
            state->set(&InvoiceEditorFields::rateDate, std::optional<QDate>(yesterday));
            // No error is shown before the user tries to issue. The attempt then brings it up
            // although "117,5" is a valid number, because its day is not the issue date, and
            // nothing is stored.
            QCOMPARE(fieldError(host, QStringLiteral("foreignExchangeRateField")), std::optional<QString>());
            press(host, names::primaryButton);
            QTRY_COMPARE(fieldError(host, QStringLiteral("foreignExchangeRateField")),
                         std::optional<QString>(QStringLiteral("Unesite ispravan kurs")));
            QCOMPARE(m_fixture->count(QStringLiteral("invoices")), 0);
        }
    }

    // 3. The foreign layout and the foreign bank account.
    void foreignLayoutByKind_data()
    {
        // The kind is passed as an integer and cast back in the test. The second column tells
        // whether the two limit switches belong to that kind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("switches");
        QTest::newRow("invoice") << int(InvoiceDocumentKind::invoice) << true;
        QTest::newRow("advance") << int(InvoiceDocumentKind::advance) << false;
    }
    void foreignLayoutByKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, switches);
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        QVERIFY(openEditor(host, *m_fixture, foreignInputs(InvoiceDocumentKind::Value(kind))));
        for (const QString &name : {QStringLiteral("foreignCurrencyField"), QStringLiteral("foreignLanguageControl"),
                                    QStringLiteral("foreignExchangeRateField"), QStringLiteral("foreignRateButton")})
            QTRY_VERIFY2(shown(host, name), qPrintable(name));
        // The comparison works both ways: an invoice must show the switches and an advance must
        // not. The currency, language and rate fields are required for both kinds.
        QCOMPARE(shown(host, QStringLiteral("foreignAnnualLimitSwitch")) != nullptr, switches);
        QCOMPARE(shown(host, QStringLiteral("foreignRollingLimitSwitch")) != nullptr, switches);
    }

    void aForeignAccountInAnotherCurrencyIsStoredButNotUsed()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor = openEditor(host, *m_fixture, foreignInputs());
        QVERIFY(editor);
        // Waits for the account the editor picks by itself, which is the value that must survive
        // the rest of the test.
        QTRY_COMPARE(editor->state()->fields().paymentAccount, std::optional<QString>(euroAccount));
        press(host, QStringLiteral("addForeignAccountButton"));
        QLineEdit *label = nullptr;
        QTRY_VERIFY((label = shown<QLineEdit>(host, QStringLiteral("bankAccount-label"))) != nullptr);
        QCOMPARE(shown<QComboBox>(host, QStringLiteral("bankAccount-currency"))->currentText(), QStringLiteral("EUR"));
        typeInto(label, QStringLiteral("Dolarski"));
        typeInto(shown<QLineEdit>(host, QStringLiteral("bankAccount-number")), QStringLiteral("160-0000000000077-11"));
        // The dialog starts with the document's currency, EUR. Switching it to USD gives a
        // perfectly valid account that this invoice cannot use.
        shown<QComboBox>(host, QStringLiteral("bankAccount-currency"))->setCurrentText(QStringLiteral("USD"));
        typeInto(shown<QLineEdit>(host, QStringLiteral("bankAccount-iban")), QStringLiteral("RS35160000000000007711"));
        typeInto(shown<QLineEdit>(host, QStringLiteral("bankAccount-swift")), QStringLiteral("BANKRSBG"));
        typeInto(shown<QLineEdit>(host, QStringLiteral("bankAccount-bank")), QStringLiteral("Banka"));
        press(host, QStringLiteral("bankAccountDialog-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Račun je sačuvan, ali njegova valuta nije EUR. Izabrani račun "
                                                   "fakture nije promenjen."));
        // Saving the account and selecting it are separate outcomes. The row must exist with its
        // dollar currency, while the invoice keeps its euro account and the IBAN that goes with
        // it.
        QCOMPARE(m_fixture
                     ->rows(QStringLiteral("SELECT COUNT(*) AS n FROM bank_accounts WHERE currency = 'USD' AND "
                                           "account_number = '160-0000000000077-11'"))
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 qint64(1));
        QCOMPARE(editor->state()->fields().paymentAccount, std::optional<QString>(euroAccount));
        QCOMPARE(editor->state()->fields().paymentIban,
                 std::optional<QString>(QStringLiteral("RS35160000000000009911")));
    }

    void typedBankFieldsFollowTheAccountRule_data()
    {
        // Both rows type the same character into the IBAN. They differ in whether the document was
        // already stored, and this decides which text wins when the page refreshes.
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored document keeps the typed text") << true;
        QTest::newRow("new document takes the account's again") << false;
    }
    void typedBankFieldsFollowTheAccountRule()
    {
        QFETCH(bool, stored);
        InvoiceEditorInputs inputs = foreignInputs();
        // Stores a draft through a first editor and closes that window at the end of the block,
        // before the second one opens. The new draft's id makes the second editor open a stored
        // document.
        if (stored) {
            ScreenHost first(&m_fixture->workspace.container(), rootPage);
            InvoiceEditorPage *editor = openEditor(first, *m_fixture, inputs);
            QTRY_COMPARE(editor->state()->fields().paymentAccount, std::optional<QString>(euroAccount));
            QVERIFY(waitForTask(editor->save(false, false)));
            inputs.invoiceId = editor->state()->fields().createdDraftId;
        }
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor = openEditor(host, *m_fixture, inputs);
        QVERIFY(editor);
        auto *iban = editorWidget<QLineEdit>(host, QStringLiteral("paymentIbanField"));
        QTRY_COMPARE(iban->text(), QStringLiteral("RS35160000000000009911"));
        iban->setFocus();
        // The focus lands once the window is active, which a loaded machine can delay.
        QTRY_VERIFY(iban->hasFocus());
        // Position 4 lies just after "RS35". The typed X lands inside the number and moves the
        // cursor to 5, so a field that was filled again would show it by its text and by a jumping
        // cursor.
        iban->setCursorPosition(4);
        QTest::keyClick(iban, 'X');
        QTest::qWait(50);
        // The refresh is the moment at which typed text could be lost. For a stored document the
        // text, the cursor and the focus must all survive it.
        editor->refresh();
        QTest::qWait(20);
        if (stored) {
            QCOMPARE(iban->text(), QStringLiteral("RS35X160000000000009911"));
            QCOMPARE(iban->cursorPosition(), 5);
            QVERIFY(iban->hasFocus());
            QCOMPARE(editor->state()->fields().paymentIban,
                     std::optional<QString>(QStringLiteral("RS35X160000000000009911")));
        } else {
            // A new document takes its bank details from the chosen account, so the typed X
            // disappears again from the field and from the state.
            QTRY_COMPARE(iban->text(), QStringLiteral("RS35160000000000009911"));
            QCOMPARE(editor->state()->fields().paymentIban,
                     std::optional<QString>(QStringLiteral("RS35160000000000009911")));
        }
    }

    // 4. The pro-forma link.
    void proformaLink_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("other currency and taken ones not offered") << QStringLiteral("mixed");
        QTest::newRow("the linked one offered, Ukloni vezu last") << QStringLiteral("linked");
        QTest::newRow("none eligible") << QStringLiteral("none");
    }
    void proformaLink()
    {
        QFETCH(QString, setup);
        using korvik::testing::DocumentSpec;
        const qint64 client = m_fixture->clientId;
        const DateTime day = DateTime::local(2025, 3, 5);
        // A pro-forma that may be linked: same client, same currency, and no other invoice using
        // it. It is missing in the "none" setup, where the id 0 is never used.
        const qint64 offered = setup == QStringLiteral("none") ? 0
                                                               : document({.kind = QStringLiteral("proforma"),
                                                                           .status = QStringLiteral("draft"),
                                                                           .issued = day,
                                                                           .totalMinor = 20000,
                                                                           .clientId = client});
        // Belongs to the right client but is in euros, so it cannot go with a dinar invoice.
        const qint64 inEuro = document({.kind = QStringLiteral("proforma"),
                                        .status = QStringLiteral("draft"),
                                        .clientId = client,
                                        .currency = QStringLiteral("EUR")});
        const qint64 taken =
            document({.kind = QStringLiteral("proforma"), .status = QStringLiteral("draft"), .clientId = client});
        const qint64 other = storedDraft(InvoiceDocumentKind::invoice, InvoiceMarket::domestic, client);
        // The link is written straight to the database. This makes the pro-forma taken by another
        // invoice before the editor opens.
        m_fixture->execute(QStringLiteral("UPDATE invoices SET source_proforma_id = ? WHERE id = ?"),
                           {korvik::database::sqlInteger(taken), korvik::database::sqlInteger(other)});
        InvoiceEditorInputs inputs;
        inputs.documentKind = InvoiceDocumentKind::invoice;
        // Here the invoice being edited is a stored draft that already has the link, so the
        // offered pro-forma is in use, but by this very invoice.
        if (setup == QStringLiteral("linked")) {
            inputs.invoiceId = storedDraft(InvoiceDocumentKind::invoice, InvoiceMarket::domestic, client);
            m_fixture->execute(
                QStringLiteral("UPDATE invoices SET source_proforma_id = ? WHERE id = ?"),
                {korvik::database::sqlInteger(offered), korvik::database::sqlInteger(*inputs.invoiceId)});
        }
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor = openEditor(host, *m_fixture, inputs);
        QVERIFY(editor);
        // A stored draft brings its client along. A new one has none, and the pro-formas on offer
        // depend on the client.
        if (!inputs.invoiceId)
            chooseClient(host, client);
        auto *link = editorWidget<QPushButton>(host, QStringLiteral("linkProformaButton"));
        QTRY_COMPARE(link->text(), setup == QStringLiteral("linked") ? QStringLiteral("Promeni povezani predračun")
                                                                     : QStringLiteral("Poveži predračun"));
        press(host, QStringLiteral("linkProformaButton"));
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = shown(host, QStringLiteral("proformaLinkDialog"))) != nullptr);
        QStringList options;
        // Collects just the options and the entry that removes the link, passing over other
        // buttons such as cancel. The names keep the order in which they are found, which the
        // comparison below relies on.
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->objectName().startsWith(QStringLiteral("proformaOption-")) ||
                button->objectName() == QStringLiteral("proformaUnlink"))
                options.append(button->objectName());
        }
        QVERIFY(!options.contains(QStringLiteral("proformaOption-") + QString::number(inEuro)));
        QVERIFY(!options.contains(QStringLiteral("proformaOption-") + QString::number(taken)));
        if (setup == QStringLiteral("none")) {
            QVERIFY(shown(host, QStringLiteral("proformaLinkEmpty")));
            QCOMPARE(shown<QLabel>(host, QStringLiteral("proformaLinkEmpty"))->text(),
                     QStringLiteral("Nema raspoloživih predračuna za ovog klijenta i valutu."));
            // With nothing to offer, the entry that removes a link is absent as well, since there
            // is no link to remove. Cancelling leaves the document unlinked.
            QCOMPARE(options, QStringList{});
            press(host, QStringLiteral("proformaLinkDialog-cancel"));
            QTRY_VERIFY(!shown(host, QStringLiteral("proformaLinkDialog")));
            QCOMPARE(editor->state()->fields().sourceProformaId, std::optional<qint64>());
            return;
        }
        const QString option = QStringLiteral("proformaOption-") + QString::number(offered);
        if (setup == QStringLiteral("linked")) {
            // The invoice's own pro-forma must still be offered although it is in use, and
            // removing the link comes after it. Without a link that last entry is missing.
            QCOMPARE(options, (QStringList{option, QStringLiteral("proformaUnlink")}));
        } else {
            QCOMPARE(options, QStringList{option});
            QCOMPARE(dialog->findChild<QPushButton *>(option)->text(),
                     QStringLiteral("PREDRAČUN-") + QString::number(offered) + QStringLiteral("/2025 · ") +
                         korvik::formatters::formatDate(day.date()) + QStringLiteral(" · ") +
                         korvik::formatters::formatCurrency(20000, QStringLiteral("RSD")));
        }
        press(host, option);
        QTRY_COMPARE(editor->state()->fields().sourceProformaId, std::optional<qint64>(offered));
        QTRY_COMPARE(link->text(), QStringLiteral("Promeni povezani predračun"));
        QVERIFY(waitForTask(editor->save(false, false)));
        // A document that was already stored keeps its id, while a new one got its id from the
        // save just before.
        const qint64 saved = inputs.invoiceId.value_or(editor->state()->fields().createdDraftId.value_or(0));
        QCOMPARE(m_fixture
                     ->rows(QStringLiteral("SELECT source_proforma_id AS p FROM invoices WHERE id = ?"),
                            {korvik::database::sqlInteger(saved)})
                     .first()
                     .requireInteger(QStringLiteral("p")),
                 offered);
    }

    // 5. Advances.
    void advancesOfferedAndTheLargestAmount()
    {
        using korvik::testing::DocumentSpec;
        const qint64 client = m_fixture->clientId;
        // Paid in full at 100,00 and completely used by the allocation below, so it has nothing
        // left to offer. The next one has the same amount but just 40,00 used, which leaves 60,00.
        const qint64 used = document({.kind = QStringLiteral("advance"),
                                      .status = QStringLiteral("paid"),
                                      .totalMinor = 10000,
                                      .clientId = client,
                                      .number = 1,
                                      .displayNumber = QStringLiteral("AR-1/2025")});
        const qint64 partly = document({.kind = QStringLiteral("advance"),
                                        .status = QStringLiteral("paid"),
                                        .totalMinor = 10000,
                                        .clientId = client,
                                        .number = 2,
                                        .displayNumber = QStringLiteral("AR-2/2025")});
        const qint64 elsewhere = document({.clientId = client});
        auto work = [=](korvik::database::Session &session) {
            korvik::testing::DocumentRows rows(session);
            rows.allocation(elsewhere, used, 10000);
            rows.allocation(elsewhere, partly, 4000);
        };
        korvik::testsupport::waitForFuture(m_fixture->database->transaction(std::move(work)));

        InvoiceEditorDialogs dialogs = InvoiceEditorDialogs::standard();
        auto seen = std::make_shared<QList<AvailableAdvance>>();
        auto max = std::make_shared<qint64>(-1);
        // Stands in for the dialog and records what the editor would have shown. It answers with
        // no value, which means cancelled, so the document's advances are left alone. The records
        // are shared pointers because the test reads them after the call.
        dialogs.pickAdvances = [seen,
                                max](QWidget *, QList<AvailableAdvance> available, QList<InvoiceDocumentAdvance>,
                                     qint64 maxAmount) -> QCoro::Task<std::optional<QList<InvoiceDocumentAdvance>>> {
            *seen = available;
            *max = maxAmount;
            co_return std::nullopt;
        };
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor = openEditor(host, *m_fixture, InvoiceEditorInputs{}, {}, dialogs);
        QVERIFY(editor);
        chooseClient(host, client);
        typePrice(host, 1, QStringLiteral("500"));
        QTRY_COMPARE(editor->state()->total(), std::optional<qint64>(50000));
        waitForTask(editor->selectAdvances());
        // The used-up advance is filtered out before the picker is called. The remaining one comes
        // with the 40,00 already used, so the picker can work out the free part itself.
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first().advance.id, partly);
        QCOMPARE(seen->first().usedMinor, qint64(4000));
        // The limit is the full invoice total of 500,00, as there are no payments on it. It does
        // not depend on how much the advances could cover.
        QCOMPARE(*max, qint64(50000));
    }

    void theLargestAmountLessPayments_data()
    {
        // Amounts are in hundredths. Having paid 600,00 of 500,00 would leave -100,00, which has
        // to become 0, since a negative limit makes no sense. Having paid 100,00 leaves 400,00.
        QTest::addColumn<qint64>("payments");
        QTest::addColumn<qint64>("largest");
        QTest::newRow("paid 600,00 of 500,00") << qint64(60000) << qint64(0);
        QTest::newRow("paid 100,00 of 500,00") << qint64(10000) << qint64(40000);
    }
    void theLargestAmountLessPayments()
    {
        QFETCH(qint64, payments);
        QFETCH(qint64, largest);
        InvoiceEditorInputs inputs;
        inputs.invoiceId = 1;
        // Works on the state alone, with no page or database behind it. The details carrying the
        // payment are set by hand.
        InvoiceEditorPageState state(inputs, QDate(2025, 3, 5));
        InvoiceDetails details;
        details.invoice.status = QStringLiteral("sent");
        korvik::database::Payment payment;
        payment.amountMinor = payments;
        details.payments = {payment};
        state.set(&InvoiceEditorFields::details, std::optional<InvoiceDetails>(details));
        state.set(&InvoiceEditorFields::invoiceType, InvoiceType(InvoiceType::simple));
        state.items().first()->description()->setValue(QStringLiteral("Usluga"), 0, 0);
        state.items().first()->setQuantity(QStringLiteral("1"));
        state.items().first()->setPrice(QStringLiteral("500"));
        // Confirms the total of one times 500,00 first, so that a wrong limit below points to the
        // payments and not to the item.
        QCOMPARE(state.total(), std::optional<qint64>(50000));
        QCOMPARE(state.advancesMaxAmount(), largest);
    }

    void advancePicker_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("proposal is the smaller of free and due") << QStringLiteral("proposal");
        QTest::newRow("600,01 refused") << QStringLiteral("over free");
        QTest::newRow("sum over the amount due, then unticked") << QStringLiteral("sum");
        QTest::newRow("zero refused") << QStringLiteral("zero");
        QTest::newRow("three decimals refused") << QStringLiteral("decimals");
        QTest::newRow("nothing ticked gives an empty list") << QStringLiteral("nothing");
    }
    void advancePicker()
    {
        QFETCH(QString, step);
        // Builds a paid dinar advance from its id, its total and the part used by other invoices.
        // The free amount is the difference and is not stored.
        auto advance = [](qint64 id, qint64 total, qint64 used) {
            AvailableAdvance entry;
            entry.advance.id = id;
            entry.advance.documentKind = QStringLiteral("advance");
            entry.advance.status = QStringLiteral("paid");
            entry.advance.currency = QStringLiteral("RSD");
            entry.advance.totalAmountMinor = total;
            entry.advance.displayNumber = QStringLiteral("AR-") + QString::number(id) + QStringLiteral("/2025");
            entry.usedMinor = used;
            return entry;
        };
        const QList<AvailableAdvance> available{advance(7, 100000, 40000), advance(8, 30000, 0)};
        // Two levels of optional tell three outcomes apart. An empty outer one means the picker
        // has not answered, an empty inner one means it was cancelled, and a list, even an empty
        // one, means it was confirmed.
        std::optional<std::optional<QList<InvoiceDocumentAdvance>>> result;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *picker = new InvoiceAdvancePicker(
            available, {}, 50000, [&result](std::optional<QList<InvoiceDocumentAdvance>> chosen) { result = chosen; });
        // Wraps the picker so that its messages have a host in this bare window, which has no
        // navigator around it.
        auto *host = new korvik::forms::ActionFeedbackHost(picker);
        layout->addWidget(host);
        window.show();
        // The visibility checks below mean something only once the window is really on screen, as
        // the children of a hidden window count as not visible.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto tick = [&](qint64 id) {
            picker->findChild<QCheckBox *>(QStringLiteral("advance-") + QString::number(id))->click();
        };
        auto amount = [&](qint64 id) {
            return picker->findChild<QLineEdit *>(QStringLiteral("advanceAmount-") + QString::number(id));
        };
        auto amountError = [&](qint64 id) {
            return picker
                ->findChild<korvik::forms::FormField *>(QStringLiteral("advanceAmount-") + QString::number(id) +
                                                        QStringLiteral("Field"))
                ->errorText();
        };
        auto confirm = [&] {
            picker->findChild<QPushButton *>(QStringLiteral("advancePickerDialog-confirm"))->click();
        };
        auto error = [&] {
            return picker->findChild<korvik::forms::ActionFeedbackMessage *>(QStringLiteral("advancePickerError"))
                ->message();
        };
        const auto refused = std::optional<QString>(QStringLiteral("Unesite iznos do raspoloživog avansa."));

        // 1000,00 with 400,00 used elsewhere and 500,00 due proposes 500,00; 300,00 free proposes 300,00.
        QCOMPARE(amount(7)->text(), QStringLiteral("500,00"));
        QCOMPARE(amount(8)->text(), QStringLiteral("300,00"));
        // The amount is already filled in but stays hidden until the advance is ticked.
        QVERIFY(!amount(7)->isVisible());
        if (step == QStringLiteral("proposal")) {
            tick(7);
            QVERIFY(amount(7)->isVisible());
            confirm();
            QVERIFY(result && *result);
            // The result carries the id, the display number and the amount in hundredths: the
            // proposed 500,00 as 50000.
            QCOMPARE(**result, (QList<InvoiceDocumentAdvance>{{7, QStringLiteral("AR-7/2025"), 50000}}));
        } else if (step == QStringLiteral("over free") || step == QStringLiteral("zero") ||
                   step == QStringLiteral("decimals")) {
            tick(7);
            // Advance 7 has 600,00 free, so 600,01 is over by the smallest possible step. Zero
            // would use nothing, and 1,005 cannot be expressed in hundredths. The three get the
            // same message at the field, and the callback is not called.
            const QString text = step == QStringLiteral("over free") ? QStringLiteral("600,01")
                                 : step == QStringLiteral("zero")    ? QStringLiteral("0")
                                                                     : QStringLiteral("1,005");
            typeInto(amount(7), text);
            confirm();
            QVERIFY(!result);
            QCOMPARE(amountError(7), refused);
        } else if (step == QStringLiteral("sum")) {
            // Each proposal fits its own advance, but 500,00 and 300,00 make 800,00 against 500,00
            // due. The error therefore belongs to the dialog as a whole and not to one of the
            // fields.
            tick(7);
            tick(8);
            confirm();
            QVERIFY(!result);
            QCOMPARE(error(), QStringLiteral("Izabrani avansi premašuju preostalo dugovanje."));
            // Unticking removes the message at once, without another attempt to confirm. The
            // 500,00 left over then matches the amount due exactly and is accepted.
            tick(8);
            QCOMPARE(error(), QString());
            confirm();
            QVERIFY(result && *result);
            QCOMPARE((*result)->size(), 1);
        } else {
            confirm();
            QVERIFY(result && *result);
            // Confirming with nothing ticked is a valid answer that clears the advances. It must
            // not be mistaken for a cancel, which would leave them as they were.
            QCOMPARE(**result, QList<InvoiceDocumentAdvance>{});
        }
    }

    void advancesAppliedToAnInvoiceAreIssuedWithIt()
    {
        using korvik::testing::DocumentSpec;
        const qint64 client = m_fixture->clientId;
        const qint64 first = document({.kind = QStringLiteral("advance"),
                                       .status = QStringLiteral("paid"),
                                       .totalMinor = 10000,
                                       .clientId = client,
                                       .number = 1,
                                       .displayNumber = QStringLiteral("AR-1/2025")});
        // Issued a day after the first one. The two have different amounts, 100,00 and 50,00, so
        // swapped allocations would be noticed at the end.
        const qint64 second = document({.kind = QStringLiteral("advance"),
                                        .status = QStringLiteral("paid"),
                                        .issued = DateTime::local(2025, 3, 6),
                                        .totalMinor = 5000,
                                        .clientId = client,
                                        .number = 2,
                                        .displayNumber = QStringLiteral("AR-2/2025")});
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor = openEditor(host, *m_fixture, InvoiceEditorInputs{});
        QVERIFY(editor);
        chooseClient(host, client);
        typeDescription(host, 1, QStringLiteral("Izrada sajta"));
        typePrice(host, 1, QStringLiteral("500"));
        QTRY_COMPARE(editor->state()->total(), std::optional<qint64>(50000));
        press(host, QStringLiteral("selectAdvancesButton"));
        QCheckBox *tick = nullptr;
        QTRY_VERIFY((tick = shown<QCheckBox>(host, QStringLiteral("advance-") + QString::number(first))) != nullptr);
        tick->click();
        shown<QCheckBox>(host, QStringLiteral("advance-") + QString::number(second))->click();
        // The invoice of 500,00 has room for both, so the full amount of each advance is proposed.
        QCOMPARE(shown<QLineEdit>(host, QStringLiteral("advanceAmount-") + QString::number(first))->text(),
                 QStringLiteral("100,00"));
        QCOMPARE(shown<QLineEdit>(host, QStringLiteral("advanceAmount-") + QString::number(second))->text(),
                 QStringLiteral("50,00"));
        press(host, QStringLiteral("advancePickerDialog-confirm"));
        QTRY_COMPARE(editor->state()->fields().advances.size(), 2);
        const QString rsd = QStringLiteral("RSD");
        // With advances applied, the former total becomes an intermediate value under another
        // title. From 500,00, less 150,00 in advances, 350,00 remains to be paid.
        QTRY_COMPARE(labelText(host, names::totalTitle), QStringLiteral("Vrednost nakon rabata"));
        QCOMPARE(labelText(host, names::total), korvik::formatters::formatCurrency(50000, rsd));
        QCOMPARE(labelText(host, QStringLiteral("advancesSum")), korvik::formatters::formatCurrency(15000, rsd));
        QCOMPARE(labelText(host, QStringLiteral("advancesDue")), korvik::formatters::formatCurrency(35000, rsd));
        QVERIFY(windowTexts(host.window()).contains(QStringLiteral("Avansni računi")));
        QVERIFY(windowTexts(host.window()).contains(QStringLiteral("UKUPNO ZA UPLATU")));

        press(host, names::primaryButton);
        answer(host, QStringLiteral("invoiceEditorQuestion-confirm"));
        QTRY_COMPARE(host.notice(), QStringLiteral("Faktura je izdata."));
        // The advances are rows in the same table, so the final invoice is found by its document
        // kind. Ordering by id gives the allocations in the order they were stored, which follows
        // the order in the picker.
        const auto allocations = m_fixture->rows(QStringLiteral(
            "SELECT advance_invoice_id AS a, applied_amount_minor AS m FROM invoice_advance_allocations "
            "WHERE final_invoice_id = (SELECT id FROM invoices WHERE document_kind = 'invoice') ORDER BY id"));
        QCOMPARE(allocations.size(), 2);
        QCOMPARE(allocations.at(0).requireInteger(QStringLiteral("a")), first);
        QCOMPARE(allocations.at(0).requireInteger(QStringLiteral("m")), qint64(10000));
        QCOMPARE(allocations.at(1).requireInteger(QStringLiteral("a")), second);
        QCOMPARE(allocations.at(1).requireInteger(QStringLiteral("m")), qint64(5000));
    }

    // 6. The exchange calculator.
    void calculator_data()
    {
        // The calculator has two uses: on a domestic invoice it turns a foreign amount into a
        // dinar unit price, and on a foreign one it sets the document's rate. The rows cover both,
        // along with lookups that fail or come too late.
        QTest::addColumn<QString>("step");
        QTest::newRow("domestic price into row 1") << QStringLiteral("domestic");
        QTest::newRow("zero amount or empty rate") << QStringLiteral("disabled");
        QTest::newRow("currency change empties the rate") << QStringLiteral("currency");
        QTest::newRow("manual edit after a load") << QStringLiteral("manual");
        QTest::newRow("failed lookup") << QStringLiteral("failed");
        QTest::newRow("closed while loading") << QStringLiteral("closed");
        QTest::newRow("foreign rate, items untouched") << QStringLiteral("foreign");
        QTest::newRow("too large to convert") << QStringLiteral("overflow");
    }
    void calculator()
    {
        QFETCH(QString, step);
        FakeRates rates;
        // These two steps run on a foreign invoice and the others on a domestic one.
        const bool foreign = step == QStringLiteral("manual") || step == QStringLiteral("foreign");
        ScreenHost host(&m_fixture->workspace.container(), rootPage);
        InvoiceEditorPage *editor =
            openEditor(host, *m_fixture, foreign ? foreignInputs() : InvoiceEditorInputs{},
                       [&rates](InvoiceEditorBackend &b) { b.exchangeRate = rates.function(); });
        QVERIFY(editor);
        InvoiceEditorPageState *state = editor->state();
        typeDescription(host, 1, QStringLiteral("Konsalting"));
        typePrice(host, 1, QStringLiteral("100"));
        // The calculator takes the document's total for a foreign invoice, so the total has to be
        // ready before the dialog opens.
        QTRY_COMPARE(state->total(), std::optional<qint64>(10000));
        press(host, QStringLiteral("exchangeCalculatorButton"));
        QTRY_VERIFY(shown(host, QStringLiteral("exchangeCalculatorDialog")));
        auto *apply = shown<QPushButton>(host, QStringLiteral("calculatorApplyButton"));
        auto *rate = shown<QLineEdit>(host, QStringLiteral("calculatorRateField"));
        auto *amount = shown<QLineEdit>(host, QStringLiteral("calculatorAmountField"));
        auto *result = shown<QLabel>(host, QStringLiteral("calculatorResult"));
        // The amount is left out of this check because it is missing by design on a foreign
        // invoice, where the document's total takes its place. So are the currency and the row, as
        // the next lines verify.
        QVERIFY(apply && rate && result);
        QCOMPARE(amount != nullptr, !foreign);
        QCOMPARE(shown(host, QStringLiteral("calculatorCurrencyField")) != nullptr, !foreign);
        QCOMPARE(shown(host, QStringLiteral("calculatorRowField")) != nullptr, !foreign);

        if (step == QStringLiteral("domestic")) {
            typeInto(amount, QStringLiteral("100,00"));
            typeInto(rate, QStringLiteral("117,123456"));
            // 100,00 at 117,123456 gives 11.712,3456 dinars, rounded to 11.712,35. The preview
            // follows the typing, before anything is applied.
            QCOMPARE(result->text(),
                     QStringLiteral("Nova cena po jedinici: ") + korvik::formatters::formatRsd(1171235));
            QVERIFY(apply->isEnabled());
            apply->click();
            // The price is handed to the item with a dot as its decimal mark, unlike the comma the
            // user types. The invoice's own rate stays at "1" with source "domestic", since the
            // conversion concerns the price alone.
            QTRY_COMPARE(state->items().first()->price(), QStringLiteral("11712.35"));
            QTRY_COMPARE(host.notice(), QStringLiteral("Proračun je primenjen na fakturu."));
            QCOMPARE(state->fields().rateText, QStringLiteral("1"));
            QCOMPARE(state->fields().rateSource, QStringLiteral("domestic"));
            QVERIFY(waitForTask(editor->save(false, false)));
            QCOMPARE(m_fixture->rows(QStringLiteral("SELECT unit_price_minor AS p FROM invoice_items"))
                         .first()
                         .requireInteger(QStringLiteral("p")),
                     qint64(1171235));
        } else if (step == QStringLiteral("disabled")) {
            // A rate without an amount is not enough, and neither is an amount without a rate. The
            // button has to follow both fields as they change, and not just the first time they
            // are filled.
            typeInto(rate, QStringLiteral("117,123456"));
            QVERIFY(!apply->isEnabled());
            typeInto(amount, QStringLiteral("100"));
            QVERIFY(apply->isEnabled());
            rate->clear();
            QVERIFY(!apply->isEnabled());
        } else if (step == QStringLiteral("currency")) {
            typeInto(rate, QStringLiteral("117,123456"));
            chooseCombo(shown<QComboBox>(host, QStringLiteral("calculatorCurrencyField")), QStringLiteral("USD"));
            // A rate belongs to one currency, so it must not be carried over to another without
            // notice.
            QCOMPARE(rate->text(), QString());
        } else if (step == QStringLiteral("manual")) {
            press(host, QStringLiteral("calculatorLoadButton"));
            QTRY_COMPARE(rates.count(), 1);
            QCOMPARE(rates.call(0).currency, QStringLiteral("EUR"));
            rates.answer(0, 117123456);
            QTRY_COMPARE(rate->text(), QStringLiteral("117,123456"));
            rate->setFocus();
            // Replaces the last digit, turning 117,123456 into 117,123457. Even this small edit
            // makes the rate a manual one, as it is no longer the published value.
            QTest::keyClick(rate, Qt::Key_Backspace);
            QTest::keyClick(rate, '7');
            apply->click();
            QTRY_COMPARE(state->fields().rateText, QStringLiteral("117,123457"));
            QCOMPARE(state->fields().rateSource, QStringLiteral("manual"));
        } else if (step == QStringLiteral("failed")) {
            typeInto(rate, QStringLiteral("117,5"));
            press(host, QStringLiteral("calculatorLoadButton"));
            QTRY_COMPARE(rates.count(), 1);
            // While the rate is loading the button says so, and applying is blocked, because the
            // rate in the field could still be replaced.
            QCOMPARE(shown<QPushButton>(host, QStringLiteral("calculatorLoadButton"))->text(),
                     QStringLiteral("Učitavanje..."));
            QVERIFY(!apply->isEnabled());
            rates.fail(0);
            QTRY_COMPARE(
                shown<korvik::forms::ActionFeedbackMessage>(host, QStringLiteral("calculatorError"))->message(),
                QStringLiteral("Kurs nije dostupan. Možete ga uneti ručno."));
            // A failed lookup leaves the typed rate in place, so the user can go on with it.
            QCOMPARE(rate->text(), QStringLiteral("117,5"));
        } else if (step == QStringLiteral("closed")) {
            typeInto(amount, QStringLiteral("100"));
            press(host, QStringLiteral("calculatorLoadButton"));
            QTRY_COMPARE(rates.count(), 1);
            press(host, QStringLiteral("calculatorCancelButton"));
            QTRY_VERIFY(!shown(host, QStringLiteral("exchangeCalculatorDialog")));
            // The answer arrives after the dialog has closed. It must change nothing on the
            // invoice and show no notice.
            rates.answer(0, 117123456);
            QCOMPARE(state->items().first()->price(), QStringLiteral("100"));
            QCOMPARE(host.notice(), QString());
        } else if (step == QStringLiteral("foreign")) {
            const QDate issue = *state->fields().issueDate;
            typeInto(rate, QStringLiteral("117,123456"));
            // The amount is the invoice's total of 100,00, so the same rate gives the same
            // 11.712,35 as in the domestic case. Here it is an accounting value and not a new
            // price.
            QCOMPARE(result->text(),
                     QStringLiteral("Knjigovodstvena vrednost: ") + korvik::formatters::formatRsd(1171235));
            apply->click();
            QTRY_COMPARE(state->fields().rateText, QStringLiteral("117,123456"));
            QCOMPARE(state->fields().rateSource, QStringLiteral("manual"));
            // A rate taken over from the calculator is dated with the issue date, which is what
            // the editor demands before it issues. The item keeps its price of 100 in the foreign
            // currency.
            QCOMPARE(state->fields().rateDate, std::optional<QDate>(issue));
            QCOMPARE(state->items().first()->price(), QStringLiteral("100"));
            QTRY_COMPARE(host.notice(), QStringLiteral("Proračun je primenjen na fakturu."));
        } else {
            // The amount is 9 x 10^18 in hundredths, which still fits in 64 bits, but multiplying
            // it by a rate of one million goes far beyond them. The message takes the place of the
            // result, and nothing can be applied.
            typeInto(amount, QStringLiteral("90000000000000000"));
            typeInto(rate, QStringLiteral("1000000"));
            QCOMPARE(result->text(), QStringLiteral("Nova cena po jedinici: Iznos je prevelik za proračun."));
            QVERIFY(!apply->isEnabled());
        }
    }

    void calculatorConversion_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<qint64>("converted");
        QTest::addColumn<bool>("fits");
        QTest::newRow("100,00 at 117,123456") << qint64(10000) << qint64(117123456) << qint64(1171235) << true;
        // The smallest amount at a rate of 0,5: (1 x 500000 + 500000) / 1000000 = 1, so an exact
        // half goes up.
        QTest::newRow("half a para rounds up") << qint64(1) << qint64(500000) << qint64(1) << true;
        QTest::newRow("product beyond 64 bits, result fits")
            << qint64(9000000000000000000) << qint64(2000000) << qint64(0) << false;
        // The product of 8 x 10^24 does not fit in 64 bits, but divided by 1000000 it is 8 x
        // 10^18, which does. The conversion therefore needs a wider intermediate value and may
        // judge only the final result.
        QTest::newRow("product beyond 64 bits, result fits too")
            << qint64(4000000000000000000) << qint64(2000000) << qint64(8000000000000000000) << true;
    }
    void calculatorConversion()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, rate);
        QFETCH(qint64, converted);
        QFETCH(bool, fits);
        // Called without a dialog. An empty result means that the converted amount cannot be
        // represented, and in that case the converted column of the row is not looked at.
        const std::optional<qint64> value = InvoiceExchangeCalculator::convert(amount, rate);
        QCOMPARE(value.has_value(), fits);
        if (fits)
            QCOMPARE(*value, converted);
    }
};

KORVIK_TEST_MAIN(InvoiceEditorForeignTest)
#include "invoice_editor_foreign_test.moc"
