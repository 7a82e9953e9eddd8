/*
 * Checks two path helpers that work together on workspace folders: one decides whether a path lies
 * strictly below a folder, the other resolves links. The containment rows are plain texts and need
 * no files, while the resolution test builds a real link in a temporary folder.
 */
#include "features/account/data/workspace_paths.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace korvik::account;

class WorkspacePathsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void containment_data();
    void containment();
    void resolutionFollowsLinksOfMissingPaths();
};

void WorkspacePathsTest::containment_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inside");
    QTest::newRow("child") << "/a/b/c"
                           << "/a/b" << true;
    QTest::newRow("grandchild") << "/a/b/c/d"
                                << "/a/b" << true;
    QTest::newRow("the folder itself") << "/a/b"
                                       << "/a/b" << false;
    QTest::newRow("trailing slash") << "/a/b/"
                                    << "/a/b" << false;
    // As text "/a/bc/d" begins with "/a/b", so a bare prefix comparison would wrongly accept it.
    QTest::newRow("shared prefix") << "/a/bc/d"
                                   << "/a/b" << false;
    QTest::newRow("other case") << "/a/B/c"
                                << "/a/b" << false;
    QTest::newRow("parent") << "/a"
                            << "/a/b" << false;
    QTest::newRow("root folder") << "/x"
                                 << "/" << true;
}

void WorkspacePathsTest::containment()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, inside);
    QCOMPARE(isStrictlyInside(path, folder), inside);
}

void WorkspacePathsTest::resolutionFollowsLinksOfMissingPaths()
{
    QTemporaryDir root;
    // The temporary folder may itself be reached through a link, so expected paths start from its
    // canonical form.
    const QString real = QFileInfo(root.path()).canonicalFilePath();
    QDir().mkpath(real + "/target");
    QVERIFY(QFile::link(real + "/target", real + "/link"));
    QCOMPARE(resolvedPath(real + "/link/new/file"), real + "/target/new/file");
    QCOMPARE(resolvedPath(real + "/link"), real + "/target");
    // "x" does not exist; ".." cancels it, and the link after it is still followed.
    QCOMPARE(resolvedPath(real + "/x/../link/./f"), real + "/target/f");
    QCOMPARE(resolvedPath(real + "/missing/file"), real + "/missing/file");
}

KORVIK_TEST_GUILESS_MAIN(WorkspacePathsTest)
#include "workspace_paths_test.moc"
