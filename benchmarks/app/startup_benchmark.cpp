// Cold start of the program against a bare Qt window, interleaved, on an X display (run it
// under xvfb-run -a -s "-screen 0 1400x900x24"):
// - "first frame": from the exec of the process to the first damage event of its top-level
//   window, that is the first frame the X server got drawn into it (XDamage, seen by this
//   process as an X client of its own);
// - "resident at rest": VmRSS of the process 3 s after that frame.
// The baseline is this same program started with --bare-window: a QApplication and a
// QMainWindow holding one label, nothing else. The program runs with a fresh home and XDG
// folders of its own (no account: it stops at the sign-in), on the xcb platform.
//
// Printed: the medians of both sides and their ratios (bounds 1.3). KORVIK_BENCH_STARTS gives
// the starts per side (default 7); KORVIK_APP gives the program (default the build's
// bin/korvik_app).

#include "run_benchmarks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

const int kStarts =
    qEnvironmentVariableIsSet("KORVIK_BENCH_STARTS") ? qEnvironmentVariableIntValue("KORVIK_BENCH_STARTS") : 7;

int bareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    window.setCentralWidget(new QLabel(QStringLiteral("Trevalo - Korvik")));
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return QApplication::exec();
}

struct Start
{
    double firstFrameMs = 0;
    double residentMb = 0;
};

double residentMb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The X side: every new top-level window gets a damage object before it can be drawn into.
class DamageWatch
{
public:
    DamageWatch()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        int error = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        XSelectInput(m_display, XDefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~DamageWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    DamageWatch(const DamageWatch &) = delete;
    DamageWatch &operator=(const DamageWatch &) = delete;

    bool ok() const { return m_display != nullptr; }

    // Waits for the first damage of a window of at least 200 x 200 created since the call.
    std::optional<Clock::time_point> firstFrame(std::chrono::seconds limit)
    {
        std::vector<Damage> damages;
        const auto deadline = Clock::now() + limit;
        std::optional<Clock::time_point> seen;
        while (!seen && Clock::now() < deadline) {
            if (!XPending(m_display)) {
                pollfd fd{XConnectionNumber(m_display), POLLIN, 0};
                poll(&fd, 1, 5);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == CreateNotify) {
                const XCreateWindowEvent &created = event.xcreatewindow;
                if (created.width >= 200 && created.height >= 200)
                    damages.push_back(XDamageCreate(m_display, created.window, XDamageReportNonEmpty));
                XFlush(m_display);
            } else if (event.type == m_damageEvent + XDamageNotify) {
                seen = Clock::now();
            }
        }
        for (Damage damage : damages)
            XDamageDestroy(m_display, damage);
        XSync(m_display, True);
        return seen;
    }

private:
    Display *m_display = nullptr;
    int m_damageEvent = 0;
};

std::optional<Start> startOnce(DamageWatch &watch, const QString &program, const QStringList &arguments)
{
    QTemporaryDir home;
    QStringList environment;
    for (char **e = environ; *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (!entry.startsWith(QLatin1String("HOME=")) && !entry.startsWith(QLatin1String("XDG_")) &&
            !entry.startsWith(QLatin1String("QT_QPA_PLATFORM=")) &&
            !entry.startsWith(QLatin1String("DBUS_SESSION_BUS_ADDRESS=")))
            environment << entry;
    }
    environment << QStringLiteral("HOME=") + home.path() << QStringLiteral("XDG_CONFIG_HOME=") + home.filePath("config")
                << QStringLiteral("XDG_DATA_HOME=") + home.filePath("data")
                << QStringLiteral("XDG_CACHE_HOME=") + home.filePath("cache")
                << QStringLiteral("XDG_STATE_HOME=") + home.filePath("state")
                << QStringLiteral("XDG_RUNTIME_DIR=") + home.path() << QStringLiteral("QT_QPA_PLATFORM=xcb");
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    std::vector<char *> envp;
    storage.push_back(program.toLocal8Bit());
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    const std::size_t argumentCount = storage.size();
    for (const QString &e : environment)
        storage.push_back(e.toLocal8Bit());
    for (std::size_t i = 0; i < storage.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(storage[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    pid_t pid = 0;
    const auto started = Clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return std::nullopt;
    const std::optional<Clock::time_point> frame = watch.firstFrame(std::chrono::seconds(30));
    std::optional<Start> result;
    if (frame) {
        usleep(3 * 1000 * 1000);
        result = Start{std::chrono::duration<double, std::milli>(*frame - started).count(), residentMb(pid)};
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(10 * 1000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString g_self;

void BM_ColdStart(benchmark::State &state)
{
    DamageWatch watch;
    if (!watch.ok()) {
        state.SkipWithError("no X display with the DAMAGE extension (run under xvfb-run)");
        return;
    }
    const QString program = qEnvironmentVariableIsSet("KORVIK_APP") ? qEnvironmentVariable("KORVIK_APP")
                                                                    : QStringLiteral(KORVIK_BENCHMARK_APP);
    std::vector<double> bareFrame, appFrame, bareResident, appResident;
    for (auto _ : state) {
        for (int i = 0; i < kStarts; ++i) {
            // Interleaved, each side first every other time.
            for (int side = 0; side < 2; ++side) {
                const bool bareNow = (side == 0) == (i % 2 == 0);
                const std::optional<Start> start = bareNow ? startOnce(watch, g_self, {QStringLiteral("--bare-window")})
                                                           : startOnce(watch, program, {});
                if (!start) {
                    state.SkipWithError(bareNow ? "the bare window drew no frame" : "the program drew no frame");
                    return;
                }
                (bareNow ? bareFrame : appFrame).push_back(start->firstFrameMs);
                (bareNow ? bareResident : appResident).push_back(start->residentMb);
            }
        }
    }
    state.counters["bare_first_frame_ms"] = median(bareFrame);
    state.counters["app_first_frame_ms"] = median(appFrame);
    state.counters["first_frame_ratio"] = median(appFrame) / median(bareFrame);
    state.counters["bare_resident_mb"] = median(bareResident);
    state.counters["app_resident_mb"] = median(appResident);
    state.counters["resident_ratio"] = median(appResident) / median(bareResident);
}

} // namespace

BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--bare-window") == 0)
        return bareWindow(argc, argv);
    g_self = QFile::decodeName(argv[0]);
    if (!g_self.startsWith(QLatin1Char('/')))
        g_self = QDir::current().absoluteFilePath(g_self);
    return korvik::benchmarks::runBenchmarks(argc, argv);
}
