#pragma once

#include <QList>
#include <QString>

namespace korvik::onboarding {

// The steps of a workspace's first run, in the order they are passed. The step only moves
// forward, except when the company row changes identity or is not set up.
enum class OnboardingStep {
    // The company's data are not saved yet.
    company,
    // No invoice proves earlier invoicing and the company is not confirmed as new.
    history,
    // The invoice appearance is not reviewed yet.
    appearance,
    // Everything is done but the final confirmation.
    ready,
    // The app shell is shown.
    completed,
};

// "company", "history", ... (for logs and test output).
QString onboardingStepName(OnboardingStep step);

// Where a workspace stands in its first run. Made by OnboardingRepository::load.
struct OnboardingProgress
{
    OnboardingStep step = OnboardingStep::company;
    // The user confirmed that the company has never issued an invoice.
    bool newCompany = false;

    friend bool operator==(const OnboardingProgress &, const OnboardingProgress &) = default;
};

// One row of the onboarding page's checklist.
struct OnboardingChecklistRow
{
    QString label;
    bool done = false;

    friend bool operator==(const OnboardingChecklistRow &, const OnboardingChecklistRow &) = default;
};

// The five rows of the checklist for a progress, in their fixed order. The last one,
// "Spremni ste za rad", is never done: the page is gone once it would be.
QList<OnboardingChecklistRow> onboardingChecklist(const OnboardingProgress &progress);

} // namespace korvik::onboarding
