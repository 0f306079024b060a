// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "DurableWrite.h"

#include "Descriptors.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tekmira {

namespace {

WriteRoute forcedRoute = WriteRoute::Best;

// Every helper name a save makes starts so; what follows tells its kind.
constexpr char helperStem[] = ".tekmira-";
// A hidden copy of the code, written and synced before it takes its name.
constexpr char helperEnd[] = ".tmp";
// Marks a code written under its own name while it is not yet complete:
// ".tekmira-<random>-<n>.part" stands for the code of number n.
constexpr char markerEnd[] = ".part";

// The folder every step of one save works in, held open so that a rename of
// the path meanwhile cannot send part of the save elsewhere.
struct Folder {
    Fd fd;
    qsizetype pathSize = 0;
    bool readable = false; // else opened only to reach its entries (O_PATH)
};

// Removes a name this save made in the folder, in every outcome unless it is kept.
class RemoveUnlessKept {
public:
    RemoveUnlessKept(int folder, QByteArray name) : folder_(folder), name_(std::move(name)) {}
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    ~RemoveUnlessKept()
    {
        if (!kept_)
            ::unlinkat(folder_, name_.constData(), 0);
    }
    void keep() { kept_ = true; }

private:
    int folder_;
    QByteArray name_;
    bool kept_ = false;
};

enum class Result { Saved, Unsupported, Failed };

struct Outcome {
    Result result = Result::Failed;
    int number = 0;
    QByteArray name; // the final name, once saved
};

Outcome ended(Result result)
{
    Outcome outcome;
    outcome.result = result;
    return outcome;
}

// The folder's file system lacks what was asked of it (unnamed files, hard
// links, renames that never replace), as opposed to refusing this one write.
bool unsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL || error == ENOSYS
           || error == EPERM;
}

// A lock on the whole of an open file, given up when the descriptor closes
// and so when the process dies: a running save holds one on every name it is
// still working on, so another copy never mistakes that name for a dead
// one's leftover. The lock belongs to the open file, not the process, so two
// saves of one process do not share it.
bool lockWhole(int fd)
{
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Locks a name the save has just made; false only when someone else holds
// it already. Where the file system has no locks the save goes on without:
// nothing there is ever taken for a dead copy's, as no lock can be won.
bool claim(int fd)
{
    return lockWhole(fd) || (errno != EAGAIN && errno != EACCES);
}

QByteArray helperName(const char* end, int number = 0)
{
    QByteArray name = helperStem + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    if (number > 0)
        name += '-' + QByteArray::number(number);
    return name + end;
}

// Creates a hidden name of the save's own, locked; exclusively, so another
// save's is never touched. fd is left closed on failure.
QByteArray makeHelper(int folder, const char* end, int number, Fd& fd)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = helperName(end, number);
        fd.reset(::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd) {
            if (errno != EEXIST)
                return {};
            continue;
        }
        // A sweep may have taken the name for a dead copy's between its
        // creation and the lock; then it is the sweep's to remove.
        if (claim(fd.get()) && StillNamed(folder, name.constData(), fd.get()))
            return name;
        fd.reset();
    }
    return {};
}

// Removes file, left by a save that died: a helper (name is file itself), or
// a code written in place and never completed (name is its marker). A running
// save holds a lock on file until it is done; a dead one's went with it.
void removeIfDead(int folder, const QByteArray& file, const QByteArray& name)
{
    // Only a plain file is ever opened: opening a device or a pipe may do
    // something of its own.
    struct stat what = {};
    if (::fstatat(folder, file.constData(), &what, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(what.st_mode))
        return;
    const Fd locked(::openat(folder, file.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!locked || ::fstat(locked.get(), &what) != 0 || !S_ISREG(what.st_mode) || !lockWhole(locked.get()))
        return;
    // Under the lock, nobody else removes or recreates these names; a name
    // already gone or remade belongs to someone else now.
    if (!StillNamed(folder, file.constData(), locked.get()))
        return;
    if (name != file) {
        // The marker goes first: a code without one is never swept, and a
        // code remade under its number after it was unlinked has none of ours.
        if (::unlinkat(folder, name.constData(), 0) != 0)
            return;
    }
    ::unlinkat(folder, file.constData(), 0);
}

// Removes what dead copies left in the folder: helpers, and codes whose
// marker says they never became complete. A folder that cannot be listed
// is left as it is.
void sweepLeftovers(const Folder& folder, const NumberedName& codeName)
{
    if (!folder.readable)
        return;
    for (const std::string& entry : NamesIn(folder.fd.get())) {
        const QByteArray name(entry.c_str());
        if (!name.startsWith(helperStem))
            continue;
        if (name.endsWith(helperEnd)) {
            removeIfDead(folder.fd.get(), name, name);
        } else if (name.endsWith(markerEnd)) {
            const QByteArray middle = name.chopped(int(sizeof markerEnd) - 1);
            bool numbered = false;
            const int number = middle.mid(middle.lastIndexOf('-') + 1).toInt(&numbered);
            if (!numbered || number <= 0)
                continue;
            const QByteArray code = QFile::encodeName(codeName(number));
            struct stat there = {};
            if (::fstatat(folder.fd.get(), code.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                ::unlinkat(folder.fd.get(), name.constData(), 0); // its code is gone already
            else
                removeIfDead(folder.fd.get(), code, name);
        }
    }
}

// Fills the open file and pushes every byte to the disk.
bool fillAndSync(int fd, const FileFiller& fill)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    if (!fill || !fill(file) || !file.flush() || file.error() != QFileDevice::NoError)
        return false;
    file.close();
    return ::fsync(fd) == 0;
}

// Gives the file the first free number; place makes one attempt at a name
// and gives 0 or its errno. A name that something holds moves on to the next
// number, anything else ends the save.
Outcome placeFirstFree(const Folder& folder, int first, const NumberedName& name,
                       const std::function<int(const QByteArray& name, int n)>& place)
{
    for (int n = first; n > 0 && n < INT_MAX; ++n) {
        QByteArray final = QFile::encodeName(name(n));
        // A code whose full path no program could open is no saved code.
        if (folder.pathSize + 1 + final.size() >= PATH_MAX)
            return {};
        const int error = place(final, n);
        if (error == 0) {
            Outcome outcome;
            outcome.result = Result::Saved;
            outcome.number = n;
            outcome.name = std::move(final);
            return outcome;
        }
        if (error != EEXIST)
            return ended(unsupported(error) ? Result::Unsupported : Result::Failed);
    }
    return {};
}

// An unnamed file in the folder: until it is linked in, no name holds it, and
// if the process dies first the file system drops it.
Outcome viaUnnamedFile(const Folder& folder, int first, const NumberedName& name, const FileFiller& fill)
{
    const Fd fd(::openat(folder.fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd)
        return ended(unsupported(errno) ? Result::Unsupported : Result::Failed);
    if (!fillAndSync(fd.get(), fill))
        return {};
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
    return placeFirstFree(folder, first, name, [&](const QByteArray& final, int) {
        if (::linkat(fd.get(), "", folder.fd.get(), final.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        // Kernels before 6.10 refuse AT_EMPTY_PATH (ENOENT) to a process
        // without CAP_DAC_READ_SEARCH; the descriptor's /proc entry links the
        // same file for anyone.
        if (errno != ENOENT)
            return errno;
        if (::linkat(AT_FDCWD, self.constData(), folder.fd.get(), final.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int error = errno;
        return error == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? ENOSYS : error;
    });
}

// A hidden helper name of the save's own, written and synced, then given the
// final name: by a link and the helper removed (HiddenName), or by a rename
// that never replaces (HiddenRename), for file systems without links. The
// helper is locked while the save runs; the next save removes one left by a
// copy that died.
Outcome viaHiddenName(const Folder& folder, int first, const NumberedName& name, const FileFiller& fill, bool rename)
{
    Fd made;
    const QByteArray helper = makeHelper(folder.fd.get(), helperEnd, 0, made);
    if (!made)
        return {};
    RemoveUnlessKept removeHelper(folder.fd.get(), helper);
    // Closed before the helper is removed: FUSE keeps a name removed while
    // it is open as a ".fuse_hidden" file of its own.
    const Fd fd = std::move(made);
    if (!fillAndSync(fd.get(), fill))
        return {};
    const int at = folder.fd.get();
    return placeFirstFree(folder, first, name, [&](const QByteArray& final, int) {
        if (!rename)
            return ::linkat(at, helper.constData(), at, final.constData(), 0) == 0 ? 0 : errno;
        if (::renameat2(at, helper.constData(), at, final.constData(), RENAME_NOREPLACE) != 0)
            return errno;
        removeHelper.keep();
        return 0;
    });
}

// Where nothing atomic works: the code is created under its name and written
// there. While it is written a marker names it and the save holds a lock on
// it, so that a copy killed part way leaves a code the next save knows for a
// broken one and removes; a failed write removes both at once, the code first.
Outcome viaExclusiveCreate(const Folder& folder, int first, const NumberedName& name, const FileFiller& fill)
{
    const int at = folder.fd.get();
    struct Undo {
        int at;
        QByteArray code, marker;
        ~Undo()
        {
            if (!code.isEmpty())
                ::unlinkat(at, code.constData(), 0);
            if (!marker.isEmpty())
                ::unlinkat(at, marker.constData(), 0);
        }
    };
    return placeFirstFree(folder, first, name, [&](const QByteArray& final, int n) {
        // A link counts as taken even when it leads nowhere: O_EXCL never follows it.
        Fd made(::openat(at, final.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!made)
            return errno;
        // The lock before the marker, so a marked code is held until it is
        // done. Only a sweep can beat us to it (for a dead copy's marker of
        // the same number); the name is then the sweep's to remove.
        if (!claim(made.get()) || !StillNamed(at, final.constData(), made.get()))
            return EEXIST;
        Undo undo{at, final, {}};
        const Fd fd = std::move(made); // closed before any removal, as above
        Fd markerFd;
        undo.marker = makeHelper(at, markerEnd, n, markerFd);
        if (!markerFd)
            return EIO;
        markerFd.reset();
        if (!fillAndSync(fd.get(), fill))
            return EIO;
        // Complete: from now on the name is a code. A marker that stays
        // would have the next save remove it, so then the save fails.
        if (::unlinkat(at, undo.marker.constData(), 0) != 0)
            return EIO;
        undo.marker.clear();
        undo.code.clear();
        return 0;
    });
}

// A new name lasts only once its folder is on disk too. A folder that may
// be written but not read cannot be opened to sync; then the whole file
// system holding the new file is synced instead.
bool syncFolder(const Folder& folder, const QByteArray& name)
{
    if (!folder.readable) {
        const Fd file(::openat(folder.fd.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        return file && ::syncfs(file.get()) == 0;
    }
    // EINVAL: a file system that has no way to sync a folder.
    return ::fsync(folder.fd.get()) == 0 || errno == EINVAL;
}

Folder openFolder(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    Folder folder;
    folder.pathSize = bytes.size();
    folder.fd.reset(::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    folder.readable = bool(folder.fd);
    if (!folder.fd && errno == EACCES)
        folder.fd.reset(::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder;
}

} // namespace

std::optional<int> WriteNumbered(const QString& folderPath, int first, const NumberedName& name, const FileFiller& fill)
{
    const Folder folder = openFolder(folderPath);
    if (!folder.fd)
        return std::nullopt;
    sweepLeftovers(folder, name);

    const WriteRoute route = forcedRoute;
    const bool best = route == WriteRoute::Best;
    // Best tries each route in turn while the file system lacks what the
    // previous one needs; fill then starts again on a fresh file.
    Outcome outcome = ended(Result::Unsupported);
    if (best || route == WriteRoute::UnnamedFile)
        outcome = viaUnnamedFile(folder, first, name, fill);
    if (route == WriteRoute::HiddenName || (best && outcome.result == Result::Unsupported))
        outcome = viaHiddenName(folder, first, name, fill, false);
    if (route == WriteRoute::HiddenRename || (best && outcome.result == Result::Unsupported))
        outcome = viaHiddenName(folder, first, name, fill, true);
    if (route == WriteRoute::ExclusiveCreate || (best && outcome.result == Result::Unsupported))
        outcome = viaExclusiveCreate(folder, first, name, fill);
    if (outcome.result != Result::Saved)
        return std::nullopt;
    if (!syncFolder(folder, outcome.name)) {
        ::unlinkat(folder.fd.get(), outcome.name.constData(), 0);
        return std::nullopt;
    }
    return outcome.number;
}

void ForceWriteRoute(WriteRoute route)
{
    forcedRoute = route;
}

} // namespace Tekmira
