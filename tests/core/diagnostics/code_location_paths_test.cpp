#include "core/diagnostics/diagnostic_sanitizer.h"
#include "test_main.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

using korvik::diagnostics::DiagnosticSanitizer;

namespace {

// Stems of screens that are not built yet, with the folder they will live in: until that
// folder exists, a missing source is expected.
const QHash<QString, QString> kNotBuiltYet{
    {QStringLiteral("invoice_editor_page"), QStringLiteral("src/features/invoices/presentation")},
    {QStringLiteral("invoice_action_controller"), QStringLiteral("src/features/invoices/presentation")},
};

} // namespace

// Diagnostics keep only source locations in the allow-listed areas and files, so a class
// whose file is renamed or moved out of them silently loses its locations. This walks the
// tree and holds each pinned stem to a path the allow-list accepts.
class CodeLocationPathsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pinnedStemLivesWhereTheAllowListLooks_data();
    void pinnedStemLivesWhereTheAllowListLooks();

private:
    QDir m_root;
    QHash<QString, QStringList> m_sourcesByStem; // "src/..." paths of the .cpp files
};

void CodeLocationPathsTest::initTestCase()
{
    const QString root = qEnvironmentVariable("KORVIK_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "KORVIK_SOURCE_DIR names the source tree (set by CTest)");
    m_root = QDir(root);
    QVERIFY(m_root.exists(QStringLiteral("src")));
    QDirIterator it(m_root.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        m_sourcesByStem[file.completeBaseName()].append(m_root.relativeFilePath(file.filePath()));
    }
    QVERIFY(m_sourcesByStem.contains(QStringLiteral("app_shell")));
}

void CodeLocationPathsTest::pinnedStemLivesWhereTheAllowListLooks_data()
{
    QTest::addColumn<QString>("stem");
    const QStringList stems = DiagnosticSanitizer::codeLocationStems();
    QVERIFY(!stems.isEmpty());
    for (const QString &stem : stems)
        QTest::newRow(qPrintable(stem)) << stem;
    for (auto it = kNotBuiltYet.cbegin(); it != kNotBuiltYet.cend(); ++it)
        QVERIFY2(stems.contains(it.key()), qPrintable(it.key() + QStringLiteral(" is no longer pinned")));
}

void CodeLocationPathsTest::pinnedStemLivesWhereTheAllowListLooks()
{
    QFETCH(QString, stem);
    const QStringList sources = m_sourcesByStem.value(stem);
    if (sources.isEmpty()) {
        const QString folder = kNotBuiltYet.value(stem);
        if (!folder.isEmpty() && !m_root.exists(folder))
            QSKIP(qPrintable(folder + QStringLiteral(" is not built yet")));
        QFAIL(qPrintable(QStringLiteral("no source file %1.cpp under src/").arg(stem)));
    }
    for (const QString &source : sources) {
        QVERIFY2(DiagnosticSanitizer::isAllowedCodeLocation(source + QStringLiteral(":1:1")),
                 qPrintable(source + QStringLiteral(" lies outside the areas diagnostics accept")));
    }
}

KORVIK_TEST_GUILESS_MAIN(CodeLocationPathsTest)
#include "code_location_paths_test.moc"
