// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "KodSurukle.h"

#include "KodKaydet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tekmira {

namespace {

// A folder under `parent`, never a link to one.
int openFolderAt(int parent, const char* name) noexcept
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether a folder is safe to make ours in: the user's own with no one else
// allowed to write to it, or shared with the sticky bit, where no one else
// may rename or remove what we make (and its owner is us or root, who could
// anyway).
bool safeParent(const struct stat& info) noexcept
{
    if (!S_ISDIR(info.st_mode))
        return false;
    const uid_t me = ::geteuid();
    if (info.st_uid == me && !(info.st_mode & (S_IWGRP | S_IWOTH)))
        return true;
    return (info.st_mode & S_ISVTX) && (info.st_uid == me || info.st_uid == 0);
}

// Removes everything inside the folder held as fd, through descriptors only:
// a link inside is removed as the link it is, never followed. Our folders
// are two deep; a deeper tree is left in part rather than holding many
// descriptors.
void emptyFolder(int fd, int depth = 0) noexcept
{
    if (depth > 4)
        return;
    for (const std::string& name : NamesIn(fd)) {
        if (::unlinkat(fd, name.c_str(), 0) == 0 || errno != EISDIR)
            continue;
        const Fd sub(openFolderAt(fd, name.c_str()));
        if (sub.valid())
            emptyFolder(sub.get(), depth + 1);
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

// Whether name is one a copy gives its drag folder.
bool isDragFolderName(const std::string& name) noexcept
{
    const std::size_t stem = sizeof SurukleKlasoruOneki - 1;
    return name.size() > stem && name.compare(0, stem, SurukleKlasoruOneki) == 0
           && IsMarkedName(QByteArray::fromRawData(name.data() + stem, qsizetype(name.size() - stem)));
}

// Whether name is one of a drag folder's own folders: a drag's number.
bool isDragNumber(const std::string& name) noexcept
{
    if (name.empty() || name.size() > 10 || name[0] == '0')
        return false;
    for (const char c : name)
        if (c < '0' || c > '9')
            return false;
    return std::stoll(name) <= INT_MAX;
}

// Codes are a few kilobytes; a larger file is no drag's.
constexpr off_t dragFileMax = 64 << 20;

// Whether `name` in `folder` is a file a drag wrote: this user's plain file,
// no larger than a code, beginning as every PNG does (or a part of that,
// for a copy that died while writing it).
bool isDragFile(int folder, const char* name) noexcept
{
    const Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat what{};
    if (!fd.valid() || ::fstat(fd.get(), &what) != 0 || !S_ISREG(what.st_mode) || what.st_uid != ::geteuid()
        || what.st_size > dragFileMax)
        return false;
    char start[8] = {};
    const std::size_t wanted = std::min({sizeof start, std::size_t(PngImzasi.size()), std::size_t(what.st_size)});
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(fd.get(), start + got, wanted - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return std::memcmp(start, PngImzasi.constData(), wanted) == 0;
}

// Whether `name` in the drag folder held as fd is one of its drags' own
// folders and holds nothing but what that drag wrote: empty, or the one
// file. Opened, when it is, into drag.
bool isDragLeftover(int fd, const std::string& name, const QByteArray& file, Fd& drag)
{
    struct stat what{};
    if (!isDragNumber(name) || ::fstatat(fd, name.c_str(), &what, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(what.st_mode)
        || what.st_uid != ::geteuid())
        return false;
    drag.reset(openFolderAt(fd, name.c_str()));
    if (!drag.valid() || !StillNamed(fd, name.c_str(), drag.get()))
        return false;
    for (const std::string& inside : NamesIn(drag.get()))
        if (file != inside.c_str() || !isDragFile(drag.get(), inside.c_str()))
            return false;
    return true;
}

// A dead copy's drag folder, held as fd, when all in it is what its drags
// left: its numbered folders, each empty or holding the one file a drag
// wrote. Those go, then the numbered folders; false, with nothing removed,
// when anything else is there (a file or folder someone put in it). One
// drag's folder is open at a time, however many there are.
bool removeDragLeftovers(int fd)
{
    const QByteArray file = QFile::encodeName(SurukleDosyaAdi);
    const std::vector<std::string> names = NamesIn(fd);
    for (const std::string& name : names) {
        Fd drag;
        if (!isDragLeftover(fd, name, file, drag))
            return false;
    }
    for (const std::string& name : names) {
        Fd drag;
        // Looked at again: only what is still a drag's goes.
        if (!isDragLeftover(fd, name, file, drag))
            return false;
        ::unlinkat(drag.get(), file.constData(), 0);
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
    return true;
}

// Removes the folders that this user's copies left in parent when they
// ended without removing them. A running copy holds its folder's lock, so
// a folder whose lock can be had is no one's any more; the lock is held
// until the folder is gone, so the copy that is making a folder of that
// name meanwhile sees it taken and makes another. A folder is known for a
// copy's by its name (see MarkedName) and by holding nothing but what its
// drags wrote; anything else is left as it is, with all in it.
void sweepDeadCopies(int parent, const QByteArray& own)
{
    for (const std::string& name : NamesIn(parent)) {
        if (!isDragFolderName(name) || own == name.c_str())
            continue;
        const Fd folder = TakeIfDead(parent, name.c_str(), Entry::Folder);
        if (!folder.valid())
            continue; // a running copy's, or not a folder at all
        // Removing a folder never removes one that is not empty.
        if (removeDragLeftovers(folder.get()))
            ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
}

// Whether at least `wanted` more files may be opened: the numbers below
// the limit that no open file holds. Counted without opening one, so
// asking takes none away from the window system.
bool descriptorsFree(int wanted) noexcept
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    int found = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur && fd <= rlim_t(INT_MAX) && found < wanted; ++fd) {
        if (::fcntl(int(fd), F_GETFD) < 0 && errno == EBADF)
            ++found;
    }
    return found >= wanted;
}

// The folders to try, in order.
QStringList candidates()
{
    QStringList found;
    // A relative runtime folder would be resolved against wherever the
    // program was started.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        found << QDir::cleanPath(runtime);
    const QString temp = QDir::tempPath();
    if (QDir::isAbsolutePath(temp))
        found << QDir::cleanPath(temp);
    found << QStringLiteral("/tmp");
    found.removeDuplicates();
    return found;
}

// The folders held now, for an ending without destructors. Never
// destroyed, so the handler that exit() runs still finds it.
std::vector<SuruklemeKlasoru*>& held()
{
    static auto* folders = new std::vector<SuruklemeKlasoru*>;
    return *folders;
}

// Guards held() and each removal: the window system may end the program
// from two threads at once, and the one that comes second must wait until
// the first has removed everything, not end the program halfway.
std::mutex& removing()
{
    static auto* guard = new std::mutex;
    return *guard;
}

} // namespace

SuruklemeKlasoru::SuruklemeKlasoru() = default;

// Makes the folder in the first candidate where one can be made. A name
// that is taken, or a new folder that a dead copy's sweep got hold of
// first (it removes it), sends it to another name; a candidate where no
// folder can be made, to the next. Any other failure with a folder made
// (no descriptor left, a umask that leaves it unreadable, no lock) would
// only repeat: the folder is removed at once and nothing more is tried.
void SuruklemeKlasoru::olustur()
{
    for (const QString& candidate : candidates()) {
        Fd parent(::open(QFile::encodeName(candidate).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info{};
        if (!parent.valid() || ::fstat(parent.get(), &info) != 0 || !safeParent(info))
            continue;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = SurukleKlasoruOneki + MarkedName();
            if (::mkdirat(parent.get(), name.constData(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            Fd folder(openFolderAt(parent.get(), name.constData()));
            if (!folder.valid() && errno == ENOENT)
                continue; // a sweep removed it already
            struct stat made{};
            const bool usable = folder.valid() && ::fstat(folder.get(), &made) == 0 && made.st_uid == ::geteuid();
            const int locked = usable && LockWhole(folder.get()) ? 0 : -1;
            if (locked != 0 && usable && errno == EWOULDBLOCK)
                continue; // a sweep holds it, and removes it
            if (locked != 0) {
                // Only an empty folder goes, and the parent lets no one
                // else put another under the name meanwhile.
                if (!folder.valid() || StillNamed(parent.get(), name.constData(), folder.get()))
                    ::unlinkat(parent.get(), name.constData(), AT_REMOVEDIR);
                return;
            }
            if (!StillNamed(parent.get(), name.constData(), folder.get()))
                continue; // a sweep removed it before the lock was ours
            klasor_ = std::move(folder);
            ust_ = std::move(parent);
            ad_ = name;
            yol_ = candidate + u'/' + QFile::decodeName(name);
            break;
        }
        if (klasor_.valid())
            break;
    }
    if (!klasor_.valid())
        return;
    try {
        sweepDeadCopies(ust_.get(), ad_);
        static const bool atExit = [] { return std::atexit([] { HepsiniKaldir(); }) == 0; }();
        Q_UNUSED(atExit);
        const std::lock_guard guard(removing());
        held().push_back(this);
    } catch (...) {
        kaldir();
    }
}

SuruklemeKlasoru::~SuruklemeKlasoru()
{
    kaldir();
}

void SuruklemeKlasoru::kaldir() noexcept
{
    const std::lock_guard guard(removing());
    kaldirKilitli();
}

void SuruklemeKlasoru::kaldirKilitli() noexcept
{
    if (klasor_.valid()) {
        emptyFolder(klasor_.get());
        // By name, but only while the name is still this folder: a link or
        // another folder put in its place stays as it is.
        if (ust_.valid() && StillNamed(ust_.get(), ad_.constData(), klasor_.get()))
            ::unlinkat(ust_.get(), ad_.constData(), AT_REMOVEDIR);
    }
    klasor_.reset();
    ust_.reset();
    yol_.clear();
    auto& all = held();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void SuruklemeKlasoru::HepsiniKaldir() noexcept
{
    const std::lock_guard guard(removing());
    while (!held().empty())
        held().back()->kaldirKilitli();
}

QString SuruklemeKlasoru::dosyaYaz(const QByteArray& png)
{
    if (png.isEmpty())
        return {};
    if (!klasor_.valid())
        olustur();
    if (!klasor_.valid())
        return {};
    const QByteArray alt = QByteArray::number(++sayac_);
    if (::mkdirat(klasor_.get(), alt.constData(), 0700) != 0)
        return {};
    // A folder that cannot take the file goes at once.
    Fd altKlasor(openFolderAt(klasor_.get(), alt.constData()));
    const QByteArray ad = QFile::encodeName(SurukleDosyaAdi);
    Fd dosya(altKlasor.valid()
                 ? ::openat(altKlasor.get(), ad.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                 : -1);
    if (!dosya.valid()) {
        ::unlinkat(klasor_.get(), alt.constData(), AT_REMOVEDIR);
        return {};
    }
    const bool yazildi = FillAndSync(dosya.get(), [&](QFile& file) { return file.write(png) == png.size(); });
    if (!yazildi || ::close(dosya.release()) != 0) {
        ::unlinkat(altKlasor.get(), ad.constData(), 0);
        ::unlinkat(klasor_.get(), alt.constData(), AT_REMOVEDIR);
        return {};
    }
    return yol_ + u'/' + QFile::decodeName(alt) + u'/' + SurukleDosyaAdi;
}

QByteArray PngVerisi(const QImage& resim)
{
    if (resim.isNull())
        return {};
    QByteArray png;
    QBuffer tampon(&png);
    if (!tampon.open(QIODevice::WriteOnly) || !PngYaz(tampon, resim))
        return {};
    return png;
}

std::unique_ptr<QMimeData> SuruklemeVerisi(const QImage& resim, SuruklemeKlasoru& klasor)
{
    if (!descriptorsFree(SurukleTaniticiPayi))
        return nullptr;
    const QByteArray png = PngVerisi(resim);
    if (png.isEmpty())
        return nullptr;
    auto veri = std::make_unique<QMimeData>();
    veri->setData(QStringLiteral("image/png"), png);
    const QString dosya = klasor.dosyaYaz(png);
    if (!dosya.isEmpty())
        veri->setUrls({QUrl::fromLocalFile(dosya)});
    return veri;
}

} // namespace Tekmira
