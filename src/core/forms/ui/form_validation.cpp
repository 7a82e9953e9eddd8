/*
 * Runs the validators of a form or a single field and leads the user to what is wrong. For a form,
 * the first invalid field is revealed at once, and the optional notice gets a callback that
 * reveals it again with focus. Revealing opens the enclosing sections first and scrolls in a later
 * event-loop turn, so fields are held by guarded pointers wherever a callback may outlive them.
 */
#include "core/forms/ui/form_validation.h"

#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/collapsible_section.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/required_field_label.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace korvik::forms {

namespace {

constexpr double kViewportFraction = 0.35;
constexpr int kScrollMilliseconds = 250;

// Read-only inputs and combo boxes that only offer a list do not count. An editable combo box is
// matched as a whole, so the search stops before the line edit inside it.
bool isEditableText(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(w))
        return !rich->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    return false;
}

// Every editable text input of the subtree asks for the focus; the search does not go into
// an input once it found one.
void focusTextInputs(QWidget *w)
{
    if (isEditableText(w)) {
        // Each call takes the focus from the one before, so with several inputs in a field a later
        // one wins.
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Child windows, such as dialogs or popups parented to the input, are not part of the field's
    // own content.
    for (QObject *child : w->children()) {
        if (auto *cw = qobject_cast<QWidget *>(child); cw && !cw->isWindow())
            focusTextInputs(cw);
    }
}

// Scrolls only the nearest scroll area whose content holds the field. With a viewport 400 high, a
// field at 1000 gives 1000 - 140 = 860; a field at 100 gives -40, which is clamped to the bar's
// minimum of 0.
void scrollIntoView(FormField *field, bool animated)
{
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(w);
        // mapTo() below requires the content widget to be an ancestor of the field, so a scroll
        // area that holds the field in some other way is passed over.
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(field))
            continue;
        QScrollBar *bar = scroll->verticalScrollBar();
        const int top = field->mapTo(scroll->widget(), QPoint(0, 0)).y();
        const int target =
            std::clamp(int(top - kViewportFraction * scroll->viewport()->height()), bar->minimum(), bar->maximum());
        if (!animated) {
            bar->setValue(target);
        } else {
            // The bar is the parent, so the animation cannot outlive it; otherwise it deletes
            // itself when it stops.
            auto *animation = new QPropertyAnimation(bar, "value", bar);
            animation->setDuration(kScrollMilliseconds);
            animation->setEasingCurve(QEasingCurve::InOutCubic);
            animation->setStartValue(bar->value());
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        return;
    }
}

} // namespace

void revealField(FormField *field, bool animated, bool focus)
{
    if (!field)
        return;
    // Goes all the way up, because a section may sit inside another collapsed one.
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
        if (auto *section = qobject_cast<CollapsibleSection *>(w))
            section->setExpanded(true);
    }
    // After the current turn, so that expanded sections have been laid out.
    QPointer<FormField> guard(field);
    QTimer::singleShot(0, field, [guard, animated] {
        if (guard)
            scrollIntoView(guard, animated);
    });
    // Comes after the sections are opened, since an input inside a hidden parent cannot take the
    // focus right away. Unlike the scrolling, this happens in the current turn.
    if (focus)
        focusTextInputs(field);
}

// The stored label text comes first, then the custom label's. RequiredFieldLabel is not a QLabel
// and needs its own cast; its text comes without the asterisk. A field "Iznos" without an error
// text gives "Iznos: Proverite obavezno polje."
QString fieldValidationReason(const FormField &field)
{
    QString label = field.labelText();
    if (label.isEmpty()) {
        if (const auto *required = qobject_cast<const RequiredFieldLabel *>(field.customLabel()))
            label = required->text();
        else if (const auto *plain = qobject_cast<const QLabel *>(field.customLabel()))
            label = plain->text();
    }
    const QString error = field.errorText().value_or(QStringLiteral("Proverite obavezno polje."));
    return label.isEmpty() ? error : label + QStringLiteral(": ") + error;
}

bool CentralFormValidation::validateWithFeedback(Form &form, bool announce, bool focusInvalid)
{
    QList<QPointer<FormField>> invalid;
    // Does not stop at the first failure, so every invalid field gets its own error marking.
    for (FormField *field : form.fields()) {
        if (!field->validate())
            invalid.append(field);
    }
    if (invalid.isEmpty())
        return true;

    const QPointer<FormField> first = invalid.first();
    // When a notice follows, the focus is not requested here; the callback given to the notice
    // requests it.
    revealField(first, true, focusInvalid && !announce);
    if (announce) {
        QStringList reasons;
        for (const QPointer<FormField> &field : std::as_const(invalid)) {
            const QString reason = fieldValidationReason(*field);
            // Fields with the same label and the same error share one line.
            if (!reasons.contains(reason))
                reasons.append(reason);
        }
        const QString text = QStringLiteral("Ispravite sledeće podatke:\n") + reasons.join(QLatin1Char('\n'));
        showActionFeedback(form.root(), text, FeedbackKind::Validation, [first] { revealField(first, true, true); });
    }
    return false;
}

bool CentralFieldValidation::validateWithFeedback(FormField &field)
{
    if (field.validate())
        return true;
    // The callback may run after the field is gone. It scrolls without animation and leaves the
    // focus alone.
    const QPointer<FormField> guard(&field);
    showActionFeedback(&field, QStringLiteral("Ispravite podatak:\n") + fieldValidationReason(field),
                       FeedbackKind::Validation, [guard] {
                           if (guard)
                               revealField(guard, false, false);
                       });
    return false;
}

} // namespace korvik::forms
