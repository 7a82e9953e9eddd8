/*
 * Offers the build's local account as a single row and carries out the sign-in behind it. A click
 * runs choose(), which signs in when nobody is, creating the account if needed, and then calls the
 * owner's callback. Failures from either step end as text under the row. The PIN prompt here is an
 * empty widget of no height.
 */
#include "features/account/presentation/account_stand_ins.h"

#include "app/hooks/task_runner.h"
#include "core/errors/user_text.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/domain/account_failure.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::account {

namespace {

// Tries a plain sign-in first and creates the account only when that fails with authRequired.
// Other failures, such as a lost network, are passed on, so they never lead to a sign-up. The
// access is taken by value to keep it alive across the suspensions.
QCoro::Task<> signInLocalAccount(std::shared_ptr<AccountAccess> access, LocalAccountCredentials local)
{
    AccountBackend &backend = access->backend();
    try {
        co_await backend.signIn(local.email, local.password);
        co_return;
    } catch (const AccountFailure &error) {
        // The handler only sorts the error: co_await isn't allowed inside a catch block, so the
        // sign-up follows after it.
        if (error.code() != failure::authRequired)
            throw;
    }
    // Not on this backend yet: the local backend confirms new accounts at once.
    co_await backend.signUpWithProfile(local.email, local.password, QStringLiteral("Lokalni"), QStringLiteral("nalog"));
    // Signing up may already have opened a session; a second sign-in is needed only if it didn't.
    if (backend.currentUserId().isEmpty())
        co_await backend.signIn(local.email, local.password);
}

} // namespace

QString AccountKnownLogin::signInFailureText()
{
    return QStringLiteral("Operacija nije uspela. Pokušajte ponovo.");
}

QString AccountKnownLogin::networkFailureText()
{
    return QStringLiteral("Server naloga nije dostupan. Proverite vezu i pokušajte ponovo.");
}

// The two unnamed parameters are accepted but have no effect. Without local credentials the row
// stays disabled and the hint says that there is no sign-in screen.
AccountKnownLogin::AccountKnownLogin(std::shared_ptr<AccountAccess> access, bool, QString,
                                     std::function<void()> onSignedIn, QWidget *parent)
    : QWidget(parent), m_access(std::move(access)), m_onSignedIn(std::move(onSignedIn)), m_row(new QPushButton),
      m_error(new QLabel)
{
    setObjectName(QStringLiteral("accountKnownLogin"));
    auto *layout = new QVBoxLayout(this);
    const std::optional<LocalAccountCredentials> local = localAccountCredentials();
    auto *hint = new QLabel(local ? QStringLiteral("Izaberite nalog za nastavak.")
                                  : QStringLiteral("Ovaj build još nema ekran za prijavu."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_row->setText(QStringLiteral("Lokalni nalog") + (local ? QStringLiteral("\n") + local->email : QString()));
    m_row->setObjectName(QStringLiteral("knownAccount-local"));
    m_row->setMinimumHeight(56);
    m_row->setEnabled(local.has_value());
    connect(m_row, &QPushButton::clicked, this, [this] { app::startTask(choose()); });
    layout->addWidget(m_row);
    m_error->setObjectName(QStringLiteral("accountKnownLoginError"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
}

QCoro::Task<> AccountKnownLogin::choose()
{
    QPointer<AccountKnownLogin> self(this);
    // Disabled before the first suspension, so a second click can't start a parallel sign-in.
    m_row->setEnabled(false);
    m_error->hide();
    std::exception_ptr problem;
    try {
        // With a user already signed in, the backend isn't called and the callback runs at once.
        if (m_access && !m_access->userId()) {
            const std::optional<LocalAccountCredentials> local = localAccountCredentials();
            if (!local)
                throw AccountFailure(failure::authRequired);
            co_await signInLocalAccount(m_access, *local);
        }
        // The callback runs inside the try, so an exception from it is shown like a failed
        // sign-in.
        if (self && self->m_onSignedIn)
            self->m_onSignedIn();
    } catch (...) {
        problem = std::current_exception();
    }
    // The chooser may have been destroyed during the sign-in or by the callback itself.
    if (!self)
        co_return;
    m_row->setEnabled(true);
    if (problem)
        showFailure(problem);
}

// Rethrows the stored exception to choose the text by its type. An AccountFailure gives the
// network text for the network code and the general one for other codes, authRequired included;
// other exceptions go through userFacingText with the general text as fallback.
void AccountKnownLogin::showFailure(std::exception_ptr problem)
{
    QString text;
    try {
        std::rethrow_exception(problem);
    } catch (const AccountFailure &error) {
        text = error.code() == failure::network ? networkFailureText() : signInFailureText();
    } catch (...) {
        text = userFacingText(problem, signInFailureText());
    }
    m_error->setText(text);
    m_error->show();
}

AccountPinPrompt::AccountPinPrompt(std::shared_ptr<AccountAccess>, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountPinPrompt"));
    setFixedHeight(0);
}

} // namespace korvik::account
