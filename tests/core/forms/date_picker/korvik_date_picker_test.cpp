/*
 * Exercises the date picker at three levels: the pure month and range rules, the dialog driven
 * through its child widgets, and the awaitable call that opens the dialog and returns the chosen
 * day. The rule tests are table driven, with a struct per row where there are many columns. The
 * dialog tests find widgets by object name, click them, and then read the displayed month and the
 * selection. Dates are fixed, and today is passed in wherever it matters, so the results don't
 * depend on the day of the run.
 */
#include "core/errors/errors.h"
#include "core/forms/date_picker/date_picker_rules.h"
#include "core/forms/date_picker/korvik_date_picker.h"
#include "core/forms/date_picker/korvik_date_picker_dialog.h"

#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QLayout>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>

using namespace korvik::forms;
namespace rules = korvik::forms::date_picker_rules;

namespace {

QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

// Entries are ordered from January at row 0, hence `month - 1`. The enabled flag sits on the model
// item, and the cast holds because a combo box uses a `QStandardItemModel` unless it is given
// another model.
bool monthEntryEnabled(KorvikDatePickerDialog &dialog, int month)
{
    auto *dropdown = dialog.findChild<QComboBox *>(QStringLiteral("datePickerMonthDropdown"));
    return static_cast<QStandardItemModel *>(dropdown->model())->item(month - 1)->isEnabled();
}

// Gives null when no tool button has that name, which one test uses to show that a day outside the
// displayed month has no button.
QToolButton *button(KorvikDatePickerDialog &dialog, const QString &key)
{
    return dialog.findChild<QToolButton *>(key);
}

// One row of clampAndRange: the range, the initial date and the date it is clamped to, and
// whether the month shown can step back and forward.
struct RangeCase
{
    // Rows are filled by position and unpacked by a structured binding, both in declaration order.
    // Swapping two of the dates here would still compile and silently change what every row means.
    QDate first;
    QDate last;
    QDate initial;
    QDate clamped;
    bool previous = false;
    bool next = false;
};

// One row of monthArithmetic: a month, its days, the empty cells before its first day in a
// week from Monday, and the rows of its grid.
struct MonthCase
{
    int year = 0;
    int month = 0;
    int days = 0;
    int leading = 0;
    int rows = 0;
};

} // namespace

// Makes the row structs usable as test columns. The macro specializes a Qt template, so it must
// stay at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(RangeCase)
Q_DECLARE_METATYPE(MonthCase)

class KorvikDatePickerTest : public QObject
{
    Q_OBJECT

private slots:
    void clampAndRange_data()
    {
        QTest::addColumn<RangeCase>("row");
        // The typed parameter lets a row be written as a braced list; streaming such a list
        // straight into `newRow` could not deduce its type.
        const auto row = [](const char *name, RangeCase range) { QTest::newRow(name) << range; };
        row("inside a wide range", {d(2024, 1, 1), d(2026, 12, 31), d(2025, 6, 15), d(2025, 6, 15), true, true});
        // 1 September is pulled back to 10 March, the last day allowed. March is then the month
        // shown, so there is nothing to step forward to.
        row("initial after last", {d(2025, 1, 1), d(2025, 3, 10), d(2025, 9, 1), d(2025, 3, 10), true, false});
        row("initial before first", {d(2025, 5, 20), d(2025, 12, 31), d(2024, 1, 1), d(2025, 5, 20), false, true});
        row("one day", {d(2025, 3, 5), d(2025, 3, 5), d(2025, 3, 5), d(2025, 3, 5), false, false});
        row("December to January", {d(2025, 1, 1), d(2026, 1, 1), d(2025, 12, 24), d(2025, 12, 24), true, true});
        row("range ends in December", {d(2025, 1, 1), d(2025, 12, 31), d(2025, 12, 24), d(2025, 12, 24), true, false});
        // 1 March lies before the range but 31 March is in it, so stepping back from April must be
        // allowed. Comparing the first of the month with the start of the range would wrongly
        // block it.
        row("first on 31 March, shown April",
            {d(2025, 3, 31), d(2025, 12, 31), d(2025, 4, 2), d(2025, 4, 2), true, true});
    }

    void clampAndRange()
    {
        QFETCH(RangeCase, row);
        const auto &[first, last, initial, clamped, previous, next] = row;
        QCOMPARE(rules::clampDate(initial, first, last), clamped);
        // The step rules get the month as its first day, taken from the clamped date, because that
        // is the month the dialog would show.
        const QDate month(clamped.year(), clamped.month(), 1);
        QCOMPARE(rules::canGoToPreviousMonth(month, first, last), previous);
        QCOMPARE(rules::canGoToNextMonth(month, first, last), next);
    }

    void monthIntersection_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("intersects");
        // Range 31 March 2025 (the day summer time starts) .. 1 February 2026.
        QTest::newRow("February 2025") << 2025 << 2 << false;
        // One shared day is enough, so the whole month has to be weighed against the range and not
        // just its first day.
        QTest::newRow("March 2025, last day only") << 2025 << 3 << true;
        // Month numbers outside 1 to 12 roll into the neighbouring year, so callers can pass
        // `month - 1` or `month + 1` without handling January and December themselves.
        QTest::newRow("month 0 of 2026 is December 2025") << 2026 << 0 << true;
        QTest::newRow("month 13 of 2025 is January 2026") << 2025 << 13 << true;
        QTest::newRow("February 2026, first day only") << 2026 << 2 << true;
        // Rolls over to January 2027, almost a year past the end. Failing to carry the year would
        // give January 2026, which is in the range.
        QTest::newRow("month 13 of 2026 is January 2027") << 2026 << 13 << false;
        QTest::newRow("March 2026") << 2026 << 3 << false;
    }

    void monthIntersection()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(bool, intersects);
        QCOMPARE(rules::monthIntersectsRange(year, month, d(2025, 3, 31), d(2026, 2, 1)), intersects);
    }

    void yearChange_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("shown");
        // Range 15 June 2023 .. 10 March 2026.
        QTest::newRow("to first year from January: June") << 2023 << 1 << d(2023, 6, 1);
        QTest::newRow("to first year from August: kept") << 2023 << 8 << d(2023, 8, 1);
        // November 2026 is past the end of the range, so the month drops to March, the last one
        // with a day that can be picked.
        QTest::newRow("to last year from November: March") << 2026 << 11 << d(2026, 3, 1);
        QTest::newRow("to last year from February: kept") << 2026 << 2 << d(2026, 2, 1);
        // A year that is neither first nor last lies wholly in the range, so no month in it needs
        // adjusting.
        QTest::newRow("middle year keeps the month") << 2024 << 1 << d(2024, 1, 1);
    }

    void yearChange()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QDate, shown);
        QCOMPARE(rules::monthAfterYearChange(year, month, d(2023, 6, 15), d(2026, 3, 10)), shown);
    }

    void monthArithmetic_data()
    {
        QTest::addColumn<MonthCase>("row");
        const auto row = [](const char *name, MonthCase month) { QTest::newRow(name) << month; };
        // 2100 is divisible by 100 but not by 400, so it is no leap year. No empty cells and 28
        // days fill exactly 4 rows of 7.
        row("February 2100", {2100, 2, 28, 0, 4}); // starts on a Monday
        row("February 2000", {2000, 2, 29, 1, 5});
        row("February 2024", {2024, 2, 29, 3, 5});
        row("April 2025", {2025, 4, 30, 1, 5});
        // The row count rounds up: 5 empty cells and 31 days make 36 cells, one more than 5 rows
        // hold, so a sixth row is needed.
        row("March 2025", {2025, 3, 31, 5, 6}); // starts on a Saturday
        row("June 2025", {2025, 6, 30, 6, 6});  // starts on a Sunday
    }

    void monthArithmetic()
    {
        QFETCH(MonthCase, row);
        const auto &[year, month, days, leading, rows] = row;
        QCOMPARE(rules::daysInMonth(year, month), days);
        // The count depends on the first day of the week, which is passed in. The expected numbers
        // hold for Monday alone; with Sunday, June 2025 would have no leading cells instead of 6.
        QCOMPARE(rules::leadingEmptyCells(d(year, month, 1), Qt::Monday), leading);
        QCOMPARE(rules::gridRows(d(year, month, 1), Qt::Monday), rows);
    }

    void dayKeys()
    {
        // Month and day are padded to two digits. The dialog tests below look up buttons by
        // exactly this text, so a change of format breaks them too.
        QCOMPARE(rules::dayKey(d(2025, 3, 5)), QStringLiteral("datePickerDay-2025-03-05"));
        QCOMPARE(rules::dayKey(d(2025, 12, 31)), QStringLiteral("datePickerDay-2025-12-31"));
        // Moving by a month has to carry the year in both directions, here from December forward
        // and from January back.
        QCOMPARE(rules::moveMonth(d(2025, 12, 1), 1), d(2026, 1, 1));
        QCOMPARE(rules::moveMonth(d(2025, 1, 1), -1), d(2024, 12, 1));
    }

    void argumentErrors()
    {
        // Caught by hand so that the argument name and message can be compared as well. The
        // `QFAIL` is reached if nothing was thrown.
        try {
            // The request lists first, initial, last and selected date in that order, so here the
            // last date is one day before the first.
            checkedDatePickerRequest({d(2025, 3, 2), d(2025, 3, 2), d(2025, 3, 1), std::nullopt});
            QFAIL("lastDate before firstDate was accepted");
        } catch (const korvik::ArgumentError &error) {
            QCOMPARE(error.argument(), QStringLiteral("lastDate"));
            QCOMPARE(error.message(), QStringLiteral("Mora biti posle firstDate."));
        }
        try {
            // The selection is one day past the range. Unlike the initial date, which is clamped
            // further down, a selected date outside the range is an error.
            checkedDatePickerRequest({d(2025, 3, 1), d(2025, 3, 1), d(2025, 3, 31), d(2025, 4, 1)});
            QFAIL("selectedDate outside the range was accepted");
        } catch (const korvik::ArgumentError &error) {
            QCOMPARE(error.argument(), QStringLiteral("selectedDate"));
            QCOMPARE(error.message(), QStringLiteral("Mora biti između firstDate i lastDate."));
        }
        // The initial date of 1 September is moved to the single allowed day, and the title that
        // was left out is replaced by the default.
        const DatePickerRequest settled =
            checkedDatePickerRequest({d(2025, 3, 1), d(2025, 9, 1), d(2025, 3, 1), std::nullopt});
        QCOMPARE(settled.initialDate, d(2025, 3, 1));
        QCOMPARE(settled.title, QStringLiteral("Izaberite datum"));
        // The task is not awaited here, so the error has to leave the call itself. Were the check
        // inside a coroutine body, the exception would stay stored in the task and this line would
        // fail.
        QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError,
                                 showKorvikDatePicker(nullptr, {d(2025, 3, 2), d(2025, 3, 2), d(2025, 3, 1), {}}));
    }

    // The dialog takes the initial date, selection, first date, last date, today and title, in
    // that order. The initial date merely picks the month to show; it selects nothing.
    void keyedDaysFollowTheRange()
    {
        // A month partly in the range: days outside it are disabled buttons.
        KorvikDatePickerDialog dialog(d(2025, 3, 12), std::nullopt, d(2025, 3, 10), d(2025, 6, 30), d(2025, 3, 11),
                                      QStringLiteral("Datum izdavanja"));
        QCOMPARE(dialog.displayedMonth(), d(2025, 3, 1));
        QVERIFY(!button(dialog, QStringLiteral("datePickerDay-2025-03-09"))->isEnabled());
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-03-10"))->isEnabled());
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-03-31"))->isEnabled());
        QVERIFY(!button(dialog, QStringLiteral("datePickerDay-2025-04-01"))); // not in the shown month
        // February has no day in the range, so there is nowhere to step back to, although the
        // range starts in the middle of March.
        QVERIFY(!dialog.findChild<QToolButton *>(QStringLiteral("datePickerPreviousMonth"))->isEnabled());
        QVERIFY(!monthEntryEnabled(dialog, 2));
        QVERIFY(monthEntryEnabled(dialog, 6));
        // The month entries follow the shown year: in 2025 the range covers March to June, so both
        // February and July are disabled.
        QVERIFY(!monthEntryEnabled(dialog, 7));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("datePickerYearDropdown"))->count(), 1);
        // March 2025 starts on a Saturday and needs 6 rows, each 42 pixels high, which makes 252.
        QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("datePickerGrid"))->height(), 6 * 42);

        auto *confirm = dialog.findChild<QPushButton *>(QStringLiteral("datePickerConfirm"));
        // Without a selection there is nothing to confirm. The tap on 15 March below is what
        // enables the button.
        QVERIFY(!confirm->isEnabled());
        button(dialog, QStringLiteral("datePickerDay-2025-03-15"))->click();
        QCOMPARE(dialog.selected(), d(2025, 3, 15));
        QVERIFY(confirm->isEnabled());
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-03-15"))->isChecked());

        dialog.findChild<QToolButton *>(QStringLiteral("datePickerNextMonth"))->click();
        QCOMPARE(dialog.displayedMonth(), d(2025, 4, 1));
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-04-30"))->isEnabled());
        // Two more steps lead from April through May to June, the last month of the range, where
        // the button must go dead.
        dialog.findChild<QToolButton *>(QStringLiteral("datePickerNextMonth"))->click();
        dialog.findChild<QToolButton *>(QStringLiteral("datePickerNextMonth"))->click();
        QCOMPARE(dialog.displayedMonth(), d(2025, 6, 1));
        QVERIFY(!dialog.findChild<QToolButton *>(QStringLiteral("datePickerNextMonth"))->isEnabled());
        // Paging through months leaves the selection alone, even when the selected day is no
        // longer displayed.
        QCOMPARE(dialog.selected(), d(2025, 3, 15));
    }

    void singleDayRange()
    {
        KorvikDatePickerDialog dialog(d(2025, 3, 5), d(2025, 3, 5), d(2025, 3, 5), d(2025, 3, 5), d(2025, 3, 5),
                                      QStringLiteral("Datum"));
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-03-05"))->isEnabled());
        QVERIFY(!button(dialog, QStringLiteral("datePickerDay-2025-03-04"))->isEnabled());
        QVERIFY(!button(dialog, QStringLiteral("datePickerDay-2025-03-06"))->isEnabled());
        QVERIFY(!dialog.findChild<QToolButton *>(QStringLiteral("datePickerPreviousMonth"))->isEnabled());
        QVERIFY(!dialog.findChild<QToolButton *>(QStringLiteral("datePickerNextMonth"))->isEnabled());
        // The range holds a single month, so its entry must be the one enabled out of the twelve.
        for (int month = 1; month <= 12; ++month)
            QCOMPARE(monthEntryEnabled(dialog, month), month == 3);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("datePickerYearDropdown"))->count(), 1);
        // The selection is passed in from the start, so it can be confirmed without a tap.
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("datePickerConfirm"))->isEnabled());
    }

    void dropdownsMoveTheMonth()
    {
        KorvikDatePickerDialog dialog(d(2025, 1, 20), std::nullopt, d(2024, 6, 15), d(2026, 3, 10), d(2025, 1, 20),
                                      QStringLiteral("Datum"));
        auto *years = dialog.findChild<QComboBox *>(QStringLiteral("datePickerYearDropdown"));
        auto *months = dialog.findChild<QComboBox *>(QStringLiteral("datePickerMonthDropdown"));
        QCOMPARE(years->count(), 3);
        QCOMPARE(years->itemText(0), QStringLiteral("2024"));
        QCOMPARE(months->itemText(7), QStringLiteral("Avgust"));
        QCOMPARE(months->currentText(), QStringLiteral("Januar"));

        // `activated` is emitted by hand because changing the index from code doesn't send it. The
        // emission leaves the combo box's own index as it was, so the text checks that follow show
        // that the dialog updates the dropdowns itself.
        emit years->activated(0); // 2024 from January: raised to June
        QCOMPARE(dialog.displayedMonth(), d(2024, 6, 1));
        QCOMPARE(months->currentText(), QStringLiteral("Jun"));
        // The signal carries a row counted from 0, so 10 is November, which 2024 has in the range.
        emit months->activated(10);
        QCOMPARE(dialog.displayedMonth(), d(2024, 11, 1));
        emit years->activated(2); // 2026 from November: lowered to March
        QCOMPARE(dialog.displayedMonth(), d(2026, 3, 1));
        QCOMPARE(years->currentText(), QStringLiteral("2026"));
        emit months->activated(5); // June 2026 lies outside: nothing moves
        QCOMPARE(dialog.displayedMonth(), d(2026, 3, 1));
    }

    // The same edge as in the range table, now through the widgets: March can be opened for its
    // one usable day, while its other days stay disabled.
    void marchStaysReachableWhenTheRangeStartsOnItsLastDay()
    {
        KorvikDatePickerDialog dialog(d(2025, 4, 10), std::nullopt, d(2025, 3, 31), d(2025, 12, 31), d(2025, 4, 10),
                                      QStringLiteral("Datum"));
        QVERIFY(monthEntryEnabled(dialog, 3));
        dialog.findChild<QToolButton *>(QStringLiteral("datePickerPreviousMonth"))->click();
        QCOMPARE(dialog.displayedMonth(), d(2025, 3, 1));
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-03-31"))->isEnabled());
        QVERIFY(!button(dialog, QStringLiteral("datePickerDay-2025-03-30"))->isEnabled());
    }

    void marksTodayAndTheSelection()
    {
        KorvikDatePickerDialog dialog(d(2025, 3, 12), d(2025, 3, 20), d(2025, 1, 1), d(2025, 12, 31), d(2025, 3, 12),
                                      QStringLiteral("Datum"));
        // The expected colour is read from the dialog's palette, so the test works with whatever
        // theme is active. Today gets it as a border, the selection as a background, and a plain
        // day not at all.
        const QColor primary = dialog.palette().color(QPalette::Highlight);
        const QString todayStyle = button(dialog, QStringLiteral("datePickerDay-2025-03-12"))->styleSheet();
        const QString selectedStyle = button(dialog, QStringLiteral("datePickerDay-2025-03-20"))->styleSheet();
        const QString plainStyle = button(dialog, QStringLiteral("datePickerDay-2025-03-13"))->styleSheet();
        QVERIFY(todayStyle.contains(QStringLiteral("border: 1px solid ") + primary.name()));
        QVERIFY(selectedStyle.contains(QStringLiteral("background: ") + primary.name()));
        QVERIFY(!plainStyle.contains(primary.name()));
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-03-20"))->isChecked());
        // The button is announced with the full date in Serbian Latin script, not just the day
        // number.
        QCOMPARE(button(dialog, QStringLiteral("datePickerDay-2025-03-20"))->accessibleName(),
                 QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia)
                     .toString(d(2025, 3, 20), QLocale::LongFormat));

        // Selecting today turns its ring into the filled selection.
        button(dialog, QStringLiteral("datePickerDay-2025-03-12"))->click();
        QVERIFY(button(dialog, QStringLiteral("datePickerDay-2025-03-12"))
                    ->styleSheet()
                    .contains(QStringLiteral("background: ") + primary.name()));
        // One day at most is selected, so choosing another must also uncheck the previous button.
        QVERIFY(!button(dialog, QStringLiteral("datePickerDay-2025-03-20"))->isChecked());
    }

    void navigationBarWrapsWhenNarrow()
    {
        KorvikDatePickerDialog dialog(d(2025, 3, 12), std::nullopt, d(2025, 1, 1), d(2025, 12, 31), d(2025, 3, 12),
                                      QStringLiteral("Datum"));
        auto *bar = dialog.findChild<QWidget *>(QStringLiteral("datePickerNavigationBar"));
        auto *previous = dialog.findChild<QToolButton *>(QStringLiteral("datePickerPreviousMonth"));
        auto *next = dialog.findChild<QToolButton *>(QStringLiteral("datePickerNextMonth"));
        auto *month = dialog.findChild<QWidget *>(QStringLiteral("datePickerMonthDropdownFrame"));
        QVERIFY(bar && month);
        // The wide case below uses the full 420 pixels, the most the dialog may grow to.
        QVERIFY(dialog.maximumWidth() <= 420);
        dialog.show();
        dialog.resize(420, dialog.height());
        // Layouts are applied through the event loop after a resize, so the width is polled. The
        // bar gets the dialog's width less 48 pixels: 372 here and 282 in the narrow case.
        QTRY_COMPARE(bar->width(), 420 - 48);
        // With enough room the arrow and the month dropdown share a row, so their vertical centres
        // agree.
        QCOMPARE(previous->geometry().center().y(), month->geometry().center().y());
        QVERIFY(previous->geometry().right() < month->geometry().left());
        dialog.resize(330, dialog.height());
        QTRY_COMPARE(bar->width(), 330 - 48);
        // In the narrow layout the arrow sits entirely below the month dropdown. It is polled as
        // well, since children may move after the bar has its width.
        QTRY_VERIFY(previous->geometry().top() > month->geometry().bottom());
        QVERIFY(next->geometry().left() > previous->geometry().right());
    }

    void confirmGivesTheTappedDay()
    {
        QWidget host;
        // The call runs as far as showing the dialog and then returns an unfinished task, so the
        // test can find the dialog under the host and operate it before waiting.
        auto task = showKorvikDatePicker(&host, {d(2025, 1, 1), d(2025, 12, 24), d(2026, 1, 31), std::nullopt},
                                         d(2025, 12, 24));
        auto *dialog = host.findChild<KorvikDatePickerDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Izaberite datum"));
        QVERIFY(!dialog->selected()); // the initial day is not preselected
        // 24 December is the initial date, so one step crosses into the next year, which the range
        // reaches until 31 January.
        dialog->findChild<QToolButton *>(QStringLiteral("datePickerNextMonth"))->click();
        QCOMPARE(dialog->displayedMonth(), d(2026, 1, 1));
        dialog->findChild<QToolButton *>(QStringLiteral("datePickerDay-2026-01-07"))->click();
        dialog->findChild<QPushButton *>(QStringLiteral("datePickerConfirm"))->click();
        // Waiting comes last: it blocks until the task finishes, and the task finishes once the
        // dialog has been closed by the click above.
        QCOMPARE(QCoro::waitFor(std::move(task)), d(2026, 1, 7));
    }

    // A tap changes just the dialog's own selection. Cancelling must drop it and return an empty
    // optional, which callers can tell apart from a date.
    void cancelGivesNothingEvenAfterATap()
    {
        QWidget host;
        auto task = showKorvikDatePicker(&host, {d(2025, 1, 1), d(2025, 3, 3), d(2025, 12, 31), std::nullopt});
        auto *dialog = host.findChild<KorvikDatePickerDialog *>();
        QVERIFY(dialog);
        dialog->findChild<QToolButton *>(QStringLiteral("datePickerDay-2025-03-04"))->click();
        dialog->findChild<QPushButton *>(QStringLiteral("datePickerCancel"))->click();
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<QDate>());
    }
};

KORVIK_TEST_MAIN(KorvikDatePickerTest)
#include "korvik_date_picker_test.moc"
