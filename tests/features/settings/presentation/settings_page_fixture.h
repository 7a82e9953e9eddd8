/*
 * Builds what a settings page needs around it, shows the page in a real window and lets a test act
 * on it from outside. The constructor writes the account binding first, then fills the container
 * and ties it to the navigator, and show() puts the page on top. The database helpers block until
 * their work is done and use the same database as the page, so a test can prepare rows before
 * show() and read results after it. The notice helpers look through the navigator's widgets, so
 * they work only on what is currently visible.
 */
#pragma once

// A workspace for the settings pages: a migrated database with its account binding, the
// stores in memory, and a page stack in the container's scope that shows the page under test.

#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/database/app_database.h"
#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/account/application/account_providers.h"
#include "task_wait.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace korvik::settings::testing {

inline const QString kUser = QStringLiteral("00000000-0000-4000-8000-000000000001");

struct SettingsPageFixture
{
    explicit SettingsPageFixture(std::vector<app::providers::Override> extra = {})
    {
        // Written before the container exists, so that whatever reads the database through a
        // provider finds the binding in place.
        execute(QStringLiteral("CREATE TABLE account_workspace_binding (singleton INTEGER PRIMARY KEY, "
                               "workspace_id TEXT NOT NULL, authority TEXT NOT NULL, user_id TEXT NOT NULL)"));
        execute(QStringLiteral("INSERT INTO account_workspace_binding VALUES (1, 'ws-1', 'a', 'u')"));
        std::vector<app::providers::Override> overrides = std::move(extra);
        overrides.push_back(app::appDatabaseProvider.overrideWithValue(db));
        overrides.push_back(account::workspaceUserProvider.overrideWithValue(kUser));
        overrides.push_back(app::credentialStoreProvider.overrideWithValue(credentials));
        // Both credential providers get the same store, so a secret written through one is found
        // through the other. The conversion to the base type is spelled out for the override.
        overrides.push_back(account::accountCredentialStoreProvider.overrideWithValue(
            std::shared_ptr<platform::CredentialStore>(credentials)));
        overrides.push_back(theme::appearancePreferencesProvider.overrideWithValue(
            std::shared_ptr<platform::PreferencesStore>(preferences)));
        container = std::make_unique<app::providers::ProviderContainer>(std::move(overrides));
        navigator = std::make_unique<app::navigation::Navigator>();
        // Attached before any page is pushed, since pages look up their providers through this
        // scope.
        app::providers::ProviderScope::attach(navigator.get(), container.get());
    }

    ~SettingsPageFixture()
    {
        // The pages must go while the container, the stores and the database are still alive.
        // Widgets released with deleteLater() would otherwise wait for an event loop that no
        // longer runs, so their deletion is carried out here.
        navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    qint64 execute(const QString &sql, const QList<database::SqlValue> &params = {})
    {
        // The statement and its values are copied into the work, which the database runs on its
        // own schedule.
        auto work = [sql, params](database::Session &session) { return session.execute(sql, params); };
        return testsupport::waitForFuture(db->run(std::move(work)));
    }

    database::SqlValue value(const QString &sql)
    {
        auto work = [sql](database::Session &session) { return session.rawSelect(sql); };
        const auto rows = testsupport::waitForFuture(db->run(std::move(work)));
        // Gives the first column of the first row, or a default SqlValue when the query finds
        // nothing.
        return rows.isEmpty() ? database::SqlValue() : rows.first().values().first();
    }

    // The agency of the tests, set up, with the identity a SEF key is bound to.
    void addAgency()
    {
        execute(QStringLiteral("INSERT INTO companies (name, tax_id, registration_number, setup_completed) "
                               "VALUES ('Studio Sever', '100200300', '60012345', 1)"));
    }

    // Returns the page once its window is on screen, or null if that does not happen in time. The
    // page is created by the route's builder, which calls make.
    template <typename Page> Page *show(std::function<Page *()> make, int width = 1200, int height = 900)
    {
        Page *page = nullptr;
        navigator->pushRoute(app::navigation::RouteSpec::page([&page, make] { return page = make(); }));
        navigator->resize(width, height);
        navigator->show();
        if (!QTest::qWaitForWindowExposed(navigator.get()))
            return nullptr;
        return page;
    }

    // The visible notice's text, or empty.
    QString notice() const
    {
        for (QLabel *label : navigator->findChildren<QLabel *>(QStringLiteral("centralActionFeedbackMessage")))
            if (label->isVisible())
                return label->text();
        return {};
    }
    void closeNotice()
    {
        // Does nothing when no notice is visible, so it can be called without checking first.
        for (auto *ok : navigator->findChildren<QPushButton *>(QStringLiteral("centralActionFeedbackOk")))
            if (ok->isVisible())
                ok->click();
    }
    template <typename W = QPushButton> W *visible(const QString &name) const
    {
        for (W *widget : navigator->findChildren<W *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // The order of the members matters: the database path is taken from dir, and since members are
    // destroyed in reverse, the folder is removed only after the database has been let go.
    QTemporaryDir dir;
    std::shared_ptr<database::AppDatabase> db{database::AppDatabase::atPath(dir.filePath("korvik_app.sqlite"))};
    std::shared_ptr<platform::MemoryCredentialStore> credentials = std::make_shared<platform::MemoryCredentialStore>();
    std::shared_ptr<platform::MemoryPreferencesStore> preferences =
        std::make_shared<platform::MemoryPreferencesStore>();
    std::unique_ptr<app::providers::ProviderContainer> container;
    std::unique_ptr<app::navigation::Navigator> navigator;
};

} // namespace korvik::settings::testing
