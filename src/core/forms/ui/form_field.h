#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace korvik::forms {

class Form;

// A form field: its label (a decoration label text, or a custom label view such as
// RequiredFieldLabel), the input, and the error text under it. Qt has no form widget with
// validators; this is the small model the form validation works on.
class FormField : public QWidget
{
    Q_OBJECT

public:
    using Validator = std::function<std::optional<QString>(const std::optional<QString> &text)>;

    explicit FormField(QWidget *input, QWidget *parent = nullptr);

    // A field around `input`, added to `form`: the input is keyed `key` and the field
    // key + "Field"; the label is `label`, shown as a RequiredFieldLabel when `required` (the
    // text still names the field in the validation notice).
    static FormField *labelled(Form &form, QWidget *input, const QString &key, const QString &label,
                               bool required = false);

    QWidget *input() const { return m_input; }
    // The input's current text (line edits, text edits, combo boxes and spin boxes).
    QString text() const;

    void setLabelText(const QString &text);
    QString labelText() const { return m_labelText; }
    // A custom label view shown instead of the label text (the form keeps ownership).
    void setCustomLabel(QWidget *label);
    QWidget *customLabel() const { return m_customLabel; }

    void setValidator(Validator validator);
    // Validates the current text, shows or clears the error text; true when valid. A field
    // that shows an error checks again at every change of its input and clears the error as
    // soon as the input is valid (a new error waits for the next validation).
    bool validate();
    // An error set from outside (a server answer), or cleared with absent.
    void setErrorText(std::optional<QString> error);
    std::optional<QString> errorText() const { return m_error; }
    // A field that was marked invalid without an error text (validator gave an empty one).
    bool hasError() const { return m_invalid; }

    // A note under the input that does not make the field invalid (an account number whose
    // control digits do not add up is still accepted), or none.
    void setWarningText(std::optional<QString> warning);
    std::optional<QString> warningText() const { return m_warning; }

private:
    void inputChanged();

    QWidget *m_input;
    QLabel *m_label;
    QLabel *m_errorLabel;
    QLabel *m_warningLabel;
    QPointer<QWidget> m_customLabel;
    QString m_labelText;
    Validator m_validator;
    std::optional<QString> m_error;
    std::optional<QString> m_warning;
    bool m_invalid = false;
};

// The fields of one form in form order (the order they were added).
class Form : public QObject
{
    Q_OBJECT

public:
    explicit Form(QWidget *root);

    QWidget *root() const { return m_root; }
    void addField(FormField *field);
    QList<FormField *> fields() const;

private:
    QPointer<QWidget> m_root;
    QList<QPointer<FormField>> m_fields;
};

} // namespace korvik::forms
