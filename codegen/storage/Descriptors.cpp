// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Descriptors.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace Tekmira {

bool StillNamed(int folder, const char* name, int fd) noexcept
{
    struct stat named = {}, held = {};
    return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0
           && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::vector<std::string> NamesIn(int folder) noexcept
{
    std::vector<std::string> names;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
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
    if (::fstatat(folder, name, &what, AT_SYMLINK_NOFOLLOW) != 0 || !ofKind(what))
        return {};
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

bool LockShared(int fd) noexcept
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_SH);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

void Unlock(int fd) noexcept
{
    ::flock(fd, LOCK_UN);
}

QByteArray RandomName()
{
    QByteArray name;
    for (int i = 0; i < 12; ++i)
        name += "abcdefghijklmnopqrstuvwxyz0123456789"[QRandomGenerator::global()->bounded(36)];
    return name;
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
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    if (!fill || !fill(file) || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    file.close();
    return ::fsync(fd) == 0;
}

} // namespace Tekmira
