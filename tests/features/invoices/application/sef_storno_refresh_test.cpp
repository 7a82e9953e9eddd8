/*
 * Tests the holder of an invoice's SEF refresh proof, first as a bare object and then through the
 * provider container. Recording a row produces a proof, stores it and signals a change, and
 * clearing drops it. The container tests check that each invoice id has its own notifier, that the
 * notifier outlives its listeners, and that a watched proof follows record and clear once the
 * container is flushed.
 */
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/application/sef_storno_refresh.h"

#include "app/providers/provider_container.h"
#include "core/errors/errors.h"
#include "sef_row_fixture.h"
#include "test_main.h"

#include <QSignalSpy>

using namespace korvik;
using namespace korvik::invoices;
using namespace korvik::invoices::testing;
using app::providers::ProviderContainer;

class SefStornoRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void recordThenClear()
    {
        SefStornoRefresh refresh;
        // The spy has to be attached before the first record, because it counts only signals
        // emitted after it connects.
        QSignalSpy changes(&refresh, &SefStornoRefresh::proofChanged);
        QVERIFY(!refresh.proof());

        const database::Invoice row = sefRow(stornoReadySpec());
        const SefRefreshProof proof = refresh.record(row);
        QCOMPARE(refresh.proof(), std::optional(proof));
        QVERIFY(wasSefStatusExplicitlyRefreshed(row, refresh.proof()));
        QCOMPARE(changes.count(), 1);

        // The same proof again changes nothing.
        refresh.record(row);
        QCOMPARE(changes.count(), 1);

        refresh.clear();
        QVERIFY(!refresh.proof());
        QVERIFY(!wasSefStatusExplicitlyRefreshed(row, refresh.proof()));
        // Two signals so far: one for the first record and one for this clear. Clearing again
        // below finds nothing to drop and leaves the count at 2.
        QCOMPARE(changes.count(), 2);
        refresh.clear();
        QCOMPARE(changes.count(), 2);
    }

    void recordRefusesARowWithoutStatusRead()
    {
        SefStornoRefresh refresh;
        // A valid proof goes in first, so the last check can tell a refused record from one that
        // wiped the state before throwing.
        refresh.record(sefRow(stornoReadySpec()));
        SefSpec unchecked = stornoReadySpec();
        unchecked.checked = false;
        try {
            refresh.record(sefRow(unchecked));
            QFAIL("recorded a row without a status read");
        } catch (const StateError &) {
        }
        // The earlier proof stays.
        QVERIFY(refresh.proof());
    }

    void oneNotifierPerInvoiceForTheContainersLife()
    {
        ProviderContainer container;
        const auto first = container.read(sefStornoRefreshProvider(7));
        // Compares the notifiers themselves, not their proofs: id 7 gives back the same object on
        // a second read, while id 8 gives another.
        QCOMPARE(container.read(sefStornoRefreshProvider(7)), first);
        QVERIFY(container.read(sefStornoRefreshProvider(8)) != first);

        first->record(sefRow(stornoReadySpec()));
        {
            // A listener that comes and goes does not dispose the notifier.
            auto subscription = container.listen(sefStornoRefreshProvider(7), [](const auto &) {});
        }
        // Flushing before the next read gives any disposal put off until then its chance to run,
        // so a notifier tied to its listeners would show up as a different object.
        container.flush();
        QCOMPARE(container.read(sefStornoRefreshProvider(7)), first);
        QVERIFY(first->proof());
        QVERIFY(!container.read(sefStornoRefreshProvider(8))->proof());

        // Another workspace's container starts without proofs.
        ProviderContainer other;
        QVERIFY(!other.read(sefStornoRefreshProvider(7))->proof());
    }

    void watchedProofFollowsRecordAndClear()
    {
        ProviderContainer container;
        QList<std::optional<SefRefreshProof>> seen;
        // The final true delivers the current value at once, which is why one empty proof is
        // already in the list below. The subscription is declared after the list its callback
        // writes to, so it is destroyed first.
        auto subscription = container.listen(
            sefStornoRefreshProofProvider(7),
            [&seen](const std::optional<SefRefreshProof> &proof) { seen.append(proof); }, true);
        QCOMPARE(seen.size(), 1);
        QVERIFY(!seen.last());

        const auto notifier = container.read(sefStornoRefreshProvider(7));
        const SefRefreshProof proof = notifier->record(sefRow(stornoReadySpec()));
        // The new value is counted only after the flush, and each flush here adds one entry: 1 to
        // 2 for the record, 2 to 3 for the clear.
        container.flush();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last(), std::optional(proof));
        QCOMPARE(container.read(sefStornoRefreshProofProvider(7)), std::optional(proof));

        notifier->clear();
        container.flush();
        QCOMPARE(seen.size(), 3);
        QVERIFY(!seen.last());

        // Another invoice's notifier does not touch this one.
        container.read(sefStornoRefreshProvider(8))->record(sefRow(stornoReadySpec(), 8));
        container.flush();
        QCOMPARE(seen.size(), 3);
    }
};

KORVIK_TEST_GUILESS_MAIN(SefStornoRefreshTest)
#include "sef_storno_refresh_test.moc"
