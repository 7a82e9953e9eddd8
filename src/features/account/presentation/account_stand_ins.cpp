#include "features/account/presentation/account_stand_ins.h"

#include "core/errors/user_text.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/local_account_backend.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::account {

QString AccountKnownLogin::signInFailureText()
{
    return QStringLiteral("Operacija nije uspela. Pokušajte ponovo.");
}

AccountKnownLogin::AccountKnownLogin(std::shared_ptr<AccountAccess> access, bool, QString,
                                     std::function<void()> onSignedIn, QWidget *parent)
    : QWidget(parent), m_access(std::move(access)), m_onSignedIn(std::move(onSignedIn)), m_error(new QLabel)
{
    setObjectName(QStringLiteral("accountKnownLogin"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Izaberite nalog za nastavak."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *row = new QPushButton(LocalAccountBackend::localDisplayName() + QStringLiteral("\n") +
                                LocalAccountBackend::localEmail());
    row->setObjectName(QStringLiteral("knownAccount-") + LocalAccountBackend::localUserId());
    row->setMinimumHeight(56);
    connect(row, &QPushButton::clicked, this, &AccountKnownLogin::choose);
    layout->addWidget(row);
    m_error->setObjectName(QStringLiteral("accountKnownLoginError"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);
}

void AccountKnownLogin::choose()
{
    localAccountBackend()->signInLocalAccount();
    try {
        if (m_onSignedIn)
            m_onSignedIn();
    } catch (...) {
        m_error->setText(userFacingText(std::current_exception(), signInFailureText()));
        m_error->show();
    }
}

AccountPinPrompt::AccountPinPrompt(std::shared_ptr<AccountAccess>, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("accountPinPrompt"));
    setFixedHeight(0);
}

} // namespace korvik::account
