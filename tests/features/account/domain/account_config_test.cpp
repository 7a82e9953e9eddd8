/*
 * Checks which account settings are accepted and how two identifiers are derived from them. A
 * table feeds environment, URL and key into one configuration, whose validation either returns or
 * throws an error with an exact message. A second test compares the key namespace and the
 * workspace authority of configurations that differ in just one value, to show which input each
 * depends on.
 */
#include "core/errors/errors.h"
#include "features/account/domain/account_config.h"
#include "test_main.h"

using korvik::account::AccountConfig;

namespace {

const QString kUrl = QStringLiteral("https://project.example.com");
const QString kKey = QStringLiteral("sb_publishable_abc123");
// Expected digest of kUrl, 64 hexadecimal digits. It belongs to that exact text, so changing kUrl
// means replacing this value too.
const QString kUrlDigest = QStringLiteral("559757e0b998bde9c705265d5cef8fa49f0d63fddc0692eb60e8f5f747fc783f");

} // namespace

class AccountConfigTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validate_data();
    void validate();
    void namespaceAndAuthorityFollowTheUrlAndEnvironment();
};

// Each refused row spoils one value and keeps the other two valid, so the expected message shows
// which check refused it.
void AccountConfigTest::validate_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error"); // empty: accepted

    const QString urlError = QStringLiteral("Podesite HTTPS SUPABASE_URL.");
    const QString keyError = QStringLiteral("Dozvoljen je samo publishable/anon ključ, nikada service-role/secret.");
    QTest::newRow("production publishable") << "production" << kUrl << kKey << QString();
    // A path after the host is accepted, unlike a query, a fragment or user info.
    QTest::newRow("development with path") << "development" << (kUrl + "/base") << kKey << QString();
    QTest::newRow("anon token") << "production" << kUrl
                                << "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjogImFub24iLCAiaXNzIjogIngifQ.sig" << QString();
    QTest::newRow("staging") << "staging" << kUrl << kKey << "Nepoznato okruženje.";
    // The environment name is matched with its case, so "Production" is as unknown as "staging".
    QTest::newRow("upper-case environment") << "Production" << kUrl << kKey << "Nepoznato okruženje.";
    QTest::newRow("http") << "production"
                          << "http://project.example.com" << kKey << urlError;
    QTest::newRow("user info") << "production"
                               << "https://user:pw@project.example.com" << kKey << urlError;
    QTest::newRow("query") << "production" << (kUrl + "?a=1") << kKey << urlError;
    // The query is empty here but its "?" is present, so checking only for a non-empty query text
    // would let this through.
    QTest::newRow("empty query") << "production" << (kUrl + "?") << kKey << urlError;
    QTest::newRow("fragment") << "production" << (kUrl + "#top") << kKey << urlError;
    QTest::newRow("no host") << "production"
                             << "https:///path" << kKey << urlError;
    QTest::newRow("not a url") << "production"
                               << "project.example.com" << kKey << urlError;
    QTest::newRow("service role token") << "production" << kUrl
                                        << "eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjogInNlcnZpY2Vfcm9sZSJ9.sig" << keyError;
    QTest::newRow("token without role") << "production" << kUrl << "eyJhbGciOiJIUzI1NiJ9.eyJyb2xleCI6ICJhbm9uIn0.sig"
                                        << keyError;
    QTest::newRow("token of an array") << "production" << kUrl << "eyJhbGciOiJIUzI1NiJ9.WzEsMl0.s" << keyError;
    QTest::newRow("one part") << "production" << kUrl << "sb_secret_abc" << keyError;
    QTest::newRow("bad base64") << "production" << kUrl << "a.!!!!.b" << keyError;
    QTest::newRow("empty key") << "production" << kUrl << "" << keyError;
}

void AccountConfigTest::validate()
{
    QFETCH(QString, environment);
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, error);
    const AccountConfig config(environment, url, key);
    try {
        config.validate();
        // Reached only when validation accepted the values, which is right just for rows with an
        // empty error. In a row that should pass, a thrown message fails the comparison below,
        // because it is not empty.
        QVERIFY2(error.isEmpty(), qPrintable("accepted, expected: " + error));
    } catch (const korvik::StateError &failure) {
        QCOMPARE(failure.message(), error);
    }
}

void AccountConfigTest::namespaceAndAuthorityFollowTheUrlAndEnvironment()
{
    const AccountConfig production(QStringLiteral("production"), kUrl, kKey);
    const AccountConfig development(QStringLiteral("development"), kUrl, kKey);
    // The namespace joins the environment and the first 16 digits of the digest, here
    // "559757e0b998bde9", so the two environments get different namespaces for one URL.
    QCOMPARE(production.keyNamespace(), "trevapp.account.production." + kUrlDigest.left(16));
    QCOMPARE(development.keyNamespace(), "trevapp.account.development." + kUrlDigest.left(16));
    // The authority is the whole digest and leaves the environment out, so both configurations
    // share it.
    QCOMPARE(korvik::account::workspaceAuthority(production), kUrlDigest);
    QCOMPARE(korvik::account::workspaceAuthority(development), kUrlDigest);
    // The URL is digested as written: one trailing slash changes both identifiers.
    const AccountConfig other(QStringLiteral("production"), kUrl + "/", kKey);
    QVERIFY(other.keyNamespace() != production.keyNamespace());
    QVERIFY(korvik::account::workspaceAuthority(other) != kUrlDigest);
}

KORVIK_TEST_GUILESS_MAIN(AccountConfigTest)
#include "account_config_test.moc"
