// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Start-up, next to windows that have nothing of the program behind them, as
// ratios measured in one run.
//
//   tekmira_bench_startup [--startup-samples=N]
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
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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

// Every child draws on the offscreen platform, whatever the desktop.
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

std::optional<Sample> runChild(const QString& self, const QString& which)
{
    QProcess child;
    child.setProcessEnvironment(childEnvironment());
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const auto spawned = Clock::now();
    child.start(self, {QStringLiteral("--startup-child"), which});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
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
    std::printf("\nStart-up, median of %d fresh processes each (offscreen platform):\n\n| measure |", samples);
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
    row("MyApplication start to first paint", &Sample::inProcess);
    row("spawn to first paint (whole process)", &Sample::wholeRun);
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
        if (std::strncmp(argv[i], "--startup-samples=", 18) == 0) {
            samples = std::max(1, std::atoi(argv[i] + 18));
        } else {
            std::fprintf(stderr, "usage: %s [--startup-samples=N]\n", argv[0]);
            return 2;
        }
    }
    return startupTable(samples) ? 0 : 1;
}
