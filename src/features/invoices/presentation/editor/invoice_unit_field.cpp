/*
 * Lets the user pick a unit of measure from a list or type one into a dialog. The chosen unit
 * lives in m_unit, and the drop-down is only a picture of it: rebuild() derives the entries and
 * the current index from m_unit and the history. A pick runs through onActivated(), which either
 * stores the unit and emits the signals or starts chooseCustomUnit(). That coroutine waits for the
 * dialog's answer and then takes the same store, rebuild, emit path.
 */
#include "features/invoices/presentation/editor/invoice_unit_field.h"

#include "app/design/field_wheel.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "core/forms/ui/confirmation_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::navigation::RouteSpec;

namespace {

// Leaves by popping its route: cancel pops without a value, apply pops with the trimmed text as a
// QVariant. askCustomUnit() tells the two apart by the validity of that value.
QWidget *buildCustomUnitDialog()
{
    const QString key = QStringLiteral("customUnitDialog");
    QFrame *card = forms::makeDialogCard(QStringLiteral("Druga jedinica mere"), key);
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    auto *label = new QLabel(QStringLiteral("Jedinica mere"), card);
    label->setProperty("role", QStringLiteral("fieldLabel"));
    auto *input = new QLineEdit(card);
    input->setObjectName(QStringLiteral("customUnitInput"));
    label->setBuddy(input);
    column->addWidget(label);
    column->addWidget(input);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Odustani"), card);
    cancel->setObjectName(key + QStringLiteral("-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *apply = new QPushButton(QStringLiteral("Primeni"), card);
    apply->setObjectName(key + QStringLiteral("-apply"));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, card, [card] {
        if (Navigator *navigator = Navigator::of(card))
            navigator->pop();
    });
    auto applyUnit = [card, input] {
        // Blank input keeps the dialog open, so a unit popped from here has at least one visible
        // character.
        const QString unit = input->text().trimmed();
        if (unit.isEmpty())
            return;
        if (Navigator *navigator = Navigator::of(card))
            navigator->pop(QVariant(unit));
    };
    QObject::connect(apply, &QPushButton::clicked, card, applyUnit);
    QObject::connect(input, &QLineEdit::returnPressed, card, applyUnit);
    // The page stack focuses the dialog's route once it is shown; the field takes the focus
    // on the turn after that.
    QMetaObject::invokeMethod(
        input, [input] { input->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    return card;
}

} // namespace

// The leading NUL character keeps this value apart from a unit a user really names "custom".
QString InvoiceUnitField::customEntryValue()
{
    return QChar(u'\0') + QStringLiteral("custom");
}

InvoiceUnitField::InvoiceUnitField(QWidget *parent)
    : forms::FormField(new QComboBox, parent), m_dropDown(static_cast<QComboBox *>(input()))
{
    setObjectName(QStringLiteral("itemUnitField"));
    design::takeWheelOnlyWhenFocused(m_dropDown);
    m_dropDown->setObjectName(QStringLiteral("itemUnit"));
    m_dropDown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLabelText(QStringLiteral("Jedinica mere"));
    // Checks m_unit and ignores the text handed in, because the drop-down also has an entry that
    // is no unit and may show no entry at all.
    setValidator([this](const std::optional<QString> &) { return validationMessage(m_unit); });
    // activated fires for the user's picks only, so the index changes made by rebuild() do not
    // come back as choices.
    connect(m_dropDown, &QComboBox::activated, this, &InvoiceUnitField::onActivated);
    rebuild();
}

void InvoiceUnitField::setUnit(const QString &unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    rebuild();
}

void InvoiceUnitField::setHistory(ServiceHistory history)
{
    m_history = std::move(history);
    rebuild();
}

std::optional<QString> InvoiceUnitField::validationMessage(const QString &unit)
{
    if (unit.trimmed().isEmpty())
        return QStringLiteral("Izaberite jedinicu mere");
    return std::nullopt;
}

// Must run after each change of m_unit or m_history, since both decide which units are listed and
// which one is current.
void InvoiceUnitField::rebuild()
{
    const QStringList units = m_history.unitChoices(m_unit);
    // Keeps clear(), addItem() and setCurrentIndex() from being signalled to listeners as changes
    // of the box.
    const QSignalBlocker blocker(m_dropDown);
    QStringList shown;
    // The last entry is the custom one and is left out of the comparison. With an empty box the
    // bound is -1 and the loop does not run; the count() test below then still fills the box when
    // the unit list is empty too, so the custom entry is present from the start.
    for (int i = 0; i < m_dropDown->count() - 1; ++i)
        shown << m_dropDown->itemText(i);
    // Rebuilt in place only when the list changed, so an open drop-down is not disturbed.
    if (shown != units || m_dropDown->count() == 0) {
        m_dropDown->clear();
        for (const QString &unit : units)
            m_dropDown->addItem(unit, unit);
        m_dropDown->addItem(customEntryLabel(), customEntryValue());
    }
    // A unit with blanks around it is listed trimmed; the drop-down still shows it as chosen.
    const int index = m_unit.isEmpty() ? -1 : m_dropDown->findData(m_unit.trimmed());
    // Index -1, for an empty unit or one that is not listed, leaves the box without a selection.
    m_dropDown->setCurrentIndex(index);
}

void InvoiceUnitField::onActivated(int index)
{
    const QString value = m_dropDown->itemData(index).toString();
    if (value == customEntryValue()) {
        // The box has already moved to the custom entry. Rebuilding puts it back on m_unit, so the
        // old unit shows behind the dialog and stays if the user cancels.
        rebuild();
        app::startTask(chooseCustomUnit());
        return;
    }
    // Stored before rebuild(), which reads m_unit, and before the signals, so that a listener
    // calling unit() gets the new value.
    m_unit = value;
    rebuild();
    emit unitChanged(value);
    emit changed();
}

QCoro::Task<> InvoiceUnitField::chooseCustomUnit()
{
    // The field can be deleted while the dialog is open, for instance with its row; after the
    // wait, members are touched only if it still exists.
    QPointer<InvoiceUnitField> self(this);
    const std::optional<QString> unit = co_await askCustomUnit(this);
    if (!self)
        co_return;
    if (unit) {
        m_unit = *unit;
        rebuild();
        emit unitChanged(*unit);
    }
    emit changed();
}

// Gives none in three cases: there is no context widget, no navigator is found for it, or the
// dialog was popped without a value.
QCoro::Task<std::optional<QString>> InvoiceUnitField::askCustomUnit(QWidget *context)
{
    QPointer<Navigator> navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    RouteSpec spec = RouteSpec::dialog(buildCustomUnitDialog, true, QStringLiteral("customUnitDialog"));
    const QVariant answer = co_await navigator->push(std::move(spec));
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace korvik::invoices
