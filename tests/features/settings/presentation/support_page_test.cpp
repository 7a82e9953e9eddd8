/*
 * Checks how the support page reports an export and that its about page opens on top of it. The
 * real SupportDiagnostics builds the package, while the technical data, the log and the save
 * dialog are replaced by small functions. A SaveScript shared by the test and the save function
 * carries the wanted outcome in, and the received bytes and name back out.
 */
#include "app/diagnostics/about_page.h"
#include "app/diagnostics/diagnostics_providers.h"
#include "core/diagnostics/support_diagnostics.h"
#include "core/errors/errors.h"
#include "features/settings/presentation/support_page.h"
#include "settings_page_fixture.h"
#include "test_main.h"

using namespace korvik;
using settings::SupportPage;
using settings::testing::SettingsPageFixture;

namespace {

// What the save dialog does: give a path, be cancelled, or fail.
struct SaveScript
{
    // The two failures differ in the exception: one with a technical text that must stay hidden,
    // one with a text meant for the user.
    enum class Outcome { Saved, Cancelled, Failed, FailedWithText } outcome = Outcome::Saved;
    QByteArray bytes;
    QString name;
};

std::vector<app::providers::Override> diagnosticsWith(std::shared_ptr<SaveScript> script)
{
    auto saveFile = [script](QByteArray bytes, QString name, QString) -> QCoro::Task<std::optional<QString>> {
        // Recorded before the outcome is played, so a cancelled or failed save also leaves proof
        // that the package reached the dialog.
        script->bytes = bytes;
        script->name = name;
        switch (script->outcome) {
        case SaveScript::Outcome::Saved:
            co_return QStringLiteral("/home/ana/Dokumenti/") + name;
        case SaveScript::Outcome::Cancelled:
            co_return std::nullopt;
        case SaveScript::Outcome::Failed:
            throw std::runtime_error("disk full");
        case SaveScript::Outcome::FailedWithText:
            throw FileSystemError(QStringLiteral("Fajl nije moguće sačuvati na izabranom mestu."), name);
        }
        co_return std::nullopt;
    };
    auto collector = []() -> QCoro::Task<diagnostics::TechnicalData> { co_return diagnostics::TechnicalData(); };
    auto log = []() -> QCoro::Task<QList<diagnostics::DiagnosticEntry>> { co_return {}; };
    std::vector<app::providers::Override> overrides;
    overrides.push_back(app::diagnostics::supportDiagnosticsProvider.overrideWithValue(
        std::make_shared<const diagnostics::SupportDiagnostics>(collector, log, saveFile)));
    return overrides;
}

} // namespace

// QTest stores the column as a QVariant, which needs the enum registered as a metatype. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(SaveScript::Outcome)

class SupportPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportReportsHowTheSaveEnded_data();
    void exportReportsHowTheSaveEnded();
    void aboutPageOpensAboveIt();
};

void SupportPageTest::exportReportsHowTheSaveEnded_data()
{
    QTest::addColumn<SaveScript::Outcome>("outcome");
    QTest::addColumn<QString>("shown");
    // Only the start of the notice is given, because the rest of the file name is not fixed. An
    // empty text, as in the cancelled row, means that no notice may appear.
    QTest::newRow("saved") << SaveScript::Outcome::Saved
                           << QStringLiteral(
                                  "Dijagnostika je sačuvana: /home/ana/Dokumenti/Trevalo-Korvik-Dijagnostika-");
    QTest::newRow("cancelled") << SaveScript::Outcome::Cancelled << QString();
    QTest::newRow("failed") << SaveScript::Outcome::Failed
                            << QStringLiteral("Dijagnostika nije izvezena. Pokušajte ponovo.");
    QTest::newRow("failed with our text")
        << SaveScript::Outcome::FailedWithText << QStringLiteral("Fajl nije moguće sačuvati na izabranom mestu.");
}

void SupportPageTest::exportReportsHowTheSaveEnded()
{
    QFETCH(SaveScript::Outcome, outcome);
    QFETCH(QString, shown);
    auto script = std::make_shared<SaveScript>();
    script->outcome = outcome;
    SettingsPageFixture f(diagnosticsWith(script));
    SupportPage *page = f.show<SupportPage>([] { return new SupportPage; });
    QVERIFY(page);
    page->exportButton()->click();
    // Not being busy is also true before the export begins, so the bytes are needed to show that
    // it has run.
    QTRY_VERIFY(!page->isBusy() && !script->bytes.isEmpty());
    // Zip archives begin with the letters PK.
    QVERIFY(script->bytes.startsWith("PK"));
    QVERIFY(script->name.startsWith(QStringLiteral("Trevalo-Korvik-Dijagnostika-")));
    // Gives a late notice time to appear. Without the pause the cancelled row could pass before a
    // wrong notice was shown.
    QTest::qWait(50);
    if (shown.isEmpty())
        QCOMPARE(f.notice(), QString());
    else
        QVERIFY2(f.notice().startsWith(shown), qPrintable(f.notice()));
    QVERIFY(page->exportButton()->isEnabled());
}

void SupportPageTest::aboutPageOpensAboveIt()
{
    SettingsPageFixture f;
    SupportPage *page = f.show<SupportPage>([] { return new SupportPage; });
    QVERIFY(page);
    page->findChild<QPushButton *>(QStringLiteral("supportAbout"))->click();
    QTRY_VERIFY(f.navigator->findChild<app::diagnostics::AboutPage *>());
    // Two routes mean that the about page was added and the support page is still below it.
    QCOMPARE(f.navigator->routes().size(), 2);
}

KORVIK_TEST_MAIN(SupportPageTest)
#include "support_page_test.moc"
