/*
 * Joins the appearance read from the container and a new system colour scheme in one applier for
 * the running application.
 */
#include "app/root/application_theme.h"

#include "app/providers/provider_container.h"
#include "app/theme/appearance_controller.h"
#include "app/theme/providers/appearance_providers.h"
#include "app/theme/system_color_scheme.h"
#include "app/theme/ui/app_theme_applier.h"

#include <QApplication>

namespace korvik::app::root {

ApplicationTheme::ApplicationTheme(providers::ProviderContainer &container, QObject *parent)
    : QObject(parent), m_appearance(container.read(theme::appearanceProvider)),
      m_system(std::make_unique<theme::SystemColorScheme>())
{
    // Under a plain QCoreApplication the cast gives null, so no applier is made and the object
    // only holds its two sources.
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        m_applier = std::make_unique<theme::AppThemeApplier>(*application, *m_appearance, *m_system);
}

ApplicationTheme::~ApplicationTheme() = default;

} // namespace korvik::app::root
