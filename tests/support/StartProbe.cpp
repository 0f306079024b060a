// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Loaded into the built program with LD_PRELOAD: while the application
// object is being built, when the program holds standard error back, this
// says one line there; with TEKMIRA_PROBE_CRASH set, the program then
// crashes (abort()), as a library might while the platform opens; with
// TEKMIRA_PROBE_BUSY=SECONDS, the start is held up as on a machine that is
// busy for that long: the main thread runs for it only when two busy
// threads on its processor leave it a moment.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sched.h>

namespace {

void sayWhileStarting()
{
    std::fputs("start probe: said while starting\n", stderr);
    std::fflush(stderr);
    if (qEnvironmentVariableIsSet("TEKMIRA_PROBE_CRASH"))
        std::abort();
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
