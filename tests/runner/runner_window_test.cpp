/*
 * Tests the runner at three levels: the scaling of a window rectangle by dpi, a real start of the
 * application module inside a window, and the refusal of a start that finds no usable module. The
 * starts hand over the window and data folder in an AppHostContext and read the outcome from the
 * returned text, where an empty string means success.
 */
#include "app/entry/app_entry.h"
#include "core/channels/local_messenger_pair.h"
#include "runner/module_loader.h"
#include "runner/runner_window.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using korvik::runner::ModuleLoader;
using korvik::runner::scaledWindowRect;

class RunnerWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scalesByDpi_data();
    void scalesByDpi();
    void startsTheBuiltModule();
    void refusesMissingOrBrokenModule();
};

void RunnerWindowTest::scalesByDpi_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("96") << 96.0 << QRect(10, 10, 1280, 720);
    // The factor is 120 / 96 = 1.25, so 10 becomes 12.5 and must be cut to 12, not rounded to 13,
    // while 1280 x 720 becomes exactly 1600 x 900.
    QTest::newRow("120 truncates 12.5") << 120.0 << QRect(12, 12, 1600, 900);
    QTest::newRow("144") << 144.0 << QRect(15, 15, 1920, 1080);
}

void RunnerWindowTest::scalesByDpi()
{
    QFETCH(double, dpi);
    QFETCH(QRect, expected);
    QCOMPARE(scaledWindowRect(QPoint(10, 10), QSize(1280, 720), dpi), expected);
}

void RunnerWindowTest::startsTheBuiltModule()
{
    korvik::runner::RunnerWindow window;
    window.placeOnScreen();
    QCOMPARE(window.windowTitle(), QStringLiteral("Trevalo - Korvik"));
    QCOMPARE(window.size(), QSize(1280, 720));

    korvik::channels::LocalMessengerPair messengers;
    korvik::AppHostContext context;
    context.window = &window;
    context.messenger = &messengers.applicationSide();
    context.dataDirectory = qEnvironmentVariable("KORVIK_DATA_DIR");
    QCOMPARE(ModuleLoader::start(context), QString());
    // The root view arrives once the start-up sequence has run.
    QTRY_VERIFY(window.findChild<QWidget *>(QStringLiteral("korvikApp")));
}

void RunnerWindowTest::refusesMissingOrBrokenModule()
{
    QTemporaryDir dir;
    korvik::runner::RunnerWindow window;
    korvik::AppHostContext context;
    context.window = &window;
    context.dataDirectory = dir.path();
    QVERIFY(ModuleLoader::start(context).startsWith(QStringLiteral("Modul aplikacije nije pronađen")));

    // Written to the path the loader itself reports, and only after the first start, so that the
    // same context first meets a missing file and then one that exists but cannot be loaded.
    QFile broken(ModuleLoader::modulePath(dir.path()));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a shared library");
    broken.close();
    // The loader's English reason goes to the console only.
    QCOMPARE(ModuleLoader::start(context), QStringLiteral("Modul aplikacije nije moguće učitati."));
}

KORVIK_TEST_MAIN(RunnerWindowTest)
#include "runner_window_test.moc"
