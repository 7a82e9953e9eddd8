#include "app/entry/app_entry.h"

#include "app/entry/placeholder_root.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

extern "C" Q_DECL_EXPORT int korvik_app_main(const korvik::AppHostContext *context)
{
    if (!context || context->version != korvik::appHostContextVersion || !context->window)
        return 2;
    QWidget *window = context->window;
    auto *layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(new korvik::app::PlaceholderRoot(window));
    return 0;
}
