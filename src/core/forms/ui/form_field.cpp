/*
 * Stacks a label, an input, an error line and a warning line, and keeps the field's validity in
 * step with what is shown. validate() passes the input's text to the validator and the result to
 * setErrorText(), the one place that changes the invalid state, the error line and the input's
 * "error" property. Typing can only clear an error through the same path. Form merely tracks its
 * fields through guarded pointers and does not own them.
 */
#include "core/forms/ui/form_field.h"

#include "core/forms/ui/required_field_label.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace korvik::forms {

namespace {

// Qt does not reevaluate style sheet rules that select on a dynamic property when the property
// changes. Unpolishing and polishing again forces it, so this must come after setProperty().
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

FormField::FormField(QWidget *input, QWidget *parent)
    : QWidget(parent), m_input(input), m_label(new QLabel(this)), m_errorLabel(new QLabel(this)),
      m_warningLabel(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_label->setProperty("role", QStringLiteral("fieldLabel"));
    m_label->hide();
    m_errorLabel->setProperty("role", QStringLiteral("fieldError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    m_warningLabel->setProperty("role", QStringLiteral("fieldWarning"));
    m_warningLabel->setWordWrap(true);
    m_warningLabel->hide();
    layout->addWidget(m_label);
    layout->addWidget(input);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_warningLabel);
    if (auto *line = qobject_cast<QLineEdit *>(input))
        connect(line, &QLineEdit::textChanged, this, &FormField::inputChanged);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(input))
        connect(plain, &QPlainTextEdit::textChanged, this, &FormField::inputChanged);
    else if (auto *rich = qobject_cast<QTextEdit *>(input))
        connect(rich, &QTextEdit::textChanged, this, &FormField::inputChanged);
    else if (auto *combo = qobject_cast<QComboBox *>(input))
        connect(combo, &QComboBox::currentTextChanged, this, &FormField::inputChanged);
}

void FormField::inputChanged()
{
    // Only clearing: a trader who is still typing is not shown a new error at each key.
    if (m_invalid && m_validator && !m_validator(text()))
        setErrorText(std::nullopt);
}

// A warning leaves the invalid state and the input's marking alone. An empty text counts as no
// warning, so passing "" while none is shown returns early.
void FormField::setWarningText(std::optional<QString> warning)
{
    if (warning && warning->isEmpty())
        warning.reset();
    if (warning == m_warning)
        return;
    m_warning = std::move(warning);
    m_warningLabel->setText(m_warning.value_or(QString()));
    m_warningLabel->setVisible(m_warning.has_value());
}

// The field is created without a parent and the form does not take ownership, so the caller has to
// put it into a layout. With the key "amount" the input is named "amount" and the field
// "amountField".
FormField *FormField::labelled(Form &form, QWidget *input, const QString &key, const QString &label, bool required)
{
    input->setObjectName(key);
    auto *field = new FormField(input);
    field->setObjectName(key + QStringLiteral("Field"));
    field->setLabelText(label);
    // The label text set above stays stored although the custom label hides it; validation
    // messages take the field's name from there.
    if (required)
        field->setCustomLabel(new RequiredFieldLabel(label));
    form.addField(field);
    return field;
}

QString FormField::text() const
{
    if (const auto *line = qobject_cast<const QLineEdit *>(m_input))
        return line->text();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(m_input))
        return plain->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(m_input))
        return rich->toPlainText();
    if (const auto *combo = qobject_cast<const QComboBox *>(m_input))
        return combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(m_input))
        return spin->text();
    return {};
}

void FormField::setLabelText(const QString &text)
{
    m_labelText = text;
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty() && !m_customLabel);
}

// Null removes the custom label and brings the plain label back if it has text.
void FormField::setCustomLabel(QWidget *label)
{
    if (m_customLabel)
        m_customLabel->deleteLater();
    m_customLabel = label;
    if (label) {
        label->setParent(this);
        // Index 0 is above the plain label, which stays in the layout, hidden, while a custom one
        // is present.
        qobject_cast<QVBoxLayout *>(layout())->insertWidget(0, label);
        label->show();
    }
    m_label->setVisible(!m_labelText.isEmpty() && !m_customLabel);
}

void FormField::setValidator(Validator validator)
{
    m_validator = std::move(validator);
}

// A field without a validator is valid. The return value depends on whether there is an error at
// all, not on its text: a validator that returns "" still makes the field invalid.
bool FormField::validate()
{
    const std::optional<QString> error = m_validator ? m_validator(text()) : std::nullopt;
    setErrorText(error);
    return !error;
}

void FormField::setErrorText(std::optional<QString> error)
{
    // Absent and empty differ here. Absent means valid; "" means invalid with nothing to show, so
    // m_invalid becomes true and the input is marked while m_error stays absent and the error line
    // hidden.
    std::optional<QString> shown = error && !error->isEmpty() ? error : std::nullopt;
    // Forms push their checks at every redraw: an unchanged one must not repolish the input
    // (a new style sheet pass and a relayout of the whole form).
    const QVariant marked = m_input->property("error");
    // The property does not exist before the first call, so that call goes through even without an
    // error and writes an explicit false. A second call without an error then returns here.
    if (marked.isValid() && marked.toBool() == error.has_value() && m_invalid == error.has_value() && m_error == shown)
        return;
    m_invalid = error.has_value();
    m_error = std::move(shown);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_input->setProperty("error", m_invalid);
    repolish(m_input);
}

Form::Form(QWidget *root) : QObject(root), m_root(root) {}

void Form::addField(FormField *field)
{
    m_fields.append(field);
}

// Fields destroyed since they were added are left out; the others keep their order.
QList<FormField *> Form::fields() const
{
    QList<FormField *> alive;
    for (const QPointer<FormField> &field : m_fields) {
        if (field)
            alive.append(field);
    }
    return alive;
}

} // namespace korvik::forms
