/*
 * Checks credential stores through their task-based calls, each run to its end by waitForTask(),
 * which also lets the exception of a failed call through. The memory store shows how read, write
 * and remove behave, and how a store marked unavailable fails. The keychain store must fail with
 * the same exception type when no keyring answers, and must leave no copy of the secret on disk.
 */
#include "core/platform/keychain_credential_store.h"
#include "core/platform/memory_credential_store.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDirIterator>

using namespace korvik::platform;
using korvik::testsupport::waitForTask;

class CredentialStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memoryStoreReadsWritesAndDeletes();
    void unavailableMemoryStoreFails();
    void keychainWithoutKeyringFailsAndKeepsNoCopy();
};

void CredentialStoreTest::memoryStoreReadsWritesAndDeletes()
{
    MemoryCredentialStore store;
    QCOMPARE(waitForTask(store.read(QStringLiteral("acc.session"))), std::optional<QString>());
    waitForTask(store.write(QStringLiteral("acc.session"), QStringLiteral("token-1")));
    waitForTask(store.write(QStringLiteral("acc.session"), QStringLiteral("token-2")));
    QCOMPARE(waitForTask(store.read(QStringLiteral("acc.session"))), std::optional<QString>(QStringLiteral("token-2")));
    waitForTask(store.remove(QStringLiteral("acc.session")));
    // Removing a key that is already gone is no error.
    waitForTask(store.remove(QStringLiteral("acc.session")));
    QVERIFY(store.entries().isEmpty());
}

void CredentialStoreTest::unavailableMemoryStoreFails()
{
    MemoryCredentialStore store;
    store.setUnavailable(true);
    QVERIFY_THROWS_EXCEPTION(CredentialStoreError, waitForTask(store.read(QStringLiteral("k"))));
    QVERIFY_THROWS_EXCEPTION(CredentialStoreError, waitForTask(store.write(QStringLiteral("k"), QStringLiteral("v"))));
    // A write that failed must leave no entry behind.
    QVERIFY(store.entries().isEmpty());
}

void CredentialStoreTest::keychainWithoutKeyringFailsAndKeepsNoCopy()
{
    // The test environment points D-Bus at nothing, so no keyring can answer.
    KeychainCredentialStore store(QStringLiteral("korvik-test"));
    const QString secret = QStringLiteral("sef-api-key-5f2c9e");
    // Caught by hand because the message is checked as well as the type.
    try {
        waitForTask(store.write(QStringLiteral("sef_agency_1_demo_api_key"), secret));
        QFAIL("the write succeeded without a keyring");
    } catch (const CredentialStoreError &error) {
        QCOMPARE(error.message(), QStringLiteral("Bezbedno skladište nije dostupno."));
    }
    // An unreachable keyring throws, whereas a missing key reads as no value, so callers can tell
    // the two apart.
    QVERIFY_THROWS_EXCEPTION(CredentialStoreError,
                             waitForTask(store.read(QStringLiteral("sef_agency_1_demo_api_key"))));

    // No plain-text fallback: the secret is in no file of the test home.
    QDirIterator files(korvik::testsupport::isolatedHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The scan comes after both keychain calls. A file that cannot be opened fails the test
    // instead of being skipped.
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
}

KORVIK_TEST_GUILESS_MAIN(CredentialStoreTest)
#include "credential_store_test.moc"
