#pragma once

#include <QObject>

#include <memory>

namespace korvik::app::providers {
class ProviderContainer;
}
namespace korvik::theme {
class AppearanceController;
class AppThemeApplier;
class SystemColorScheme;
} // namespace korvik::theme

namespace korvik::app::root {

// Keeps the application's theme in step with the appearance of one provider container (the
// root's for the account views, a workspace's while it is open) and, in mode "system",
// with the desktop's colour scheme.
class ApplicationTheme : public QObject
{
    Q_OBJECT

public:
    ApplicationTheme(providers::ProviderContainer &container, QObject *parent = nullptr);
    ~ApplicationTheme() override;

private:
    std::shared_ptr<theme::AppearanceController> m_appearance;
    std::unique_ptr<theme::SystemColorScheme> m_system;
    std::unique_ptr<theme::AppThemeApplier> m_applier;
};

} // namespace korvik::app::root
