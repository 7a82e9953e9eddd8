/*
 * Builds a month calendar dialog whose whole state is the displayed month, the selected day and
 * the fixed range. Arrows and dropdowns lead to showMonth, which rebuilds the day buttons and then
 * refreshes the navigation; a click on a day leads to selectDay, which only restyles the existing
 * buttons. Which months and days are reachable is decided by date_picker_rules, and the dialog
 * applies the answers as enabled or disabled widgets. The navigation bar rearranges itself by
 * width, independently of that state.
 */
#include "core/forms/date_picker/korvik_date_picker_dialog.h"

#include "core/forms/date_picker/date_picker_rules.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::forms {

namespace {

namespace rules = date_picker_rules;

constexpr int maxDialogWidth = 420;
// Compared with the bar's own width, not the dialog's, which is wider by the layout margins.
constexpr int oneRowMinimumWidth = 310;
constexpr int yearDropdownWidth = 96;
constexpr int dropdownFrameHeight = 44;
// An upper bound in pixels, turned into a number of visible entries in the constructor.
constexpr int dropdownMenuMaxHeight = 340;
constexpr int rowHeight = 42;
// Must stay below rowHeight: 38 in a 42 pixel row leaves 4 pixels between the buttons of two
// weeks.
constexpr int dayButtonSize = 38;

// Ordered by month, so an index is the month number minus one; the dropdown handlers and
// refreshNavigation rely on that.
const QStringList &monthNames()
{
    static const QStringList names{
        QStringLiteral("Januar"),    QStringLiteral("Februar"), QStringLiteral("Mart"),     QStringLiteral("April"),
        QStringLiteral("Maj"),       QStringLiteral("Jun"),     QStringLiteral("Jul"),      QStringLiteral("Avgust"),
        QStringLiteral("Septembar"), QStringLiteral("Oktobar"), QStringLiteral("Novembar"), QStringLiteral("Decembar"),
    };
    return names;
}

// The weekday header and the day grid both take their first weekday from this locale; with
// different ones the days would stand under the wrong names.
QLocale serbian()
{
    return QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
}

// One row (previous, month, year, next) when there is room, else the dropdowns above the
// two buttons at the two ends. Measured on the width the dialog gives the bar.
class NavigationBar : public QWidget
{
public:
    NavigationBar(QWidget *month, QWidget *year, QWidget *previous, QWidget *next, QWidget *parent)
        : QWidget(parent), m_month(month), m_year(year), m_previous(previous), m_next(next),
          m_layout(new QGridLayout(this))
    {
        setObjectName(QStringLiteral("datePickerNavigationBar"));
        // Keeps the layout from imposing its own minimum on the bar. Otherwise the one-row
        // arrangement would stop the bar from shrinking to the width at which it switches to two
        // rows.
        m_layout->setSizeConstraint(QLayout::SetNoConstraint);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setHorizontalSpacing(8);
        m_layout->setVerticalSpacing(8);
        // No width is known yet, so one row is assumed until the first resize event.
        arrange(true);
    }

    // As narrow as the two-row arrangement allows, so that the dialog can shrink into it.
    QSize minimumSizeHint() const override
    {
        // width() serves as the year's minimum only because its frame has a fixed width, set
        // before the bar is created.
        const int dropdowns = m_month->minimumSizeHint().width() + m_layout->horizontalSpacing() + m_year->width();
        const int buttons = m_previous->sizeHint().width() + m_layout->horizontalSpacing() + m_next->sizeHint().width();
        // The wider of the two rows decides the width, while the height comes from the layout and
        // so follows the current arrangement.
        return QSize(qMax(dropdowns, buttons), QWidget::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width() >= oneRowMinimumWidth);
    }

private:
    // Moves the same four widgets between the two arrangements. It runs on every resize, so it
    // returns early unless the arrangement really changes.
    void arrange(bool oneRow)
    {
        // m_oneRow starts as true, so without m_arranged the constructor's arrange(true) would
        // return here and leave the layout empty.
        if (m_arranged && oneRow == m_oneRow)
            return;
        m_arranged = true;
        m_oneRow = oneRow;
        // Taking a widget out of the layout does not delete it; each is added again below at its
        // new cell.
        for (QWidget *widget : {m_month, m_year, m_previous, m_next})
            m_layout->removeWidget(widget);
        // Stretch belongs to the column, not to the widget in it, and would survive from the
        // previous arrangement.
        for (int column = 0; column < 4; ++column)
            m_layout->setColumnStretch(column, 0);
        if (oneRow) {
            m_layout->addWidget(m_previous, 0, 0);
            m_layout->addWidget(m_month, 0, 1);
            m_layout->addWidget(m_year, 0, 2);
            m_layout->addWidget(m_next, 0, 3);
            // The month dropdown takes all spare width; the year and the arrows keep theirs.
            m_layout->setColumnStretch(1, 1);
        } else {
            // The month spans the stretching middle column, which in the second row stays empty
            // and pushes the two buttons apart.
            m_layout->addWidget(m_month, 0, 0, 1, 2);
            m_layout->addWidget(m_year, 0, 2);
            m_layout->addWidget(m_previous, 1, 0, Qt::AlignLeft);
            m_layout->addWidget(m_next, 1, 2, Qt::AlignRight);
            m_layout->setColumnStretch(1, 1);
        }
    }

    // These widgets are owned through Qt's parent chain, so the bar has nothing to delete.
    QWidget *m_month;
    QWidget *m_year;
    QWidget *m_previous;
    QWidget *m_next;
    QGridLayout *m_layout;
    bool m_arranged = false;
    bool m_oneRow = true;
};

// The app theme sizes its font in pixels, where pointSizeF() is -1.
QFont scaled(QFont font, double factor)
{
    // Keeps the unit the font came with. Pixel sizes are rounded to whole pixels: 14 scaled by 1.5
    // gives 21, and 13 scaled by 0.85 gives 11.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

} // namespace

// Creates the widgets, connects them and fills in the month last. It expects an ordered range with
// initialDate inside it, as checkedDatePickerRequest delivers; a year outside the range would have
// no entry in the year dropdown.
KorvikDatePickerDialog::KorvikDatePickerDialog(QDate initialDate, std::optional<QDate> selectedDate, QDate firstDate,
                                               QDate lastDate, QDate today, const QString &title, QWidget *parent)
    : QDialog(parent), m_firstDate(firstDate), m_lastDate(lastDate), m_today(today),
      m_displayedMonth(QDate(initialDate.year(), initialDate.month(), 1)), m_selected(selectedDate)
{
    setObjectName(QStringLiteral("korvikDatePicker"));
    setWindowTitle(title);
    setModal(true);
    setMaximumWidth(maxDialogWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("datePickerTitle"));
    QFont headingFont = heading->font();
    headingFont = scaled(headingFont, 1.5);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_monthDropdown = new QComboBox(this);
    m_monthDropdown->setObjectName(QStringLiteral("datePickerMonthDropdown"));
    m_monthDropdown->setAccessibleName(QStringLiteral("Mesec"));
    // Single months must be disabled one by one, which needs QStandardItem; refreshNavigation
    // casts the model back to this type, so the two must change together.
    auto *months = new QStandardItemModel(m_monthDropdown);
    for (const QString &name : monthNames())
        months->appendRow(new QStandardItem(name));
    m_monthDropdown->setModel(months);

    m_yearDropdown = new QComboBox(this);
    m_yearDropdown->setObjectName(QStringLiteral("datePickerYearDropdown"));
    m_yearDropdown->setAccessibleName(QStringLiteral("Godina"));
    // The year is also stored as item data, which the year handler reads and refreshNavigation
    // searches, so neither depends on the entry's text or position.
    for (int year = firstDate.year(); year <= lastDate.year(); ++year)
        m_yearDropdown->addItem(QString::number(year), year);

    for (QComboBox *dropdown : {m_monthDropdown, m_yearDropdown}) {
        dropdown->setFrame(false);
        const int itemHeight = dropdown->fontMetrics().height() + 12;
        // With a font 18 pixels high an entry counts as 30, so 340 / 30 gives 11 visible entries;
        // qMax keeps at least one for very large fonts.
        dropdown->setMaxVisibleItems(qMax(1, dropdownMenuMaxHeight / itemHeight));
    }

    m_previousButton = new QToolButton(this);
    m_previousButton->setObjectName(QStringLiteral("datePickerPreviousMonth"));
    m_previousButton->setToolTip(QStringLiteral("Prethodni mesec"));
    m_previousButton->setAccessibleName(QStringLiteral("Prethodni mesec"));
    m_previousButton->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_nextButton = new QToolButton(this);
    m_nextButton->setObjectName(QStringLiteral("datePickerNextMonth"));
    m_nextButton->setToolTip(QStringLiteral("Sledeći mesec"));
    m_nextButton->setAccessibleName(QStringLiteral("Sledeći mesec"));
    m_nextButton->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));

    QWidget *yearFrame = framed(m_yearDropdown);
    yearFrame->setFixedWidth(yearDropdownWidth);
    layout->addWidget(new NavigationBar(framed(m_monthDropdown), yearFrame, m_previousButton, m_nextButton, this));

    const QLocale locale = serbian();
    auto *weekdays = new QWidget(this);
    weekdays->setObjectName(QStringLiteral("datePickerWeekdays"));
    auto *weekdayLayout = new QGridLayout(weekdays);
    weekdayLayout->setContentsMargins(0, 0, 0, 0);
    const int firstDay = int(locale.firstDayOfWeek());
    for (int column = 0; column < 7; ++column) {
        // With Monday first (1), columns 0 to 6 give days 1 to 7. With Sunday first (7), column 0
        // gives 7 and column 1 wraps to 1.
        const int day = (firstDay - 1 + column) % 7 + 1; // Qt counts Monday = 1 .. Sunday = 7
        auto *label = new QLabel(locale.dayName(day, QLocale::NarrowFormat), weekdays);
        label->setAlignment(Qt::AlignCenter);
        QFont small = label->font();
        small = scaled(small, 0.85);
        label->setFont(small);
        weekdayLayout->addWidget(label, 0, column);
        // Equal stretch here and in the day grid keeps each name above its column of days.
        weekdayLayout->setColumnStretch(column, 1);
    }
    layout->addWidget(weekdays);

    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("datePickerGrid"));
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(0);
    for (int column = 0; column < 7; ++column)
        m_gridLayout->setColumnStretch(column, 1);
    layout->addWidget(m_grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Odustani"), this);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    cancel->setFlat(true);
    // The application style sheet draws buttons filled unless they opt out.
    cancel->setProperty("variant", QStringLiteral("text"));
    // An auto-default button becomes the default while it has focus; turning that off keeps Enter
    // from choosing cancel.
    cancel->setAutoDefault(false);
    m_confirmButton = new QPushButton(QStringLiteral("Izaberi"), this);
    m_confirmButton->setObjectName(QStringLiteral("datePickerConfirm"));
    m_confirmButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirmButton);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepting requires a day even though the button is disabled without one, so confirming here
    // cannot close the dialog with an empty selection.
    connect(m_confirmButton, &QPushButton::clicked, this, [this] {
        if (m_selected)
            accept();
    });
    connect(m_previousButton, &QToolButton::clicked, this, [this] {
        if (rules::canGoToPreviousMonth(m_displayedMonth, m_firstDate, m_lastDate))
            showMonth(rules::moveMonth(m_displayedMonth, -1));
    });
    connect(m_nextButton, &QToolButton::clicked, this, [this] {
        if (rules::canGoToNextMonth(m_displayedMonth, m_firstDate, m_lastDate))
            showMonth(rules::moveMonth(m_displayedMonth, 1));
    });
    // activated fires only on the user's choice, not on setCurrentIndex, so refreshNavigation can
    // set the dropdowns without re-entering these handlers.
    connect(m_monthDropdown, &QComboBox::activated, this, [this](int index) {
        if (rules::monthIntersectsRange(m_displayedMonth.year(), index + 1, m_firstDate, m_lastDate))
            showMonth(QDate(m_displayedMonth.year(), index + 1, 1));
        else
            refreshNavigation();
    });
    // Every listed year overlaps the range, and the month is adjusted to fit, so no rejection
    // branch is needed here.
    connect(m_yearDropdown, &QComboBox::activated, this, [this](int index) {
        const int year = m_yearDropdown->itemData(index).toInt();
        showMonth(rules::monthAfterYearChange(year, m_displayedMonth.month(), m_firstDate, m_lastDate));
    });

    // Must come last: it uses the grid, both dropdowns, the arrows and the confirm button.
    showMonth(m_displayedMonth);
}

// Wraps a dropdown in a bordered frame of fixed height and returns the frame, which becomes the
// dropdown's parent. The border belongs to the frame because the dropdown's own one is switched
// off.
QWidget *KorvikDatePickerDialog::framed(QComboBox *dropdown)
{
    auto *frame = new QFrame(this);
    // Set before the style sheet, whose selector uses this name to keep the border off the widgets
    // inside the frame.
    frame->setObjectName(dropdown->objectName() + QStringLiteral("Frame"));
    frame->setFixedHeight(dropdownFrameHeight);
    // QPalette has no outline-variant role; the on-background colour stands in for it.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                             .arg(frame->objectName(), palette().color(QPalette::WindowText).name()));
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(8, 0, 4, 0);
    frameLayout->addWidget(dropdown);
    return frame;
}

// The common path for every change of month. Any day of the month may be passed, as it is reduced
// to the first; the selected day is kept even when it lies in another month.
void KorvikDatePickerDialog::showMonth(QDate month)
{
    m_displayedMonth = QDate(month.year(), month.month(), 1);
    rebuildGrid();
    refreshNavigation();
}

void KorvikDatePickerDialog::selectDay(QDate day)
{
    // Repeats the range test behind the disabled buttons, so m_selected cannot leave the range
    // through this method.
    if (day < m_firstDate || day > m_lastDate)
        return;
    m_selected = day;
    // Restyled in place: the clicked button is still inside its signal and must survive.
    for (QToolButton *button : m_grid->findChildren<QToolButton *>()) {
        const QDate shown = button->property("day").toDate();
        // A click toggles a checkable button, so clicking the selected day again would uncheck it;
        // this sets it back.
        button->setChecked(shown == day);
        button->setStyleSheet(dayStyle(shown));
    }
    // The first selected day enables the confirm button here.
    refreshNavigation();
}

// Brings the arrows, both dropdowns and the confirm button in line with m_displayedMonth and
// m_selected. Call it after either changes, or to undo a dropdown choice that was refused.
void KorvikDatePickerDialog::refreshNavigation()
{
    m_previousButton->setEnabled(rules::canGoToPreviousMonth(m_displayedMonth, m_firstDate, m_lastDate));
    m_nextButton->setEnabled(rules::canGoToNextMonth(m_displayedMonth, m_firstDate, m_lastDate));

    auto *months = static_cast<QStandardItemModel *>(m_monthDropdown->model());
    for (int month = 1; month <= 12; ++month)
        months->item(month - 1)->setEnabled(
            rules::monthIntersectsRange(m_displayedMonth.year(), month, m_firstDate, m_lastDate));
    m_monthDropdown->setCurrentIndex(m_displayedMonth.month() - 1);
    m_yearDropdown->setCurrentIndex(m_yearDropdown->findData(m_displayedMonth.year()));

    m_confirmButton->setEnabled(m_selected.has_value());
}

// Selection is tested before today, so today loses its outline once selected. The result depends
// on m_selected, which must therefore be updated before the buttons are restyled.
QString KorvikDatePickerDialog::dayStyle(QDate day) const
{
    const QPalette colours = palette();
    // Half the side as radius makes the square button round: 38 / 2 = 19.
    const QString shape = QStringLiteral("border-radius: %1px; ").arg(dayButtonSize / 2);
    if (m_selected && day == *m_selected)
        return QStringLiteral("QToolButton { %1 background: %2; color: %3; border: none; }")
            .arg(shape, colours.color(QPalette::Highlight).name(), colours.color(QPalette::HighlightedText).name());
    if (day == m_today)
        return QStringLiteral("QToolButton { %1 border: 1px solid %2; color: %3; background: transparent; }")
            .arg(shape, colours.color(QPalette::Highlight).name(), colours.color(QPalette::Text).name());
    return QStringLiteral("QToolButton { %1 border: none; color: %2; background: transparent; }"
                          "QToolButton:disabled { color: %3; }")
        .arg(shape, colours.color(QPalette::Text).name(), colours.color(QPalette::Disabled, QPalette::Text).name());
}

// Replaces all day buttons with those of m_displayedMonth. It deletes the old ones at once, so it
// must not be reached from a day button's own click; selectDay restyles instead.
void KorvikDatePickerDialog::rebuildGrid()
{
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted; takeAt returns null once the
        // layout is empty, which ends the loop.
        delete item->widget();
        delete item;
    }
    const Qt::DayOfWeek firstDayOfWeek = serbian().firstDayOfWeek();
    const int leading = rules::leadingEmptyCells(m_displayedMonth, firstDayOfWeek);
    const int days = rules::daysInMonth(m_displayedMonth.year(), m_displayedMonth.month());
    const int rows = rules::gridRows(m_displayedMonth, firstDayOfWeek);
    const QLocale locale = serbian();

    for (int index = 0; index < days; ++index) {
        const QDate day = m_displayedMonth.addDays(index);
        auto *button = new QToolButton(m_grid);
        button->setObjectName(rules::dayKey(day));
        // selectDay reads this property to learn which day each button stands for.
        button->setProperty("day", day);
        button->setText(QString::number(day.day()));
        button->setFixedSize(dayButtonSize, dayButtonSize);
        button->setCheckable(true);
        button->setChecked(m_selected && day == *m_selected);
        // Days outside the range stay visible but cannot be clicked.
        button->setEnabled(!(day < m_firstDate) && !(day > m_lastDate));
        button->setAccessibleName(locale.toString(day, QLocale::LongFormat));
        button->setStyleSheet(dayStyle(day));
        connect(button, &QToolButton::clicked, this, [this, day] { selectDay(day); });
        // For March 2025 with Monday first, leading is 5: the 1st lands in row 0, column 5, the
        // 3rd in cell 7, so row 1, column 0, and the 31st in cell 35, row 5.
        const int cell = leading + index;
        m_gridLayout->addWidget(button, cell / 7, cell % 7, Qt::AlignCenter);
    }
    // The layout remembers minimum heights between months, so rows the new month does not use are
    // reset to 0. Six rows suffice, since at most 6 + 31 = 37 cells are needed.
    for (int row = 0; row < 6; ++row)
        m_gridLayout->setRowMinimumHeight(row, row < rows ? rowHeight : 0);
    // The grid's height follows the number of weeks: 168 pixels for four rows, 252 for six.
    m_grid->setFixedHeight(rows * rowHeight);
}

} // namespace korvik::forms
