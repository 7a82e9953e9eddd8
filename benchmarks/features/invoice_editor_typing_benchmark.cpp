// Typing into the invoice editor: in a detailed document of 20 rows, one key into row 10's
// price until the event loop is idle (the state's change, the one refresh and the layouts it
// asks for), against the same key into the same field of a second editor built by the same
// widget code whose field and state are cut loose (no state object hears the key). The goal
// is at most 2 times the bare field: the "ratio" counter of the editor case says how it fares.
//
// The pages stand on a temporary workspace (the tests' EditorFixture) under the theme the
// program applies at its start (default appearance, light); the limit evaluation answers at
// once, so no database read lands inside or after a measured key. Both cases start once the
// opened document's preview is rendered and shown. The two cases run interleaved, key by key,
// each first every other time, so that a slower stretch of the shared machine falls on both.
//
// Outside CTest it finds the PDF data folder (fonts, logo) in KORVIK_DATA_DIR, else in the
// build's own bin/data, and takes Belgrade's time zone unless TZ is set.

#include "editor_fixture.h"
#include "run_benchmarks.h"
#include "test_environment.h"

#include "app/providers/provider_scope.h"
#include "app/theme/appearance_settings.h"
#include "app/theme/ui/app_theme_applier.h"
#include "core/forms/description_editor/description_controller.h"
#include "features/invoices/presentation/editor/invoice_editor_form.h"
#include "features/invoices/presentation/preview/invoice_live_preview.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

using namespace korvik;
using namespace korvik::invoices;

namespace {

constexpr int kRows = 20;
constexpr int kTypedRow = 10;

QCoro::Task<InvoiceIssueLimitCheck> quietLimits(InvoiceContent, std::optional<qint64>)
{
    InvoiceIssueLimitCheck check;
    check.projection.annualLimitMinor = 600000000;
    check.projection.rollingLimitMinor = 800000000;
    co_return check;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One editor of a new detailed invoice with kRows rows on its own window.
struct EditorWindow
{
    explicit EditorWindow(testing::EditorFixture &fixture)
    {
        app::providers::ProviderScope::attach(&window, &fixture.workspace.container());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new app::navigation::Navigator;
        layout->addWidget(navigator);
        InvoiceEditorBackend backend = InvoiceEditorBackend::fromContainer(&fixture.workspace.container());
        backend.evaluateLimits = quietLimits;
        navigator->pushRoute(app::navigation::RouteSpec::page([backend] {
            return new InvoiceEditorPage(InvoiceEditorInputs{}, backend, InvoiceEditorDialogs::standard());
        }));
        window.resize(1400, 900);
        window.show();
        benchmark::DoNotOptimize(QTest::qWaitForWindowExposed(&window));
        ready =
            QTest::qWaitFor([this] { return (page = window.findChild<InvoiceEditorPage *>()) && page->form(); }, 30000);
        if (!ready)
            return;
        page->changeType(InvoiceType::detailed);
        for (int i = 1; i < kRows; ++i) {
            InvoiceItemFields *row = page->state()->addItem();
            row->description()->load(std::nullopt, QStringLiteral("Stavka %1").arg(i + 1));
            row->setPrice(QStringLiteral("1500"));
            row->setUnit(QStringLiteral("sat"));
        }
        ready =
            ready &&
            QTest::qWaitFor([this] { return page->findChild<QWidget *>(editor_names::item(kRows)) != nullptr; }, 30000);
        price =
            page->findChild<QWidget *>(editor_names::item(kTypedRow))->findChild<QLineEdit *>(editor_names::itemPrice);
        price->setText(QStringLiteral("1500"));
        price->setFocus();
        settle();
        // The preview renders the opened document 250 ms after its last change, off the UI
        // thread, and shows it when done: that belongs to opening, not to the keys measured.
        InvoiceLivePreviewRenderer *renderer = page->form()->preview()->renderer();
        ready = QTest::qWaitFor([renderer] { return !renderer->isPending() && !renderer->isBuilding(); }, 30000);
        settle();
    }

    // The key goes to a focused field of the active window, as a typed one does; made so
    // before the clock starts.
    void focus()
    {
        window.activateWindow();
        price->setFocus();
        settle();
    }

    // A key and its undoing, so the text stays the same length over the iterations.
    void type(bool add)
    {
        if (add)
            QTest::keyClick(price, '7');
        else
            QTest::keyClick(price, Qt::Key_Backspace);
        settle();
    }

    QWidget window;
    bool ready = false;
    InvoiceEditorPage *page = nullptr;
    QLineEdit *price = nullptr;
};

// Made in main, after the application object, and dropped before it.
testing::EditorFixture *g_fixture = nullptr;

testing::EditorFixture &fixture()
{
    return *g_fixture;
}

void BM_PriceField(benchmark::State &state)
{
    EditorWindow bare(fixture());
    EditorWindow editor(fixture());
    if (!bare.ready || !editor.ready) {
        state.SkipWithError("the editor did not open");
        return;
    }
    // The same widgets, cut loose: the key reaches the field and nothing else.
    QObject::disconnect(bare.price, nullptr, nullptr, nullptr);
    QObject::disconnect(bare.page->state(), nullptr, nullptr, nullptr);
    const quint64 refreshes = editor.page->refreshCount();
    bool add = false;
    double bareSeconds = 0;
    double editorSeconds = 0;
    qint64 keys = 0;
    for (auto _ : state) {
        add = !add;
        for (int side = 0; side < 2; ++side) {
            const bool bareNow = (side == 0) == (keys % 2 == 0);
            EditorWindow &target = bareNow ? bare : editor;
            target.focus();
            const auto start = std::chrono::steady_clock::now();
            target.type(add);
            (bareNow ? bareSeconds : editorSeconds) +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        ++keys;
    }
    state.counters["bare_us"] = bareSeconds * 1e6 / double(keys);
    state.counters["editor_us"] = editorSeconds * 1e6 / double(keys);
    state.counters["refreshes"] = double(editor.page->refreshCount() - refreshes) / double(keys);
    state.counters["rows"] = double(editor.page->state()->items().size());
    state.counters["ratio"] = editorSeconds / bareSeconds;
}

} // namespace

BENCHMARK(BM_PriceField)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(qEnvironmentVariableIntValue("KORVIK_PROFILE_KEYS") > 0
                     ? qEnvironmentVariableIntValue("KORVIK_PROFILE_KEYS")
                     : 200);

int main(int argc, char **argv)
{
    korvik::testsupport::isolateEnvironment();
    if (qEnvironmentVariableIsEmpty("KORVIK_DATA_DIR"))
        qputenv("KORVIK_DATA_DIR", KORVIK_BENCHMARK_DATA_DIR);
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", "Europe/Belgrade");
        tzset();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const theme::AppearanceSettings appearance;
    theme::applyAppTheme(
        app, theme::buildAppTheme(theme::Brightness::Light, appearance.accent(), appearance.lightPalette()));
    auto workspace = std::make_unique<testing::EditorFixture>();
    g_fixture = workspace.get();
    const int result = korvik::benchmarks::runBenchmarks(argc, argv);
    g_fixture = nullptr;
    return result;
}
