#pragma once

// ServiceDescriptionField: the "Naziv / opis" input of an item row, with suggestions from
// earlier documents.
//
//   auto *field = new ServiceDescriptionField(row.description /* DescriptionController* */, parent);
//   field->setHistory(history);   // ServiceHistory from serviceHistoryProvider (empty until loaded)
//   field->setEnabled(editable);  // a disabled field offers nothing
//   connect(field, &ServiceDescriptionField::changed, ...);  // the user changed the text
//   connect(field, &ServiceDescriptionField::selected, ...); // the field was tapped (active row)
//   form.addField(field);         // validation: "Unesite opis stavke" for a blank text
//
// The text input, keyed "itemDescription" (the field itself "itemDescriptionField"), edits the
// controller directly; the controller outlives the field. Suggestions open under the input
// while the user types: as wide as the input, at most 220 px high, up to 3 lines per option.

#include "core/forms/ui/form_field.h"
#include "features/invoices/domain/service_suggestions.h"

#include <QPointer>

class QCompleter;
class QStringListModel;

namespace korvik::forms {
class DescriptionController;
}

namespace korvik::invoices {

class ServiceDescriptionEdit;

class ServiceDescriptionField : public forms::FormField
{
    Q_OBJECT

public:
    static constexpr int popupMaxHeight = 220;
    static constexpr int optionMaxLines = 3;

    explicit ServiceDescriptionField(forms::DescriptionController *controller, QWidget *parent = nullptr,
                                     const QString &label = QStringLiteral("Naziv / opis"));

    void setHistory(ServiceHistory history);
    const ServiceHistory &history() const { return m_history; }

    // The options for the current text: none while disabled.
    QStringList options() const;
    QCompleter *completer() const { return m_completer; }
    ServiceDescriptionEdit *edit() const { return m_edit; }

    static std::optional<QString> validationMessage(const QString &text);

signals:
    void changed();
    void selected();

private:
    void offerOptions();
    void choose(const QString &option);

    QPointer<forms::DescriptionController> m_controller;
    ServiceDescriptionEdit *m_edit;
    QCompleter *m_completer;
    QStringListModel *m_model;
    ServiceHistory m_history;
    QString m_lastText;
    bool m_choosing = false;
};

} // namespace korvik::invoices
