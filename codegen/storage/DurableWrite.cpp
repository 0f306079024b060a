// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "DurableWrite.h"

#include "Descriptors.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Tekmira {

namespace {

// Every helper name a save makes is helperStem, a marked name part (see
// MarkedName) and an end that tells its kind; a sweep takes nothing else
// for a save's.
constexpr char helperStem[] = ".tekmira-";
// A hidden copy of the code, written and synced before it takes its name.
constexpr char helperEnd[] = ".tmp";
// Beside a code written under its own name while it is not yet complete:
// a whole copy of that code, and then a seal (sealStart, the copy's size in
// 20 decimal digits and the number of the name it marks in 10). The marker
// is complete and synced before that name is made, so a name never holds
// part of a code without its marker, and a file under the name that is not
// part of that very copy is known for someone else's.
constexpr char markerEnd[] = ".part";
constexpr char sealStart[] = "\0tekmira-";
constexpr qsizetype sealStartSize = sizeof sealStart - 1;
constexpr qsizetype sealSize = sealStartSize + 20 + 10;
// Codes are a few kilobytes; anything much larger is no marker of ours.
constexpr qint64 markerMax = 64 << 20;
// How long a save waits at most for the folder's lock at each step: any
// process that can open the folder can hold its lock, and the save runs
// on the window's thread. Another copy's sweep holds it for milliseconds.
constexpr std::chrono::milliseconds folderPatience(1000);
// The name FUSE gives a file removed while it still counts it open.
constexpr char fuseHidden[] = ".fuse_hidden";
constexpr long fuseMagic = 0x65735546;

// The folder every step of one save works in, held open so that a rename of
// the path meanwhile cannot send part of the save elsewhere.
struct Folder {
    Fd fd;
    qsizetype pathSize = 0;
    bool readable = false; // else opened only to reach its entries (O_PATH)
    bool onFuse = false;
    // A FUSE mount of this user's that no one else may enter: all it holds
    // is this user's, whatever owner its file system reports (fusefat, for
    // one, names root as every file's owner).
    bool onlyOurs = false;
};

// FUSE may still count a file open for a moment after its last close;
// removing a name of it then leaves a ".fuse_hidden…" link that nobody
// removes. Those links to the file go too; nothing else of that name is
// touched.
void dropHiddenLinks(const Folder& folder, const struct stat& file)
{
    // Removing one while FUSE still counts the file open hides it again.
    for (int round = 0; round < 16; ++round) {
        bool found = false;
        for (const std::string& name : NamesIn(folder.fd.get())) {
            struct stat there = {};
            if (name.rfind(fuseHidden, 0) == 0
                && ::fstatat(folder.fd.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                && there.st_dev == file.st_dev && there.st_ino == file.st_ino)
                found = ::unlinkat(folder.fd.get(), name.c_str(), 0) == 0 || found;
        }
        if (!found)
            return;
    }
}

// Removes a name of a file that this save no longer holds open.
bool removeName(const Folder& folder, const QByteArray& name)
{
    struct stat file = {};
    const bool known = ::fstatat(folder.fd.get(), name.constData(), &file, AT_SYMLINK_NOFOLLOW) == 0;
    if (::unlinkat(folder.fd.get(), name.constData(), 0) != 0)
        return false;
    if (folder.onFuse && known && folder.readable)
        dropHiddenLinks(folder, file);
    return true;
}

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

// Locks a name the save has just made; false only when someone else holds
// it already. Where the file system has no locks the save goes on without:
// nothing there is ever taken for a dead copy's, as no lock can be won.
bool claim(int fd)
{
    return LockWhole(fd) || errno != EWOULDBLOCK;
}

// The folder shared while a save makes and locks a helper, alone while a
// sweep runs: a sweep never finds a helper between its creation and its
// lock. Not held where the folder cannot be locked (opened only to reach
// its entries): no sweep of this user lists such a folder.
class FolderHeld {
public:
    FolderHeld(const Folder& folder, bool alone)
        : fd_(folder.fd.get()), held_(alone ? LockWhole(fd_) : LockShared(fd_, folderPatience)),
          contended_(!held_ && errno == EWOULDBLOCK)
    {
    }
    FolderHeld(const FolderHeld&) = delete;
    FolderHeld& operator=(const FolderHeld&) = delete;
    ~FolderHeld()
    {
        if (held_)
            Unlock(fd_);
    }
    bool held() const { return held_; }
    // Someone else holds the lock still (not a file system without locks).
    bool contended() const { return contended_; }

private:
    int fd_;
    bool held_;
    bool contended_;
};

// Removes a name this save made in the folder, in every outcome unless it is
// kept. A helper's descriptor (open) is closed here, before the removal, as
// FUSE keeps a name removed while it is open as a ".fuse_hidden" file of its
// own; the close ends the helper's lock, so from the close to the removal
// the folder is held shared, or another copy's sweep could open the helper
// as it goes. When the lock does not come in time the name goes anyway: a
// name left behind would be worse than that small chance.
class RemoveUnlessKept {
public:
    RemoveUnlessKept(const Folder& folder, QByteArray name, Fd* open = nullptr)
        : folder_(folder), name_(std::move(name)), open_(open)
    {
    }
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    ~RemoveUnlessKept()
    {
        if (!kept_)
            closeAndRemove();
    }
    void keep() { kept_ = true; }
    // The removal now; false when the name could not be removed.
    bool closeAndRemove()
    {
        kept_ = true;
        const FolderHeld removing(folder_, false);
        if (open_)
            open_->reset();
        return removeName(folder_, name_);
    }

private:
    const Folder& folder_;
    QByteArray name_;
    Fd* open_;
    bool kept_ = false;
};

Fd createExclusive(int folder, const QByteArray& name, int access)
{
    return Fd(::openat(folder, name.constData(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

// Creates a hidden name of the save's own, locked from its first moment
// (see FolderHeld); exclusively, so another save's is never touched. fd is
// left closed on failure.
QByteArray makeHelper(const Folder& folder, const char* end, Fd& fd)
{
    const FolderHeld creating(folder, false);
    // A helper made while a sweep runs might be taken for a dead copy's.
    if (creating.contended())
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = helperStem + MarkedName() + end;
        fd = createExclusive(folder.fd.get(), name, O_RDWR);
        if (!fd) {
            if (errno != EEXIST)
                return {};
            continue;
        }
        if (claim(fd.get()))
            return name;
        // Someone opened and locked a name we had only just made; it is
        // left to them.
        fd.reset();
    }
    return {};
}

// Up to max bytes of the open file from its start; nothing when it cannot be read.
std::optional<QByteArray> readAt(int fd, qint64 max)
{
    struct stat what = {};
    if (::fstat(fd, &what) != 0 || what.st_size > max)
        return std::nullopt;
    QByteArray bytes(qsizetype(what.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        got += n;
    }
    return bytes;
}

// Whether bytes could be the start of a file that opening starts (or all of one).
bool beginsLike(const QByteArray& bytes, const QByteArray& opening)
{
    return bytes.size() <= opening.size() ? opening.startsWith(bytes) : bytes.startsWith(opening);
}

// Whether the open file is what a save writes, as far as it got: no larger
// than any code, and beginning as every code does.
bool readsAsOurs(int fd, const QByteArray& opening)
{
    struct stat what = {};
    if (::fstat(fd, &what) != 0 || what.st_size > markerMax)
        return false;
    const qsizetype size = qsizetype(std::min<qint64>(what.st_size, opening.size()));
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(size - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return beginsLike(bytes, opening);
}

// Whether name is one a save gives its helpers of that kind.
bool isHelperName(const QByteArray& name, const char* end)
{
    const qsizetype stem = qsizetype(sizeof helperStem - 1);
    const qsizetype tail = qsizetype(std::strlen(end));
    return name.size() > stem + tail && name.startsWith(helperStem) && name.endsWith(end)
           && IsMarkedName(name.mid(stem, name.size() - stem - tail));
}

bool writeAt(QFile& file, qint64 at, const QByteArray& bytes)
{
    return file.seek(at) && file.write(bytes) == bytes.size();
}

QByteArray digits(qint64 value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0', true);
}

QByteArray seal(qsizetype size, int number)
{
    return QByteArray(sealStart, sealStartSize) + digits(size, 20) + digits(number, 10);
}

// A marker's copy of its code and the number it marks, when it is sealed.
struct Marked {
    QByteArray copy;
    int number = 0;
};

std::optional<Marked> readMarker(int fd)
{
    const std::optional<QByteArray> bytes = readAt(fd, markerMax);
    if (!bytes || bytes->size() < sealSize)
        return std::nullopt;
    const qsizetype size = bytes->size() - sealSize;
    const QByteArray tail = bytes->mid(size);
    bool sized = false, numbered = false;
    const qlonglong copySize = tail.mid(sealStartSize, 20).toLongLong(&sized);
    const int number = tail.mid(sealStartSize + 20, 10).toInt(&numbered);
    if (!tail.startsWith(QByteArray(sealStart, sealStartSize)) || !sized || copySize != size || !numbered
        || number <= 0)
        return std::nullopt;
    return Marked{bytes->left(size), number};
}

// Whether name holds the beginning of copy and not all of it: a plain file
// of this user's that is part of the very code the marker holds.
bool isPartOf(const Folder& folder, const QByteArray& name, const QByteArray& copy)
{
    struct stat what = {};
    const int at = folder.fd.get();
    if (::fstatat(at, name.constData(), &what, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(what.st_mode)
        || (what.st_uid != ::geteuid() && !folder.onlyOurs) || what.st_size >= copy.size())
        return false;
    const Fd fd(::openat(at, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd || !StillNamed(at, name.constData(), fd.get()))
        return false;
    const std::optional<QByteArray> bytes = readAt(fd.get(), copy.size() - 1);
    return bytes && copy.startsWith(*bytes);
}

// A dead save's marker: the part of its code it left under the code's name
// goes, then the marker. A complete code stays, and so does whatever else
// holds that name now (a file the user put there, another program's). A
// marker is known for a save's by its name and what it holds: a sealed
// copy of a code, or (before the seal, when no code's name is made yet)
// the start of one; anything else under such a name is left alone.
void sweepMarker(const Folder& folder, const QByteArray& name, const NumberedName& codeName, const QByteArray& opening)
{
    Fd marker = TakeIfDead(folder.fd.get(), name.constData(), Entry::File, folder.onlyOurs);
    if (!marker)
        return;
    const std::optional<Marked> marked = readMarker(marker.get());
    const bool ours
        = marked ? beginsLike(marked->copy, opening) && !marked->copy.isEmpty() : readsAsOurs(marker.get(), opening);
    // Closed before any removal; the folder is held alone meanwhile.
    marker.reset();
    if (!ours)
        return;
    if (marked) {
        const QByteArray code = QFile::encodeName(codeName(marked->number));
        // The code first: a part left without its marker would stay for good.
        if (isPartOf(folder, code, marked->copy) && !removeName(folder, code))
            return;
    }
    removeName(folder, name);
}

// Removes what dead copies left in the folder: helpers, and parts of codes
// that their markers show never became complete. A folder that cannot be
// listed is left as it is, and so is one that another copy is making a
// helper in or sweeping at the moment.
void sweepLeftovers(const Folder& folder, const NumberedName& codeName, const QByteArray& opening)
{
    if (!folder.readable)
        return;
    const FolderHeld alone(folder, true);
    if (!alone.held())
        return;
    for (const std::string& entry : NamesIn(folder.fd.get())) {
        const QByteArray name(entry.c_str());
        if (isHelperName(name, helperEnd)) {
            bool dead = false;
            {
                // Closed before its removal; the folder is held alone meanwhile.
                const Fd helper = TakeIfDead(folder.fd.get(), name.constData(), Entry::File, folder.onlyOurs);
                dead = helper && readsAsOurs(helper.get(), opening);
            }
            if (dead)
                removeName(folder, name);
        } else if (isHelperName(name, markerEnd)) {
            sweepMarker(folder, name, codeName, opening);
        }
    }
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
    if (!FillAndSync(fd.get(), fill))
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
    const QByteArray helper = makeHelper(folder, helperEnd, made);
    if (!made)
        return {};
    RemoveUnlessKept removeHelper(folder, helper, &made);
    if (!FillAndSync(made.get(), fill))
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

// Where nothing atomic works: the code is written under its name. Its
// marker (a locked helper) is filled first, sealed and synced, so whenever
// the name holds part of a code the marker beside it holds all of it, and
// the next save knows such a part for a broken code and removes it. A
// failed write removes both at once, the code first.
Outcome viaExclusiveCreate(const Folder& folder, int first, const NumberedName& name, const FileFiller& fill)
{
    Fd marker;
    const QByteArray markerName = makeHelper(folder, markerEnd, marker);
    if (!marker)
        return {};
    RemoveUnlessKept removeMarker(folder, markerName, &marker);
    // What the marker holds is kept as it is written: fusefat, read back,
    // may give zeros for it.
    QByteArray copy;
    if (!FillAndSync(marker.get(), fill, &copy))
        return {};
    // The number is rewritten in place as the save moves on past names
    // that are taken; its digits keep their width.
    const qint64 numberAt = copy.size() + sealSize - 10;
    if (!FillAndSync(marker.get(), [&](QFile& file) { return writeAt(file, copy.size(), seal(copy.size(), first)); }))
        return {};
    const int at = folder.fd.get();
    int marked = first;
    return placeFirstFree(folder, first, name, [&](const QByteArray& final, int n) {
        if (n != marked) {
            if (!FillAndSync(marker.get(), [&](QFile& file) { return writeAt(file, numberAt, digits(n, 10)); }))
                return EIO;
            marked = n;
        }
        // A link counts as taken even when it leads nowhere: O_EXCL never follows it.
        Fd code = createExclusive(at, final, O_WRONLY);
        if (!code)
            return errno;
        RemoveUnlessKept removeCode(folder, final, &code);
        if (!FillAndSync(code.get(), [&](QFile& file) { return writeAt(file, 0, copy); }))
            return EIO;
        code.reset();
        // Complete: from now on the name is a code. A marker that stays
        // beside it would be taken for a dead save's, so then the save fails.
        if (!removeMarker.closeAndRemove())
            return EIO;
        removeCode.keep();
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

// Whether the FUSE mount holding the folder was made by this user without
// allow_other: the kernel then lets no other user's process in (root's
// neither), so nothing there can be anyone else's. Read from the mount's
// line in /proc/self/mountinfo (its device's numbers, then after " - " the
// type, the source and the options, user_id=N among them).
bool fuseMountOnlyOurs(int folder)
{
    struct stat what = {};
    if (::fstat(folder, &what) != 0)
        return false;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    const QByteArray device = QByteArray::number(major(what.st_dev)) + ':' + QByteArray::number(minor(what.st_dev));
    const QByteArray user = "user_id=" + QByteArray::number(::geteuid());
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 3 || fields.at(2) != device || dash < 0 || fields.size() < dash + 4)
            continue;
        const QList<QByteArray> options = fields.at(dash + 3).split(',');
        return fields.at(dash + 1).startsWith("fuse") && options.contains(user) && !options.contains("allow_other");
    }
    return false;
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
    struct statfs where = {};
    folder.onFuse = folder.fd && ::fstatfs(folder.fd.get(), &where) == 0 && where.f_type == fuseMagic;
    folder.onlyOurs = folder.onFuse && fuseMountOnlyOurs(folder.fd.get());
    return folder;
}

} // namespace

std::optional<int> WriteNumbered(const QString& folderPath, int first, const NumberedName& name, const FileFiller& fill,
                                 const QByteArray& opening, WriteRoute route)
{
    const Folder folder = openFolder(folderPath);
    if (!folder.fd)
        return std::nullopt;
    sweepLeftovers(folder, name, opening);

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
        removeName(folder, outcome.name);
        return std::nullopt;
    }
    return outcome.number;
}

} // namespace Tekmira
