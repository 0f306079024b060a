// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "HeldErrors.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

namespace Tekmira {

namespace {

constexpr int Crashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// What the crash handlers need: the held output and the real standard
// error, -1 while nothing is held.
volatile sig_atomic_t crashHeld = -1;
volatile sig_atomic_t crashSaved = -1;
struct sigaction previous[std::size(Crashes)]{};

// The line that stands for a platform that never opens, while one is bound.
// The alarm may come to any thread, even as the main thread lets the bound go.
std::atomic<const char*> giveUpLine = nullptr;
static_assert(std::atomic<const char*>::is_always_lock_free);
struct sigaction previousAlarm{};
struct sigaction previousContinue{};
// The bound, and where the start stood when it was set or last continued
// after a stop; written by the handlers too.
long long boundNanoseconds = 0;
unsigned boundSeconds = 0;
std::atomic<long long> startedAt = 0;
std::atomic<long long> queuedAtStart = 0;
static_assert(std::atomic<long long>::is_always_lock_free);

constexpr long long NanosecondsPerSecond = 1000000000;

// Only what a signal handler may call, from here on.
long long now() noexcept
{
    timespec at{};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    return at.tv_sec * NanosecondsPerSecond + at.tv_nsec;
}

// How long the main thread, where the platform opens, has waited, runnable,
// for a processor: the second field of its scheduler statistics. -1 where
// the kernel keeps none.
long long queuedSoFar() noexcept
{
    const int file = ::open("/proc/self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    char text[96];
    const ssize_t n = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (n <= 0)
        return -1;
    ssize_t i = 0;
    while (i < n && text[i] != ' ')
        ++i;
    if (i == n)
        return -1;
    long long queued = 0;
    for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        queued = queued * 10 + (text[i] - '0');
    return queued;
}

void giveOutHeld(int held) noexcept
{
    if (::lseek(held, 0, SEEK_SET) != 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(held, buffer, sizeof buffer)) > 0) {
        if (::write(STDERR_FILENO, buffer, std::size_t(n)) != n)
            break;
    }
}

void onCrash(int number, siginfo_t* info, void*)
{
    const int held = crashHeld;
    const int saved = crashSaved;
    crashHeld = -1;
    crashSaved = -1;
    if (saved >= 0 && ::dup2(saved, STDERR_FILENO) >= 0)
        giveOutHeld(held);
    for (std::size_t i = 0; i < std::size(Crashes); ++i) {
        if (Crashes[i] == number)
            ::sigaction(number, &previous[i], nullptr);
    }
    // A fault comes again by itself once this returns; a signal that was
    // sent (abort() sends one) is sent again, to what handled it before.
    if (info->si_code <= 0)
        ::raise(number);
}

// Arms the alarm for seconds from now, unless the bound was let go
// meanwhile: then nothing may stay armed, as the alarm's handler is no
// longer ours.
void rearm(unsigned seconds) noexcept
{
    ::alarm(seconds);
    if (!giveUpLine.load())
        ::alarm(0);
}

// The bound from now, whole again: the start was stopped (Ctrl+Z, SIGSTOP)
// and has just been continued. How long it stood still no clock of ours
// can tell, and none of it was the platform's.
void restartBound() noexcept
{
    startedAt = now();
    queuedAtStart = queuedSoFar();
    rearm(boundSeconds);
}

void onContinue(int)
{
    const int saved = errno;
    if (giveUpLine.load())
        restartBound();
    errno = saved;
}

bool continuePending() noexcept
{
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

void giveUpOrWait() noexcept
{
    // Let go meanwhile: the platform opened.
    if (!giveUpLine.load())
        return;
    // The alarm came while the start stood stopped, and the continue that
    // ended the stop is still on its way (this handler holds it back).
    if (continuePending()) {
        restartBound();
        return;
    }
    // A busy machine that keeps the start waiting for a processor is slow,
    // not unreachable: that time is not the platform's, and the bound waits
    // for the rest of it.
    const long long queued = queuedSoFar();
    const long long queuedBefore = queuedAtStart;
    const long long spent = now() - startedAt - (queued >= 0 && queuedBefore >= 0 ? queued - queuedBefore : 0);
    if (spent < boundNanoseconds) {
        // Continued after a stop since the alarm was armed, or waiting for
        // a processor: the bound waits for the rest.
        rearm(unsigned((boundNanoseconds - spent) / NanosecondsPerSecond + 1));
        return;
    }
    const char* line = giveUpLine.exchange(nullptr);
    if (!line)
        return;
    const int saved = crashSaved;
    std::size_t length = 0;
    while (line[length] != 0)
        ++length;
    if (::write(saved >= 0 ? saved : STDERR_FILENO, line, length) < 0) {
        // Nowhere to say it: the status says it still.
    }
    ::_exit(1);
}

void onGiveUp(int)
{
    const int saved = errno;
    giveUpOrWait();
    errno = saved;
}

} // namespace

HeldErrors::HeldErrors() noexcept
{
    held_ = ::memfd_create("tekmira-baslangic", MFD_CLOEXEC);
    if (held_ < 0)
        return;
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
        closeAll();
        return;
    }
    crashHeld = held_;
    crashSaved = saved_;
    for (std::size_t i = 0; i < std::size(Crashes); ++i) {
        struct sigaction action{};
        action.sa_sigaction = &onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO;
        ::sigaction(Crashes[i], &action, &previous[i]);
    }
}

void HeldErrors::giveUpAfter(unsigned seconds, const char* line) noexcept
{
    giveUpLine = line;
    boundSeconds = seconds;
    boundNanoseconds = static_cast<long long>(seconds) * NanosecondsPerSecond;
    startedAt = now();
    queuedAtStart = queuedSoFar();
    struct sigaction action{};
    action.sa_handler = &onContinue;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGALRM);
    // What the start was waiting on when the bound is looked at goes on.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGCONT, &action, &previousContinue);
    action.sa_handler = &onGiveUp;
    sigemptyset(&action.sa_mask);
    // A continue that comes with the alarm stays pending, for the alarm to
    // see.
    sigaddset(&action.sa_mask, SIGCONT);
    if (::sigaction(SIGALRM, &action, &previousAlarm) == 0)
        ::alarm(seconds);
}

void HeldErrors::release(bool giveOut) noexcept
{
    if (giveUpLine.exchange(nullptr)) {
        ::alarm(0);
        ::sigaction(SIGALRM, &previousAlarm, nullptr);
        ::sigaction(SIGCONT, &previousContinue, nullptr);
    }
    if (saved_ < 0)
        return;
    for (std::size_t i = 0; i < std::size(Crashes); ++i)
        ::sigaction(Crashes[i], &previous[i], nullptr);
    crashHeld = -1;
    crashSaved = -1;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    if (giveOut)
        giveOutHeld(held_);
    closeAll();
}

void HeldErrors::closeAll() noexcept
{
    if (saved_ >= 0)
        ::close(saved_);
    if (held_ >= 0)
        ::close(held_);
    saved_ = held_ = -1;
}

} // namespace Tekmira
