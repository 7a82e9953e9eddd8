/*
 * Turns a stream of onboarding progress into one visible widget at a time. The constructor puts up
 * the loading page and then subscribes; follow() picks the widget for the step, and replace()
 * swaps it in and records its kind in m_shown. That record is what lets follow() leave a page
 * alone when the same step is reported again.
 */
#include "app/root/company_setup_gate.h"

#include "app/root/application_view.h"
#include "app/root/workspace_lifecycles.h"
#include "app/shell/app_shell.h"
#include "features/onboarding/application/onboarding_providers.h"
#include "features/onboarding/presentation/getting_started_page.h"
#include "features/onboarding/presentation/onboarding_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvik::app::root {

using onboarding::OnboardingProgress;
using onboarding::OnboardingStep;

QString CompanySetupGate::failureText()
{
    return QStringLiteral("Podatke nije moguće učitati. Pokušajte ponovo.");
}

CompanySetupGate::CompanySetupGate(providers::ProviderContainer &container,
                                   std::optional<background::BackgroundWorkspace> workspace, QWidget *parent)
    : QWidget(parent), m_workspace(std::move(workspace))
{
    setObjectName(QStringLiteral("companySetupGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    replace(makeLoadingPage(), Shown::Loading);
    // Following the progress opens the workspace database: its first read (the company's
    // setup flag) creates or upgrades the schema.
    QPointer<CompanySetupGate> self(this);
    m_subscription = container.listen(
        onboarding::onboardingProgressProvider,
        [self](const providers::AsyncValue<OnboardingProgress> &progress) {
            // The QPointer becomes null once the gate is destroyed, so a late notification is
            // dropped.
            if (self)
                self->follow(progress);
        },
        true);
}

void CompanySetupGate::follow(const providers::AsyncValue<OnboardingProgress> &progress)
{
    // The value is tested before the error: a state that carries both counts as progress, and one
    // with neither leaves the current widget in place.
    if (!progress.hasValue()) {
        if (progress.hasError())
            replace(new QLabel(failureText()), Shown::Failure);
        return;
    }
    const OnboardingProgress &value = progress.value();
    switch (value.step) {
    case OnboardingStep::completed:
        // A repeated "completed" must not build a second shell, which would throw away the open
        // pages and register the workspace again.
        if (m_shown != Shown::Shell)
            replace(new NotificationLifecycle(new shell::AppShell, m_workspace), Shown::Shell);
        return;
    case OnboardingStep::company:
        if (m_shown != Shown::GettingStarted)
            replace(new onboarding::GettingStartedPage, Shown::GettingStarted);
        return;
    case OnboardingStep::history:
    case OnboardingStep::appearance:
    case OnboardingStep::ready:
        // From history to appearance the cast succeeds and the existing page takes the new
        // progress. From company to history the content is a GettingStartedPage, the cast gives
        // null and a new page is built.
        if (auto *page = qobject_cast<onboarding::OnboardingPage *>(m_content.data());
            page && m_shown == Shown::Onboarding)
            page->setProgress(value);
        else
            replace(new onboarding::OnboardingPage(value), Shown::Onboarding);
        return;
    }
}

// The content passes into the gate's layout, which makes it a child of the gate. On the first call
// m_content is null and there is nothing to retire.
void CompanySetupGate::replace(QWidget *content, Shown shown)
{
    if (auto *label = qobject_cast<QLabel *>(content); label && shown == Shown::Failure) {
        label->setObjectName(QStringLiteral("companySetupFailure"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    if (QWidget *old = m_content) {
        // Out of sight at once; deleted after the event that brought the change is over.
        old->hide();
        // Taking the parent away also removes the old widget from the layout, so the new one does
        // not share the space with it until the deletion.
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_content = content;
    m_shown = shown;
    layout()->addWidget(content);
}

} // namespace korvik::app::root
