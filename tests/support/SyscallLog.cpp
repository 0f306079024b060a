// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Preloaded into a saving process: writes each call that gives a file a name
// or pushes it to disk, one line each, to the file that TEKMIRA_SYSCALL_LOG
// names, so that a test can check their order. It also plays what a
// test cannot otherwise bring about:
//   TEKMIRA_FAIL_UNLINK=text        the removal of any name holding text
//                                   fails (EIO), as on a file system that
//                                   refuses it
//   TEKMIRA_FAIL_LOCKS=1            every lock fails (ENOLCK), as on a file
//                                   system without locks
//   TEKMIRA_KILL_AFTER_CREATE=text  the process is killed (SIGKILL) right
//                                   after it made a name holding text
//   TEKMIRA_KILL_AT_UNLINK=text     ... as it is about to remove one
//   TEKMIRA_STOP_AFTER_CREATE=text  the process stops (SIGSTOP) right after
//                                   it made a name holding text, until it
//                                   is continued
//   TEKMIRA_STOP_AT_UNLINK=text     ... as it is about to remove one
//   TEKMIRA_STOP_AT_CLOSE=text      ... as it is about to close the
//                                   descriptor of a name holding text that
//                                   it made
//
//   fsync <inode> file|dir     fsync or fdatasync of a descriptor
//   syncfs <inode>             syncfs, by the descriptor given
//   create <name> <inode>      a name made exclusively (O_CREAT | O_EXCL)
//   name <name> <inode>        a link or a rename that gave name to the file
//   unlink <name>              a name removed
//   close <name>               the descriptor of a name it made closed
//                              (with TEKMIRA_STOP_AT_CLOSE only)

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <csignal>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void note(const char* format, ...)
{
    const char* path = ::getenv("TEKMIRA_SYSCALL_LOG");
    if (!path)
        return;
    char line[4200];
    va_list args;
    va_start(args, format);
    const int size = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (size <= 0)
        return;
    const int length = size < int(sizeof line) - 2 ? size : int(sizeof line) - 2;
    line[length] = '\n';
    // The real open: ours would note itself.
    static const auto open = real<int (*)(const char*, int, ...)>("open");
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line, size_t(length) + 1);
    ::close(fd);
}

const char* base(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

unsigned long long inodeAt(int dir, const char* path)
{
    struct stat st = {};
    return ::fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_ino : 0;
}

bool holds(const char* path, const char* variable)
{
    const char* text = ::getenv(variable);
    return text && *text && std::strstr(path, text);
}

bool refused(const char* path)
{
    if (holds(path, "TEKMIRA_KILL_AT_UNLINK"))
        ::raise(SIGKILL);
    if (holds(path, "TEKMIRA_STOP_AT_UNLINK"))
        ::raise(SIGSTOP);
    if (!holds(path, "TEKMIRA_FAIL_UNLINK"))
        return false;
    errno = EIO;
    return true;
}

// The names of the descriptors that TEKMIRA_STOP_AT_CLOSE waits for, by
// descriptor number.
constexpr int watchedMax = 4096;
char* watched[watchedMax] = {};

int opened(int dir, const char* path, int flags, int fd)
{
    if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL)) {
        note("create %s %llu", base(path), inodeAt(dir, path));
        if (fd < watchedMax && holds(path, "TEKMIRA_STOP_AT_CLOSE")) {
            std::free(watched[fd]);
            watched[fd] = ::strdup(base(path));
        }
        if (holds(path, "TEKMIRA_KILL_AFTER_CREATE"))
            ::raise(SIGKILL);
        if (holds(path, "TEKMIRA_STOP_AFTER_CREATE"))
            ::raise(SIGSTOP);
    }
    return fd;
}

bool locksFail()
{
    const char* fail = ::getenv("TEKMIRA_FAIL_LOCKS");
    if (!fail || !*fail)
        return false;
    errno = ENOLCK;
    return true;
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    return opened(AT_FDCWD, path, flags, next(path, flags, mode));
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    return opened(AT_FDCWD, path, flags, next(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    return opened(dir, path, flags, next(dir, path, flags, mode));
}

int openat64(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    return opened(dir, path, flags, next(dir, path, flags, mode));
}

static void noteSync(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) == 0)
        note("fsync %llu %s", (unsigned long long)st.st_ino, S_ISDIR(st.st_mode) ? "dir" : "file");
}

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    const int result = next(fd);
    if (result == 0)
        noteSync(fd);
    return result;
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    const int result = next(fd);
    if (result == 0)
        noteSync(fd);
    return result;
}

int syncfs(int fd)
{
    static const auto next = real<int (*)(int)>("syncfs");
    const int result = next(fd);
    struct stat st = {};
    if (result == 0 && ::fstat(fd, &st) == 0)
        note("syncfs %llu", (unsigned long long)st.st_ino);
    return result;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int result = next(fromDir, from, toDir, to, flags);
    if (result == 0)
        note("name %s %llu", base(to), inodeAt(toDir, to));
    return result;
}

int link(const char* from, const char* to)
{
    static const auto next = real<int (*)(const char*, const char*)>("link");
    const int result = next(from, to);
    if (result == 0)
        note("name %s %llu", base(to), inodeAt(AT_FDCWD, to));
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = next(fromDir, from, toDir, to, flags);
    if (result == 0)
        note("name %s %llu", base(to), inodeAt(toDir, to));
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = next(fromDir, from, toDir, to);
    if (result == 0)
        note("name %s %llu", base(to), inodeAt(toDir, to));
    return result;
}

int rename(const char* from, const char* to)
{
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    if (result == 0)
        note("name %s %llu", base(to), inodeAt(AT_FDCWD, to));
    return result;
}

int flock(int fd, int operation)
{
    if ((operation & ~LOCK_NB) != LOCK_UN && locksFail())
        return -1;
    static const auto next = real<int (*)(int, int)>("flock");
    return next(fd, operation);
}

int fcntl(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    const bool locking = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
    if (locking && static_cast<struct flock*>(argument)->l_type != F_UNLCK && locksFail())
        return -1;
    static const auto next = real<int (*)(int, int, ...)>("fcntl");
    return next(fd, command, argument);
}

int close(int fd)
{
    if (fd >= 0 && fd < watchedMax && watched[fd]) {
        note("close %s", watched[fd]);
        std::free(watched[fd]);
        watched[fd] = nullptr;
        ::raise(SIGSTOP);
    }
    static const auto next = real<int (*)(int)>("close");
    return next(fd);
}

int unlinkat(int dir, const char* path, int flags)
{
    if (refused(path))
        return -1;
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    const int result = next(dir, path, flags);
    if (result == 0)
        note("unlink %s", base(path));
    return result;
}

int unlink(const char* path)
{
    if (refused(path))
        return -1;
    static const auto next = real<int (*)(const char*)>("unlink");
    const int result = next(path);
    if (result == 0)
        note("unlink %s", base(path));
    return result;
}

} // extern "C"
