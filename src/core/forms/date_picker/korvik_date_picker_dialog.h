#pragma once

#include <QDate>
#include <QDialog>

#include <optional>

class QComboBox;
class QGridLayout;
class QPushButton;
class QToolButton;
class QWidget;

namespace korvik::forms {

// The application's one date picker: a month grid with month and year dropdowns limited to
// a range of calendar days, and an explicit confirm button. Show it through
// showKorvikDatePicker, which checks the arguments first.
class KorvikDatePickerDialog : public QDialog
{
    Q_OBJECT

public:
    // initialDate must already lie in the range; it only decides the first month shown.
    KorvikDatePickerDialog(QDate initialDate, std::optional<QDate> selectedDate, QDate firstDate, QDate lastDate,
                           QDate today, const QString &title, QWidget *parent = nullptr);

    QDate displayedMonth() const { return m_displayedMonth; }
    std::optional<QDate> selected() const { return m_selected; }

private:
    void showMonth(QDate month);
    void selectDay(QDate day);
    void rebuildGrid();
    void refreshNavigation();
    QWidget *framed(QComboBox *dropdown);
    QString dayStyle(QDate day) const;

    const QDate m_firstDate;
    const QDate m_lastDate;
    const QDate m_today;
    QDate m_displayedMonth;
    std::optional<QDate> m_selected;

    QComboBox *m_monthDropdown = nullptr;
    QComboBox *m_yearDropdown = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QPushButton *m_confirmButton = nullptr;
};

} // namespace korvik::forms
