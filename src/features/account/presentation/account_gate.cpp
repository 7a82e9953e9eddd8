/*
 * Stands between the application content and the account state, and swaps whole screens as that
 * state changes. The gate waits for the account access object from the provider, shows progress or
 * a failure text meanwhile, and hands the content widget to a panel once the object is there. In
 * the panel, events only change flags or the owner and then call rebuild(), which asks decide()
 * for the one view that fits and replaces the current one if it differs. The content widget is
 * kept throughout, while account screens are made anew each time. Coroutines check that the panel
 * still exists after they have waited, before they touch its members.
 */
#include "features/account/presentation/account_gate.h"

#include "app/design/design_icons.h"
#include "app/design/design_unavailable_page.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"
#include "core/forms/ui/action_feedback.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_startup_failure.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/account_keys.h"
#include "features/account/presentation/account_frame.h"
#include "features/account/presentation/account_known_login.h"
#include "features/account/presentation/account_password_page.h"
#include "features/account/presentation/account_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace korvik::account {

using detail::button;

namespace {

QWidget *textPage(const QString &text)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("accountGateText"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMaximumWidth(520);
    layout->addStretch();
    layout->addWidget(label, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

// The caller connects the click, because the backup and password views each leave a different
// mode.
QPushButton *backToAccount(const QString &variant)
{
    auto *back = button(QStringLiteral("Nazad na nalog"), QStringLiteral("panelBackToAccount"), variant);
    design::setTintedButtonIcon(back, design::designIcon(design::DesignIcon::ArrowBack),
                                [](const design::DesignColors &c) { return c.primary; });
    return back;
}

} // namespace

QString AccountGate::configurationFailureText()
{
    return QStringLiteral("Ovaj build nema ispravnu konfiguraciju za prijavu. Potrebna je verzija Trevalo - Korvik sa "
                          "podešenom prijavom. Lokalni podaci nisu menjani.");
}

QString AccountGate::startupFailureText()
{
    return QStringLiteral(
        "Prijavu nije moguće učitati. Pokušajte ponovo da pokrenete aplikaciju. Lokalni podaci nisu menjani.");
}

AccountGate::AccountGate(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("accountGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_child->setParent(this);
    // A child that was not hidden explicitly would appear together with its parent. The gate owns
    // it in this hidden state until a panel takes it over.
    m_child->hide();
    show(detail::progressPage());
}

// Replaces the visible page. Progress and text pages are used once and deleted, but the panel is
// only hidden: it holds the application content and its own modes, and a later value from the
// provider shows it again.
void AccountGate::show(QWidget *content)
{
    if (m_shown == content)
        return;
    if (m_shown && m_shown != m_panel)
        m_shown->deleteLater();
    else if (m_shown)
        m_shown->hide();
    layout()->addWidget(content);
    content->show();
    m_shown = content;
}

// Listening starts here and not in the constructor, because the provider container is looked up
// from the widget's place in the tree. If none is found m_listening stays false and the next show
// tries again; once it is found, further shows do nothing more.
void AccountGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_listening)
        return;
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        return;
    m_listening = true;
    QPointer<AccountGate> self(this);
    app::providers::listenWhileAlive(
        this, accountAccessProvider, [self](const app::providers::AsyncValue<std::shared_ptr<AccountAccess>> &state) {
            if (!self)
                return;
            if (state.hasValue()) {
                // The panel is made for the first value only. Later values bring the same one
                // back, so the content and the chosen mode survive an error in between.
                if (!self->m_panel) {
                    auto *scope = app::providers::ProviderScope::containerOf(self);
                    const std::optional<QString> owner =
                        scope ? scope->read(workspaceUserProvider) : std::optional<QString>();
                    // Made without a parent; show() puts it into the gate's layout, which adopts
                    // it. The panel's constructor takes the child away from the gate.
                    self->m_panel = new AccountPanel(state.value(), self->m_child, owner);
                }
                self->show(self->m_panel);
            } else if (state.hasError()) {
                bool configuration = false;
                // The stored exception is thrown again just to learn its type. Only a start-up
                // failure at the configuration stage gets the configuration text; another stage or
                // another exception type gets the general one.
                try {
                    std::rethrow_exception(state.error());
                } catch (const AccountStartupFailure &failure) {
                    configuration = failure.stage() == AccountStartupStage::configuration;
                } catch (...) {
                }
                self->show(textPage(configuration ? configurationFailureText() : startupFailureText()));
            }
            // Loading again after a result: what is shown stays.
        });
}

QString AccountPanel::actionFailureText()
{
    return QStringLiteral("Operacija nije završena. Proverite podatke i internet vezu.");
}

// Builds two nested stacks: the outer one holds the content at index 0 and the account screens at
// index 1, the inner one holds the current account screen. rebuild() relies on that index, so the
// order of the two addWidget() calls matters.
AccountPanel::AccountPanel(std::shared_ptr<AccountAccess> access, QWidget *child, std::optional<QString> workspaceUser,
                           QWidget *parent)
    : QWidget(parent), m_access(std::move(access)), m_child(child), m_workspaceUser(std::move(workspaceUser)),
      m_stack(new QStackedLayout(this)), m_accountViews(new QWidget), m_accountStack(new QStackedLayout(m_accountViews))
{
    setObjectName(QStringLiteral("accountPanel"));
    m_child->setParent(this);
    m_stack->addWidget(m_child);
    // The account screens get an overlay of their own for their dialogs and notices.
    m_stack->addWidget(new forms::ActionFeedbackHost(m_accountViews));
    connect(m_access.get(), &AccountAccess::changed, this, &AccountPanel::rebuild);
    if (m_workspaceUser)
        ownerKnown(m_workspaceUser); // the store is not read
    else
        app::startTask(loadOwner());
    // A stacked layout makes its first widget current, which here is the application content. This
    // call chooses the proper view before the panel can be shown; m_view is still `none`, which
    // decide() never returns, so a first view is set in any case.
    rebuild();
}

// Records the owner and marks it as loaded, without which decide() never gives the content view.
// The diagnostic event tells only whether owner and user match, not who they are, and an absent
// owner counts as not matching. The comparison must come before the owner is moved into the
// member.
void AccountPanel::ownerKnown(std::optional<QString> owner)
{
    diagnostics::DiagnosticEventFields fields;
    fields.reason =
        owner && owner == m_access->userId() ? QLatin1StringView("matching") : QLatin1StringView("not_matching");
    diagnostics::NavigationDiagnostics::instance().event(QLatin1StringView("workspace.owner_check"), std::move(fields));
    m_owner = std::move(owner);
    m_ownerLoaded = true;
}

QCoro::Task<> AccountPanel::loadOwner()
{
    QPointer<AccountPanel> self(this);
    auto store = m_access->store();
    try {
        std::optional<QString> owner = co_await store->read(QString(keys::workspaceOwner));
        // The panel may have been destroyed during the read, so no member is touched before this
        // check.
        if (!self)
            co_return;
        ownerKnown(std::move(owner));
    } catch (...) {
        if (!self)
            co_return;
        // m_ownerLoaded stays false after a failed read, so the content remains closed. The
        // message appears on the home view, the one that displays m_error.
        m_error = QStringLiteral("Bezbedno skladište nije dostupno.");
    }
    rebuild();
}

// The order of the tests is the rule. For a user "a" who is online with the owner loaded and no
// mode set, owner "a" gives the content and owner "b" gives home. Backup comes first and does not
// ask for an online state, only for the owner and no pending sign-in.
AccountPanel::View AccountPanel::decide() const
{
    const std::optional<QString> &user = m_access->userId();
    const AccountAccessState state = m_access->state();
    const bool signedIn = user && state == AccountAccessState::online;
    // The test for a user comes first because two empty optionals compare equal: with nobody
    // signed in and no owner, the comparison alone would be true.
    const bool ownerIsUser = user && m_owner == user;
    if (m_backupMode && ownerIsUser && state != AccountAccessState::authRequired)
        return View::backup;
    if (m_ownerLoaded && !m_passwordMode && signedIn && ownerIsUser)
        return View::content;
    // A check that runs during an action or a password change must not bring up the progress page,
    // since that would throw away the home view or the half-filled password form.
    if (state == AccountAccessState::checking && !m_busy && !m_passwordMode)
        return View::progress;
    if (!user || state == AccountAccessState::authRequired)
        return View::chooser;
    if (m_passwordMode)
        return View::password;
    return View::home;
}

void AccountPanel::rebuild()
{
    const View next = decide();
    // An unchanged view is left alone, so a change signal does not wipe what the user is typing.
    // Home is the exception: its texts and buttons depend on state that can change while it is
    // open.
    if (next == m_view) {
        if (next == View::home)
            refreshHome();
        return;
    }
    m_view = next;
    if (m_current) {
        m_current->hide();
        // Deletion has to wait for the event loop, because this can run inside the click handler
        // of a button in that very view, such as the one leading back to the account.
        m_current->deleteLater();
        m_current = nullptr;
    }
    if (next == View::content) {
        m_stack->setCurrentWidget(m_child);
        return;
    }
    m_current = makeView(next);
    m_accountStack->addWidget(m_current);
    // The old view may still be in the stack until it is deleted, so the new one does not become
    // current by being added.
    m_accountStack->setCurrentWidget(m_current);
    m_stack->setCurrentIndex(1);
    if (next == View::home)
        refreshHome();
}

// Returns a widget without a parent, which rebuild() hands to the inner stack. The content view is
// never asked for here, as rebuild() returns before that; the last line covers the two remaining
// values.
QWidget *AccountPanel::makeView(View view)
{
    QPointer<AccountPanel> self(this);
    switch (view) {
    case View::backup: {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *bar = new QHBoxLayout;
        auto *back = backToAccount(QStringLiteral("text"));
        connect(back, &QPushButton::clicked, this, [self] {
            if (self)
                self->setBackupMode(false);
        });
        bar->addWidget(back);
        bar->addStretch();
        column->addLayout(bar);
        // STAND-IN: the backup page comes with the backup part of the program.
        column->addWidget(new design::DesignUnavailablePage(QStringLiteral("Backup i sinhronizacija")), 1);
        return page;
    }
    case View::progress:
        return detail::progressPage();
    case View::chooser:
        return new AccountFrame(QStringLiteral("Trevalo - Korvik nalog"),
                                new AccountKnownLogin(m_access, false, QString(), {}));
    case View::password: {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        layout->addWidget(new AccountPasswordForm(m_access->sharedBackend()));
        auto *back = backToAccount(QStringLiteral("outlined"));
        connect(back, &QPushButton::clicked, this, [self] {
            if (self)
                self->setPasswordMode(false);
        });
        layout->addWidget(back, 0, Qt::AlignLeft);
        return new AccountFrame(QStringLiteral("Promeni lozinku"), column);
    }
    case View::home: {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // Both labels start empty and are filled by refreshHome(), which finds them by these
        // object names. A name has to be changed in both places.
        auto *who = detail::styledLabel(QString(), QStringLiteral("panelSignedInAs"), QStringLiteral("bodyMedium"));
        layout->addWidget(who);
        auto *error = detail::styledLabel(QString(), QStringLiteral("panelError"), QStringLiteral("bodyMedium"));
        error->setProperty("role", QStringLiteral("error"));
        layout->addWidget(error);
        auto *open = button(QStringLiteral("Otvori radni prostor"), QStringLiteral("panelOpenWorkspace"));
        connect(open, &QPushButton::clicked, this, [self] {
            if (self)
                app::startTask(self->openWorkspace());
        });
        layout->addWidget(open);
        auto *password = button(QStringLiteral("Promeni lozinku"), QStringLiteral("panelChangePassword"),
                                QStringLiteral("outlined"));
        connect(password, &QPushButton::clicked, this, [self] {
            if (self)
                self->setPasswordMode(true);
        });
        layout->addWidget(password);
        auto *backup = button(QStringLiteral("Backup i sinhronizacija"), QStringLiteral("panelBackup"),
                              QStringLiteral("outlined"));
        connect(backup, &QPushButton::clicked, this, [self] {
            if (self)
                self->setBackupMode(true);
        });
        layout->addWidget(backup);
        auto *signOutButton =
            button(QStringLiteral("Odjavi se"), QStringLiteral("panelSignOut"), QStringLiteral("text"));
        connect(signOutButton, &QPushButton::clicked, this, [self] {
            if (self)
                app::startTask(self->signOut());
        });
        layout->addWidget(signOutButton, 0, Qt::AlignLeft);
        open->setFocus(Qt::OtherFocusReason);
        return new AccountFrame(QStringLiteral("Trevalo - Korvik nalog"), column);
    }
    case View::none:
    case View::content:
        break;
    }
    return new QWidget;
}

void AccountPanel::refreshHome()
{
    if (!m_current)
        return;
    if (auto *who = m_current->findChild<QLabel *>(QStringLiteral("panelSignedInAs"))) {
        const QString name = m_access->displayName().value_or(QString());
        who->setText(name.isEmpty() ? QStringLiteral("Prijavljeni ste.")
                                    : QStringLiteral("Prijavljeni ste kao %1.").arg(name));
    }
    if (auto *error = m_current->findChild<QLabel *>(QStringLiteral("panelError"))) {
        error->setText(m_error);
        error->setVisible(!m_error.isEmpty());
    }
    // Backup stays disabled unless the user is the owner, since decide() would not show that view
    // to anyone else. With user "a" and no owner, the other buttons work and this one does not.
    const bool ownerIsUser = m_access->userId() && m_owner == m_access->userId();
    for (QPushButton *each : m_current->findChildren<QPushButton *>()) {
        if (each->objectName() == QLatin1StringView("panelBackup"))
            each->setEnabled(!m_busy && ownerIsUser);
        else
            each->setEnabled(!m_busy);
    }
}

void AccountPanel::setPasswordMode(bool on)
{
    m_passwordMode = on;
    // An old error should not reappear on the home view after the password form is left.
    if (on)
        m_error.clear();
    rebuild();
}

void AccountPanel::setBackupMode(bool on)
{
    m_backupMode = on;
    rebuild();
}

QCoro::Task<> AccountPanel::openWorkspace()
{
    co_await runAction(true);
}

QCoro::Task<> AccountPanel::signOut()
{
    co_await runAction(false);
}

// Shared course of opening the workspace (true) and signing out (false). m_busy is set before the
// first wait, so a second click returns at once, and the rebuild() that follows disables the home
// buttons. Failures are kept and turned into text only at the end, once the panel is known to
// exist.
QCoro::Task<> AccountPanel::runAction(bool openWorkspace)
{
    if (m_busy)
        co_return;
    QPointer<AccountPanel> self(this);
    m_busy = true;
    m_error.clear();
    rebuild();
    // Keeps the access object alive through the sign-out even if the panel is destroyed meanwhile.
    auto access = m_access;
    std::exception_ptr problem;
    try {
        if (openWorkspace) {
            if (!m_workspaceUser)
                throw StateError(actionFailureText()); // the workspace was not chosen safely
            // Nothing is stored here; only the member changes, and the rebuild() at the end may
            // then lead to the content.
            m_owner = access->userId();
        } else {
            co_await access->signOut();
        }
    } catch (...) {
        problem = std::current_exception();
    }
    if (!self)
        co_return;
    if (problem) {
        try {
            std::rethrow_exception(problem);
        } catch (const AccountFailure &) {
            m_error = pinFailure(problem);
        } catch (...) {
            m_error = actionFailureText();
        }
    }
    // Must be reset before rebuild(): otherwise the home buttons would stay disabled and a running
    // check would not show the progress page.
    m_busy = false;
    rebuild();
}

} // namespace korvik::account
