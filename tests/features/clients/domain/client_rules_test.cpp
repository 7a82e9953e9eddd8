/*
 * Checks the rules for partners that need no database: the comparable form of a tax id, the list
 * search, and the mapping between stored codes and enums. The first two are tables with one
 * expected result per row, and the search rows share three fixed clients. The code checks pin how
 * an unknown stored value is treated.
 */
#include "test_main.h"

#include "features/clients/domain/client_enums.h"
#include "features/clients/domain/client_rules.h"

#include <QTest>

using namespace korvik::clients;
using korvik::database::Client;

class ClientRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected rule is to trim, change to upper case and then drop RS only when exactly nine
    // ASCII digits follow and nothing else.
    void normalizeTaxId_data()
    {
        QTest::addColumn<std::optional<QString>>("taxId");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("absent") << std::optional<QString>() << "";
        QTest::newRow("spaced") << std::optional<QString>(" 101883817 ") << "101883817";
        QTest::newRow("RS prefix") << std::optional<QString>("RS101883817") << "101883817";
        QTest::newRow("rs prefix, spaced") << std::optional<QString>("  rs101883817\t") << "101883817";
        // Eight and ten digits bracket the rule from both sides: in either case the prefix stays.
        QTest::newRow("RS before eight digits") << std::optional<QString>("RS10188381") << "RS10188381";
        QTest::newRow("RS before ten digits") << std::optional<QString>("RS1018838170") << "RS1018838170";
        // Inner spaces are not removed, so RS is not directly followed by digits and the text
        // stays whole.
        QTest::newRow("RS with a space inside") << std::optional<QString>("RS 101883817") << "RS 101883817";
        // There are nine digits here, but not ASCII ones. A Unicode-aware digit test would accept
        // them and strip the prefix.
        QTest::newRow("Arabic-Indic digits are no digits here")
            << std::optional<QString>(QStringLiteral("RS١٠١٨٨٣٨١٧")) << QStringLiteral("RS١٠١٨٨٣٨١٧");
        QTest::newRow("foreign number") << std::optional<QString>("de811569869") << "DE811569869";
    }
    void normalizeTaxId()
    {
        QFETCH(std::optional<QString>, taxId);
        QFETCH(QString, normalized);
        // Qualified because the slot of the same name hides the free function inside the class.
        QCOMPARE(korvik::clients::normalizeTaxId(taxId), normalized);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // A query of spaces counts as empty, and the clients keep their given order.
        QTest::newRow("empty keeps all") << "  " << QStringList{"Čistoća", "Studio Mirna", "Export GmbH"};
        QTest::newRow("name, any case") << "ČISTO" << QStringList{"Čistoća"};
        // Outer spaces are trimmed and the inner run of three is folded to one before matching.
        QTest::newRow("folded spaces") << " studio   mirna " << QStringList{"Studio Mirna"};
        // Found in the middle of 101883817, so numbers match on any part, not just the start.
        QTest::newRow("tax id") << "18838" << QStringList{"Studio Mirna"};
        QTest::newRow("registration number") << "2012" << QStringList{"Čistoća"};
        QTest::newRow("city") << "berlin" << QStringList{"Export GmbH"};
        QTest::newRow("e-mail") << "@mirna" << QStringList{"Studio Mirna"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        // Each client fills different fields, so a hit shows which field was searched. The unset
        // ones must be skipped without error.
        Client first;
        first.name = QStringLiteral("Čistoća");
        first.registrationNumber = QStringLiteral("20123456");
        Client second;
        second.name = QStringLiteral("Studio Mirna");
        second.taxId = QStringLiteral("101883817");
        second.email = QStringLiteral("office@mirna.rs");
        Client third;
        third.name = QStringLiteral("Export GmbH");
        third.city = QStringLiteral("Berlin");
        QStringList found;
        for (const Client &client : filterClients({first, second, third}, query))
            found.append(client.name);
        QCOMPARE(found, names);
    }

    void storedCodes()
    {
        // Round trip over every role, so a newly added value without a matching code fails here.
        for (PartnerRole role : PartnerRole::values())
            QCOMPARE(PartnerRole::fromDatabase(role.code()), role);
        QCOMPARE(PartnerRole(PartnerRole::both).code(), QStringLiteral("both"));
        // The role has no fallback; the market reads anything but "foreign" as domestic.
        QVERIFY_THROWS_EXCEPTION(korvik::ArgumentError, PartnerRole::fromDatabase(u"Customer"));
        QCOMPARE(ClientMarket::fromDatabase(u"foreign"), ClientMarket::foreign);
        // Matching is case-sensitive, so "Foreign" is not recognised and takes the fallback.
        QCOMPARE(ClientMarket::fromDatabase(u"Foreign"), ClientMarket::domestic);
        QCOMPARE(ClientMarket(ClientMarket::foreign).taxIdLabel(), QStringLiteral("Tax ID"));
        QCOMPARE(ClientMarket(ClientMarket::domestic).taxIdLabel(), QStringLiteral("PIB"));
    }
};

KORVIK_TEST_GUILESS_MAIN(ClientRulesTest)
#include "client_rules_test.moc"
