#include "features/account/presentation/account_gate.h"

#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_startup_failure.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvik::account {

namespace {

QWidget *progressPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("loadingView"));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setMaximumWidth(240);
    bar->setTextVisible(false);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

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
    m_child->hide();
    show(progressPage());
}

void AccountGate::show(QWidget *content)
{
    if (m_shown == content)
        return;
    if (m_shown && m_shown != m_child)
        m_shown->deleteLater();
    else if (m_shown)
        m_shown->hide();
    layout()->addWidget(content);
    content->show();
    m_shown = content;
}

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
                self->show(self->m_child);
            } else if (state.hasError()) {
                bool configuration = false;
                try {
                    std::rethrow_exception(state.error());
                } catch (const AccountStartupFailure &failure) {
                    configuration = failure.stage() == AccountStartupStage::configuration;
                } catch (...) {
                }
                self->show(textPage(configuration ? configurationFailureText() : startupFailureText()));
            }
        });
}

} // namespace korvik::account
