/*
 * Drives the partner repository against a database that is built anew for every test function and
 * data row. Writes go through repository tasks or a caller's own transaction. Their effect is then
 * read back by id, by a full list or through provider streams, so a refusal is checked both by its
 * text and by what is left in the tables. The duplicate rules are table-driven: a row stores some
 * partners, tries one more write and names the refusal it expects. Two tests swap in a fake clock.
 */
#include "account_workspace_fixture.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "features/clients/data/client_repository.h"

#include <QTest>

using namespace korvik::clients;
using korvik::DateTime;
using korvik::database::Client;
using korvik::database::Session;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;
using korvik::testsupport::waitForTask;

namespace {

// One stored partner of a duplicate case.
struct Stored
{
    // Passed to create() as typed, so a row can also check that the stored side is normalised when
    // numbers are compared.
    QString taxId;
    QString registrationNumber;
    ClientMarket market = ClientMarket::domestic;
};

// The rows below fill this by position (stored partners, tax id, registration number, market,
// updateFirst, refusal), so a reordered or inserted member changes the meaning of the rows.
struct DuplicateCase
{
    // Created one after another through the same duplicate check, so these must not clash among
    // themselves. Index 0 is the one that `updateFirst` changes.
    QList<Stored> stored;
    // The candidate; with `updateFirst` it is the first stored partner changed to these numbers.
    QString taxId;
    QString registrationNumber;
    // For an update this has to equal the market of the first stored partner. A different market
    // is refused with another exception, which refusalOf() lets through.
    ClientMarket market = ClientMarket::domestic;
    // Needs at least one stored partner, since the update takes the first id.
    bool updateFirst = false;
    // The refusal's text; empty when the partner is accepted.
    QString refusal;
};

// Both refusals arrive as the same exception type, DuplicateClientTaxId, so the text is what tells
// a tax id clash from a registration clash.
const QString kTaxRefusal = QStringLiteral("Klijent sa ovim PIB-om već postoji.");
const QString kRegistrationRefusal = QStringLiteral("Klijent sa ovim matičnim brojem već postoji.");

ClientFields fields(const QString &name, const QString &taxId = {}, const QString &registration = {})
{
    ClientFields result;
    result.name = name;
    result.taxId = taxId;
    result.registrationNumber = registration;
    return result;
}

// Runs the write and turns a duplicate refusal into its text. A write that succeeds gives a null
// string, which compares equal to the empty `refusal` of an accepted row. Other exceptions pass
// through, so an unrelated failure is not mistaken for a refusal.
QString refusalOf(const std::function<void()> &write)
{
    try {
        write();
    } catch (const DuplicateClientTaxId &error) {
        return error.message();
    }
    return {};
}

// Reads the partners in a database session of its own and blocks until they arrive. The tests use
// it after a refused or rolled-back write to see which rows really remain.
QList<Client> clientsIn(AccountWorkspaceFixture &workspace)
{
    auto read = [](Session &session) { return ClientRepository::readPartners(session); };
    return waitForFuture(workspace.database()->run(std::move(read)));
}

} // namespace

// QTest::addColumn and QFETCH carry the row as a metatype. The macro specialises a template in the
// global namespace, so it stands after the unnamed namespace has closed.
Q_DECLARE_METATYPE(DuplicateCase)
Q_DECLARE_METATYPE(PartnerRole)

class ClientRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so the rows of a
    // table never meet one another's partners.
    void init() { m_workspace = std::make_unique<AccountWorkspaceFixture>(); }
    void cleanup() { m_workspace.reset(); }
    void duplicates_data();
    void duplicates();
    void createTrimsAndStoresBlanksAsNull();
    void createJoinsTheCallersTransaction();
    void updateKeepsMarketRoleAndCreationTime();
    void updateRefusesAnotherMarketOrAMissingPartner();
    void addRoleOnlyWidens_data();
    void addRoleOnlyWidens();
    void addRoleOfAMissingPartner();
    void deletionGuards();
    void streamsFollowTheRows();

private:
    // Set only between init() and cleanup(). The locals of a test are destroyed before cleanup()
    // runs, so what they borrow from the workspace outlives them.
    std::unique_ptr<AccountWorkspaceFixture> m_workspace;
    std::shared_ptr<ClientRepository> repository();
};

// Takes the repository from the workspace's container, wired as the application's provider wires
// it. Tests that need a fixed time build their own ClientRepository on the same database instead.
std::shared_ptr<ClientRepository> ClientRepositoryTest::repository()
{
    return m_workspace->container().read(korvik::app::clientRepositoryProvider);
}

void ClientRepositoryTest::duplicates_data()
{
    QTest::addColumn<DuplicateCase>("row");
    const auto domestic = ClientMarket::domestic;
    const auto foreign = ClientMarket::foreign;
    // Missing numbers are not duplicates of each other: two partners without a tax id and
    // registration number may both exist.
    QTest::newRow("blank tax ids") << DuplicateCase{{{"", "", domestic}}, "", "", domestic, false, ""};
    // Values made of spaces count as missing too, even though the stored and the new text differ
    // in length.
    QTest::newRow("spaces only") << DuplicateCase{{{"   ", "  ", domestic}}, " ", "   ", domestic, false, ""};
    QTest::newRow("same tax id, spaced") << DuplicateCase{
        {{"101883817", "", domestic}}, "  101883817 ", "", domestic, false, kTaxRefusal};
    // RS followed by exactly nine digits is the same number as the nine digits alone.
    QTest::newRow("RS prefix typed") << DuplicateCase{
        {{"101883817", "", domestic}}, "RS101883817", "", domestic, false, kTaxRefusal};
    // The mirror case: here the prefix sits in the stored row, so normalising the candidate alone
    // would miss the clash.
    QTest::newRow("rs prefix stored, lower case")
        << DuplicateCase{{{"rs101883817", "", domestic}}, "101883817", "", domestic, false, kTaxRefusal};
    // With ten digits after RS the prefix is part of the number, so RS1018838170 and 1018838170
    // are two different tax ids and both are accepted.
    QTest::newRow("RS before ten digits is kept")
        << DuplicateCase{{{"1018838170", "", domestic}}, "RS1018838170", "", domestic, false, ""};
    // Tax ids are compared across markets and without regard to case: a foreign DE811569869 blocks
    // a domestic de811569869.
    QTest::newRow("tax id of the other market")
        << DuplicateCase{{{"DE811569869", "", foreign}}, "de811569869", "", domestic, false, kTaxRefusal};
    // The tax id is blank here, so the refusal can come from the registration number alone,
    // compared after trimming.
    QTest::newRow("same registration, domestic") << DuplicateCase{
        {{"101883817", "20123456", domestic}}, "", " 20123456 ", domestic, false, kRegistrationRefusal};
    // Registration numbers clash only between two domestic partners. This row has the foreign
    // partner stored, the next one has it as the candidate.
    QTest::newRow("registration of a foreign partner")
        << DuplicateCase{{{"", "20123456", foreign}}, "", "20123456", domestic, false, ""};
    QTest::newRow("registration, foreign candidate")
        << DuplicateCase{{{"", "20123456", domestic}}, "", "20123456", foreign, false, ""};
    // The candidate clashes with both stored partners, by tax id with the first and by
    // registration with the second. The tax id is reported, which fixes the order of the two
    // checks.
    QTest::newRow("tax id before registration")
        << DuplicateCase{{{"101883817", "", domestic}, {"", "20123456", domestic}},
                         "101883817",
                         "20123456",
                         domestic,
                         false,
                         kTaxRefusal};
    // The partner being updated must be left out of the search. Its new RS101883817 normalises to
    // its own stored 101883817 and would otherwise be refused.
    QTest::newRow("update of itself") << DuplicateCase{
        {{"101883817", "20123456", domestic}}, "RS101883817", "20123456", domestic, true, ""};
    // Partner 0 leaves 111111111 for the number of partner 1, so leaving out its own row must not
    // hide the others.
    QTest::newRow("update onto another's tax id") << DuplicateCase{
        {{"111111111", "", domestic}, {"101883817", "", domestic}}, "101883817", "", domestic, true, kTaxRefusal};
    QTest::newRow("update onto another's registration") << DuplicateCase{
        {{"", "1", domestic}, {"", "20123456", domestic}}, "", "20123456", domestic, true, kRegistrationRefusal};
}

void ClientRepositoryTest::duplicates()
{
    QFETCH(DuplicateCase, row);
    auto clients = repository();
    QList<qint64> ids;
    for (int i = 0; i < row.stored.size(); ++i) {
        const Stored &stored = row.stored.at(i);
        // Runs outside refusalOf(), so a setup partner that is refused by mistake ends the test
        // instead of passing for the expected refusal.
        ids.append(waitForTask(
            clients->create(fields(QStringLiteral("Partner %1").arg(i), stored.taxId, stored.registrationNumber),
                            PartnerRole::customer, stored.market)));
    }
    const QString refusal = refusalOf([&] {
        if (row.updateFirst) {
            waitForTask(clients->update(
                ids.first(), fields(QStringLiteral("Partner 0"), row.taxId, row.registrationNumber), row.market));
        } else {
            waitForTask(clients->create(fields(QStringLiteral("Novi"), row.taxId, row.registrationNumber),
                                        PartnerRole::customer, row.market));
        }
    });
    QCOMPARE(refusal, row.refusal);
    // An accepted create adds one row; a refusal or an update adds none. "blank tax ids" gives 1 +
    // 1 = 2, "same tax id, spaced" gives 1 + 0 = 1, and "update of itself" stays at 1.
    const qsizetype expected = row.stored.size() + (row.updateFirst || !refusal.isEmpty() ? 0 : 1);
    QCOMPARE(clientsIn(*m_workspace).size(), expected);
    // Among the present rows only "update of itself" gets here. It expects RS101883817 back,
    // although 101883817 is the form used for comparing.
    if (row.updateFirst && refusal.isEmpty()) {
        // The stored text stays as typed (trimmed), not normalised.
        const auto updated = waitForTask(clients->findById(ids.first()));
        QCOMPARE(updated->taxId, std::optional<QString>(row.taxId.trimmed()));
    }
}

void ClientRepositoryTest::createTrimsAndStoresBlanksAsNull()
{
    // Each optional field gets another kind of blank: spaces for the tax id and e-mail, a tab for
    // the phone, and nothing at all for the registration number.
    ClientFields input = fields(QStringLiteral("  Studio Mirna d.o.o. "), QStringLiteral("   "));
    input.city = QStringLiteral(" Novi Sad ");
    input.email = QStringLiteral("  ");
    input.phone = QStringLiteral("\t");
    // Role and market are left out, so the checks for "customer" and "domestic" below cover the
    // default arguments.
    const qint64 id = waitForTask(repository()->create(input));
    const Client client = *waitForTask(repository()->findById(id));
    QCOMPARE(client.name, QStringLiteral("Studio Mirna d.o.o."));
    QCOMPARE(client.taxId, std::optional<QString>(QString())); // the blank tax id is "", not NULL
    QCOMPARE(client.city, std::optional<QString>(QStringLiteral("Novi Sad")));
    // An empty optional means NULL. It differs from an optional holding "", which is what the tax
    // id check above expects.
    QCOMPARE(client.email, std::optional<QString>());
    QCOMPARE(client.phone, std::optional<QString>());
    QCOMPARE(client.registrationNumber, std::optional<QString>());
    QCOMPARE(client.partnerRole, QStringLiteral("customer"));
    QCOMPARE(client.market, QStringLiteral("domestic"));
    QCOMPARE(client.createdAt, client.updatedAt);

    try {
        // The name is judged after trimming, so two spaces are as good as no name. The error type
        // is ArgumentError, not the StateError used for refusals about stored data.
        waitForTask(repository()->create(fields(QStringLiteral("  "))));
        QFAIL("a blank name was stored");
    } catch (const korvik::ArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Unesite naziv klijenta."));
    }
}

void ClientRepositoryTest::createJoinsTheCallersTransaction()
{
    auto db = m_workspace->database();
    // A failure later in the caller's transaction takes the new partner with it.
    auto failing = [](Session &session) {
        // The static create() works on the session it is given, so its insert belongs to the
        // transaction the caller has opened.
        ClientRepository::create(session, fields(QStringLiteral("Prvi"), QStringLiteral("101883817")));
        throw korvik::StateError(QStringLiteral("kasnije"));
    };
    // The exception leaves the transaction's work, undoes it and comes out of the wait on the
    // future. The empty list afterwards shows that the insert did not survive.
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, waitForFuture(db->transaction(std::move(failing))));
    QVERIFY(clientsIn(*m_workspace).isEmpty());

    // Two partners in one caller transaction see each other: the second is a duplicate and
    // rolls the first one back too.
    auto twice = [](Session &session) {
        ClientRepository::create(session, fields(QStringLiteral("Prvi"), QStringLiteral("101883817")));
        // Normalises to 101883817, the number inserted one line earlier and not yet committed. The
        // check therefore has to read through the same session to notice it.
        ClientRepository::create(session, fields(QStringLiteral("Drugi"), QStringLiteral("RS101883817")));
    };
    QVERIFY_THROWS_EXCEPTION(DuplicateClientTaxId, waitForFuture(db->transaction(std::move(twice))));
    QVERIFY(clientsIn(*m_workspace).isEmpty());
}

void ClientRepositoryTest::updateKeepsMarketRoleAndCreationTime()
{
    // The clock stands at 4 March 2031, 12:30, so a time taken from the system clock instead would
    // show up in the last check.
    auto clock = std::make_shared<korvik::platform::FakeClock>(DateTime::local(2031, 3, 4, 12, 30));
    ClientRepository clients(m_workspace->database(), clock);
    // Supplier and foreign both differ from the defaults, so an update that fell back to default
    // values would be noticed.
    const qint64 id = waitForTask(clients.create(fields(QStringLiteral("Export GmbH"), QStringLiteral("DE1")),
                                                 PartnerRole::supplier, ClientMarket::foreign));
    const Client before = *waitForTask(clients.findById(id));
    ClientFields changed = fields(QStringLiteral(" Export AG "), QStringLiteral(" DE2 "));
    changed.country = QStringLiteral(" Deutschland ");
    // update() receives no role, and the market it receives must match the stored one. The stored
    // role and creation time therefore have to be carried over from the row.
    const Client after = waitForTask(clients.update(id, changed, ClientMarket::foreign));
    QCOMPARE(after.name, QStringLiteral("Export AG"));
    QCOMPARE(after.taxId, std::optional<QString>(QStringLiteral("DE2")));
    QCOMPARE(after.country, std::optional<QString>(QStringLiteral("Deutschland")));
    QCOMPARE(after.partnerRole, QStringLiteral("supplier"));
    QCOMPARE(after.market, QStringLiteral("foreign"));
    QCOMPARE(after.createdAt, before.createdAt);
    QCOMPARE(after.updatedAt.secondsSinceEpoch(), DateTime::local(2031, 3, 4, 12, 30).secondsSinceEpoch());
}

void ClientRepositoryTest::updateRefusesAnotherMarketOrAMissingPartner()
{
    const QString refusal = QStringLiteral("Tip postojećeg klijenta nije moguće menjati. Napravite zaseban profil.");
    const qint64 id = waitForTask(repository()->create(fields(QStringLiteral("Domaći"))));
    // The first pair is an existing partner with the wrong market. The second has the right market
    // but an id that the fresh database has not given out. Both end in the same text.
    for (const auto &[target, market] : {std::pair<qint64, ClientMarket>{id, ClientMarket::foreign},
                                         std::pair<qint64, ClientMarket>{id + 100, ClientMarket::domestic}}) {
        try {
            waitForTask(repository()->update(target, fields(QStringLiteral("Promenjen")), market));
            QFAIL("the update went through");
        } catch (const korvik::StateError &error) {
            QCOMPARE(error.message(), refusal);
        }
    }
    // Neither refused update may leave a trace, so the existing partner still has its old name.
    QCOMPARE(waitForTask(repository()->findById(id))->name, QStringLiteral("Domaći"));
}

void ClientRepositoryTest::addRoleOnlyWidens_data()
{
    QTest::addColumn<PartnerRole>("stored");
    QTest::addColumn<PartnerRole>("added");
    QTest::addColumn<QString>("result");
    // The enum value is wrapped in PartnerRole because the type streamed into a row must be
    // exactly the type of the column.
    QTest::newRow("customer + supplier") << PartnerRole(PartnerRole::customer) << PartnerRole(PartnerRole::supplier)
                                         << "both";
    QTest::newRow("supplier + customer") << PartnerRole(PartnerRole::supplier) << PartnerRole(PartnerRole::customer)
                                         << "both";
    // Adding a role the partner already has changes nothing, and "both" in the last row is not
    // narrowed to the added role.
    QTest::newRow("customer + customer") << PartnerRole(PartnerRole::customer) << PartnerRole(PartnerRole::customer)
                                         << "customer";
    QTest::newRow("both + supplier") << PartnerRole(PartnerRole::both) << PartnerRole(PartnerRole::supplier) << "both";
}

void ClientRepositoryTest::addRoleOnlyWidens()
{
    QFETCH(PartnerRole, stored);
    QFETCH(PartnerRole, added);
    QFETCH(QString, result);
    auto clock = std::make_shared<korvik::platform::FakeClock>(DateTime::local(2040, 1, 1));
    ClientRepository clients(m_workspace->database(), clock);
    const qint64 id = waitForTask(clients.create(fields(QStringLiteral("Partner")), stored));
    const Client before = *waitForTask(clients.findById(id));
    const Client after = waitForTask(clients.addRole(id, added));
    QCOMPARE(after.partnerRole, result);
    // Nothing else changes, not even the time of the last change.
    Client expected = before;
    expected.partnerRole = result;
    // Compares the whole record, with the role as the one field allowed to differ, so a side
    // effect on any other compared field fails too.
    QCOMPARE(after, expected);
}

void ClientRepositoryTest::addRoleOfAMissingPartner()
{
    try {
        // No partner has been created in this fresh workspace, so 42 cannot exist.
        waitForTask(repository()->addRole(42, PartnerRole::supplier));
        QFAIL("a missing partner got a role");
    } catch (const korvik::StateError &error) {
        QCOMPARE(error.message(), QStringLiteral("Poslovni partner nije pronađen."));
    }
}

void ClientRepositoryTest::deletionGuards()
{
    auto clients = repository();
    const qint64 invoiced = waitForTask(clients->create(fields(QStringLiteral("Sa fakturom"))));
    const qint64 supplier = waitForTask(clients->create(fields(QStringLiteral("Dobavljač")), PartnerRole::supplier));
    const qint64 unused = waitForTask(clients->create(fields(QStringLiteral("Bez dokumenata"))));
    // The first company of an empty table gets id 1, which both document inserts below use as
    // company_id.
    m_workspace->execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
    m_workspace->execute(QStringLiteral("INSERT INTO invoices (company_id, client_id, issue_date, supply_date, "
                                        "due_date) VALUES (1, %1, 0, 0, 0)")
                             .arg(invoiced));
    m_workspace->execute(QStringLiteral("INSERT INTO incoming_invoices (company_id, supplier_id, supplier_name, "
                                        "supplier_number, issue_date, due_date, total_amount_minor) "
                                        "VALUES (1, %1, 'Dobavljač', 'UL-1', 0, 0, 100)")
                             .arg(supplier));
    // An issued invoice and an incoming one are refused with different texts, so the two guards
    // can be told apart.
    const QList<std::pair<qint64, QString>> guarded{
        {invoiced, QStringLiteral("Klijent ima fakture i ne može biti obrisan.")},
        {supplier, QStringLiteral("Klijent ima dokumenta i ne može biti obrisan.")}};
    for (const auto &[id, text] : guarded) {
        try {
            waitForTask(clients->remove(id));
            QFAIL("a partner with documents was deleted");
        } catch (const korvik::StateError &error) {
            QCOMPARE(error.message(), text);
        }
        QVERIFY(waitForTask(clients->findById(id)));
    }
    // Documents exist by now, but none name this partner. The guard must look at the partner's own
    // documents, not at whether the tables are empty.
    waitForTask(clients->remove(unused));
    QVERIFY(!waitForTask(clients->findById(unused)));
}

void ClientRepositoryTest::streamsFollowTheRows()
{
    auto &container = m_workspace->container();
    // Collects one list of names per value the stream delivers, so last() is the newest state.
    QList<QStringList> customers;
    QList<QStringList> partners;
    auto names = [](const QList<Client> &list) {
        QStringList result;
        for (const Client &client : list)
            result.append(client.name);
        return result;
    };
    // States without a value, such as loading, are skipped. The subscription is declared after the
    // lists its callback writes to, so it is destroyed before them.
    auto customersSub = container.listen(korvik::app::clientsProvider, [&](const auto &state) {
        if (state.hasValue())
            customers.append(names(state.value()));
    });
    auto partnersSub = container.listen(korvik::app::invoicePartnersProvider, [&](const auto &state) {
        if (state.hasValue())
            partners.append(names(state.value()));
    });
    // Waits for the first value before anything is written. Without it the calls to last() below
    // could run on an empty list.
    QTRY_COMPARE(customers.size(), 1);
    QTRY_COMPARE(partners.size(), 1);
    QVERIFY(customers.last().isEmpty());
    auto clients = repository();
    // Created in the order Zeta, Alfa, Beta, so the alphabetical results below cannot come from
    // insertion order.
    waitForTask(clients->create(fields(QStringLiteral("Zeta"))));
    waitForTask(clients->create(fields(QStringLiteral("Alfa")), PartnerRole::supplier));
    const qint64 both = waitForTask(clients->create(fields(QStringLiteral("Beta")), PartnerRole::both));
    // The stream reports after the write has finished, so the check retries. It looks at the
    // newest list alone and does not depend on how many intermediate ones arrive.
    QTRY_COMPARE(customers.last(), (QStringList{"Beta", "Zeta"}));
    QTRY_COMPARE(partners.last(), (QStringList{"Alfa", "Beta", "Zeta"}));
    // The renamed partner keeps the role "both", so it stays among the customers and sorts under
    // its new name.
    waitForTask(clients->update(both, fields(QStringLiteral("Omega")), ClientMarket::domestic));
    QTRY_COMPARE(customers.last(), (QStringList{"Omega", "Zeta"}));
}

KORVIK_TEST_GUILESS_MAIN(ClientRepositoryTest)
#include "client_repository_test.moc"
