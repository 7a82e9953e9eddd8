/*
 * Turns a first-run step into its log name and into the checklist rows, as functions of the
 * argument alone with no state kept between calls.
 */
#include "features/onboarding/domain/onboarding_progress.h"

namespace korvik::onboarding {

QString onboardingStepName(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::company:
        return QStringLiteral("company");
    case OnboardingStep::history:
        return QStringLiteral("history");
    case OnboardingStep::appearance:
        return QStringLiteral("appearance");
    case OnboardingStep::ready:
        return QStringLiteral("ready");
    case OnboardingStep::completed:
        return QStringLiteral("completed");
    }
    // Reached only for a value outside the enum. Without a default case, a compiler can warn when
    // a new step has no name here.
    return QStringLiteral("company");
}

QList<OnboardingChecklistRow> onboardingChecklist(const OnboardingProgress &progress)
{
    // Relies on the declaration order of the enum: appearance and later steps tick both the
    // invoice row and the client row, history leaves both open.
    const bool pastHistory = progress.step >= OnboardingStep::appearance;
    return {
        {QStringLiteral("Podaci firme"), true},
        {QStringLiteral("Poslednja postojeća faktura / Nova firma bez faktura"), pastHistory},
        {progress.newCompany ? QStringLiteral("Klijent: pri prvoj fakturi") : QStringLiteral("Klijent"), pastHistory},
        {QStringLiteral("Podesi izgled fakture"), progress.step == OnboardingStep::ready},
        {QStringLiteral("Spremni ste za rad"), false},
    };
}

} // namespace korvik::onboarding
