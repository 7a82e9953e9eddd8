#pragma once

class QWidget;

namespace korvik::design {

// A drop-down or a spin box of a form takes the mouse wheel only while it has the keyboard
// focus; otherwise the wheel goes on to what holds it, the form's scroll area. A form taller
// than the window is scrolled with the wheel, and a closed field the pointer passes over
// must not change its value on the way. Call it where the field is made.
void takeWheelOnlyWhenFocused(QWidget *field);

} // namespace korvik::design
