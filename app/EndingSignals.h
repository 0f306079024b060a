// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>
#include <iterator>
#include <memory>

class QSocketNotifier;

namespace Tekmira {

// The signals that ask the program to end (logging out sends SIGTERM and
// SIGHUP; Ctrl+C sends SIGINT). Each ends the event loop the normal way,
// through a pipe the handler writes to, so every window and the drag folder
// go as on closing the main window. Installed for the life of the value; a
// signal that whoever started us ignored (nohup) stays ignored, and the
// handlers found at the start are put back at the end.
class EndingSignals {
public:
    static constexpr int Numbers[] = {SIGTERM, SIGINT, SIGHUP};

    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The signal that ended the event loop, or 0.
    int caught() const { return caught_; }

private:
    static void onSignal(int number);

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(Numbers)]{};
    bool installed_[std::size(Numbers)]{};
    int caught_ = 0;
};

} // namespace Tekmira
