// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Descriptors.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

namespace Tekmira {

// Gives a save and its sweep their footing: locks on open files, names that show which copy made
// them, and a synced write. A helper gets a marked name and is locked once made. A later sweep
// lists the folder, keeps the names that pass the mark check, and takes those whose lock it can
// win. The lock lives in the open descriptor, so closing that ends the claim.
bool StillNamed(int folder, const char* name, int fd) noexcept
{
    struct stat named = {}, held = {};
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0
           && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::vector<std::string> NamesIn(int folder) noexcept
{
    std::vector<std::string> names;
    // Opening "." makes a new open file with its own read position; a dup would share the
    // caller's.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    // fdopendir owns the descriptor only on success, when closedir closes it too; on failure it is
    // still ours to close.
    if (!dir) {
        ::close(listing);
        return names;
    }
    // A throw from emplace_back must not leave this noexcept function or skip closedir.
    try {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
    } catch (...) {
    }
    ::closedir(dir);
    return names;
}

Fd TakeIfDead(int folder, const char* name, Entry kind, bool anyOwner) noexcept
{
    const auto ofKind = [kind, anyOwner](const struct stat& what) {
        return (kind == Entry::Folder ? S_ISDIR(what.st_mode) : S_ISREG(what.st_mode))
               && (anyOwner || what.st_uid == ::geteuid());
    };
    struct stat what = {};
    // Looked at before opening, since opening a device or pipe can itself have effects; the fstat
    // below repeats the test because the name may change hands in between.
    if (::fstatat(folder, name, &what, AT_SYMLINK_NOFOLLOW) != 0 || !ofKind(what))
        return {};
    // O_NONBLOCK keeps the open from waiting on a pipe swapped in after the first look.
    const int access = kind == Entry::Folder ? O_RDONLY | O_DIRECTORY : O_RDWR | O_NONBLOCK | O_NOCTTY;
    Fd fd(::openat(folder, name, access | O_NOFOLLOW | O_CLOEXEC));
    // Under the lock, nobody else removes or recreates the name; a name
    // already gone or remade belongs to someone else now.
    if (!fd || ::fstat(fd.get(), &what) != 0 || !ofKind(what) || !LockWhole(fd.get())
        || !StillNamed(folder, name, fd.get()))
        return {};
    return fd;
}

bool LockWhole(int fd) noexcept
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool LockShared(int fd, std::chrono::milliseconds patience) noexcept
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + patience;
    // Short naps at first: the holder is most often another copy's sweep,
    // which lets go within milliseconds.
    std::chrono::milliseconds nap(1);
    for (;;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= until) {
            // The last try may have ended with EINTR; callers tell a held lock from a missing one
            // by EWOULDBLOCK alone.
            errno = EWOULDBLOCK;
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        // left is cut to whole milliseconds, so 0.4 ms becomes 0; the added one prevents a nap of
        // zero and a busy loop.
        const std::chrono::milliseconds wait = std::min(nap, left + std::chrono::milliseconds(1));
        const timespec sleep{time_t(wait.count() / 1000), long(wait.count() % 1000) * 1000000L};
        // A signal cuts the nap short; the loop looks at the clock again.
        ::nanosleep(&sleep, nullptr);
        nap = std::min(nap * 2, std::chrono::milliseconds(50));
    }
}

void Unlock(int fd) noexcept
{
    ::flock(fd, LOCK_UN);
}

namespace {

// The 36 here is repeated as a plain number in checkOf and RandomName. Changing the alphabet, the
// sizes or the hash makes sweeps pass over helpers named before the change.
constexpr char nameAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr qsizetype randomSize = 12;
constexpr qsizetype checkSize = 8;

// The eight characters a marked name's random part determines (FNV-1a over
// the part and a word of our own, in base 36).
QByteArray checkOf(const char* random) noexcept
{
    quint64 hash = 0xcbf29ce484222325ULL;
    const auto add = [&hash](char c) {
        // The cast gives the same hash whether char is signed or not.
        hash ^= quint8(c);
        hash *= 0x100000001b3ULL;
    };
    for (const char c : std::string_view("tekmira:"))
        add(c);
    for (qsizetype i = 0; i < randomSize; ++i)
        add(random[i]);
    QByteArray check(checkSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < checkSize; ++i) {
        check[i] = nameAlphabet[hash % 36];
        hash /= 36;
    }
    return check;
}

} // namespace

QByteArray RandomName()
{
    QByteArray name;
    for (int i = 0; i < randomSize; ++i)
        name += nameAlphabet[QRandomGenerator::global()->bounded(36)];
    return name;
}

QByteArray MarkedName()
{
    const QByteArray random = RandomName();
    return random + checkOf(random.constData());
}

bool IsMarkedName(const QByteArray& part) noexcept
{
    // Checked first, as checkOf reads twelve characters without looking at the length.
    if (part.size() != randomSize + checkSize)
        return false;
    // strchr also finds the terminating zero, so a zero byte needs its own test.
    for (const char c : part)
        if (!std::strchr(nameAlphabet, c) || c == '\0')
            return false;
    return part.endsWith(checkOf(part.constData()));
}

namespace {

// A QFile that keeps a copy of every byte written through it.
class CopyingFile final : public QFile {
public:
    explicit CopyingFile(QByteArray* copy) : copy_(copy) {}

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 at = pos();
        const qint64 written = QFile::writeData(data, size);
        if (copy_ && written > 0) {
            // A write past the end fills the gap with zeros: 4 bytes at 12 in a copy of 10 make it
            // 16, with 10 and 11 zero.
            if (copy_->size() < at + written)
                copy_->resize(qsizetype(at + written), '\0');
            std::memcpy(copy_->data() + at, data, size_t(written));
        }
        return written;
    }

private:
    QByteArray* copy_;
};

} // namespace

bool FillAndSync(int fd, const std::function<bool(QFile& file)>& fill, QByteArray* copy)
{
    CopyingFile file(copy);
    // The descriptor must outlive the QFile: the fsync below needs it, and closing it would drop
    // the caller's lock.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    // QFile buffers, so a full disk may show only at the flush.
    if (!fill || !fill(file) || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    file.close();
    return ::fsync(fd) == 0;
}

} // namespace Tekmira
