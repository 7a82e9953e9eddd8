#pragma once

#include "app/providers/provider.h"
#include "features/onboarding/domain/onboarding_progress.h"

#include <memory>

namespace korvik::onboarding {

class OnboardingRepository;

// The repository of the open workspace: its key names the account namespace, the workspace
// user (or "local") and the database file as SQLite reports it ("memory:" and the database
// object's identity for a database in memory). Fails when SQLite does not report exactly
// one "main" database.
extern const app::providers::FutureProvider<std::shared_ptr<OnboardingRepository>> onboardingRepositoryProvider;

// Where the first run stands. It waits for the company-setup flag first, so every save of the
// company data and every restore (which invalidate that flag) recomputes it; the pages
// invalidate it after each step.
extern const app::providers::FutureProvider<OnboardingProgress> onboardingProgressProvider;

} // namespace korvik::onboarding
