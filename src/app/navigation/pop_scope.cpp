/*
 * Parents the scope to a widget, so Route::allowsPop finds it.
 */
#include "app/navigation/pop_scope.h"

#include <QWidget>

namespace korvik::app::navigation {

PopScope::PopScope(QWidget *within, bool canPop) : QObject(within), m_canPop(canPop) {}

} // namespace korvik::app::navigation
