#pragma once

#include "features/invoices/domain/invoice_advances.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace korvik::forms {
class ActionFeedbackMessage;
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::invoices {

// "Izaberi avansni račun" ("advancePickerDialog"): the paid advances of the client and
// currency with a tick ("advance-<id>") and, under a ticked one, the amount to use
// ("advanceAmount-<id>"). "Potvrdi" closes with the ticked advances in the order of
// `available` (an empty list when none is ticked) once each amount is above 0 and within
// what is left of its advance, and their sum within `maxAmount`; "Odustani" closes with none.
class InvoiceAdvancePicker : public QFrame
{
    Q_OBJECT

public:
    using Close = std::function<void(std::optional<QList<InvoiceDocumentAdvance>>)>;

    InvoiceAdvancePicker(QList<AvailableAdvance> available, QList<InvoiceDocumentAdvance> current, qint64 maxAmount,
                         Close close, QWidget *parent = nullptr);

    // The proposal of an advance's amount text: 123450 gives "1234,50".
    static QString amountText(qint64 minor);

private:
    void toggle(qint64 id, bool ticked);
    void confirm();
    void setError(const QString &text);

    QList<AvailableAdvance> m_available;
    qint64 m_maxAmount = 0;
    Close m_close;
    forms::Form *m_form = nullptr;
    QSet<qint64> m_ticked;
    QHash<qint64, QLineEdit *> m_amounts;
    QHash<qint64, forms::FormField *> m_amountFields;
    forms::ActionFeedbackMessage *m_error = nullptr;
};

} // namespace korvik::invoices
