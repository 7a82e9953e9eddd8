/*
 * Validates a date request, then shows the dialog and awaits its answer. The checking is done in a
 * plain function, which hands the settled request to a coroutine that creates the dialog, waits
 * for its finished signal and disposes of it. A cancelled dialog and one already destroyed on
 * resumption both give an empty result.
 */
#include "core/forms/date_picker/korvik_date_picker.h"

#include "core/errors/errors.h"
#include "core/forms/date_picker/date_picker_rules.h"
#include "core/forms/date_picker/korvik_date_picker_dialog.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace korvik::forms {

namespace {

// Parameters are taken by value, since the coroutine outlives the call that started it and
// references could dangle.
QCoro::Task<std::optional<QDate>> runDatePicker(QPointer<QWidget> context, DatePickerRequest request, QDate today)
{
    QPointer<KorvikDatePickerDialog> dialog = new KorvikDatePickerDialog(
        request.initialDate, request.selectedDate, request.firstDate, request.lastDate, today, request.title, context);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<QDate> chosen = result == QDialog::Accepted ? dialog->selected() : std::nullopt;
    // The coroutine may be running inside the dialog's own finished signal, so deletion is left to
    // the event loop.
    dialog->deleteLater();
    co_return chosen;
}

} // namespace

DatePickerRequest checkedDatePickerRequest(DatePickerRequest request)
{
    if (request.lastDate < request.firstDate)
        throw korvik::ArgumentError(QStringLiteral("lastDate"), QStringLiteral("Mora biti posle firstDate."));
    // Clamping needs ordered bounds, so it follows the range check; a one-day range passes.
    request.initialDate = date_picker_rules::clampDate(request.initialDate, request.firstDate, request.lastDate);
    if (request.selectedDate && (*request.selectedDate < request.firstDate || *request.selectedDate > request.lastDate))
        throw korvik::ArgumentError(QStringLiteral("selectedDate"),
                                    QStringLiteral("Mora biti između firstDate i lastDate."));
    return request;
}

QCoro::Task<std::optional<QDate>> showKorvikDatePicker(QWidget *context, DatePickerRequest request,
                                                       std::optional<QDate> today)
{
    // Not a coroutine itself, so that a bad request throws here and not at the first await.
    DatePickerRequest checked = checkedDatePickerRequest(std::move(request));
    return runDatePicker(QPointer<QWidget>(context), std::move(checked), today.value_or(QDate::currentDate()));
}

} // namespace korvik::forms
