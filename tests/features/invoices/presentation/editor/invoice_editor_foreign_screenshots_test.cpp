// Renders the foreign invoice in English at 1400 x 900, the advance picker and the exchange
// calculator on a domestic invoice into build/<preset>/screenshots/:
// invoice-editor-foreign.png, invoice-advance-picker.png, invoice-exchange-calculator.png
// (copies in docs/screenshots/, taken under Xvfb with QT_QPA_PLATFORM=xcb).

#include "design_test_support.h"
#include "document_rows.h"
#include "editor_fixture.h"
#include "test_main.h"

#include "features/invoices/application/exchange_rate_service.h"

#include <QCheckBox>
#include <QPushButton>

using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::typeInto;

namespace {

QWidget *rootPage()
{
    return new QLabel(QStringLiteral("Fakture"));
}

// Pushes a real editor page onto the host's navigator and waits up to 30 seconds for its primary
// button, which shows that the page has loaded. Gives null on a timeout, so callers check the
// result before using it. The inputs and the backend are captured by value because the route
// builds the page from them itself.
InvoiceEditorPage *open(ScreenHost &host, EditorFixture &fixture, InvoiceEditorInputs inputs)
{
    InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
    // Replaces the lookup of official rates, so no network is needed and the pictures show the
    // same rate on every run. It answers 117,123456 for any currency on the day asked for. The
    // parameters are taken by value and there are no captures, so the coroutine depends on nothing
    // outside its frame.
    backend.exchangeRate = [](QString, QDate date) -> QCoro::Task<ExchangeRateQuote> {
        co_return ExchangeRateQuote{date, 117123456, QStringLiteral("nbs_middle")};
    };
    host.navigator()->pushRoute(korvik::app::navigation::RouteSpec::page(
        [inputs, backend] { return new InvoiceEditorPage(inputs, backend, InvoiceEditorDialogs::standard()); }));
    if (!QTest::qWaitFor([&host] { return editorWidget(host, names::primaryButton) != nullptr; }, 30000))
        return nullptr;
    return editorOf(host);
}

// Several widgets in the window can carry the same object name, for instance in a hidden layout. A
// plain findChild could return a hidden one, so the visible one is searched for, and null means
// that none is on screen.
template <typename T = QWidget> T *shown(const ScreenHost &host, const QString &name)
{
    for (T *widget : host.window()->findChildren<T *>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

void press(const ScreenHost &host, const QString &name)
{
    QPushButton *button = nullptr;
    // The assignment sits inside the condition so that the search is repeated at every poll, which
    // covers a button that appears late or is enabled late.
    QTRY_VERIFY((button = shown<QPushButton>(host, name)) != nullptr && button->isEnabled());
    button->click();
}

// Notices lie over the page and would end up in the picture, so their close buttons are clicked
// before it is taken.
void closeNotices(QWidget *window)
{
    for (QWidget *close : window->findChildren<QWidget *>(QStringLiteral("centralActionFeedbackClose")))
        if (auto *button = qobject_cast<QAbstractButton *>(close); button && button->isVisible())
            button->click();
}

void save(QWidget *window, const QString &name)
{
    closeNotices(window);
    // The order matters: notices are closed first, then time passes for what closing them sets
    // off, and the window is settled before it is grabbed.
    QTest::qWait(300);
    korvik::design::testing::settle(window);
    const QImage image = window->grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(korvik::design::testing::screenshotFolder() + QLatin1Char('/') + name));
}

} // namespace

// Each picture starts from a fresh fixture, so documents stored for one do not show up in another.
// The font and theme are set once, before the first page exists.
class InvoiceEditorForeignScreenshots : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorFixture> m_fixture;

private Q_SLOTS:
    void initTestCase()
    {
        korvik::design::testing::useBundledFont();
        korvik::design::testing::applySampleTheme(false);
    }
    void init() { m_fixture = std::make_unique<EditorFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void foreignInvoiceInEnglish()
    {
        m_fixture->addEuroAccount();
        const qint64 client = m_fixture->addForeignClient();
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        InvoiceEditorInputs inputs;
        inputs.market = InvoiceMarket::foreign;
        InvoiceEditorPage *editor = open(host, *m_fixture, inputs);
        QVERIFY(editor);
        chooseClient(host, client);
        typeDescription(host, 1, QStringLiteral("Web application development, March"));
        typePrice(host, 1, QStringLiteral("1250"));
        // The euro account is filled in after the page opens. Waiting for it, and later for the
        // rate's source, keeps half-loaded values out of the picture.
        QTRY_COMPARE(editor->state()->fields().paymentAccount, std::optional<QString>(euroAccountNumber));
        press(host, QStringLiteral("foreignRateButton"));
        QTRY_COMPARE(editor->state()->fields().rateSource, QStringLiteral("nbs_middle"));
        save(host.window(), QStringLiteral("invoice-editor-foreign.png"));
    }

    void advancePicker()
    {
        const qint64 client = m_fixture->clientId;
        auto work = [client](korvik::database::Session &session) {
            korvik::testing::DocumentRows rows(session);
            // Two paid advances of 100.000,00 and 50.000,00, since amounts are stored in
            // hundredths. Together they exceed the price of 120.000,00 typed below, so just the
            // first one is ticked later on.
            rows.document({.kind = QStringLiteral("advance"),
                           .status = QStringLiteral("paid"),
                           .totalMinor = 10000000,
                           .clientId = client,
                           .number = 1,
                           .displayNumber = QStringLiteral("AR-1/2025")});
            rows.document({.kind = QStringLiteral("advance"),
                           .status = QStringLiteral("paid"),
                           .issued = korvik::DateTime::local(2025, 3, 20),
                           .totalMinor = 5000000,
                           .clientId = client,
                           .number = 2,
                           .displayNumber = QStringLiteral("AR-2/2025")});
        };
        // Waits for the transaction to end, so both advances are stored before the editor opens
        // and reads them.
        korvik::testsupport::waitForFuture(m_fixture->database->transaction(std::move(work)));
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        InvoiceEditorPage *editor = open(host, *m_fixture, InvoiceEditorInputs{});
        QVERIFY(editor);
        chooseClient(host, client);
        typeDescription(host, 1, QStringLiteral("Izrada sajta"));
        typePrice(host, 1, QStringLiteral("120000"));
        // The total follows the typed price asynchronously. The picker compares advances with the
        // amount due, so it is opened once a total exists.
        QTRY_VERIFY(editor->state()->total().value_or(0) > 0);
        press(host, QStringLiteral("selectAdvancesButton"));
        QWidget *picker = nullptr;
        QTRY_VERIFY((picker = shown(host, QStringLiteral("advancePickerDialog"))) != nullptr);
        const QList<QCheckBox *> ticks = picker->findChildren<QCheckBox *>();
        QVERIFY(!ticks.isEmpty());
        ticks.first()->click();
        save(host.window(), QStringLiteral("invoice-advance-picker.png"));
    }

    void calculatorOnADomesticInvoice()
    {
        ScreenHost host(&m_fixture->workspace.container(), rootPage, QSize(1400, 900));
        InvoiceEditorPage *editor = open(host, *m_fixture, InvoiceEditorInputs{});
        QVERIFY(editor);
        chooseClient(host, m_fixture->clientId);
        typeDescription(host, 1, QStringLiteral("Konsultacije"));
        press(host, QStringLiteral("exchangeCalculatorButton"));
        QLineEdit *amount = nullptr;
        QTRY_VERIFY((amount = shown<QLineEdit>(host, QStringLiteral("calculatorAmountField"))) != nullptr);
        typeInto(amount, QStringLiteral("100,00"));
        press(host, QStringLiteral("calculatorLoadButton"));
        // The fixed rate from open() must have arrived in the field, with its six decimals, before
        // the picture is taken.
        QTRY_COMPARE(shown<QLineEdit>(host, QStringLiteral("calculatorRateField"))->text(),
                     QStringLiteral("117,123456"));
        save(host.window(), QStringLiteral("invoice-exchange-calculator.png"));
    }
};

KORVIK_TEST_MAIN(InvoiceEditorForeignScreenshots)
#include "invoice_editor_foreign_screenshots_test.moc"
