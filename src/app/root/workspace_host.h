#pragma once

#include <QWidget>

#include <functional>
#include <memory>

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

    explicit WorkspaceHost(ContainerFactory factory, QWidget *parent = nullptr);
    ~WorkspaceHost() override;

    providers::ProviderContainer *container() const { return m_container.get(); }
    ApplicationView *view() const { return m_view; }

private:
    std::unique_ptr<providers::ProviderContainer> m_container;
    ApplicationView *m_view = nullptr;
};

// The PIN prompt of the signed-in user, then the company-setup gate.
QWidget *makeStartupGate(providers::ProviderContainer &container);

} // namespace korvik::app::root
