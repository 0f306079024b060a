#include "DurableWrite.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace Tekmira {

namespace {

WriteRoute forcedRoute = WriteRoute::Best;

// A file descriptor, closed in every outcome.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Removes a name this save made, in every outcome unless it is kept.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(QByteArray path) : path_(std::move(path)) {}
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    ~RemoveUnlessKept()
    {
        if (!kept_)
            ::unlink(path_.constData());
    }
    void keep() { kept_ = true; }

private:
    QByteArray path_;
    bool kept_ = false;
};

enum class Result { Saved, Unsupported, Failed };

struct Outcome {
    Result result = Result::Failed;
    int number = 0;
    QByteArray path; // of the final name, once saved
};

Outcome ended(Result result)
{
    Outcome outcome;
    outcome.result = result;
    return outcome;
}

QByteArray pathOf(const QString& folder, const QString& name)
{
    return QFile::encodeName(folder + u'/' + name);
}

// The folder's file system lacks what was asked of it (unnamed files, hard
// links), as opposed to refusing this one write.
bool unsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL || error == ENOSYS
           || error == EPERM;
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
Outcome placeFirstFree(const QString& folder, int first, const NumberedName& name,
                       const std::function<int(const QByteArray& path)>& place)
{
    for (int n = first; n > 0 && n < INT_MAX; ++n) {
        QByteArray path = pathOf(folder, name(n));
        const int error = place(path);
        if (error == 0)
            return {Result::Saved, n, std::move(path)};
        if (error != EEXIST)
            return ended(unsupported(error) ? Result::Unsupported : Result::Failed);
    }
    return {};
}

// An unnamed file in the folder: until it is linked in, no name holds it, and
// if the process dies first the file system drops it.
Outcome viaUnnamedFile(const QString& folder, int first, const NumberedName& name, const FileFiller& fill)
{
    const Fd fd(::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!fd)
        return ended(unsupported(errno) ? Result::Unsupported : Result::Failed);
    if (!fillAndSync(fd.get(), fill))
        return {};
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
    return placeFirstFree(folder, first, name, [&](const QByteArray& path) {
        if (::linkat(fd.get(), "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        // Kernels before 6.10 refuse AT_EMPTY_PATH (ENOENT) to a process
        // without CAP_DAC_READ_SEARCH; the descriptor's /proc entry links the
        // same file for anyone.
        if (errno != ENOENT)
            return errno;
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int error = errno;
        return error == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? ENOSYS : error;
    });
}

// A hidden helper name of the save's own, linked under the final name when
// complete and removed in every outcome.
Outcome viaHiddenName(const QString& folder, int first, const NumberedName& name, const FileFiller& fill)
{
    QByteArray helper;
    Fd fd;
    // Created exclusively, so another save's helper is never touched.
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        helper = pathOf(folder, QStringLiteral(".tekmira-%1.tmp").arg(QRandomGenerator::global()->generate64(), 0, 36));
        fd.reset(::open(helper.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST)
            return {};
    }
    if (!fd)
        return {};
    const RemoveUnlessKept removeHelper(helper);
    if (!fillAndSync(fd.get(), fill))
        return {};
    return placeFirstFree(folder, first, name, [&](const QByteArray& path) {
        return ::link(helper.constData(), path.constData()) == 0 ? 0 : errno;
    });
}

// Where links are impossible: the file is created under its name and written
// there, and removed again if the write fails.
Outcome viaExclusiveCreate(const QString& folder, int first, const NumberedName& name, const FileFiller& fill)
{
    return placeFirstFree(folder, first, name, [&](const QByteArray& path) {
        // A link counts as taken even when it leads nowhere: O_EXCL never follows it.
        const Fd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd)
            return errno;
        RemoveUnlessKept removeHalf(path);
        if (!fillAndSync(fd.get(), fill))
            return EIO;
        removeHalf.keep();
        return 0;
    });
}

// A new name lasts only once its folder is on disk too.
bool syncFolder(const QString& folder)
{
    const Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        return false;
    // EINVAL: a file system that has no way to sync a folder.
    return ::fsync(fd.get()) == 0 || errno == EINVAL;
}

} // namespace

std::optional<int> WriteNumbered(const QString& folder, int first, const NumberedName& name, const FileFiller& fill)
{
    const WriteRoute route = forcedRoute;
    const bool best = route == WriteRoute::Best;
    // Best tries each route in turn while the file system lacks what the
    // previous one needs; fill then starts again on a fresh file.
    Outcome outcome = ended(Result::Unsupported);
    if (best || route == WriteRoute::UnnamedFile)
        outcome = viaUnnamedFile(folder, first, name, fill);
    if (route == WriteRoute::HiddenName || (best && outcome.result == Result::Unsupported))
        outcome = viaHiddenName(folder, first, name, fill);
    if (route == WriteRoute::ExclusiveCreate || (best && outcome.result == Result::Unsupported))
        outcome = viaExclusiveCreate(folder, first, name, fill);
    if (outcome.result != Result::Saved)
        return std::nullopt;
    if (!syncFolder(folder)) {
        ::unlink(outcome.path.constData());
        return std::nullopt;
    }
    return outcome.number;
}

void ForceWriteRoute(WriteRoute route)
{
    forcedRoute = route;
}

} // namespace Tekmira
