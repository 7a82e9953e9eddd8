/*
 * Checks saving, duplicate refusal, validation, transactions and live lists of the catalog
 * repository. Around each test function and data row, init() builds a fresh workspace and
 * cleanup() drops it, so no stored item reaches the next case. Tests write through the repository
 * read from the workspace's provider container, then mostly count or list items through a separate
 * database session, which shows what was stored and not just what the save reported. Saves finish
 * asynchronously, so each is waited for before the next step, and refusals are compared by their
 * message text.
 */
#include "account_workspace_fixture.h"
#include "task_wait.h"
#include "test_main.h"

#include "app/providers/provider_container.h"
#include "core/database/app_database.h"
#include "core/database/rows/catalog_item.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/data/catalog_repository.h"

#include <QTest>

using namespace korvik::catalog;
using korvik::database::CatalogItem;
using korvik::database::Session;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;
using korvik::testsupport::waitForTask;

namespace {

const QString kDuplicate = QStringLiteral("Stavka sa ovim nazivom i valutom već postoji u katalogu.");
// One message covers every refused field, so a failure does not tell which field caused it. That
// is why each invalid row below breaks a single field and keeps the rest valid.
const QString kInvalid = QStringLiteral("Proverite podatke kataloške stavke.");

// Leaves the id unset, so saving the draft inserts a new item. Kind, price and description keep
// the defaults of CatalogItemDraft.
CatalogItemDraft draft(const QString &name, const QString &currency = QStringLiteral("RSD"))
{
    CatalogItemDraft result;
    result.name = name;
    result.currency = currency;
    result.unit = QStringLiteral("kom");
    return result;
}

// The message of the failure `save` ends with; empty when it saved.
QString failureOf(const std::shared_ptr<CatalogRepository> &catalog, const CatalogItemDraft &item)
{
    // The error raised inside the save surfaces at waitForTask. Only korvik::Error is turned into
    // text; another kind of exception escapes and fails the test.
    try {
        waitForTask(catalog->save(item));
    } catch (const korvik::Error &error) {
        return error.message();
    }
    // A null QString compares equal to an empty one, so this matches the "" that the data rows use
    // for success.
    return {};
}

// Keeps the order of the list, so comparing the result also checks sorting. The currency is part
// of the text because one name may exist once in each currency.
QStringList namesOf(const QList<CatalogItem> &items)
{
    QStringList names;
    for (const CatalogItem &item : items)
        names.append(item.name + QLatin1Char('/') + item.currency);
    return names;
}

} // namespace

class CatalogRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_workspace = std::make_unique<AccountWorkspaceFixture>(); }
    void cleanup() { m_workspace.reset(); }

    // Each row saves `stored` in RSD first, then tries `name` in `currency`. With `updateStored`
    // the second save carries the id of the first and so becomes an update.
    void duplicateNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<bool>("updateStored");
        QTest::addColumn<QString>("failure");
        QTest::newRow("spaced and capitalised") << "izrada sajta"
                                                << "  Izrada   sajta "
                                                << "RSD" << false << kDuplicate;
        // Same pair as above with the roles swapped: the stored name has to be folded for the
        // comparison too, not just the incoming one.
        QTest::newRow("the other way round") << "  Izrada   sajta "
                                             << "izrada sajta"
                                             << "RSD" << false << kDuplicate;
        // A case fold limited to ASCII would leave Č, Š and Ć different from č, š and ć and let
        // this duplicate in.
        QTest::newRow("Serbian capitals") << "čišćenje"
                                          << "ČIŠĆENJE"
                                          << "RSD" << false << kDuplicate;
        // A tab followed by a no-break space must count as one ordinary space.
        QTest::newRow("tab and no-break space") << "izrada sajta"
                                                << "Izrada\t\u00A0sajta"
                                                << "RSD" << false << kDuplicate;
        // The currency belongs to the duplicate key: the names fold to the same text, yet the EUR
        // item is stored beside the RSD one.
        QTest::newRow("another currency") << "izrada sajta"
                                          << "  Izrada   sajta "
                                          << "EUR" << false << "";
        QTest::newRow("another name") << "izrada sajta"
                                      << "izrada sajtova"
                                      << "RSD" << false << "";
        // The duplicate check has to skip the item being updated, or changing just the capitals of
        // a name would be refused.
        QTest::newRow("an item against itself") << "izrada sajta"
                                                << "IZRADA SAJTA"
                                                << "RSD" << true << "";
    }
    void duplicateNames()
    {
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, currency);
        QFETCH(bool, updateStored);
        QFETCH(QString, failure);
        auto catalog = repository();
        const qint64 id = waitForTask(catalog->save(draft(stored)));
        CatalogItemDraft item = draft(name, currency);
        if (updateStored)
            item.id = id;
        QCOMPARE(failureOf(catalog, item), failure);
        // An accepted insert leaves two items, while a refusal or an update leaves one. "another
        // currency" expects 2, "an item against itself" expects 1. This catches a save that
        // reports a duplicate but still writes it.
        QCOMPARE(items().size(), failure.isEmpty() && !updateStored ? 2 : 1);
    }

    void updateOntoAnotherNameIsRefused()
    {
        auto catalog = repository();
        waitForTask(catalog->save(draft(QStringLiteral("Konsultacije"))));
        CatalogItemDraft second = draft(QStringLiteral("Obuka"));
        // The returned id goes into the same draft, so its next save updates "Obuka" instead of
        // inserting.
        second.id = waitForTask(catalog->save(second));
        second.name = QStringLiteral("KONSULTACIJE ");
        QCOMPARE(failureOf(catalog, second), kDuplicate);
        // The refused update must leave the stored name as it was, still "Obuka".
        QCOMPARE(namesOf(items()), (QStringList{"Konsultacije/RSD", "Obuka/RSD"}));
    }

    void invalidItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<std::optional<qint64>>("priceMinor");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("failure");
        // Typed on purpose: QTest checks each value against its column type, and a bare
        // std::nullopt is not a std::optional<qint64>. No price is a valid state, distinct from a
        // price of 0.
        const auto none = std::optional<qint64>();
        QTest::newRow("valid service") << "service"
                                       << "Obuka"
                                       << "sat" << none << "RSD"
                                       << "";
        // Together with the "negative price" row this pins the boundary: 0 is accepted, -1 is
        // refused.
        QTest::newRow("valid product, price 0") << "product"
                                                << "Kabl"
                                                << "kom" << std::optional<qint64>(0) << "GBP"
                                                << "";
        QTest::newRow("unknown kind") << "goods"
                                      << "Kabl"
                                      << "kom" << none << "RSD" << kInvalid;
        QTest::newRow("blank name") << "service"
                                    << "   "
                                    << "sat" << none << "RSD" << kInvalid;
        QTest::newRow("blank unit") << "service"
                                    << "Obuka"
                                    << " " << none << "RSD" << kInvalid;
        QTest::newRow("negative price") << "service"
                                        << "Obuka"
                                        << "sat" << std::optional<qint64>(-1) << "RSD" << kInvalid;
        QTest::newRow("unknown currency") << "service"
                                          << "Obuka"
                                          << "sat" << none << "DIN" << kInvalid;
        // Currency codes are matched exactly. Unlike names in the duplicate check, they get no
        // case folding, so "eur" is refused although "EUR" is valid.
        QTest::newRow("lower-case currency") << "service"
                                             << "Obuka"
                                             << "sat" << none << "eur" << kInvalid;
    }
    void invalidItems()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(std::optional<qint64>, priceMinor);
        QFETCH(QString, currency);
        QFETCH(QString, failure);
        CatalogItemDraft item = draft(name, currency);
        item.kind = kind;
        item.unit = unit;
        item.priceMinor = priceMinor;
        QCOMPARE(failureOf(repository(), item), failure);
        // A refused item must leave the catalog empty, so validation may not let a partial write
        // remain.
        QCOMPARE(items().size(), failure.isEmpty() ? 1 : 0);
    }

    void saveTrimsInsertsAndUpdates()
    {
        auto catalog = repository();
        CatalogItemDraft item = draft(QStringLiteral("  Izrada sajta  "), QStringLiteral("EUR"));
        item.unit = QStringLiteral(" projekat ");
        // Text that is blank after trimming is stored as no description at all, not as an empty
        // string.
        item.description = QStringLiteral("   ");
        item.priceMinor = 150000;
        const qint64 id = waitForTask(catalog->save(item));
        CatalogItem stored = *waitForTask(catalog->findById(id));
        QCOMPARE(stored.name, QStringLiteral("Izrada sajta"));
        QCOMPARE(stored.unit, std::optional<QString>(QStringLiteral("projekat")));
        QCOMPARE(stored.description, std::optional<QString>());
        QCOMPARE(stored.priceMinor, std::optional<qint64>(150000));
        // The draft never sets a kind, so "service" comes from a default.
        QCOMPARE(stored.kind, QStringLiteral("service"));

        // With the id set, the same draft updates the item and save returns that id again. The
        // empty price must clear the stored 150000 rather than leave it untouched.
        item.id = id;
        item.kind = QStringLiteral("product");
        item.priceMinor = std::nullopt;
        item.description = QStringLiteral(" Responzivni sajt ");
        QCOMPARE(waitForTask(catalog->save(item)), id);
        stored = *waitForTask(catalog->findById(id));
        QCOMPARE(stored.kind, QStringLiteral("product"));
        QCOMPARE(stored.priceMinor, std::optional<qint64>());
        QCOMPARE(stored.description, std::optional<QString>(QStringLiteral("Responzivni sajt")));

        // No item has this id, since the fresh catalog holds just one. The name changes as well,
        // because the old one would clash with the stored item and could be refused as a duplicate
        // before the missing id is noticed.
        item.id = id + 1;
        item.name = QStringLiteral("Održavanje sajta");
        QCOMPARE(failureOf(catalog, item), QStringLiteral("Stavka nije pronađena."));
    }

    void saveJoinsTheCallersTransaction()
    {
        // The static save works in the session it is given, so the second call sees the first
        // one's uncommitted item. Its exception leaves the lambda and rolls back the whole
        // transaction, which is why not even the first "Obuka" remains.
        auto twice = [](Session &session) {
            CatalogRepository::save(session, draft(QStringLiteral("Obuka")));
            CatalogRepository::save(session, draft(QStringLiteral("OBUKA")));
        };
        QVERIFY_THROWS_EXCEPTION(korvik::StateError, waitForFuture(m_workspace->database()->transaction(twice)));
        QVERIFY(items().isEmpty());
    }

    void listsFollowTheCatalog()
    {
        auto &container = m_workspace->container();
        // The callbacks write to these lists by reference. They are declared before the
        // subscriptions and therefore destroyed after them.
        QStringList all;
        QStringList euro;
        auto allSub = container.listen(catalogItemsProvider, [&](const auto &state) {
            // A state without a value leaves the last list in place.
            if (state.hasValue())
                all = namesOf(state.value());
        });
        auto euroSub = container.listen(catalogItemsInCurrencyProvider(QStringLiteral("EUR")), [&](const auto &state) {
            if (state.hasValue())
                euro = namesOf(state.value());
        });
        auto catalog = repository();
        waitForTask(catalog->save(draft(QStringLiteral("Obuka"), QStringLiteral("EUR"))));
        const qint64 rsd = waitForTask(catalog->save(draft(QStringLiteral("Analiza"))));
        waitForTask(catalog->save(draft(QStringLiteral("Dizajn"), QStringLiteral("EUR"))));
        // Lists refresh some time after a save has finished, hence the polling. The items were
        // saved as Obuka, Analiza, Dizajn, so the expected order is by name and not by insertion.
        QTRY_COMPARE(all, (QStringList{"Analiza/RSD", "Dizajn/EUR", "Obuka/EUR"}));
        QTRY_COMPARE(euro, (QStringList{"Dizajn/EUR", "Obuka/EUR"}));
        waitForTask(catalog->remove(rsd));
        // The same subscription has to report the removal without listening again.
        QTRY_COMPARE(all, (QStringList{"Dizajn/EUR", "Obuka/EUR"}));
    }

private:
    std::shared_ptr<CatalogRepository> repository() { return m_workspace->container().read(catalogRepositoryProvider); }
    QList<CatalogItem> items()
    {
        // Reads in a session of its own, so the result does not depend on the list providers
        // having refreshed.
        auto read = [](Session &session) { return CatalogRepository::readAll(session); };
        return waitForFuture(m_workspace->database()->run(std::move(read)));
    }

    std::unique_ptr<AccountWorkspaceFixture> m_workspace;
};

KORVIK_TEST_GUILESS_MAIN(CatalogRepositoryTest)
#include "catalog_repository_test.moc"
