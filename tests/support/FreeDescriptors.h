// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>

namespace Tekmira::Testing {

// How many more files this process may open now: the numbers below the
// open-file limit that no open file holds.
inline int freeDescriptors()
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    int found = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur && fd < 65536; ++fd) {
        if (::fcntl(int(fd), F_GETFD) < 0 && errno == EBADF)
            ++found;
    }
    return found;
}

// The process's open-file limit lowered, for the life of the value, to
// leave exactly `spare` more files to open; put back after.
class SpareDescriptors {
public:
    explicit SpareDescriptors(int spare)
    {
        ok_ = ::getrlimit(RLIMIT_NOFILE, &old_) == 0;
        rlim_t fd = 0;
        for (int found = 0; ok_ && fd < old_.rlim_cur; ++fd) {
            if (::fcntl(int(fd), F_GETFD) < 0 && errno == EBADF && ++found > spare)
                break;
        }
        struct rlimit lowered = old_;
        lowered.rlim_cur = fd;
        ok_ = ok_ && fd < old_.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~SpareDescriptors()
    {
        if (ok_)
            ::setrlimit(RLIMIT_NOFILE, &old_);
    }
    SpareDescriptors(const SpareDescriptors&) = delete;
    SpareDescriptors& operator=(const SpareDescriptors&) = delete;

    // Whether the limit could be lowered so.
    explicit operator bool() const { return ok_; }

private:
    struct rlimit old_{};
    bool ok_ = false;
};

} // namespace Tekmira::Testing
