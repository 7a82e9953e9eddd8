#pragma once

#include "features/onboarding/domain/onboarding_progress.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;

namespace korvik::onboarding {

class OnboardingRepository;

// "Početno podešavanje": the checklist of the first run and the one task of its current step
// (history, appearance or ready). The page never decides the step: after each action it lets
// the progress be computed again, and the company-setup gate hands it the new one, or puts
// the app shell in its place. One action runs at a time; while it runs (with any page it
// opened) every button is disabled.
class OnboardingPage : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>(std::shared_ptr<OnboardingRepository> repository)>;

    static QString failureText();

    explicit OnboardingPage(OnboardingProgress progress, QWidget *parent = nullptr);

    const OnboardingProgress &progress() const { return m_progress; }
    void setProgress(OnboardingProgress progress);
    bool isBusy() const { return m_busy; }
    // The buttons of the current step's block, in order.
    const QList<QPushButton *> &blockButtons() const { return m_buttons; }

    // Runs one action with the workspace's repository, then has the progress reloaded. A
    // failure (of the repository, a pushed page, a dialog or a step called in the wrong
    // step) is the notice failureText() and leaves the step as it was.
    QCoro::Task<> run(Action action);

private:
    void rebuild();
    QPushButton *button(const QString &text, const QString &variant, Action action);
    QCoro::Task<> history(std::shared_ptr<OnboardingRepository> repository);
    QCoro::Task<> newCompany(std::shared_ptr<OnboardingRepository> repository);
    QCoro::Task<> appearance(std::shared_ptr<OnboardingRepository> repository);
    void updateEnabled();

    OnboardingProgress m_progress;
    bool m_busy = false;
    QVBoxLayout *m_checklist = nullptr;
    QVBoxLayout *m_block = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace korvik::onboarding
