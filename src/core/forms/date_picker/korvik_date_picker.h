#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace korvik::forms {

struct DatePickerRequest
{
    QDate firstDate;
    QDate initialDate;
    QDate lastDate;
    std::optional<QDate> selectedDate;
    QString title = QStringLiteral("Izaberite datum");
};

// Checks a request and settles it: the initial day clamped into the range. Throws
// korvik::ArgumentError for "lastDate" before "firstDate", or a "selectedDate" outside.
DatePickerRequest checkedDatePickerRequest(DatePickerRequest request);

// Opens the application's date picker over context (window-modal, opened with open(), never
// exec()) and gives the confirmed day, or nothing when the user cancelled. Argument errors
// are thrown at the call, before any dialog exists. Dates from a QDateTime go through
// date_picker_rules::calendarDay first. today defaults to the current local day.
QCoro::Task<std::optional<QDate>> showKorvikDatePicker(QWidget *context, DatePickerRequest request,
                                                       std::optional<QDate> today = std::nullopt);

} // namespace korvik::forms
