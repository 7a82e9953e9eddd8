/*
 * Checks that folder lookups return existing folders, that those tied to a root or to the test
 * home stay below it, and that a root which cannot hold folders leads to FileSystemError.
 */
#include "core/errors/errors.h"
#include "core/platform/known_folders.h"
#include "test_main.h"

#include <QDir>
#include <QTemporaryDir>

using namespace korvik::platform;

class KnownFoldersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rootedFoldersExistBelowTheRoot();
    void standardFoldersStayInTheTestHome();
    void unusableRootFails();
};

void KnownFoldersTest::rootedFoldersExistBelowTheRoot()
{
    QTemporaryDir root;
    const RootedKnownFolders folders(root.path());
    const QStringList paths{folders.documents(), folders.applicationSupport(), folders.temporary()};
    for (const QString &path : paths) {
        // The added slash keeps a sibling such as /tmp/ab from passing as a folder below /tmp/a.
        QVERIFY2(path.startsWith(root.path() + QLatin1Char('/')), qPrintable(path));
        QVERIFY(QFileInfo(path).isDir());
    }
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 3);
}

void KnownFoldersTest::standardFoldersStayInTheTestHome()
{
    const StandardKnownFolders folders;
    const QString home = korvik::testsupport::isolatedHome();
    QVERIFY2(folders.applicationSupport().startsWith(home), qPrintable(folders.applicationSupport()));
    QVERIFY2(folders.documents().startsWith(home), qPrintable(folders.documents()));
    // The temporary folder is only required to exist; it may lie outside the test home.
    QVERIFY(QFileInfo(folders.temporary()).isDir());
}

void KnownFoldersTest::unusableRootFails()
{
    QTemporaryDir dir;
    // A plain file takes the place of the root, so no folder can be made under it. Constructing
    // RootedKnownFolders with it does not throw; the error comes with the lookup.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const RootedKnownFolders folders(blocker.fileName());
    QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, folders.documents());
}

KORVIK_TEST_GUILESS_MAIN(KnownFoldersTest)
#include "known_folders_test.moc"
