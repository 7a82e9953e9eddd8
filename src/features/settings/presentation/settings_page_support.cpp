/*
 * Builds the common pieces of settings pages: the scrolling body, cards, captioned inputs and text
 * fields registered with a form. It also ties the account check to a field's editing signals and
 * normalises optional text before it is stored.
 */
#include "features/settings/presentation/settings_page_support.h"

#include "app/design/lumeno_design.h"
#include "app/design/lumeno_surface.h"
#include "core/documents/ips_qr_payload.h"
#include "core/forms/form_validators.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/required_field_label.h"
#include "core/forms/ui/section_heading.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::settings {

QScrollArea *settingsScrollArea(QWidget *content)
{
    auto *padded = new QWidget;
    auto *layout = new QVBoxLayout(padded);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The stretch takes up spare height, so short content stays at the top of the page.
    layout->addStretch(1);
    design::LumenoDesign::bindPagePadding(padded, layout);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("settings-scroll"));
    // The padded widget follows the viewport's width, so its content is laid out again when the
    // page is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(padded);
    return scroll;
}

forms::FormField *makeTextField(forms::Form &form, const QString &key, const QString &label,
                                const std::optional<QString> &requiredMessage)
{
    auto *input = new QLineEdit;
    input->setObjectName(QStringLiteral("field-") + key);
    auto *field = new forms::FormField(input);
    field->setObjectName(QStringLiteral("form-field-") + key);
    if (requiredMessage) {
        field->setCustomLabel(new forms::RequiredFieldLabel(label));
        // The validator outlives this call, so it captures its own copy of the message and not the
        // caller's reference.
        const QString message = *requiredMessage;
        field->setValidator(
            [message](const std::optional<QString> &text) { return forms::requiredFieldValidator(text, message); });
    } else {
        field->setLabelText(label);
    }
    form.addField(field);
    return field;
}

// Returns null when the field's input is not a QLineEdit.
QLineEdit *lineEditOf(const forms::FormField *field)
{
    return qobject_cast<QLineEdit *>(field->input());
}

// A number without a problem yields no text, so this call clears an old warning as well as setting
// a new one.
void checkAccountNow(forms::FormField *field)
{
    field->setWarningText(documents::IpsQrPayload::accountProblem(field->text()));
}

void followAccountCheck(forms::FormField *field)
{
    auto *input = lineEditOf(field);
    // Typing can only remove a warning: a half-typed number is not reported until editing ends.
    // The field is the context object, so the connection ends with it.
    QObject::connect(input, &QLineEdit::textChanged, field, [field](const QString &text) {
        if (field->warningText() && !documents::IpsQrPayload::accountProblem(text))
            field->setWarningText(std::nullopt);
    });
    QObject::connect(input, &QLineEdit::editingFinished, field, [field] { checkAccountNow(field); });
}

QWidget *settingsCard(const QString &title, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new forms::SectionHeading(title, true));
    column->addWidget(content);
    return new design::LumenoSurface({box});
}

QWidget *labelledInput(const QString &label, QWidget *input)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new QLabel(label));
    column->addWidget(input);
    return box;
}

// For example, "  " becomes absent and " Beograd " becomes "Beograd".
std::optional<QString> blankAsAbsent(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace korvik::settings
