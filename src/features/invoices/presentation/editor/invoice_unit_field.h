#pragma once

// InvoiceUnitField: the "Jedinica mere" drop-down of an item row.
//
//   auto *field = new InvoiceUnitField(parent);
//   field->setUnit(row.unit);     // the row's unit text; pushes emit nothing
//   field->setHistory(history);   // ServiceHistory from serviceHistoryProvider
//   field->setEnabled(editable);  // a disabled drop-down cannot be opened
//   connect(field, &InvoiceUnitField::unitChanged, ...); // the user chose a unit (QString)
//   connect(field, &InvoiceUnitField::changed, ...);     // after every choice, also a cancelled
//                                                        // "+ Drugo..." (then without unitChanged)
//   form.addField(field);         // validation: "Izaberite jedinicu mere" for a blank unit
//
// The drop-down is keyed "itemUnit" (the field "itemUnitField"). "+ Drugo..." opens the dialog
// "Druga jedinica mere" on the page stack ("customUnitDialog", its input "customUnitInput",
// buttons "customUnitDialog-cancel" and "customUnitDialog-apply").

#include "core/forms/ui/form_field.h"
#include "features/invoices/domain/service_suggestions.h"

#include <QCoro/QCoroTask>

class QComboBox;

namespace korvik::invoices {

class InvoiceUnitField : public forms::FormField
{
    Q_OBJECT

public:
    // The value of "+ Drugo...": no unit can be this text.
    static QString customEntryValue();
    static QString customEntryLabel() { return QStringLiteral("+ Drugo..."); }

    explicit InvoiceUnitField(QWidget *parent = nullptr);

    void setUnit(const QString &unit);
    QString unit() const { return m_unit; }
    void setHistory(ServiceHistory history);

    QComboBox *dropDown() const { return m_dropDown; }

    static std::optional<QString> validationMessage(const QString &unit);

    // The dialog "Druga jedinica mere": the trimmed unit, or none when left without one.
    static QCoro::Task<std::optional<QString>> askCustomUnit(QWidget *context);

signals:
    void unitChanged(const QString &unit);
    void changed();

private:
    void rebuild();
    void onActivated(int index);
    QCoro::Task<> chooseCustomUnit();

    QComboBox *m_dropDown;
    QString m_unit;
    ServiceHistory m_history;
};

} // namespace korvik::invoices
