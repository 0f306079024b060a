// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Tekmira {

// One file descriptor, closed when it goes. The save and the drag folder
// work through descriptors held open, never by a path looked up again.
class Fd {
public:
    Fd() noexcept = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Whether `name` in `folder` is still what is held open as fd: the same
// file or folder, not one made under that name since, nor a link to it. An
// open file's number is never given to another while it is open, so a match
// is the very one.
bool StillNamed(int folder, const char* name, int fd) noexcept;

// The names in the folder held as `folder`, "." and ".." left out. Read
// through a descriptor of its own, so the caller's keeps its place. Empty
// when the folder cannot be read; as far as it got when memory ran out.
std::vector<std::string> NamesIn(int folder) noexcept;

} // namespace Tekmira
