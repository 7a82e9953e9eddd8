#pragma once

#include "app/background/background_workspace.h"
#include "app/providers/provider_container.h"
#include "features/onboarding/domain/onboarding_progress.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace korvik::app::root {

// Shows what the first run of the workspace calls for: a progress indicator while the
// progress loads for the first time, "Podatke nije moguće učitati. Pokušajte ponovo." when
// that fails, the getting-started page in the step company, the onboarding page in the steps
// history, appearance and ready (the same page, handed each new progress), and the app shell
// inside the notification lifecycle once onboarding is completed. While the progress is
// recomputed, and when a recomputation fails, it keeps what it shows.
class CompanySetupGate : public QWidget
{
    Q_OBJECT

public:
    enum class Shown { Loading, Failure, GettingStarted, Onboarding, Shell };

    static QString failureText();

    CompanySetupGate(providers::ProviderContainer &container, std::optional<background::BackgroundWorkspace> workspace,
                     QWidget *parent = nullptr);

    Shown shown() const { return m_shown; }
    QWidget *content() const { return m_content; }

private:
    void follow(const providers::AsyncValue<onboarding::OnboardingProgress> &progress);
    void replace(QWidget *content, Shown shown);

    std::optional<background::BackgroundWorkspace> m_workspace;
    providers::ProviderSubscription m_subscription;
    QPointer<QWidget> m_content;
    Shown m_shown = Shown::Loading;
};

} // namespace korvik::app::root
