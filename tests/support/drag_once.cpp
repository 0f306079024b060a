// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// What tst_suruklemeklasoru asks of a process of its own, so that the test
// itself never forks: the drag folder where it cannot be used, StillNamed
// across two fresh file systems of its own, and an ending by exit(). The
// folders are the ones XDG_RUNTIME_DIR and TMPDIR name.
//
//   unusable umask|descriptors|locks [nobody]
//       a drag with the new folder unusable (umask 0477, no descriptor left
//       to open it, a file system without locks), as nobody when asked;
//       then a drag once it can be. 0: nothing was offered nor left and it
//       gave up at once, then the next drag worked; 1: a file was offered;
//       2: a folder was left, or it went on trying; 3: the next drag failed
//   file-systems PARENT ONE TWO
//       mounts a fresh file system on each of ONE and TWO (folders in
//       PARENT), in mounts of its own. 0: StillNamed tells them apart;
//       2: it took one for the other; 78: this kernel numbers their first
//       folders apart anyway
//   exit
//       a drag, then exit() with the folder still held: 1 when the folder
//       was there until then
//
// 77: what the case needs cannot be had here.

#include "DragFolder.h"
#include "FreeDescriptors.h"
#include "KodSurukle.h"
#include "OtherUser.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace Tekmira;

namespace {

constexpr int Unavailable = 77;
const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\nnot really");

bool locksFail = false;
int locksTried = 0;

int unusable(const char* how, bool asNobody)
{
    if (asNobody && !BecomeNobody())
        return Unavailable;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString temp = qEnvironmentVariable("TMPDIR");
    std::optional<SuruklemeKlasoru> klasor(std::in_place);
    QString written;
    {
        std::optional<Testing::SpareDescriptors> spare;
        if (std::strcmp(how, "umask") == 0) {
            ::umask(0477);
        } else if (std::strcmp(how, "descriptors") == 0) {
            // One: the folder it is made in is opened, the new one not.
            spare.emplace(1);
            if (!*spare)
                return Unavailable;
        } else if (std::strcmp(how, "locks") == 0) {
            locksFail = true;
        } else {
            return 64;
        }
        written = klasor->dosyaYaz(png);
        ::umask(077);
        locksFail = false;
    }
    if (!written.isEmpty())
        return 1;
    // Gave up at the first folder.
    if (!QDir(runtime).isEmpty() || !QDir(temp).isEmpty() || (std::strcmp(how, "locks") == 0 && locksTried != 1))
        return 2;
    // Once it can be, the next drag makes one, and it goes with its owner.
    const QString made = Testing::dragFolderOf(klasor->dosyaYaz(png));
    if (made.isEmpty() || made != Testing::onlyEntryIn(runtime))
        return 3;
    // A drag's own folder that cannot be opened for its file goes too.
    {
        const Testing::SpareDescriptors none(0);
        if (!none || !klasor->dosyaYaz(png).isEmpty())
            return 4;
    }
    if (QDir(made).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != QStringList{"1"})
        return 5;
    return 0;
}

bool put(const char* file, const QByteArray& text)
{
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return done;
}

int fileSystems(const char* path, const char* one, const char* two)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // Not allowed to mount: as a user, in a namespace of its own.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return Unavailable;
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return Unavailable;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tekmira", one, "tmpfs", 0, "mode=0700") != 0
        || ::mount("tekmira", two, "tmpfs", 0, "mode=0700") != 0)
        return Unavailable;
    const int parent = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int held = ::open(one, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat a{}, b{};
    if (parent < 0 || held < 0 || ::fstat(held, &a) != 0 || ::stat(two, &b) != 0)
        return 1;
    if (a.st_ino != b.st_ino || a.st_dev == b.st_dev)
        return Unavailable + 1;
    const char* base = std::strrchr(one, '/');
    const char* other = std::strrchr(two, '/');
    return StillNamed(parent, base ? base + 1 : one, held) && !StillNamed(parent, other ? other + 1 : two, held) ? 0
                                                                                                                 : 2;
}

} // namespace

// Every lock the drag folder takes passes through here first: the case of a
// file system without locks makes them fail.
extern "C" int flock(int fd, int operation) noexcept
{
    if (locksFail) {
        ++locksTried;
        errno = ENOLCK;
        return -1;
    }
    return int(::syscall(SYS_flock, fd, operation));
}

// The exit case ends with everything still held, on purpose: a sanitized
// build's leak check has nothing to say about that.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

int main(int argc, char** argv)
{
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "unusable") == 0)
        return unusable(argv[2], argc == 4 && std::strcmp(argv[3], "nobody") == 0);
    if (argc == 5 && std::strcmp(argv[1], "file-systems") == 0)
        return fileSystems(argv[2], argv[3], argv[4]);
    if (argc == 2 && std::strcmp(argv[1], "exit") == 0) {
        auto* klasor = new SuruklemeKlasoru;
        const QString made = Testing::dragFolderOf(klasor->dosyaYaz(png));
        std::exit(!made.isEmpty() && QFileInfo::exists(made) ? 1 : 2);
    }
    return 64;
}
