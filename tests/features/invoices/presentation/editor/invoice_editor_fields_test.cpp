/*
 * Exercises the invoice editor's input fields one at a time, each placed alone on a small page
 * inside a test window, with no invoice document behind them. A test finds the widget, acts as the
 * user would, and then compares two sides: what the widget shows and what the field reports
 * through its signals. Values pushed in by the owning code must change the display without being
 * reported as user changes, and several tests check both directions. Dialogs and date pickers
 * answer asynchronously, so results are polled with the QTRY macros, while fixed waits serve to
 * show that nothing happened. Some tests delete the field before the answer arrives, and the last
 * ones check the date range handed to the picker without a widget.
 */
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include "core/errors/errors.h"
#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/presentation/editor/invoice_date_picking.h"
#include "features/invoices/presentation/editor/invoice_payment_terms_field.h"
#include "features/invoices/presentation/editor/invoice_unit_field.h"
#include "features/invoices/presentation/editor/service_description_edit.h"
#include "features/invoices/presentation/editor/service_description_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

using namespace korvik::invoices;
using korvik::DateTime;
using korvik::forms::DatePickerRequest;
using korvik::forms::DescriptionController;
using korvik::testsupport::ScreenHost;
using korvik::testsupport::tap;
using korvik::testsupport::typeInto;

namespace {

// The expected units in their display order. Tests compare whole lists, so a changed order fails
// as surely as a missing unit. The "+ Drugo..." entry is left out because units from the history
// or from the user are expected between these and that last entry.
const QStringList kUsualUnits{"kom", "sat", "dan", "m", "m²", "m³", "kg", "l", "pak"};

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A page holding one field, made by `make`.
template <typename Field> struct FieldPage
{
    // Narrower than the offscreen screen (800 px), which bounds a popup's width.
    explicit FieldPage(std::function<Field *()> make)
        : host(
              nullptr,
              [this, make] {
                  // The page starts without a parent and is handed over to the host. The layout
                  // reparents the field to the page, so the field dies with the page unless a test
                  // deletes it earlier.
                  auto *page = new QWidget;
                  auto *column = new QVBoxLayout(page);
                  field = make();
                  column->addWidget(field);
                  // The stretch takes the spare height below the field, so the field is not pulled
                  // taller to fill the page. The test that compares heights depends on this.
                  column->addStretch();
                  return page;
              },
              QSize(640, 480))
    {
    }
    // Has to stay declared before host. Members are initialised in declaration order and the
    // host's builder writes this pointer, so a later declaration would reset it to null if the
    // builder runs during the host's construction. It dangles once a test has deleted the field.
    Field *field = nullptr;
    ScreenHost host;
};

// Picks the unit entry `label` as the user would.
void choose(QComboBox *box, const QString &label)
{
    // findText gives -1 for a missing label. A failed QVERIFY2 here returns from this helper
    // alone, so the calling test goes on and usually fails again at its next comparison.
    const int index = box->findText(label);
    QVERIFY2(index >= 0, qPrintable(label));
    // Setting the index from code does not make QComboBox emit activated, which it keeps for
    // choices made by the user. The signal is therefore emitted by hand after the index is set, in
    // the order a real choice would follow.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Dates fall in March 2025 at 10:00, so the day number alone decides which use is newer. Leaving
// out the unit gives a usage with no unit at all, which differs from an empty one.
ServiceUsage use(const QString &description, int day, std::optional<QString> unit = std::nullopt)
{
    return {description, DateTime::local(2025, 3, day, 10), std::move(unit)};
}

// Turns a future into the task type a date picker must return. The future is taken by value, so it
// lives in the coroutine frame while suspended. Because this is a separate function, the picker
// lambdas that call it are not coroutines themselves and their captures are not needed after they
// return.
QCoro::Task<std::optional<QDate>> awaitDate(QFuture<std::optional<QDate>> future)
{
    co_return co_await future;
}

} // namespace

// Each private slot is one test, run by Qt Test under its own name. A slot ending in _data
// supplies the rows for the slot with the same name before the suffix. No state is shared between
// the tests, as each builds its own page.
class InvoiceEditorFieldsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unitListsUsualUsedAndCustomUnits()
    {
        FieldPage<InvoiceUnitField> page([] { return new InvoiceUnitField; });
        QComboBox *box = page.host.find<QComboBox>(QStringLiteral("itemUnit"));
        QVERIFY(box);
        QCOMPARE(itemsOf(box), (kUsualUnits + QStringList{"+ Drugo..."}));
        // With no unit set, nothing may be selected. An index of 0 would show "kom" as if the user
        // had chosen it.
        QCOMPARE(box->currentIndex(), -1);

        // " str " has to be trimmed before it is listed, and "sat" must not appear twice since it
        // is already a usual unit. The "m2" set next is not the usual "m²" written with a
        // superscript, so it gets an entry of its own, ahead of the one from the history.
        page.field->setHistory(ServiceHistory({use("A", 1, " str "), use("B", 2, "sat")}));
        page.field->setUnit(QStringLiteral("m2"));
        QCOMPARE(itemsOf(box), (kUsualUnits + QStringList{"m2", "str", "+ Drugo..."}));
        QCOMPARE(box->currentText(), QStringLiteral("m2"));
        QVERIFY(page.field->validate());
        QCOMPARE(page.field->errorText(), std::nullopt);
        page.field->setUnit(QString());
        QVERIFY(!page.field->validate());
        QCOMPARE(page.field->errorText(), std::optional<QString>(QStringLiteral("Izaberite jedinicu mere")));
    }

    // A user's choice gives exactly one unitChanged, carrying the new unit, and one changed.
    // Setting the unit from code afterwards moves the drop-down and leaves the count of changed at
    // 1.
    void choosingAUnitReportsIt()
    {
        FieldPage<InvoiceUnitField> page([] { return new InvoiceUnitField; });
        QSignalSpy units(page.field, &InvoiceUnitField::unitChanged);
        QSignalSpy changes(page.field, &InvoiceUnitField::changed);
        choose(page.field->dropDown(), QStringLiteral("sat"));
        QCOMPARE(units.size(), 1);
        QCOMPARE(units.first().first().toString(), QStringLiteral("sat"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(page.field->unit(), QStringLiteral("sat"));
        // A push from the owner reports nothing.
        page.field->setUnit(QStringLiteral("kg"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(page.field->dropDown()->currentText(), QStringLiteral("kg"));
    }

    void aCancelledCustomUnitStillReportsAChange()
    {
        FieldPage<InvoiceUnitField> page([] { return new InvoiceUnitField; });
        page.field->setUnit(QStringLiteral("sat"));
        QSignalSpy units(page.field, &InvoiceUnitField::unitChanged);
        QSignalSpy changes(page.field, &InvoiceUnitField::changed);
        choose(page.field->dropDown(), QStringLiteral("+ Drugo..."));
        // The drop-down is set back at once, before the dialog answers.
        QCOMPARE(page.field->dropDown()->currentText(), QStringLiteral("sat"));
        // The dialog opens asynchronously after the choice, so it is polled for rather than
        // expected at once.
        QTRY_VERIFY(page.host.find(QStringLiteral("customUnitInput")));
        QCOMPARE(page.host.find<QLabel>(QStringLiteral("customUnitDialog-title"))->text(),
                 QStringLiteral("Druga jedinica mere"));
        QTRY_COMPARE(QApplication::focusWidget(), page.host.find(QStringLiteral("customUnitInput")));
        page.host.click(QStringLiteral("customUnitDialog-cancel"));
        // Cancelling is reported through changed but not through unitChanged, because the unit
        // itself stays "sat". Listeners to changed must therefore not take the signal as proof of
        // a new value.
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(units.size(), 0);
        QCOMPARE(page.field->unit(), QStringLiteral("sat"));
        QCOMPARE(page.field->dropDown()->currentText(), QStringLiteral("sat"));
    }

    void aCustomUnitIsTrimmedAndListed()
    {
        FieldPage<InvoiceUnitField> page([] { return new InvoiceUnitField; });
        QSignalSpy units(page.field, &InvoiceUnitField::unitChanged);
        QSignalSpy changes(page.field, &InvoiceUnitField::changed);
        choose(page.field->dropDown(), QStringLiteral("+ Drugo..."));
        QTRY_VERIFY(page.host.find(QStringLiteral("customUnitInput")));
        // "Primeni" with blanks only does nothing.
        typeInto(page.host.find<QLineEdit>(QStringLiteral("customUnitInput")), QStringLiteral("   "));
        page.host.click(QStringLiteral("customUnitDialog-apply"));
        // Gives a dialog that wrongly accepted the blanks time to close. A polling check would
        // pass at once here, since the input is still present right after the click.
        QTest::qWait(50);
        QVERIFY(page.host.find(QStringLiteral("customUnitInput")));
        typeInto(page.host.find<QLineEdit>(QStringLiteral("customUnitInput")), QStringLiteral(" m2 "));
        page.host.click(QStringLiteral("customUnitDialog-apply"));
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(units.size(), 1);
        QCOMPARE(units.first().first().toString(), QStringLiteral("m2"));
        // The trimmed unit is placed after the usual ones and before "+ Drugo...", which has to
        // remain last.
        QCOMPARE(itemsOf(page.field->dropDown()), (kUsualUnits + QStringList{"m2", "+ Drugo..."}));
        QCOMPARE(page.field->dropDown()->currentText(), QStringLiteral("m2"));
    }

    void aFieldGoneBeforeTheDialogAnswersIsLeftAlone()
    {
        FieldPage<InvoiceUnitField> page([] { return new InvoiceUnitField; });
        choose(page.field->dropDown(), QStringLiteral("+ Drugo..."));
        QTRY_VERIFY(page.host.find(QStringLiteral("customUnitInput")));
        // The field goes while its dialog is still open and waiting. The code that resumes after
        // the answer must notice this and not touch the deleted field. The pointer in the page
        // dangles from here on, so the rest of the test works through the host.
        delete page.field;
        typeInto(page.host.find<QLineEdit>(QStringLiteral("customUnitInput")), QStringLiteral("m2"));
        page.host.click(QStringLiteral("customUnitDialog-apply"));
        // Depth 1 means that the dialog has closed and the first page alone is left. The answer is
        // consumed normally even though nobody is there to receive it.
        QTRY_COMPARE(page.host.depth(), 1);
    }

    void aDisabledFieldOffersNothing()
    {
        // Declared before the page so that it is destroyed after it. The field gets a raw pointer
        // to the controller and does not own it.
        auto controller = std::make_unique<DescriptionController>(std::nullopt, QString());
        FieldPage<ServiceDescriptionField> page(
            [&controller] { return new ServiceDescriptionField(controller.get()); });
        page.field->setHistory(ServiceHistory({use("Dizajn", 1)}));
        QCOMPARE(page.field->options(), QStringList{"Dizajn"});
        page.field->setEnabled(false);
        // The history is still set, so the empty list comes from the disabled state alone.
        QVERIFY(page.field->options().isEmpty());

        FieldPage<InvoiceUnitField> units([] { return new InvoiceUnitField; });
        units.field->setEnabled(false);
        QVERIFY(!units.field->dropDown()->isEnabled());
    }

    void descriptionSuggestionsFollowTheText()
    {
        auto controller = std::make_unique<DescriptionController>(std::nullopt, QString());
        FieldPage<ServiceDescriptionField> page(
            [&controller] { return new ServiceDescriptionField(controller.get()); });
        // Ten different descriptions, all containing "diz", since the match also has to find it
        // inside "Redizajn". Two of them were used twice, with last uses on days 2 and 3. The loop
        // adds eight more, each used once but on the later days 4 to 11 and 64 characters long.
        QList<ServiceUsage> uses{use("Redizajn sajta", 1), use("Redizajn sajta", 2), use("Dizajn logoa", 3),
                                 use("Dizajn logoa", 1)};
        for (int i = 0; i < 8; ++i)
            uses << use(QStringLiteral("Dizajn ") + QString(40, QChar(u'a' + i)) + QStringLiteral(" i još mnogo reči"),
                        4 + i);
        page.field->setHistory(ServiceHistory(uses));
        QSignalSpy changes(page.field, &ServiceDescriptionField::changed);
        auto *edit = page.host.find<ServiceDescriptionEdit>(QStringLiteral("itemDescription"));
        QVERIFY(edit);
        QCOMPARE(page.host.find(QStringLiteral("itemDescriptionField")), page.field);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("diz"));
        // One change is reported for each key pressed, and the controller already holds the text
        // after the last of them.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(controller->text(), QStringLiteral("diz"));

        QAbstractItemView *popup = page.field->completer()->popup();
        QTRY_VERIFY(popup->isVisible());
        // Ten descriptions match but eight rows are shown, so the list is cut. The first row was
        // used twice, last on day 3, and stands before entries used once on later days. Recency
        // alone therefore does not decide the order.
        QCOMPARE(popup->model()->rowCount(), 8);
        QCOMPARE(popup->model()->index(0, 0).data().toString(), QStringLiteral("Dizajn logoa"));
        // The long descriptions must not widen the popup beyond the input they belong to.
        QCOMPARE(popup->width(), edit->width());
        QVERIFY2(popup->height() <= ServiceDescriptionField::popupMaxHeight,
                 qPrintable(QString::number(popup->height())));
        // The popup has to open below the input. Both corners are mapped to global coordinates
        // because the popup is a window of its own, and one pixel of overlap is tolerated.
        QVERIFY(popup->mapToGlobal(QPoint(0, 0)).y() >= edit->mapToGlobal(QPoint(0, edit->height())).y() - 1);

        // The keyboard picks an option; Enter takes it instead of starting a new line.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(controller->text(), QStringLiteral("Dizajn logoa"));
        // Taking an option replaces the whole text but counts as a single change, so the total
        // goes from 3 to 4.
        QCOMPARE(changes.size(), 4);

        // Text the owner pushes into the controller is no change by the user.
        edit->clearFocus();
        controller->load(std::nullopt, QStringLiteral("Iz kataloga"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("Iz kataloga"));
        QCOMPARE(changes.size(), 4);
        // Text of blanks alone counts as no description, so validation has to refuse it just like
        // an empty field.
        controller->load(std::nullopt, QStringLiteral("  "));
        QVERIFY(!page.field->validate());
        QCOMPARE(page.field->errorText(), std::optional<QString>(QStringLiteral("Unesite opis stavke")));
    }

    void descriptionGrowsWithItsLines()
    {
        auto controller = std::make_unique<DescriptionController>(std::nullopt, QStringLiteral("Jedan red"));
        FieldPage<ServiceDescriptionField> page(
            [&controller] { return new ServiceDescriptionField(controller.get()); });
        ServiceDescriptionEdit *edit = page.field->edit();
        // The height is read before the text changes and serves as the baseline. A relative
        // comparison keeps the test independent of the font in use.
        const int oneLine = edit->height();
        controller->load(std::nullopt, QStringLiteral("Prvi\nDrugi\nTreći"));
        // The new height may arrive only after a layout pass in the event loop, hence the polling.
        QTRY_VERIFY(edit->height() > oneLine);
    }

    void paymentTermsShowTheirEntriesAndDueDate()
    {
        FieldPage<InvoicePaymentTermsField> page([] { return new InvoicePaymentTermsField(false); });
        // A due date is the issue date plus the days of the term: 15 December plus 10 gives 25
        // December 2025. Choosing 30 days further down crosses the year end and gives 14 January
        // 2026.
        page.field->setIssueDate(QDate(2025, 12, 15));
        page.field->setTerm(InvoicePaymentTerm::ofDays(10));
        QComboBox *box = page.host.find<QComboBox>(QStringLiteral("invoicePaymentTerms"));
        QCOMPARE(page.host.find(QStringLiteral("invoicePaymentTermsField")), page.field);
        // Ten days is not among the standard terms, so it gets an entry of its own right after
        // "Nema", which makes ten entries in total.
        QCOMPARE(itemsOf(box), (QStringList{"Nema", "10 dana", "3 dana", "7 dana", "15 dana", "30 dana", "45 dana",
                                            "60 dana", "90 dana", "Izabrati datum"}));
        QCOMPARE(box->currentText(), QStringLiteral("10 dana"));
        QCOMPARE(page.field->dueLine()->text(), QStringLiteral("Datum dospeća: 25.12.2025."));
        QCOMPARE(page.field->labelText(), QStringLiteral("Rok plaćanja"));

        QSignalSpy terms(page.field, &InvoicePaymentTermsField::termChanged);
        choose(box, QStringLiteral("30 dana"));
        QCOMPARE(terms.size(), 1);
        QCOMPARE(terms.first().first().value<InvoicePaymentTerm>(), InvoicePaymentTerm::ofDays(30));
        QCOMPARE(page.field->dueLine()->text(), QStringLiteral("Datum dospeća: 14.01.2026."));
        // The own entry of 10 days goes with the term.
        QCOMPARE(box->count(), 9);
        // No term means no due date, so the due line disappears. The field is still valid, as
        // having no term is a deliberate choice, unlike the unset term tested below.
        choose(box, QStringLiteral("Nema"));
        QCOMPARE(terms.last().first().value<InvoicePaymentTerm>(), InvoicePaymentTerm::none());
        QVERIFY(page.field->dueLine()->isHidden());
        QVERIFY(page.field->validate());

        // A manual term has no entry in the fixed list, so the drop-down shows the date itself.
        page.field->setTerm(InvoicePaymentTerm::manual(QDate(2026, 3, 5)));
        QCOMPARE(box->currentText(), QStringLiteral("05.03.2026."));
        page.field->setTerm(InvoicePaymentTerm::unset());
        QVERIFY(!page.field->validate());
        QCOMPARE(page.field->errorText(), std::optional<QString>(QStringLiteral("Izaberite datum dospeća")));

        page.field->setChangeable(false);
        QVERIFY(!box->isEnabled());
    }

    void inDefaultsModePickADateIsAValidDefault()
    {
        FieldPage<InvoicePaymentTermsField> page([] { return new InvoicePaymentTermsField(true); });
        page.field->setTerm(InvoicePaymentTerm::ofDays(15));
        QCOMPARE(page.field->labelText(), QStringLiteral("Podrazumevani rok plaćanja"));
        QVERIFY(page.field->dueLine()->isHidden());
        // Records whether the picker was called. The picker answers at once with no date, so the
        // test does not hang if the field does call it.
        bool picked = false;
        page.field->setDatePicker([&picked](QWidget *, DatePickerRequest) -> QCoro::Task<std::optional<QDate>> {
            picked = true;
            return awaitDate(QtFuture::makeReadyFuture(std::optional<QDate>()));
        });
        QSignalSpy terms(page.field, &InvoicePaymentTermsField::termChanged);
        choose(page.field->dropDown(), QStringLiteral("Izabrati datum"));
        QCOMPARE(terms.size(), 1);
        const auto term = terms.first().first().value<InvoicePaymentTerm>();
        // In this mode the choice itself is the value: the unset term is reported at once, no date
        // is asked for, and validation passes. The same term is refused when the field is built
        // with false, as the test before this one shows.
        QCOMPARE(term, InvoicePaymentTerm::unset());
        QCOMPARE(term.storageLabel(), QStringLiteral("Izabrati datum"));
        QVERIFY(!picked);
        QVERIFY(page.field->validate());
    }

    void pickADateOpensThePicker()
    {
        FieldPage<InvoicePaymentTermsField> page([] { return new InvoicePaymentTermsField(false); });
        // 31 January plus 15 days is 15 February 2025. The picker has to open on that date and
        // have it selected, so the user starts from the due date already in force.
        page.field->setIssueDate(QDate(2025, 1, 31));
        page.field->setTerm(InvoicePaymentTerm::ofDays(15));
        std::optional<DatePickerRequest> asked;
        // Shared between the test and the picker's lambda, because the test supplies the answer
        // after the lambda has returned.
        auto promise = std::make_shared<QPromise<std::optional<QDate>>>();
        page.field->setDatePicker([&asked, promise](QWidget *, DatePickerRequest request) {
            asked = request;
            // Marks the future as running with no result yet. The awaiting coroutine stays
            // suspended until the promise is finished, which leaves the test time to look at the
            // field in between.
            promise->start();
            return awaitDate(promise->future());
        });
        QSignalSpy terms(page.field, &InvoicePaymentTermsField::termChanged);
        choose(page.field->dropDown(), QStringLiteral("Izabrati datum"));
        QVERIFY(asked);
        QCOMPARE(asked->initialDate, QDate(2025, 2, 15));
        QCOMPARE(asked->selectedDate, std::optional<QDate>(QDate(2025, 2, 15)));
        QCOMPARE(asked->firstDate, QDate(1900, 1, 1));
        QCOMPARE(asked->lastDate, QDate(2200, 12, 31));
        // Until the picker answers the field shows the term it has.
        QCOMPARE(page.field->dropDown()->currentText(), QStringLiteral("15 dana"));
        promise->addResult(QDate(2025, 2, 20));
        // The date is added before the promise is finished, since finishing is what lets the
        // waiting coroutine continue and read it.
        promise->finish();
        QTRY_COMPARE(terms.size(), 1);
        QCOMPARE(terms.first().first().value<InvoicePaymentTerm>(), InvoicePaymentTerm::manual(QDate(2025, 2, 20)));
        QCOMPARE(page.field->dropDown()->currentText(), QStringLiteral("20.02.2025."));
    }

    void aCancelledOrOrphanedPickerChangesNothing()
    {
        FieldPage<InvoicePaymentTermsField> page([] { return new InvoicePaymentTermsField(false); });
        page.field->setTerm(InvoicePaymentTerm::none());
        QSignalSpy terms(page.field, &InvoicePaymentTermsField::termChanged);
        page.field->setDatePicker(
            [](QWidget *, DatePickerRequest) { return awaitDate(QtFuture::makeReadyFuture(std::optional<QDate>())); });
        choose(page.field->dropDown(), QStringLiteral("Izabrati datum"));
        // Leaves time for a wrong signal to arrive. The count is 0 from the start, so polling for
        // it would prove nothing.
        QTest::qWait(20);
        QCOMPARE(terms.size(), 0);
        QCOMPARE(page.field->dropDown()->currentText(), QStringLiteral("Nema"));

        auto promise = std::make_shared<QPromise<std::optional<QDate>>>();
        page.field->setDatePicker([promise](QWidget *, DatePickerRequest) {
            promise->start();
            return awaitDate(promise->future());
        });
        choose(page.field->dropDown(), QStringLiteral("Izabrati datum"));
        // Deletes the field while its picker is still open. The date that follows must neither
        // reach the deleted field nor be reported. The spy keeps its own list and can still be
        // read afterwards.
        delete page.field;
        promise->addResult(QDate(2025, 2, 20));
        promise->finish();
        QTest::qWait(20);
        QCOMPARE(terms.size(), 0);
    }

    void editorDatesOutsideTheUsualRangeWidenIt_data()
    {
        QTest::addColumn<QDate>("current");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // The usual range runs from 1 January 2000 to 1 January 2100, both days included. A date
        // outside it moves the nearer bound to that date and leaves the other alone: 4 March 1999
        // becomes the first day while the last stays 1 January 2100.
        QTest::newRow("inside") << QDate(2025, 5, 1) << QDate(2000, 1, 1) << QDate(2100, 1, 1);
        QTest::newRow("before 2000") << QDate(1999, 3, 4) << QDate(1999, 3, 4) << QDate(2100, 1, 1);
        QTest::newRow("after 1 January 2100") << QDate(2100, 1, 2) << QDate(2000, 1, 1) << QDate(2100, 1, 2);
    }
    void editorDatesOutsideTheUsualRangeWidenIt()
    {
        QFETCH(QDate, current);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // The second argument is the fallback day, which plays no part here because a current date
        // is given in each row.
        const DatePickerRequest request = invoiceDatePickerRequest(current, QDate(2025, 1, 1));
        QCOMPARE(request.firstDate, first);
        QCOMPARE(request.lastDate, last);
        QCOMPARE(request.selectedDate, std::optional<QDate>(current));
        // The picker accepts it: the selected date lies in the range.
        QCOMPARE(korvik::forms::checkedDatePickerRequest(request).initialDate, current);
    }

    void thePickerRefusesASelectedDateOutsideItsRange()
    {
        DatePickerRequest request;
        request.firstDate = QDate(2000, 1, 1);
        request.lastDate = QDate(2100, 1, 1);
        request.initialDate = QDate(2025, 1, 1);
        // One day before the first permitted day, the closest value that has to be refused.
        request.selectedDate = QDate(1999, 12, 31);
        try {
            korvik::forms::checkedDatePickerRequest(request);
            // Reached only if the call above did not throw. An exception of another type is not
            // caught here and would fail the test as well.
            QFAIL("no refusal");
        } catch (const korvik::ArgumentError &error) {
            QCOMPARE(error.argument(), QStringLiteral("selectedDate"));
            QCOMPARE(error.message(), QStringLiteral("Mora biti između firstDate i lastDate."));
        }
        // Without a date the editor's picker opens at the fallback day, moved into the range.
        const DatePickerRequest fallback = invoiceDatePickerRequest(std::nullopt, QDate(1990, 1, 1));
        // 1 January 1990 lies before the range, so the opening day moves up to its first day. The
        // fallback is only a place to open at: it is corrected silently and leaves selectedDate
        // empty, whereas a selected date outside the range is an error.
        QCOMPARE(korvik::forms::checkedDatePickerRequest(fallback).initialDate, QDate(2000, 1, 1));
        QCOMPARE(fallback.selectedDate, std::nullopt);
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the generated moc code
// has to be included below, after the class is complete.
KORVIK_TEST_MAIN(InvoiceEditorFieldsTest)
#include "invoice_editor_fields_test.moc"
