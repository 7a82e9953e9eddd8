/*
 * Checks the small fixed codes and rules of the settings: limit behaviors, KPO sort orders, the
 * usability of a SEF API key and the identity text of a company. The code tests read a stored
 * string into an enum value, then compare its label and the code written back, including the
 * fallback for unknown text. The tests are independent of each other and touch neither a database
 * nor a credential store.
 */
#include "core/database/rows/company.h"
#include "features/settings/domain/kpo_sort_order.h"
#include "features/settings/domain/limit_exceed_behavior.h"
#include "features/settings/domain/sef_agency_configuration.h"
#include "test_main.h"

using namespace korvik::settings;

class SettingsCodesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void limitBehaviors_data();
    void limitBehaviors();
    void kpoSortOrders_data();
    void kpoSortOrders();
    void apiKeyUsability_data();
    void apiKeyUsability();
    void identityIsTrimmedTaxIdAndRegistrationNumber();
};

void SettingsCodesTest::limitBehaviors_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<LimitExceedBehavior::Value>("behavior");
    QTest::addColumn<QString>("label");

    // Qt Test turns a plain string literal into a QString cell, so these rows fit the QString
    // columns without a wrapper.
    QTest::newRow("warn_allow") << "warn_allow" << LimitExceedBehavior::warnAllow << "Upozori / dozvoli";
    QTest::newRow("require_confirmation")
        << "require_confirmation" << LimitExceedBehavior::requireConfirmation << "Traži potvrdu";
    QTest::newRow("block") << "block" << LimitExceedBehavior::block << "Blokiraj";
    // Codes match exactly, and anything else reads as block, so an unreadable setting never turns
    // into permission.
    QTest::newRow("unknown reads as block") << "warn" << LimitExceedBehavior::block << "Blokiraj";
    QTest::newRow("other case reads as block") << "WARN_ALLOW" << LimitExceedBehavior::block << "Blokiraj";
    QTest::newRow("empty reads as block") << "" << LimitExceedBehavior::block << "Blokiraj";
}

void SettingsCodesTest::limitBehaviors()
{
    QFETCH(QString, stored);
    QFETCH(LimitExceedBehavior::Value, behavior);
    QFETCH(QString, label);
    QCOMPARE(LimitExceedBehavior::fromDatabase(stored), behavior);
    QCOMPARE(LimitExceedBehavior(behavior).label(), label);
    // Starts from the value and not from the stored text, since "warn" does not come back: it
    // reads as block, whose code reads as block again.
    QCOMPARE(LimitExceedBehavior::fromDatabase(LimitExceedBehavior(behavior).code()), behavior);
    QCOMPARE(LimitExceedBehavior::values().size(), 3);
}

void SettingsCodesTest::kpoSortOrders_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<KpoSortOrder::Value>("order");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("label");

    QTest::newRow("supply_date") << "supply_date" << KpoSortOrder::supplyDate << "supply_date"
                                 << "Po datumu knjiženja";
    QTest::newRow("invoice_number") << "invoice_number" << KpoSortOrder::invoiceNumber << "invoice_number"
                                    << "Po broju fakture";
    // The code has its own column because an unknown text is not preserved: "issue_date" is read
    // as supplyDate and would be written as "supply_date".
    QTest::newRow("unknown reads as supply_date") << "issue_date" << KpoSortOrder::supplyDate << "supply_date"
                                                  << "Po datumu knjiženja";
}

void SettingsCodesTest::kpoSortOrders()
{
    QFETCH(QString, stored);
    QFETCH(KpoSortOrder::Value, order);
    QFETCH(QString, code);
    QFETCH(QString, label);
    QCOMPARE(KpoSortOrder::fromDatabase(stored), order);
    QCOMPARE(KpoSortOrder(order).code(), code);
    QCOMPARE(KpoSortOrder(order).label(), label);
}

void SettingsCodesTest::apiKeyUsability_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("usable");

    QTest::newRow("plain key") << "3f1c7a52-9b0e-4c1d-8e3a-5d2f6b7c8a91" << true;
    QTest::newRow("one character") << "x" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("leading space") << " abc123" << false;
    QTest::newRow("trailing line feed") << "abc123\n" << false;
    QTest::newRow("inner space") << "abc 123" << false;
    QTest::newRow("inner tab") << "abc\t123" << false;
    // U+00A0 lies outside ASCII, so a test for ordinary spaces and tabs alone would let this key
    // through.
    QTest::newRow("no-break space") << QStringLiteral("abc\u00a0123") << false;
    // Only a matching pair around the whole key makes it unusable. The later rows show that a
    // single quote mark, a mixed pair or one inside is accepted.
    QTest::newRow("in double quotes") << "\"abc123\"" << false;
    QTest::newRow("in single quotes") << "'abc123'" << false;
    QTest::newRow("only two quotes") << "\"\"" << false;
    QTest::newRow("one quote at the start") << "\"abc123" << true;
    QTest::newRow("mixed quotes") << "'abc123\"" << true;
    QTest::newRow("quote inside") << "ab\"c123" << true;
}

void SettingsCodesTest::apiKeyUsability()
{
    QFETCH(QString, key);
    QFETCH(bool, usable);
    QCOMPARE(isUsableSefApiKey(key), usable);
}

void SettingsCodesTest::identityIsTrimmedTaxIdAndRegistrationNumber()
{
    korvik::database::Company company;
    // The separator stands even when both numbers are empty, so the identity is never an empty
    // string.
    QCOMPARE(sefAgencyIdentity(company), QStringLiteral("|"));
    company.taxId = QStringLiteral(" 100200300 ");
    company.registrationNumber = QStringLiteral("\t60012345");
    QCOMPARE(sefAgencyIdentity(company), QStringLiteral("100200300|60012345"));
}

KORVIK_TEST_GUILESS_MAIN(SettingsCodesTest)
#include "settings_codes_test.moc"
