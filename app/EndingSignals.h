// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace Tekmira {

// The signals that ask the program to end (logging out sends SIGTERM and
// SIGHUP; Ctrl+C sends SIGINT). Each ends the event loop the normal way,
// through a pipe the handler writes to, so every window and the drag folder
// go as on closing the main window. Installed for the life of the value.
class EndingSignals {
public:
    static constexpr int Numbers[] = {SIGTERM, SIGINT, SIGHUP};

    EndingSignals()
    {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
            pipe_[0] = pipe_[1] = -1;
            return;
        }
        writeEnd = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            unsigned char number = 0;
            if (::read(pipe_[0], &number, 1) == 1 && caught_ == 0) {
                caught_ = number;
                QCoreApplication::exit(0);
            }
        });
        for (std::size_t i = 0; i < std::size(Numbers); ++i) {
            // One ignored by whoever started us stays ignored (nohup).
            if (::sigaction(Numbers[i], nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN)
                continue;
            struct sigaction action{};
            action.sa_handler = &EndingSignals::onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            installed_[i] = ::sigaction(Numbers[i], &action, nullptr) == 0;
        }
    }
    ~EndingSignals()
    {
        if (pipe_[0] < 0)
            return;
        for (std::size_t i = 0; i < std::size(Numbers); ++i) {
            if (installed_[i])
                ::sigaction(Numbers[i], &previous_[i], nullptr);
        }
        writeEnd = -1;
        notifier_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The signal that ended the event loop, or 0.
    int caught() const { return caught_; }

private:
    static void onSignal(int number)
    {
        const int saved = errno;
        const unsigned char byte = static_cast<unsigned char>(number);
        if (writeEnd >= 0 && ::write(writeEnd, &byte, 1) < 0) {
            // The pipe is full: an earlier signal is already on its way.
        }
        errno = saved;
    }

    static inline volatile sig_atomic_t writeEnd = -1;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(Numbers)]{};
    bool installed_[std::size(Numbers)]{};
    int caught_ = 0;
};

} // namespace Tekmira
