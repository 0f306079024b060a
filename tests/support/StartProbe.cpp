// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Loaded into the built program with LD_PRELOAD: while the application
// object is being built, when the program holds standard error back, this
// says one line there; with TEKMIRA_PROBE_CRASH set, the program then
// crashes (abort()), as a library might while the platform opens; with
// TEKMIRA_PROBE_BUSY=SECONDS, the start is held up as on a machine that is
// busy for that long: the main thread runs for it only when two busy
// threads on its processor leave it a moment.
// With TEKMIRA_PROBE_WAIT=FIFO the start waits there, in a read, as the
// window system's library waits for a display's answer, until a line
// comes: it says on standard output that it waits, and says so should a
// signal cut the read short. With TEKMIRA_PROBE_ALARM_ELSEWHERE set as
// well, the start's alarm comes to a thread of the probe's rather than the
// main thread, and an alarm armed there waits until the main thread has
// let the bound go (alarm(0)), the worst moment for it; after the alarm's
// handler the thread says whether an alarm is still armed.
#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using Alarm = unsigned (*)(unsigned);
const Alarm realAlarm = reinterpret_cast<Alarm>(::dlsym(RTLD_NEXT, "alarm"));
const bool alarmElsewhere = std::getenv("TEKMIRA_PROBE_ALARM_ELSEWHERE") != nullptr;
std::atomic<bool> letGo = false;

bool onMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

// Only what a signal handler may call: the alarm's handler calls alarm().
void say(const char* line)
{
    if (::write(STDOUT_FILENO, line, std::strlen(line)) < 0) {
        // The test reads standard output; without it there is no test.
    }
}

// Where the probe's thread waits for the start's alarm, and then tells
// whether one is still armed once the alarm's handler has returned.
void awaitAlarm()
{
    // The alarm stays blocked, as on the main thread that started this
    // one, until the wait lets it in.
    sigset_t others;
    sigfillset(&others);
    sigdelset(&others, SIGALRM);
    ::pthread_sigmask(SIG_BLOCK, &others, nullptr);
    ::sigsuspend(&others);
    itimerval left{};
    ::getitimer(ITIMER_REAL, &left);
    const bool armed = left.it_value.tv_sec != 0 || left.it_value.tv_usec != 0;
    say(armed ? "start probe: an alarm is still armed\n" : "start probe: no alarm is armed\n");
    // Any later alarm comes here too, and ends the program as it would
    // without the probe: the start's handler is gone.
    for (;;)
        ::sigsuspend(&others);
}

// The line the start waits for, in one read at a time.
void waitAt(const char* fifo)
{
    if (alarmElsewhere) {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        ::pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
        std::thread(awaitAlarm).detach();
    }
    say("start probe: waiting\n");
    const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            say("start probe: the wait was cut short\n");
            continue;
        }
        if (n <= 0 || c == '\n')
            break;
    }
    ::close(fd);
}

void sayWhileStarting()
{
    std::fputs("start probe: said while starting\n", stderr);
    std::fflush(stderr);
    if (qEnvironmentVariableIsSet("TEKMIRA_PROBE_CRASH"))
        std::abort();
    const QByteArray fifo = qgetenv("TEKMIRA_PROBE_WAIT");
    if (!fifo.isEmpty())
        waitAt(fifo.constData());
    const int busy = qEnvironmentVariableIntValue("TEKMIRA_PROBE_BUSY");
    if (busy <= 0)
        return;
    // All on the processor the main thread is on now, the main thread
    // behind the others.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(busy);
    for (int i = 0; i < 2; ++i) {
        std::thread([until] {
            while (std::chrono::steady_clock::now() < until) {}
        }).detach();
    }
    sched_param idle{};
    sched_setscheduler(0, SCHED_IDLE, &idle);
    while (std::chrono::steady_clock::now() < until) {}
    sched_param normal{};
    sched_setscheduler(0, SCHED_OTHER, &normal);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(sayWhileStarting)

// The program's alarm() comes here first.
extern "C" unsigned alarm(unsigned seconds)
{
    if (alarmElsewhere) {
        if (seconds == 0 && onMainThread()) {
            letGo = true;
        } else if (seconds != 0 && !onMainThread()) {
            say("start probe: the alarm arms itself again\n");
            // Never for good: a probe that waits forever makes a test that
            // waits forever.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!letGo && std::chrono::steady_clock::now() < until) {
                const timespec moment{0, 1000000};
                ::nanosleep(&moment, nullptr);
            }
        }
    }
    return realAlarm ? realAlarm(seconds) : 0;
}
