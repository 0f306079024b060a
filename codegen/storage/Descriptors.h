// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

class QFile;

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

// The one kind of lock the save and the drag folder take: on the whole of
// an open file or folder, never waited for, given up when the last
// descriptor of that open closes and so when the process dies. It belongs
// to the open file, not the process, so two holders in one process never
// share it. LockShared tries again for up to `patience` while a LockWhole
// is held, never blocking: any process that can open a folder can hold its
// lock for good, and the window must not wait for it. False when not had:
// errno EWOULDBLOCK when someone else holds it (still, after `patience`),
// anything else where the file system has no locks.
bool LockWhole(int fd) noexcept;
bool LockShared(int fd, std::chrono::milliseconds patience) noexcept;
void Unlock(int fd) noexcept;

// What a sweep takes for a dead copy's leftover: a plain file, or a folder.
enum class Entry { File, Folder };

// The entry `name` in `folder`, opened and locked (LockWhole), when it is
// of that kind (never a link, a device or a pipe, which are not even
// opened), this user's (whoever the file system names as its owner, when
// anyOwner says that everything there is this user's), and no one holds
// its lock: a running copy holds the lock of all it is working on, a dead
// one's went with it. Still the one under that name once locked. Nothing
// otherwise.
Fd TakeIfDead(int folder, const char* name, Entry kind, bool anyOwner = false) noexcept;

// A random name part, letters and digits, for names that must not clash
// with another copy's.
QByteArray RandomName();

// A name part that only a copy of Tekmira makes: RandomName's twelve
// characters, then eight that they determine. A sweep takes a name for a
// copy's only when IsMarkedName holds for its part; a name someone gave a
// file of their own by hand passes by chance once in 36^8.
QByteArray MarkedName();
bool IsMarkedName(const QByteArray& part) noexcept;

// Fills the file open as fd (from its start) through a QFile on it, and
// pushes every byte to the disk; false when either fails. fill may throw.
// copy, when given, gets the bytes as they were written, where they were
// written, without reading them back.
bool FillAndSync(int fd, const std::function<bool(QFile& file)>& fill, QByteArray* copy = nullptr);

} // namespace Tekmira
