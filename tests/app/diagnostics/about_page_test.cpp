/*
 * Checks what the about page shows while build information is loading, when it is empty, when it
 * failed and when a provider delivers it. One test has no provider scope and hands each state to
 * showBuildInfo; the other overrides the provider in a container and lets the page pick the value
 * up through its parent. Widgets are found by object name, so renaming one in the page breaks
 * these tests.
 */
#include "app/design/lumeno_page_scaffold.h"
#include "app/diagnostics/about_page.h"
#include "app/diagnostics/diagnostics_providers.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"

#include "test_main.h"

#include <QLabel>
#include <QProgressBar>

using namespace korvik::app;
using korvik::app::diagnostics::AboutPage;
using korvik::diagnostics::AppBuildInfo;

class AboutPageTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheStatesOfTheBuildInformation()
    {
        AboutPage page;
        // Gives an empty text for a missing label as well as for a hidden one. isHidden is the
        // right question here because the page is not shown, and isVisible would be false for
        // every label.
        const auto visibleText = [&page](const char *key) {
            auto *label = page.findChild<QLabel *>(QString::fromLatin1(key));
            return label && !label->isHidden() ? label->text() : QString();
        };
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("aboutAppName"))->text(), QStringLiteral("Trevalo - Korvik"));
        QVERIFY(!page.findChild<QProgressBar *>(QStringLiteral("aboutLoading"))->isHidden());
        QCOMPARE(visibleText("aboutVersion"), QString());

        // Empty build information counts as loaded, not as failed: the progress bar goes away and
        // each label says that its value is not available.
        page.showBuildInfo(providers::AsyncValue<AppBuildInfo>::data(AppBuildInfo()));
        QVERIFY(page.findChild<QProgressBar *>(QStringLiteral("aboutLoading"))->isHidden());
        QCOMPARE(visibleText("aboutVersion"), QStringLiteral("Verzija nije dostupna"));
        QCOMPARE(visibleText("aboutBuild"), QStringLiteral("Build nije dostupan"));

        // A failure after a loaded value must also hide the version label, or old data would stand
        // beside the error.
        page.showBuildInfo(providers::AsyncValue<AppBuildInfo>::failure(
            std::make_exception_ptr(korvik::StateError(QStringLiteral("x")))));
        QCOMPARE(visibleText("aboutError"), QStringLiteral("Podaci o verziji nisu dostupni."));
        QCOMPARE(visibleText("aboutVersion"), QString());
    }

    void followsTheProviderInsideAScope()
    {
        // Declared before the host, so the page is destroyed while the container still exists.
        providers::ProviderContainer container({diagnostics::appBuildInfoProvider.overrideWithValue(
            AppBuildInfo::fromPackage(QStringLiteral("2.0.1"), QStringLiteral("77")))});
        QWidget host;
        // Attached before the page is built under the host, so that the provider is already in
        // reach when the page looks for it.
        providers::ProviderScope::attach(&host, &container);
        auto *page = new AboutPage(&host);
        host.show();
        QTRY_COMPARE(page->findChild<QLabel *>(QStringLiteral("aboutVersion"))->text(),
                     QStringLiteral("Verzija 2.0.1"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("aboutBuild"))->text(), QStringLiteral("Build 77"));
        QVERIFY(page->scaffold()->shownTopBar());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("full-page-frame")));
    }
};

KORVIK_TEST_MAIN(AboutPageTest)
#include "about_page_test.moc"
