// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The drag folder: where it may be made, what removing it may touch, what
// a folder that cannot be used leaves, and the folders that copies which
// died left behind.
#include "FreeDescriptors.h"
#include "KodSurukle.h"
#include "Oracle.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace Tekmira;
using Tekmira::Testing::SpareDescriptors;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How the runtime folder is set up for a case.
enum class Runtime { Own, OthersMayWrite, GroupMayWrite, SharedSticky, Relative, OtherUsers };

const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\nnot really");

bool inForkedChild = false;

// Where a case makes the drag folder's locks fail, or acts just before one
// is taken; nothing while empty.
std::function<int(int fd, int operation)> onLock;

// What a drag folder made where it cannot be used meets.
enum class Unusable { Umask0477, NoDescriptorLeft, NoLocks };

bool sameFile(const struct stat& a, int fd)
{
    struct stat b{};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The status of a child, or -1.
int exitStatusOf(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child's status for a case that cannot be had where it runs.
constexpr int Unavailable = 77;

} // namespace

// Every lock the program takes passes through here first (the program's
// code is linked into this test), so that a case can make it fail or act
// between the sweep's opening of a folder and its lock.
extern "C" int flock(int fd, int operation) noexcept
{
    if (onLock)
        return onLock(fd, operation);
    return int(::syscall(SYS_flock, fd, operation));
}

// The forked child below ends by exit() on purpose, with everything still
// held: a sanitized build's leak check has nothing to say about that.
extern "C" int __lsan_is_turned_off()
{
    return inForkedChild ? 1 : 0;
}

Q_DECLARE_METATYPE(Runtime)
Q_DECLARE_METATYPE(Unusable)

class TestSuruklemeKlasoru : public QObject {
    Q_OBJECT
private slots:
    void madeOnlyInASafeFolder_data();
    void madeOnlyInASafeFolder();
    void aNameSwappedLeadsNowhere_data();
    void aNameSwappedLeadsNowhere();
    void aFolderThatCannotBeUsedGoesAtOnce_data();
    void aFolderThatCannotBeUsedGoesAtOnce();
    void deadCopiesFoldersGoRunningCopiesStay();
    void anotherUsersFolderIsNotSwept();
    void aNameThatChangedBeforeTheSweepsLockStays();
    void stillNamed_data();
    void stillNamed();
    void stillNamedTellsFileSystemsApart();
    void anEndingByExitRemovesIt();
};

void TestSuruklemeKlasoru::madeOnlyInASafeFolder_data()
{
    QTest::addColumn<Runtime>("runtime");
    QTest::addColumn<bool>("usedAsIs"); // false: the temporary folder serves instead
    QTest::addRow("the user's own") << Runtime::Own << true;
    QTest::addRow("others may write, no sticky bit") << Runtime::OthersMayWrite << false;
    QTest::addRow("the group may write") << Runtime::GroupMayWrite << false;
    QTest::addRow("shared, with the sticky bit") << Runtime::SharedSticky << true;
    QTest::addRow("relative") << Runtime::Relative << false;
    QTest::addRow("another user's") << Runtime::OtherUsers << false;
}

void TestSuruklemeKlasoru::madeOnlyInASafeFolder()
{
    QFETCH(Runtime, runtime);
    QFETCH(bool, usedAsIs);
    QTemporaryDir scratch;
    QTemporaryDir temp;
    const QString folder = scratch.filePath("calisma");
    QVERIFY(QDir().mkdir(folder));
    QByteArray named = QFile::encodeName(folder);
    switch (runtime) {
    case Runtime::Own:
        QVERIFY(::chmod(named, 0700) == 0);
        break;
    case Runtime::OthersMayWrite:
        QVERIFY(::chmod(named, 0777) == 0);
        break;
    case Runtime::GroupMayWrite:
        QVERIFY(::chmod(named, 0770) == 0);
        break;
    case Runtime::SharedSticky:
        QVERIFY(::chmod(named, 01777) == 0);
        break;
    case Runtime::Relative:
        // Relative to where the program was started: here, the scratch folder.
        QVERIFY(QDir::setCurrent(scratch.path()));
        named = "calisma";
        break;
    case Runtime::OtherUsers:
        QVERIFY(::chmod(named, 0700) == 0);
        // EPERM: not root; EINVAL: a user namespace (sbuild's) that maps no other user.
        if (::chown(named, 65534, 65534) != 0 && (errno == EPERM || errno == EINVAL))
            QSKIP("giving the folder to another user needs root, and another user mapped to give it to");
        QCOMPARE(QFileInfo(folder).ownerId(), 65534u);
        break;
    }
    ScopedEnv xdg("XDG_RUNTIME_DIR", named);
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));

    std::optional<SuruklemeKlasoru> klasor(std::in_place);
    QVERIFY(klasor->yol().isEmpty()); // nothing before the first drag
    const QString file = klasor->dosyaYaz(png);
    const QString made = klasor->yol();
    QDir::setCurrent(QDir::rootPath());
    QVERIFY(!made.isEmpty());
    QCOMPARE(QFileInfo(made).absolutePath(), usedAsIs ? folder : temp.path());
    QVERIFY(QFileInfo(made).fileName().startsWith(SurukleKlasoruOneki));
    struct stat info{};
    QVERIFY(::lstat(QFile::encodeName(made), &info) == 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_mode & 07777, 0700u);
    QCOMPARE(info.st_uid, ::geteuid());
    QVERIFY(file.startsWith(made + u'/'));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), png);

    klasor.reset();
    QVERIFY(!QFileInfo::exists(made));
}

void TestSuruklemeKlasoru::aNameSwappedLeadsNowhere_data()
{
    QTest::addColumn<bool>("wholeFolder"); // else the folder of one drag inside it
    QTest::addColumn<bool>("forALink");    // else for an empty folder
    QTest::addRow("the drag folder, for a link") << true << true;
    QTest::addRow("one drag's folder inside it, for a link") << false << true;
    QTest::addRow("the drag folder, for an empty folder") << true << false;
}

void TestSuruklemeKlasoru::aNameSwappedLeadsNowhere()
{
    QFETCH(bool, wholeFolder);
    QFETCH(bool, forALink);
    QTemporaryDir runtime;
    QTemporaryDir documents;
    QVERIFY(writeFile(documents.filePath("tez.odt"), "dört yıllık emek"));
    QVERIFY(QDir(documents.path()).mkdir("alt"));
    QVERIFY(writeFile(documents.filePath("alt/notlar.txt"), "notlar"));
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QString swapped;
    {
        SuruklemeKlasoru klasor;
        const QString file = klasor.dosyaYaz(png);
        QVERIFY(!file.isEmpty());
        // Someone who could write where the folder lies puts a link to the
        // user's documents, or a folder of their own, in place of a folder
        // of ours.
        swapped = wholeFolder ? klasor.yol() : QFileInfo(file).absolutePath();
        QVERIFY(QDir().rename(swapped, runtime.filePath("kenara")));
        QVERIFY(forALink ? QFile::link(documents.path(), swapped) : QDir().mkdir(swapped));
    }
    // What stands in the folder's place outside it is not ours to remove.
    if (wholeFolder)
        QVERIFY(forALink ? QFileInfo(swapped).isSymLink() : QFileInfo(swapped).isDir());
    QCOMPARE(QDir(documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"alt", "tez.odt"}));
    QVERIFY(QFileInfo::exists(documents.filePath("alt/notlar.txt")));
    QFile thesis(documents.filePath("tez.odt"));
    QVERIFY(thesis.open(QIODevice::ReadOnly));
    QCOMPARE(thesis.readAll(), QByteArray("dört yıllık emek"));
}

void TestSuruklemeKlasoru::aFolderThatCannotBeUsedGoesAtOnce_data()
{
    QTest::addColumn<Unusable>("unusable");
    QTest::addRow("umask 0477, unreadable") << Unusable::Umask0477;
    QTest::addRow("no descriptor left to open it") << Unusable::NoDescriptorLeft;
    QTest::addRow("a file system without locks") << Unusable::NoLocks;
}

void TestSuruklemeKlasoru::aFolderThatCannotBeUsedGoesAtOnce()
{
    QFETCH(Unusable, unusable);
    // Root opens every folder whatever its mode: the umask's case runs as
    // nobody there.
    const bool asNobody = unusable == Unusable::Umask0477 && ::geteuid() == 0;
    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir("calisma") && QDir(scratch.path()).mkdir("gecici"));
    const QString runtime = scratch.filePath("calisma");
    const QString temp = scratch.filePath("gecici");
    for (const QString& folder : {runtime, temp}) {
        QVERIFY(::chmod(QFile::encodeName(folder), 0700) == 0);
        if (asNobody && ::chown(QFile::encodeName(folder), 65534, 65534) != 0 && errno == EINVAL)
            QSKIP("root here opens every folder, and no other user is mapped to run the case as");
        QVERIFY(!asNobody || QFileInfo(folder).ownerId() == 65534u);
    }
    if (asNobody)
        QVERIFY(::chmod(QFile::encodeName(scratch.path()), 0711) == 0);
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        inForkedChild = true;
        if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(Unavailable);
        std::optional<SuruklemeKlasoru> klasor(std::in_place);
        int locks = 0;
        QString written;
        {
            std::optional<SpareDescriptors> spare;
            switch (unusable) {
            case Unusable::Umask0477:
                ::umask(0477);
                break;
            case Unusable::NoDescriptorLeft:
                // One: the folder it is made in is opened, the new one not.
                spare.emplace(1);
                if (!*spare)
                    ::_exit(Unavailable);
                break;
            case Unusable::NoLocks:
                onLock = [&locks](int, int) {
                    ++locks;
                    errno = ENOLCK;
                    return -1;
                };
                break;
            }
            written = klasor->dosyaYaz(png);
            ::umask(077);
            onLock = nullptr;
        }
        if (!written.isEmpty() || !klasor->yol().isEmpty())
            ::_exit(1);
        // Gave up at the first folder.
        if (!QDir(runtime).isEmpty() || !QDir(temp).isEmpty() || (unusable == Unusable::NoLocks && locks != 1))
            ::_exit(2);
        // Once it can be, the next drag makes one, and it goes with its owner.
        if (klasor->dosyaYaz(png).isEmpty() || !klasor->yol().startsWith(runtime + u'/'))
            ::_exit(3);
        klasor.reset();
        ::_exit(0);
    }
    const int status = exitStatusOf(child);
    if (status == Unavailable)
        QSKIP(asNobody ? "no other user to become here (a user namespace?)" : "the open-file limit cannot be lowered");
    // 1: a file was offered; 2: a folder was left, or it went on trying;
    // 3: the next drag could not make one.
    QCOMPARE(status, 0);
    QVERIFY(QDir(runtime).isEmpty());
    QVERIFY(QDir(temp).isEmpty());
}

void TestSuruklemeKlasoru::deadCopiesFoldersGoRunningCopiesStay()
{
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QDir dir(runtime.path());
    // A copy that was killed after two drags, and one that still runs.
    const QString dead = QString::fromLatin1(SurukleKlasoruOneki) + "olu12345";
    const QString running = QString::fromLatin1(SurukleKlasoruOneki) + "canli123";
    for (const QString& folder : {dead, running}) {
        QVERIFY(dir.mkpath(folder + "/1") && dir.mkpath(folder + "/2"));
        QVERIFY(writeFile(dir.filePath(folder + "/1/" + Oracle::SurukleDosyaAdi), png));
    }
    QVERIFY(QFile::link(runtime.path(), dir.filePath(dead + "/2/geri")));
    const int lock = ::open(QFile::encodeName(dir.filePath(running)), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(lock >= 0);
    QVERIFY(::flock(lock, LOCK_EX | LOCK_NB) == 0);
    // Not a drag folder at all.
    QVERIFY(dir.mkdir("baska-program"));

    {
        SuruklemeKlasoru klasor;
        QVERIFY(QFileInfo::exists(dir.filePath(dead))); // nothing before the first drag
        QVERIFY(!klasor.dosyaYaz(png).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(dead)));
        QVERIFY(QFileInfo::exists(dir.filePath(running + "/1/" + Oracle::SurukleDosyaAdi)));
        QVERIFY(QFileInfo::exists(dir.filePath("baska-program")));

        // Its own folder is locked in turn, so the next copy leaves it be.
        const int other = ::open(QFile::encodeName(klasor.yol()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(other >= 0);
        QVERIFY(::flock(other, LOCK_EX | LOCK_NB) != 0);
        QCOMPARE(errno, EWOULDBLOCK);
        ::close(other);
        SuruklemeKlasoru next;
        QVERIFY(!next.dosyaYaz(png).isEmpty());
        QVERIFY(QFileInfo::exists(klasor.yol()));
        QVERIFY(next.yol() != klasor.yol());
    }
    ::close(lock);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"baska-program", running}));
}

void TestSuruklemeKlasoru::anotherUsersFolderIsNotSwept()
{
    // Root may open and remove every user's folders; a dead copy of
    // another user's is theirs to sweep.
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QDir dir(runtime.path());
    const QString theirs = QString::fromLatin1(SurukleKlasoruOneki) + "onlarin1";
    QVERIFY(dir.mkpath(theirs + "/1"));
    QVERIFY(writeFile(dir.filePath(theirs + "/1/QR Kodu.png"), png));
    for (const QString& path : {theirs, theirs + "/1", theirs + "/1/QR Kodu.png"}) {
        // EPERM: not root; EINVAL: a user namespace that maps no other user.
        if (::chown(QFile::encodeName(dir.filePath(path)), 65534, 65534) != 0 && (errno == EPERM || errno == EINVAL))
            QSKIP("giving a folder to another user needs root, and another user mapped to give it to");
        QCOMPARE(QFileInfo(dir.filePath(path)).ownerId(), 65534u);
    }

    SuruklemeKlasoru klasor;
    QVERIFY(!klasor.dosyaYaz(png).isEmpty());
    QVERIFY(QFileInfo::exists(dir.filePath(theirs + "/1/QR Kodu.png")));
}

void TestSuruklemeKlasoru::aNameThatChangedBeforeTheSweepsLockStays()
{
    // Between the sweep's opening of a dead copy's folder and its lock,
    // another sweep removed that folder and a copy made its own under the
    // same name; or the folder went elsewhere and another took its name.
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QDir dir(runtime.path());
    const QString dead = QString::fromLatin1(SurukleKlasoruOneki) + "olu12345";
    QVERIFY(dir.mkpath(dead + "/1"));
    QVERIFY(writeFile(dir.filePath(dead + "/1/QR Kodu.png"), png));
    struct stat deadFolder{};
    QVERIFY(::stat(QFile::encodeName(dir.filePath(dead)), &deadFolder) == 0);
    int newcomer = -1;
    onLock = [&](int fd, int operation) {
        if (newcomer < 0 && sameFile(deadFolder, fd)) {
            // The newcomer locks its new folder as every copy does.
            if (!dir.rename(dead, "kenara") || !dir.mkdir(dead))
                return -1;
            newcomer = ::open(QFile::encodeName(dir.filePath(dead)), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (newcomer < 0 || ::syscall(SYS_flock, newcomer, LOCK_EX | LOCK_NB) != 0)
                return -1;
        }
        return int(::syscall(SYS_flock, fd, operation));
    };
    const auto done = qScopeGuard([&] {
        onLock = nullptr;
        ::close(newcomer);
    });

    SuruklemeKlasoru klasor;
    QVERIFY(!klasor.dosyaYaz(png).isEmpty());
    QVERIFY(newcomer >= 0);
    QVERIFY(QFileInfo(dir.filePath(dead)).isDir());
}

void TestSuruklemeKlasoru::stillNamed_data()
{
    QTest::addColumn<QString>("swap"); // what is done to the name after the folder is opened
    QTest::addColumn<bool>("still");
    QTest::addRow("left as it is") << QString() << true;
    QTest::addRow("renamed, another folder made under the name") << "folder" << false;
    QTest::addRow("renamed, a link to it put under the name") << "link" << false;
    QTest::addRow("removed") << "nothing" << false;
}

void TestSuruklemeKlasoru::stillNamed()
{
    QFETCH(QString, swap);
    QFETCH(bool, still);
    QTemporaryDir scratch;
    QDir dir(scratch.path());
    QVERIFY(dir.mkdir("ad"));
    const int parent = ::open(QFile::encodeName(scratch.path()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int held = ::open(QFile::encodeName(dir.filePath("ad")), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto close = qScopeGuard([&] {
        ::close(held);
        ::close(parent);
    });
    QVERIFY(parent >= 0 && held >= 0);
    if (!swap.isEmpty())
        QVERIFY(dir.rename("ad", "kenara"));
    if (swap == "folder")
        QVERIFY(dir.mkdir("ad"));
    if (swap == "link")
        QVERIFY(QFile::link(dir.filePath("kenara"), dir.filePath("ad")));
    QCOMPARE(StillNamed(parent, "ad", held), still);
}

void TestSuruklemeKlasoru::stillNamedTellsFileSystemsApart()
{
    // Two fresh file systems' first folders have the same number: in a
    // child with mounts of its own, two are mounted side by side.
    QTemporaryDir scratch;
    const QDir dir(scratch.path());
    QVERIFY(dir.mkdir("bir") && dir.mkdir("iki"));
    const QByteArray one = QFile::encodeName(dir.filePath("bir"));
    const QByteArray two = QFile::encodeName(dir.filePath("iki"));
    const QByteArray path = QFile::encodeName(scratch.path());
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        inForkedChild = true;
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWNS) != 0) {
            // Not allowed to mount: as a user, in a namespace of its own.
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                ::_exit(Unavailable);
            const auto put = [](const char* file, const QByteArray& text) {
                const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
                const bool done = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
                ::close(fd);
                return done;
            };
            put("/proc/self/setgroups", "deny");
            if (!put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
                || !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                ::_exit(Unavailable);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tekmira", one.constData(), "tmpfs", 0, "mode=0700") != 0
            || ::mount("tekmira", two.constData(), "tmpfs", 0, "mode=0700") != 0)
            ::_exit(Unavailable);
        const int parent = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int held = ::open(one.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat a{}, b{};
        if (parent < 0 || held < 0 || ::fstat(held, &a) != 0 || ::stat(two.constData(), &b) != 0)
            ::_exit(1);
        if (a.st_ino != b.st_ino || a.st_dev == b.st_dev)
            ::_exit(Unavailable + 1); // this kernel numbers them apart
        ::_exit(StillNamed(parent, "bir", held) && !StillNamed(parent, "iki", held) ? 0 : 2);
    }
    const int status = exitStatusOf(child);
    if (status == Unavailable)
        QSKIP("no mounts of a process's own can be made here");
    if (status == Unavailable + 1)
        QSKIP("this kernel gives fresh file systems' first folders numbers of their own");
    // 2: another file system's folder of the same number was taken for it.
    QCOMPARE(status, 0);
}

void TestSuruklemeKlasoru::anEndingByExitRemovesIt()
{
    // The window system's library ends the program with exit() when the
    // display goes away: no destructor runs.
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        inForkedChild = true;
        auto* klasor = new SuruklemeKlasoru;
        klasor->dosyaYaz(png);
        std::exit(QFileInfo::exists(klasor->yol()) ? 1 : 2);
    }
    QCOMPARE(exitStatusOf(child), 1);
    QVERIFY(QDir(runtime.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSuruklemeKlasoru)
#include "tst_suruklemeklasoru.moc"
