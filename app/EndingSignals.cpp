// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "EndingSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Tekmira {

namespace {
// Where the handler writes the signal's number; -1 while none is installed.
volatile sig_atomic_t writeEnd = -1;
} // namespace

EndingSignals::EndingSignals()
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

EndingSignals::~EndingSignals()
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

void EndingSignals::onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (writeEnd >= 0 && ::write(writeEnd, &byte, 1) < 0) {
        // The pipe is full: an earlier signal is already on its way.
    }
    errno = saved;
}

} // namespace Tekmira
