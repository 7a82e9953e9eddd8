/*
 * Builds a page with the program's name above a busy bar, an error text and two build labels, and
 * switches between them as the build information arrives. The constructor lays everything out and
 * calls showBuildInfo() with a default state, so visibility is settled before the page is shown.
 * The first show inside a provider scope subscribes to the provider, and its notifications go
 * through the same showBuildInfo().
 */
#include "app/diagnostics/about_page.h"

#include "app/design/design_top_bar.h"
#include "app/design/design_typography.h"
#include "app/design/lumeno_content.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/diagnostics/diagnostics_providers.h"
#include "app/providers/provider_scope.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvik::app::diagnostics {

AboutPage::AboutPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutPage"));
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 24, 24, 24);
    // The layout adds no gaps of its own, so the 16 pixels under the name are the sole space
    // between rows.
    column->setSpacing(0);

    auto *name = new QLabel(QStringLiteral("Trevalo - Korvik"), inner);
    name->setObjectName(QStringLiteral("aboutAppName"));
    name->setFont(design::designFont(design::TextStyle::HeadlineSmall, name->font()));
    column->addWidget(name, 0, Qt::AlignLeft);
    column->addSpacing(16);

    m_progress = new QProgressBar(inner);
    m_progress->setObjectName(QStringLiteral("aboutLoading"));
    m_progress->setRange(0, 0); // busy indicator
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(240);
    m_error = new QLabel(QStringLiteral("Podaci o verziji nisu dostupni."), inner);
    m_error->setObjectName(QStringLiteral("aboutError"));
    m_version = new QLabel(inner);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    m_build = new QLabel(inner);
    m_build->setObjectName(QStringLiteral("aboutBuild"));
    for (QWidget *widget : {static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_error),
                            static_cast<QWidget *>(m_version), static_cast<QWidget *>(m_build)})
        column->addWidget(widget, 0, Qt::AlignLeft);
    // The stretch takes up the spare height and keeps the rows at the top.
    column->addStretch(1);

    auto *body = new design::LumenoContent(inner);
    m_scaffold = new design::LumenoPageScaffold(body, new design::DesignTopBar(QStringLiteral("O aplikaciji")), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    showBuildInfo(providers::AsyncValue<korvik::diagnostics::AppBuildInfo>());
}

void AboutPage::showBuildInfo(const providers::AsyncValue<korvik::diagnostics::AppBuildInfo> &info)
{
    // An error wins over a value: a state that carries both shows the error text and hides the
    // labels. With neither, the busy bar shows, so one of the three views is visible at a time.
    const bool ready = info.hasValue() && !info.hasError();
    m_progress->setVisible(!ready && !info.hasError());
    m_error->setVisible(info.hasError());
    m_version->setVisible(ready);
    m_build->setVisible(ready);
    // The labels are filled only from a ready state; otherwise value() is not touched and any
    // earlier text stays in the hidden labels.
    if (ready) {
        m_version->setText(info.value().versionLabel());
        m_build->setText(info.value().buildLabel());
    }
}

// Show events repeat, so m_listening limits the page to one subscription. A show without a scope
// leaves the flag false, and the next show tries again.
void AboutPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The scope is found through the parents, so the page can only look once it is placed.
    if (!m_listening && providers::ProviderScope::containerOf(this)) {
        m_listening = true;
        providers::listenWhileAlive(
            this, appBuildInfoProvider,
            [this](const providers::AsyncValue<korvik::diagnostics::AppBuildInfo> &info) { showBuildInfo(info); });
    }
}

} // namespace korvik::app::diagnostics
