#pragma once

#include "core/json/json.h"
#include "features/onboarding/domain/onboarding_progress.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace korvik::database {
class AppDatabase;
struct Company;
} // namespace korvik::database

namespace korvik::platform {
class PreferencesStore;
}

namespace korvik::onboarding {

// The first run of one workspace for one user: the step comes from the workspace database
// (the company row, the invoices) and a small JSON object in the preferences store, under a
// key of its own per account namespace, user and database file:
//
//   "trevalo.onboarding.v1." + sha256hex(["<namespace>","<user or local>","<database file>"])
//   {"company":"7:2025-03-01T08:15:30.000Z","newCompany":true,"appearanceReviewed":true,"completed":true}
//
// A flag counts only as JSON true. "company" marks the company row the flags belong to; a
// replaced row (another id or creation time) starts over after its company step.
//
// Read-modify-write of the stored object is not atomic: the pages run one step at a time.
class OnboardingRepository
{
public:
    static inline const QString keyPrefix = QStringLiteral("trevalo.onboarding.v1.");

    // Computes the storage key; touches neither the database nor the store.
    OnboardingRepository(std::shared_ptr<database::AppDatabase> database,
                         std::shared_ptr<platform::PreferencesStore> preferences, QString accountNamespace,
                         QString user, QString databaseFile);

    // The key of (namespace, user id or "local", database file).
    static QString storageKey(const QString &accountNamespace, const QString &user, const QString &databaseFile);
    // The company mark: the row's id, ":" and its creation time in UTC with milliseconds and "Z".
    static QString companyMark(const database::Company &company);

    const QString &key() const { return m_key; }

    // Where the workspace stands; may write the stored object (see the .cpp).
    QCoro::Task<OnboardingProgress> load() const;
    // Only in the step history; else the technical state error "Company setup is required".
    QCoro::Task<> confirmNewCompany() const;
    // Only in the step appearance; else "Initial invoice or explicit new-company choice required".
    QCoro::Task<> reviewAppearance() const;
    // Only in the step ready; else "Onboarding is not ready".
    QCoro::Task<> complete() const;
    // After a restore: a set-up company goes straight to the shell; any other stays as it is.
    QCoro::Task<> completeAfterRestore() const;

private:
    // The stored object, or absent when nothing is stored. Stored text that is not a JSON
    // object reads as the empty object, so it is replaced at the next write.
    std::optional<Json> read() const;
    void write(const Json &object) const;
    void mark(const QString &flag) const;
    QCoro::Task<bool> hasInvoice() const;
    QCoro::Task<std::optional<database::Company>> readCompany() const;

    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<platform::PreferencesStore> m_preferences;
    QString m_key;
};

} // namespace korvik::onboarding
