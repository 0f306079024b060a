// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

namespace Tekmira {

// Standard error, held back while Qt opens a platform: the window system's
// libraries and Qt say there, each in its own words, why a display could
// not be reached. When none can be, one line of ours stands for them all;
// when one opens, what they said goes out as it was. Should the program
// crash meanwhile, what was held goes out first, the crash's own report
// (a sanitizer's, say) included.
class HeldErrors {
public:
    HeldErrors() noexcept;
    ~HeldErrors() { release(true); }
    HeldErrors(const HeldErrors&) = delete;
    HeldErrors& operator=(const HeldErrors&) = delete;

    // Puts standard error back, with what was held written to it first when
    // giveOut says so.
    void release(bool giveOut) noexcept;

    // Gives the platform until seconds have passed: should it still not be
    // open by then (an X server that takes the connection and never
    // answers, an authority file that is a FIFO or endless), line goes to
    // the real standard error in place of what was held, and the program
    // ends with status 1. Time the start spent waiting for a processor on a
    // busy machine does not count, nor time it stood stopped (Ctrl+Z,
    // SIGSTOP): once continued, the platform has the whole bound again. The
    // bound goes with release().
    void giveUpAfter(unsigned seconds, const char* line) noexcept;

private:
    void closeAll() noexcept;

    int held_ = -1;
    int saved_ = -1;
};

} // namespace Tekmira
