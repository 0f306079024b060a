// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Start-up, next to windows that have nothing of the program behind them, as
// ratios measured in one run.
//
//   tekmira_bench_startup [--startup-samples=N] [--platform=offscreen|x11|wayland]
//
// offscreen (unless told): Qt's offscreen platform, the program alone. x11:
// an X server of the run's own (Xvfb, with openbox managing its windows and
// a session bus of its own), where the window maps through the window
// manager and the program hands it its icon. wayland: the compositor that
// WAYLAND_DISPLAY names, started by whoever runs this.
//
// From MyApplication start to the first finished paint of AnaForm, against a
// bare QWidget window of the same size (empty, and with one label), and
// against bare windows with AnaForm's controls (the same widget kinds, texts
// and places): once as the toolkit gives them, once in the look the window
// shows; and the peak memory and processor time of each. Each sample is a
// fresh child process (this binary run again with --startup-child), so no
// sample profits from another's loaded libraries or caches beyond what the
// system itself keeps.
#include "MyApplication.h"
#include "PeerWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace Tekmira;
using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point childStart;

// Watches for the first paint of the first top-level window and reports,
// once that paint cycle is over, the time since childStart and the peak
// memory, then ends the event loop the normal way.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            // Zero-time: runs once the whole window, children included, is painted.
            QTimer::singleShot(0, [] {
                const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - childStart);
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                const auto cpu = [](const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; };
                std::printf("%lld %ld %lld\n", static_cast<long long>(elapsed.count()), usage.ru_maxrss,
                            cpu(usage.ru_utime) + cpu(usage.ru_stime));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

// Called from the QApplication constructor, so it sees every event.
void watchFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaint);
}

// What is started, and what Tekmira's start-up is divided by in each column.
struct Kind {
    const char* name;                     // as the child is told it
    const char* peer;                     // the column heading after "Tekmira ÷ "; nothing for the program
    std::unique_ptr<QWidget> (*window)(); // nothing for the program, which makes its own
};

std::unique_ptr<QWidget> controlsWindow(Peers::Dress dress)
{
    auto window = std::make_unique<QWidget>();
    Peers::addMainWindowControls(*window, dress);
    return window;
}

// The program, then the toolkit's own floor: an empty window of AnaForm's
// size, and the same with one line of text, which also brings up the font
// system; then AnaForm's controls as the toolkit gives them and in its look.
const Kind Kinds[] = {
    {"tekmira", nullptr, nullptr},
    {"bare", "empty QWidget", [] { return std::make_unique<QWidget>(); }},
    {"label", "QLabel window",
     [] { return std::unique_ptr<QWidget>(std::make_unique<QLabel>(QStringLiteral("Hazır"))); }},
    {"controls", "same controls, toolkit defaults", [] { return controlsWindow(Peers::Dress::Toolkit); }},
    {"look", "same controls, same look", [] { return controlsWindow(Peers::Dress::Program); }},
};
const Kind& Program = Kinds[0];
const std::span<const Kind> Others(std::begin(Kinds) + 1, std::end(Kinds));

int startupChild(const char* which, char* program)
{
    childStart = Clock::now();
    qAddPreRoutine(watchFirstPaint);
    char* argv[] = {program, nullptr};
    const auto kind = std::find_if(std::begin(Kinds), std::end(Kinds),
                                   [&](const Kind& k) { return std::strcmp(k.name, which) == 0; });
    if (kind == std::end(Kinds))
        return 2;
    if (!kind->window)
        return MyApplication::Main(1, argv);
    int argc = 1;
    QApplication application(argc, argv);
    const std::unique_ptr<QWidget> window = kind->window();
    window->resize(Peers::MainWindowSize);
    window->show();
    return QApplication::exec();
}

struct Sample {
    double inProcess; // seconds from start to first paint, measured inside
    double wholeRun;  // seconds from spawning the child to its report
    double peakKiB;
    double cpu; // seconds of processor time until the first paint, all threads
};

// Where every child draws, whatever the desktop of whoever runs this.
struct Platform {
    const char* name;    // as --platform= names it
    const char* qpa;     // QT_QPA_PLATFORM
    const char* heading; // what the table says of it
};
const Platform Platforms[] = {
    {"offscreen", "offscreen", "offscreen platform"},
    {"x11", "xcb", "X11: Xvfb with openbox"},
    {"wayland", "wayland", "Wayland: the compositor of WAYLAND_DISPLAY"},
};
const Platform* platform = &Platforms[0];

// What the children get besides the platform: the run's own X display and
// session bus.
QProcessEnvironment displayEnvironment = QProcessEnvironment::systemEnvironment();

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = displayEnvironment;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform->qpa));
    return env;
}

// The processes the X11 run starts, ended in the reverse order when it is
// over, however it ends.
class Servers {
public:
    ~Servers()
    {
        for (auto started = processes_.rbegin(); started != processes_.rend(); ++started) {
            QProcess& process = **started;
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }

    // Starts program; nullptr, with the reason said, when it cannot.
    QProcess* start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(program, arguments);
        if (!process->waitForStarted(10000)) {
            std::fprintf(stderr, "%s could not start: %s\n", qPrintable(program), qPrintable(process->errorString()));
            return nullptr;
        }
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// The first line process writes to its standard output, waiting at most
// until deadline; empty if it ends or says nothing by then.
QByteArray firstLine(QProcess& process, const QDeadlineTimer& deadline)
{
    while (!process.canReadLine()) {
        if (process.state() != QProcess::Running || deadline.hasExpired()
            || !process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return {};
    }
    return process.readLine().trimmed();
}

// An X server of this run's own with openbox managing it, and a session bus
// as a desktop has one (else each child's toolkit would start one of its own
// through the X server). True once openbox manages the screen.
bool startX11(Servers& servers)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess* xvfb = servers.start(QStringLiteral("Xvfb"),
                                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                    QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp"), QStringLiteral("-noreset")},
                                   env);
    if (!xvfb)
        return false;
    const QByteArray number = firstLine(*xvfb, QDeadlineTimer(15000));
    if (number.isEmpty()) {
        std::fprintf(stderr, "Xvfb gave no display number within 15 s\n");
        return false;
    }
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    QProcess* bus = servers.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")}, env);
    if (!bus)
        return false;
    const QByteArray address = firstLine(*bus, QDeadlineTimer(15000));
    if (address.isEmpty()) {
        std::fprintf(stderr, "dbus-daemon gave no address within 15 s\n");
        return false;
    }
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(address));
    QProcess* openbox = servers.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, env);
    if (!openbox)
        return false;
    // openbox names itself on the root window once it manages the screen.
    const QDeadlineTimer deadline(15000);
    for (;;) {
        QProcess xprop;
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id"))
            break;
        if (openbox->state() != QProcess::Running || deadline.hasExpired()) {
            std::fprintf(stderr, "openbox did not come to manage the screen within 15 s\n");
            return false;
        }
        QThread::msleep(20);
    }
    displayEnvironment = env;
    return true;
}

std::optional<Sample> runChild(const QString& self, const QString& which, int timeoutMs = 60000)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const auto spawned = Clock::now();
    child.start(self, {QStringLiteral("--startup-child"), which});
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        return std::nullopt;
    }
    const auto finished = Clock::now();
    long long ns = 0, cpuUs = 0;
    long kib = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lld %ld %lld", &ns, &kib, &cpuUs) != 3)
        return std::nullopt;
    return Sample{double(ns) * 1e-9, std::chrono::duration<double>(finished - spawned).count(), double(kib),
                  double(cpuUs) * 1e-6};
}

// The instructions one child runs from its start to its exit, counted by
// callgrind where valgrind is installed: the same count on every run, where
// the times move by several hundredths from one run to the next.
std::optional<double> instructions(const QString& self, const QString& which)
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        return std::nullopt;
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.start(valgrind, {QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=/dev/null"), self,
                           QStringLiteral("--startup-child"), which});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    static const QRegularExpression collected(QStringLiteral("Collected : (\\d+)"));
    const QRegularExpressionMatch found = collected.match(QString::fromLocal8Bit(child.readAllStandardError()));
    if (!found.hasMatch())
        return std::nullopt;
    return found.captured(1).toDouble();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool startupTable(int samples)
{
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    Servers servers;
    if (std::strcmp(platform->name, "x11") == 0) {
        if (!startX11(servers))
            return false;
        // A window mapped while the window manager is still starting can be
        // lost (openbox gives it up, and it never paints): one first window,
        // not counted, shows it is past that.
        bool managed = false;
        for (int attempt = 0; attempt < 5 && !managed; ++attempt)
            managed = runChild(self, QStringLiteral("bare"), 10000).has_value();
        if (!managed) {
            std::fprintf(stderr, "no window painted on the X server in 5 tries\n");
            return false;
        }
    } else if (std::strcmp(platform->name, "wayland") == 0 && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "--platform=wayland needs a compositor: WAYLAND_DISPLAY is not set\n");
        return false;
    }
    std::map<std::string, std::vector<Sample>> got;
    // Taking turns, so drift in the machine's load falls on all alike, in
    // a new order each round, so no kind always follows the same one.
    std::vector<const Kind*> order;
    for (const Kind& kind : Kinds)
        order.push_back(&kind);
    std::mt19937 shuffler(20121129);
    for (int i = 0; i < samples; ++i) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const Kind* kind : order) {
            const auto sample = runChild(self, QString::fromLatin1(kind->name));
            if (!sample) {
                std::fprintf(stderr, "start-up sample of %s failed\n", kind->name);
                return false;
            }
            got[kind->name].push_back(*sample);
        }
    }
    auto med = [&](const Kind& kind, double Sample::* field) {
        std::vector<double> values;
        for (const Sample& s : got[kind.name])
            values.push_back(s.*field);
        return median(values);
    };
    std::printf("\nStart-up, median of %d fresh processes each (%s):\n\n| measure |", samples, platform->heading);
    for (const Kind& peer : Others)
        std::printf(" Tekmira ÷ %s |", peer.peer);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < Others.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    auto row = [&](const char* measure, double Sample::* field) {
        std::printf("| %s |", measure);
        for (const Kind& peer : Others)
            std::printf(" %.2f |", med(Program, field) / med(peer, field));
        std::printf("\n");
    };
    // The same, as the median of each round's own ratio: the kinds of a
    // round ran within a fraction of a second of each other, so a change
    // in the machine's load between rounds falls out.
    auto perRound = [&](const char* measure, double Sample::* field) {
        std::printf("| %s |", measure);
        for (const Kind& peer : Others) {
            const std::vector<Sample>& ours = got[Program.name];
            const std::vector<Sample>& theirs = got[peer.name];
            std::vector<double> ratios;
            for (std::size_t round = 0; round < ours.size(); ++round)
                ratios.push_back(ours[round].*field / theirs[round].*field);
            std::printf(" %.2f |", median(ratios));
        }
        std::printf("\n");
    };
    row("MyApplication start to first paint", &Sample::inProcess);
    perRound("the same, median of each round's ratio", &Sample::inProcess);
    row("spawn to first paint (whole process)", &Sample::wholeRun);
    perRound("the same, median of each round's ratio", &Sample::wholeRun);
    row("processor time to first paint (all threads)", &Sample::cpu);
    row("peak memory (ru_maxrss)", &Sample::peakKiB);
    std::map<std::string, std::optional<double>> counted;
    for (const Kind& kind : Kinds)
        counted[kind.name] = instructions(self, QString::fromLatin1(kind.name));
    std::printf("| instructions, whole process (callgrind, one run each) |");
    for (const Kind& peer : Others) {
        const auto tekmira = counted[Program.name], other = counted[peer.name];
        if (tekmira && other)
            std::printf(" %.3f |", *tekmira / *other);
        else
            std::printf(" – |");
    }
    std::printf("\n");
    if (counted[Program.name])
        std::printf("\nTekmira's whole process: %.1f million instructions.\n", *counted[Program.name] / 1e6);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--startup-child") == 0)
        return startupChild(argv[2], argv[0]);
    int samples = 21;
    for (int i = 1; i < argc; ++i) {
        const auto named = std::find_if(std::begin(Platforms), std::end(Platforms), [&](const Platform& p) {
            return std::strncmp(argv[i], "--platform=", 11) == 0 && std::strcmp(argv[i] + 11, p.name) == 0;
        });
        if (std::strncmp(argv[i], "--startup-samples=", 18) == 0) {
            samples = std::max(1, std::atoi(argv[i] + 18));
        } else if (named != std::end(Platforms)) {
            platform = named;
        } else {
            std::fprintf(stderr, "usage: %s [--startup-samples=N] [--platform=offscreen|x11|wayland]\n", argv[0]);
            return 2;
        }
    }
    return startupTable(samples) ? 0 : 1;
}
