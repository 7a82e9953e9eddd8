#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::app::root {

class ApplicationView;

// Owns the provider container of one open workspace and shows the workspace application in
// its scope: the PIN prompt, the company-setup gate and then the app shell. Disposing the
// host flushes the editors' recovery checkpoints first, then drops the views and finally the
// container, which closes the workspace database.
class WorkspaceHost : public QWidget
{
    Q_OBJECT

public:
    using ContainerFactory = std::function<std::unique_ptr<providers::ProviderContainer>()>;

    // `path` is the workspace database the factory opens (absent: the account's main one).
    WorkspaceHost(ContainerFactory factory, std::optional<QString> path, QWidget *parent = nullptr);
    ~WorkspaceHost() override;

    providers::ProviderContainer *container() const { return m_container.get(); }
    ApplicationView *view() const { return m_view; }
    const std::optional<QString> &path() const { return m_path; }

private:
    std::unique_ptr<providers::ProviderContainer> m_container;
    std::optional<QString> m_path;
    ApplicationView *m_view = nullptr;
};

// The PIN prompt of the signed-in user, then the company-setup gate.
QWidget *makeStartupGate(providers::ProviderContainer &container, const std::optional<QString> &path);

} // namespace korvik::app::root
