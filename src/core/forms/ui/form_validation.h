#pragma once

#include <QString>

namespace korvik::forms {

class Form;
class FormField;

// Whole-form validation that tells the user, in one validation notice, which fields are
// wrong (by their labels, in form order) and brings the first of them into view.
struct CentralFormValidation
{
    // True when every field is valid. Never throws.
    static bool validateWithFeedback(Form &form, bool announce = true, bool focusInvalid = false);
};

// The same for one field: notice "Ispravite podatak:" and the field's reason.
struct CentralFieldValidation
{
    static bool validateWithFeedback(FormField &field);
};

// The label of the field, ": " and its error; the error alone when the field has no label;
// "Proverite obavezno polje." stands in for a missing error text.
QString fieldValidationReason(const FormField &field);

// Expands the sections around the field and, after the current event-loop turn, scrolls it
// to 0.35 of the viewport's height (over 250 ms when animated); focus gives its text input
// the keyboard focus.
void revealField(FormField *field, bool animated, bool focus);

} // namespace korvik::forms
