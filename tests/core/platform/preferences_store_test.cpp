/*
 * Runs the same typed reads and writes against a store in memory and one in an INI file, which
 * must behave alike. It then checks that the file version keeps values from one instance to the
 * next, and where it puts its file by default. Files with a given path live in the temporary
 * folder m_dir, which the tests share, under different names so that they do not see each other's
 * keys.
 */
#include "core/platform/memory_preferences_store.h"
#include "core/platform/settings_preferences_store.h"
#include "test_main.h"

#include <QTemporaryDir>

#include <memory>

using namespace korvik::platform;

class PreferencesStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keepsTypedValues_data();
    void keepsTypedValues();
    void settingsSurviveANewInstance();
    void defaultFileIsInTheIsolatedHome();

private:
    std::unique_ptr<PreferencesStore> makeStore(const QString &kind);
    QTemporaryDir m_dir;
};

void PreferencesStoreTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// A kind other than "memory" gets a file named after it in m_dir, so "ini" gives ini.ini. The
// caller owns the store.
std::unique_ptr<PreferencesStore> PreferencesStoreTest::makeStore(const QString &kind)
{
    if (kind == QLatin1String("memory"))
        return std::make_unique<MemoryPreferencesStore>();
    return std::make_unique<SettingsPreferencesStore>(m_dir.filePath(kind + QStringLiteral(".ini")));
}

void PreferencesStoreTest::keepsTypedValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("ini") << "ini";
    QTest::newRow("memory") << "memory";
}

void PreferencesStoreTest::keepsTypedValues()
{
    QFETCH(QString, kind);
    const auto store = makeStore(kind);
    // Texts that INI files treat specially must come back unchanged.
    const QStringList texts{QStringLiteral(R"({"step":"company","done":[1,2]})"),
                            QStringLiteral("a, b; c = d"),
                            QStringLiteral("@Variant(x)"),
                            QStringLiteral("\"quoted\"\nnext line"),
                            QStringLiteral("Šđčćž"),
                            QString()};
    for (int i = 0; i < texts.size(); ++i)
        store->setString(QStringLiteral("lumeno.text.%1").arg(i), texts[i]);
    store->setBool(QStringLiteral("sef_agency_7_enabled"), true);
    // Below the 32-bit minimum of -2147483648, so a store that narrowed it to 32 bits would not
    // give it back.
    store->setInt(QStringLiteral("desktop.interval"), -9000000000LL);

    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(store->getString(QStringLiteral("lumeno.text.%1").arg(i)), std::optional<QString>(texts[i]));
    QCOMPARE(store->getBool(QStringLiteral("sef_agency_7_enabled")), std::optional<bool>(true));
    QCOMPARE(store->getInt(QStringLiteral("desktop.interval")), std::optional<qint64>(-9000000000LL));
    // A value of another kind, or no value, reads as absent.
    QCOMPARE(store->getBool(QStringLiteral("desktop.interval")), std::optional<bool>());
    QCOMPARE(store->getInt(QStringLiteral("lumeno.text.0")), std::optional<qint64>());
    QCOMPARE(store->getString(QStringLiteral("missing")), std::optional<QString>());
    // Entry 5 is the empty text: it counts as stored, not as absent.
    QVERIFY(store->containsKey(QStringLiteral("lumeno.text.5")));

    store->remove(QStringLiteral("sef_agency_7_enabled"));
    // Removing an unknown key is no error and must not change the count below.
    store->remove(QStringLiteral("never.there"));
    QVERIFY(!store->containsKey(QStringLiteral("sef_agency_7_enabled")));
    // Six texts, one bool and one integer make 8 keys; removing the bool leaves 7, which is 6 + 1.
    QCOMPARE(store->keys().size(), texts.size() + 1);
    QVERIFY(store->keys().contains(QStringLiteral("desktop.interval")));
}

void PreferencesStoreTest::settingsSurviveANewInstance()
{
    const QString path = m_dir.filePath(QStringLiteral("persist.ini"));
    // The temporary store is destroyed at the end of this statement, so the value has to outlive
    // the object that wrote it.
    SettingsPreferencesStore(path).setString(QStringLiteral("lumeno.appearance.v1"), QStringLiteral("{\"mode\":1}"));
    QCOMPARE(SettingsPreferencesStore(path).getString(QStringLiteral("lumeno.appearance.v1")),
             std::optional<QString>(QStringLiteral("{\"mode\":1}")));
}

void PreferencesStoreTest::defaultFileIsInTheIsolatedHome()
{
    SettingsPreferencesStore store;
    store.setBool(QStringLiteral("desktop.start_minimized"), false);
    QVERIFY(store.filePath().startsWith(korvik::testsupport::isolatedHome()));
    // The store is still alive here, so the file must exist without waiting for the destructor.
    QVERIFY(QFileInfo::exists(store.filePath()));
}

KORVIK_TEST_GUILESS_MAIN(PreferencesStoreTest)
#include "preferences_store_test.moc"
