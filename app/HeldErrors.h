// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>
#include <cstdio>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Tekmira {

// Standard error, held back while Qt opens a platform: the window system's
// libraries and Qt say there, each in its own words, why a display could
// not be reached. When none can be, one line of ours stands for them all;
// when one opens, what they said goes out as it was. Should the program
// crash meanwhile, what was held goes out first, the crash's own report
// (a sanitizer's, say) included.
class HeldErrors {
public:
    HeldErrors() noexcept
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
            action.sa_sigaction = &HeldErrors::onCrash;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_SIGINFO;
            ::sigaction(Crashes[i], &action, &previous_[i]);
        }
    }
    ~HeldErrors() { release(true); }
    HeldErrors(const HeldErrors&) = delete;
    HeldErrors& operator=(const HeldErrors&) = delete;

    // Puts standard error back, with what was held written to it first when
    // giveOut says so.
    void release(bool giveOut) noexcept
    {
        if (saved_ < 0)
            return;
        for (std::size_t i = 0; i < std::size(Crashes); ++i)
            ::sigaction(Crashes[i], &previous_[i], nullptr);
        crashHeld = -1;
        crashSaved = -1;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        if (giveOut)
            giveOutHeld(held_);
        closeAll();
    }

private:
    static constexpr int Crashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};

    // Only what a signal handler may call.
    static void giveOutHeld(int held) noexcept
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

    static void onCrash(int number, siginfo_t* info, void*)
    {
        const int held = crashHeld;
        const int saved = crashSaved;
        crashHeld = -1;
        crashSaved = -1;
        if (saved >= 0 && ::dup2(saved, STDERR_FILENO) >= 0)
            giveOutHeld(held);
        for (std::size_t i = 0; i < std::size(Crashes); ++i) {
            if (Crashes[i] == number)
                ::sigaction(number, &previous_[i], nullptr);
        }
        // A fault comes again by itself once this returns; a signal that was
        // sent (abort() sends one) is sent again, to what handled it before.
        if (info->si_code <= 0)
            ::raise(number);
    }

    static inline volatile sig_atomic_t crashHeld = -1;
    static inline volatile sig_atomic_t crashSaved = -1;
    static inline struct sigaction previous_[std::size(Crashes)]{};

    void closeAll() noexcept
    {
        if (saved_ >= 0)
            ::close(saved_);
        if (held_ >= 0)
            ::close(held_);
        saved_ = held_ = -1;
    }

    int held_ = -1;
    int saved_ = -1;
};

} // namespace Tekmira
