/*
 * Offers the payment terms in a drop-down, shows the resulting due date below it and reports the
 * user's choice. m_term is the single source of truth: setTerm, setIssueDate and choose change the
 * state, and refresh() derives the entries, the selection and the due line from it. A user's
 * choice goes through onActivated to choose(), which alone emits termChanged. Picking a date takes
 * the longer path through the pickDueDate coroutine and ends in choose() only when a date was
 * confirmed.
 */
#include "features/invoices/presentation/editor/invoice_payment_terms_field.h"

#include "app/design/field_wheel.h"
#include "app/hooks/task_runner.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/required_field_label.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace korvik::invoices {

InvoicePaymentTermsField::InvoicePaymentTermsField(bool defaultsMode, QWidget *parent)
    : forms::FormField(new QComboBox, parent), m_defaultsMode(defaultsMode),
      m_dropDown(static_cast<QComboBox *>(input())), m_dueLine(new QLabel(this)), m_issueDate(QDate::currentDate()),
      m_picker([](QWidget *context, forms::DatePickerRequest request) {
          return forms::showKorvikDatePicker(context, std::move(request));
      })
{
    setObjectName(QStringLiteral("invoicePaymentTermsField"));
    m_dropDown->setObjectName(QStringLiteral("invoicePaymentTerms"));
    design::takeWheelOnlyWhenFocused(m_dropDown);
    m_dropDown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString label = defaultsMode ? QStringLiteral("Podrazumevani rok plaćanja") : QStringLiteral("Rok plaćanja");
    setLabelText(label);
    setCustomLabel(new forms::RequiredFieldLabel(label));
    // The validator ignores the text it is given and judges m_term, since an unset term also has
    // an entry in the list.
    setValidator([this](const std::optional<QString> &) { return validationMessage(); });

    m_dueLine->setObjectName(QStringLiteral("invoiceDueDateLine"));
    m_dueLine->setProperty("textStyle", QStringLiteral("bodySmall"));
    // Under the drop-down, above the error text.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->indexOf(m_dropDown) + 1, m_dueLine);

    // activated fires only for user action, and also when the current entry is chosen again. That
    // lets the user reopen the date picker while a picked date is already selected.
    connect(m_dropDown, &QComboBox::activated, this, &InvoicePaymentTermsField::onActivated);
    refresh();
}

void InvoicePaymentTermsField::setTerm(const InvoicePaymentTerm &term)
{
    if (term == m_term)
        return;
    m_term = term;
    refresh();
}

void InvoicePaymentTermsField::setIssueDate(QDate issueDate)
{
    if (issueDate == m_issueDate)
        return;
    m_issueDate = issueDate;
    refresh();
}

void InvoicePaymentTermsField::setChangeable(bool changeable)
{
    m_dropDown->setEnabled(changeable);
}

void InvoicePaymentTermsField::setDatePicker(DatePicker picker)
{
    m_picker = std::move(picker);
}

std::optional<QString> InvoicePaymentTermsField::validationMessage() const
{
    if (!m_defaultsMode && m_term.isUnset())
        return QStringLiteral("Izaberite datum dospeća");
    return std::nullopt;
}

forms::DatePickerRequest InvoicePaymentTermsField::pickRequest() const
{
    const QDate day = m_term.dueDate(m_issueDate).value_or(m_issueDate);
    forms::DatePickerRequest request;
    // The range widens to hold the day: one in 1850 gives 1 January 1850 to 31 December 2200, one
    // in 2024 gives 1900 to 2200.
    request.firstDate = QDate(std::min(1900, day.year()), 1, 1);
    request.lastDate = QDate(std::max(2200, day.year()), 12, 31);
    request.initialDate = day;
    request.selectedDate = day;
    return request;
}

void InvoicePaymentTermsField::refresh()
{
    const QList<InvoicePaymentTermEntry> entries = invoicePaymentTermEntries(m_term);
    // Refilling the drop-down moves its current index, and listeners should not take that for a
    // choice.
    const QSignalBlocker blocker(m_dropDown);
    QList<InvoicePaymentTermEntry> shown;
    // Reads back what the drop-down holds now, so it is refilled only when a value or label
    // differs.
    for (int i = 0; i < m_dropDown->count(); ++i)
        shown.append({m_dropDown->itemData(i).toInt(), m_dropDown->itemText(i)});
    const qsizetype chosen = invoicePaymentTermEntryIndex(entries, m_term);
    // The last entry reads as the picked date while it is the chosen one.
    QList<InvoicePaymentTermEntry> wanted = entries;
    // Needs at least one entry, with the date entry in last place.
    wanted.last().label = invoicePaymentTermPickLabel(m_term);
    if (shown != wanted) {
        m_dropDown->clear();
        for (const InvoicePaymentTermEntry &entry : wanted)
            m_dropDown->addItem(entry.label, entry.value);
    }
    // Set even when the entries are unchanged, which undoes a selection that the user made but
    // m_term does not share.
    m_dropDown->setCurrentIndex(int(chosen));

    const std::optional<QDate> due = m_defaultsMode ? std::nullopt : m_term.dueDate(m_issueDate);
    m_dueLine->setText(due ? QStringLiteral("Datum dospeća: ") + formatters::formatDate(*due) : QString());
    m_dueLine->setVisible(due.has_value());
}

void InvoicePaymentTermsField::onActivated(int index)
{
    const int value = m_dropDown->itemData(index).toInt();
    // The two special values are tested before ofDays, which would otherwise take them for numbers
    // of days. In defaults mode the date entry stands for an unset term, so no picker opens.
    if (value == InvoicePaymentTermEntry::pickDateValue && !m_defaultsMode) {
        // Shows the current term until a date is confirmed.
        refresh();
        app::startTask(pickDueDate());
        return;
    }
    if (value == InvoicePaymentTermEntry::pickDateValue)
        choose(InvoicePaymentTerm::unset());
    else if (value == InvoicePaymentTerm::noDeadlineDays)
        choose(InvoicePaymentTerm::none());
    else
        choose(InvoicePaymentTerm::ofDays(value));
}

void InvoicePaymentTermsField::choose(const InvoicePaymentTerm &term)
{
    // Stored before the signal, so an owner that answers with setTerm and the same term hits the
    // early return there.
    m_term = term;
    refresh();
    emit termChanged(term);
}

QCoro::Task<> InvoicePaymentTermsField::pickDueDate()
{
    QPointer<InvoicePaymentTermsField> self(this);
    // A copy in this frame: the field, and the picker it holds, may be gone when it resumes.
    const DatePicker picker = m_picker;
    const std::optional<QDate> picked = co_await picker(this, pickRequest());
    // A cancelled picker needs no repair, because onActivated has already put the drop-down back
    // to the current term.
    if (!self || !picked)
        co_return;
    choose(InvoicePaymentTerm::manual(*picked));
}

} // namespace korvik::invoices
