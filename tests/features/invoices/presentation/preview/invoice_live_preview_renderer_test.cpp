/*
 * Checks the timing rules of the live preview renderer with a builder whose builds end when the
 * test says so. request() raises the generation and restarts the delay; when the delay ends a
 * build starts, unless one is running, in which case the newest input waits for it. A result is
 * taken only if its generation is still the newest. pdf.calls lists the builds in starting order,
 * and finish(n) ends the one at that zero-based position, so a test must wait for the call to
 * exist first.
 */
#include "features/invoices/presentation/preview/invoice_live_preview_renderer.h"
#include "preview_builder_fake.h"
#include "test_main.h"

#include <QElapsedTimer>

using namespace korvik::invoices;
using korvik::invoices::testing::ManualPdfBuilder;
using korvik::invoices::testing::numbered;

// When the live preview renders and which rendering it keeps: the delay after the last
// input, the generation counter, one build at a time and only the newest result kept.
class InvoiceLivePreviewRendererTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inputsWithinTheDelayGiveOneBuildOfTheLast();
    void buildStartsOnlyAfterTheDelay();
    void newerInputWaitsForTheRunningBuildWhoseResultIsDropped();
    void olderBuildFinishingLateNeverReplacesTheNewest();
    void failureShowsTheMessageAndTheNextSuccessClearsIt();
    void failureOfAnOlderBuildIsDroppedToo();
    void destroyedRendererIgnoresItsRunningBuild();
};

void InvoiceLivePreviewRendererTest::inputsWithinTheDelayGiveOneBuildOfTheLast()
{
    ManualPdfBuilder pdf;
    InvoiceLivePreviewRenderer renderer(pdf.builder());
    // The pause of 60 ms is shorter than the delay, so each request restarts it: three requests
    // raise the generation to 3 but lead to one build, with the data of "3/2025".
    for (const char *label : {"1/2025", "2/2025", "3/2025"}) {
        renderer.request(numbered(QString::fromLatin1(label)));
        QTest::qWait(60);
    }
    QCOMPARE(renderer.generation(), 3);
    QTRY_COMPARE(pdf.calls.size(), 1);
    QCOMPARE(pdf.calls.first().data.numberLabel, QStringLiteral("3/2025"));
    QVERIFY(!renderer.isCurrent());
    pdf.finish(0);
    QTRY_VERIFY(renderer.isCurrent());
    QCOMPARE(renderer.shownGeneration(), 3);
    QCOMPARE(*renderer.bytes(), ManualPdfBuilder::bytesOf(QStringLiteral("3/2025")));
    // Waiting beyond another full delay shows that no timer was left over to start a second build.
    QTest::qWait(InvoiceLivePreviewRenderer::delayMs + 50);
    QCOMPARE(renderer.buildsStarted(), 1);
}

void InvoiceLivePreviewRendererTest::buildStartsOnlyAfterTheDelay()
{
    ManualPdfBuilder pdf;
    InvoiceLivePreviewRenderer renderer(pdf.builder());
    QElapsedTimer clock;
    clock.start();
    renderer.request(numbered(QStringLiteral("1/2025")));
    QTRY_COMPARE(pdf.calls.size(), 1);
    // The 5 ms leave room for a timer that fires slightly early.
    QVERIFY2(clock.elapsed() >= InvoiceLivePreviewRenderer::delayMs - 5, qPrintable(QString::number(clock.elapsed())));
}

void InvoiceLivePreviewRendererTest::newerInputWaitsForTheRunningBuildWhoseResultIsDropped()
{
    ManualPdfBuilder pdf;
    InvoiceLivePreviewRenderer renderer(pdf.builder());
    renderer.request(numbered(QStringLiteral("1/2025")));
    QTRY_COMPARE(pdf.calls.size(), 1);
    renderer.request(numbered(QStringLiteral("2/2025")));
    // The delay of the newer input ends while the first build runs: no second build yet.
    QTest::qWait(InvoiceLivePreviewRenderer::delayMs + 100);
    QCOMPARE(pdf.calls.size(), 1);
    // Both states hold at once: the build of "1/2025" is running and "2/2025" is waiting for its
    // turn.
    QVERIFY(renderer.isBuilding());
    QVERIFY(renderer.isPending());

    pdf.finish(0);
    // The first result belongs to an older input: dropped, and the newest is built at once.
    QTRY_COMPARE(pdf.calls.size(), 2);
    QCOMPARE(pdf.calls.at(1).data.numberLabel, QStringLiteral("2/2025"));
    QVERIFY(!renderer.bytes());
    QVERIFY(!renderer.isCurrent());
    // Generation 0 means nothing has been shown yet; real requests count from 1.
    QCOMPARE(renderer.shownGeneration(), 0);

    pdf.finish(1);
    QTRY_VERIFY(renderer.isCurrent());
    QCOMPARE(renderer.shownGeneration(), 2);
    QCOMPARE(*renderer.bytes(), ManualPdfBuilder::bytesOf(QStringLiteral("2/2025")));
    QCOMPARE(renderer.buildsStarted(), 2);
}

void InvoiceLivePreviewRendererTest::olderBuildFinishingLateNeverReplacesTheNewest()
{
    ManualPdfBuilder pdf;
    InvoiceLivePreviewRenderer renderer(pdf.builder());
    renderer.request(numbered(QStringLiteral("1/2025")));
    QTRY_COMPARE(pdf.calls.size(), 1);
    pdf.finish(0);
    QTRY_VERIFY(renderer.isCurrent());

    renderer.request(numbered(QStringLiteral("2/2025")));
    // The bytes shown belong to generation 1 while 2 is asked for: not current.
    QVERIFY(!renderer.isCurrent());
    QCOMPARE(renderer.shownGeneration(), 1);
    QTRY_COMPARE(pdf.calls.size(), 2);
    // The third request comes while build 2 is still running, so that build is outdated before it
    // ends. Shown generations therefore go from 1 straight to 3.
    renderer.request(numbered(QStringLiteral("3/2025")));
    QTest::qWait(InvoiceLivePreviewRenderer::delayMs + 50);
    pdf.finish(1);
    QTRY_COMPARE(pdf.calls.size(), 3);
    // Generation 2 finished after 3 was asked for: the bytes of 1 stay, still not current.
    QCOMPARE(renderer.shownGeneration(), 1);
    QVERIFY(!renderer.isCurrent());
    pdf.finish(2);
    QTRY_VERIFY(renderer.isCurrent());
    QCOMPARE(renderer.shownGeneration(), 3);
}

void InvoiceLivePreviewRendererTest::failureShowsTheMessageAndTheNextSuccessClearsIt()
{
    ManualPdfBuilder pdf;
    InvoiceLivePreviewRenderer renderer(pdf.builder());
    renderer.request(numbered(QStringLiteral("1/2025")));
    QTRY_COMPARE(pdf.calls.size(), 1);
    pdf.finish(0);
    QTRY_VERIFY(renderer.isCurrent());

    renderer.request(numbered(QStringLiteral("2/2025")));
    QTRY_COMPARE(pdf.calls.size(), 2);
    // The second argument makes the build fail. As it belongs to the newest input, the failure
    // counts: the message appears and the bytes of "1/2025" are given up.
    pdf.finish(1, false);
    QTRY_VERIFY(renderer.error().has_value());
    QCOMPARE(*renderer.error(), QStringLiteral("Pregled PDF-a nije dostupan. Proverite podatke fakture."));
    QVERIFY(!renderer.bytes());

    renderer.request(numbered(QStringLiteral("3/2025")));
    QTRY_COMPARE(pdf.calls.size(), 3);
    pdf.finish(2);
    QTRY_VERIFY(renderer.isCurrent());
    // A message left beside the new bytes would contradict them, so success must remove it.
    QVERIFY(!renderer.error());
}

void InvoiceLivePreviewRendererTest::failureOfAnOlderBuildIsDroppedToo()
{
    ManualPdfBuilder pdf;
    InvoiceLivePreviewRenderer renderer(pdf.builder());
    renderer.request(numbered(QStringLiteral("1/2025")));
    QTRY_COMPARE(pdf.calls.size(), 1);
    renderer.request(numbered(QStringLiteral("2/2025")));
    pdf.finish(0, false);
    // The short wait lets the failed result arrive before the check; without it a missing error
    // would prove nothing.
    QTest::qWait(20);
    QVERIFY(!renderer.error());
    QTRY_COMPARE(pdf.calls.size(), 2);
    pdf.finish(1);
    QTRY_VERIFY(renderer.isCurrent());
    QVERIFY(!renderer.error());
}

void InvoiceLivePreviewRendererTest::destroyedRendererIgnoresItsRunningBuild()
{
    ManualPdfBuilder pdf;
    auto renderer = std::make_unique<InvoiceLivePreviewRenderer>(pdf.builder());
    renderer->request(numbered(QStringLiteral("1/2025")));
    QTRY_COMPARE(pdf.calls.size(), 1);
    // This leaves a build running and a delay ticking at the moment of destruction, so both ways
    // of calling back into the renderer are covered.
    renderer->request(numbered(QStringLiteral("2/2025")));
    renderer.reset();
    // The build ends after its renderer is gone, so the result has to be ignored without touching
    // the destroyed object.
    pdf.finish(0);
    QTest::qWait(InvoiceLivePreviewRenderer::delayMs + 50);
    // Neither the finished build nor the cancelled delay starts anything.
    QCOMPARE(pdf.calls.size(), 1);
}

KORVIK_TEST_GUILESS_MAIN(InvoiceLivePreviewRendererTest)
#include "invoice_live_preview_renderer_test.moc"
