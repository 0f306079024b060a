// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "HeldErrors.h"

#include <atomic>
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
// The bound, and where the start stood when it was set.
long long boundNanoseconds = 0;
long long startedAt = 0;
long long queuedAtStart = 0;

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

void onGiveUp(int)
{
    // Let go meanwhile: the platform opened.
    if (!giveUpLine.load())
        return;
    // A busy machine that keeps the start waiting for a processor is slow,
    // not unreachable: that time is not the platform's, and the bound waits
    // for the rest of it.
    const long long queued = queuedSoFar();
    if (queued >= 0 && queuedAtStart >= 0) {
        const long long spent = now() - startedAt - (queued - queuedAtStart);
        if (spent < boundNanoseconds) {
            ::alarm(unsigned((boundNanoseconds - spent) / NanosecondsPerSecond + 1));
            if (!giveUpLine.load())
                ::alarm(0);
            return;
        }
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
    boundNanoseconds = static_cast<long long>(seconds) * NanosecondsPerSecond;
    startedAt = now();
    queuedAtStart = queuedSoFar();
    struct sigaction action{};
    action.sa_handler = &onGiveUp;
    sigemptyset(&action.sa_mask);
    // What the start was waiting on when the bound is looked at goes on.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGALRM, &action, &previousAlarm) == 0)
        ::alarm(seconds);
}

void HeldErrors::release(bool giveOut) noexcept
{
    if (giveUpLine.exchange(nullptr)) {
        ::alarm(0);
        ::sigaction(SIGALRM, &previousAlarm, nullptr);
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
