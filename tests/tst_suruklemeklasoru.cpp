// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The drag folder: where it may be made, what removing it may touch, what
// a folder that cannot be used leaves, and the folders that copies which
// died left behind.
#include "DragFolder.h"
#include "Facts.h"
#include "KodSurukle.h"
#include "OtherUser.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace Tekmira;
using Tekmira::Testing::dragFolderOf;
using Tekmira::Testing::onlyEntryIn;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How the runtime folder is set up for a case.
enum class Runtime { Own, OthersMayWrite, GroupMayWrite, SharedSticky, Relative, OtherUsers };

const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\nnot really");

// Where a case makes the drag folder's locks fail, or acts just before one
// is taken; nothing while empty.
std::function<int(int fd, int operation)> onLock;

// What a drag folder made where it cannot be used meets.
enum class Unusable { Umask0477, NoDescriptorLeft, NoLocks };

// What stands in the runtime folder before a copy's first drag: a folder a
// copy that died left, as it left it or with something else put in it
// since, or a folder of the user's named like the drag folders.
enum class Left {
    DeadCopys,
    UsersNamedLikeOurs,
    WrongCheck,
    UsersFileBesideTheDrags,
    UsersFileInADrag,
    LinkInADrag,
    TextUnderTheFilesName,
    UsersFolderBesideTheDrags
};

bool sameFile(const struct stat& a, int fd)
{
    struct stat b{};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What tekmira_dragonce did, in a process of its own with this process's
// environment (see drag_once.cpp): its exit status, or -1.
int dragOnce(const QStringList& arguments)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(TEKMIRA_DRAGONCE, arguments);
    return helper.waitForFinished(30000) && helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
}

// The helper's status for a case that cannot be had where it runs.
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

Q_DECLARE_METATYPE(Runtime)
Q_DECLARE_METATYPE(Unusable)
Q_DECLARE_METATYPE(Left)

class TestSuruklemeKlasoru : public QObject {
    Q_OBJECT
private slots:
    void madeOnlyInASafeFolder_data();
    void madeOnlyInASafeFolder();
    void aNameSwappedLeadsNowhere_data();
    void aNameSwappedLeadsNowhere();
    void aFolderThatCannotBeUsedGoesAtOnce_data();
    void aFolderThatCannotBeUsedGoesAtOnce();
    void aNewFolderASweepTookIsGivenUp_data();
    void aNewFolderASweepTookIsGivenUp();
    void deadCopiesFoldersGoRunningCopiesStay();
    void onlyWhatADeadCopyMadeGoes_data();
    void onlyWhatADeadCopyMadeGoes();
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
        if (::chown(named, OtherUser(), OtherUser()) != 0 && (errno == EPERM || errno == EINVAL))
            QSKIP("giving the folder to another user needs root, and another user mapped to give it to");
        QCOMPARE(QFileInfo(folder).ownerId(), OtherUser());
        break;
    }
    ScopedEnv xdg("XDG_RUNTIME_DIR", named);
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));

    std::optional<SuruklemeKlasoru> klasor(std::in_place);
    QVERIFY(QDir(folder).isEmpty() && QDir(temp.path()).isEmpty()); // nothing before the first drag
    const QString file = klasor->dosyaYaz(png);
    QDir::setCurrent(QDir::rootPath());
    // The one thing made, where it may be; the other folder is left alone.
    const QString made = onlyEntryIn(usedAsIs ? folder : temp.path());
    QVERIFY(!made.isEmpty());
    QVERIFY(QDir(usedAsIs ? temp.path() : folder).isEmpty());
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
        swapped = wholeFolder ? onlyEntryIn(runtime.path()) : QFileInfo(file).absolutePath();
        QVERIFY(!swapped.isEmpty());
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
    const char* how = unusable == Unusable::Umask0477          ? "umask"
                      : unusable == Unusable::NoDescriptorLeft ? "descriptors"
                                                               : "locks";
    QStringList arguments{"unusable", how};
    if (asNobody)
        arguments << "nobody";
    const int status = dragOnce(arguments);
    if (status == Unavailable)
        QSKIP(asNobody ? "no other user to become here (a user namespace?)" : "the open-file limit cannot be lowered");
    // 1: a file was offered; 2: a folder was left, or it went on trying;
    // 3: the next drag could not make one; 4, 5: a drag's own folder
    // that could not be opened stayed.
    QCOMPARE(status, 0);
    QVERIFY(QDir(runtime).isEmpty());
    QVERIFY(QDir(temp).isEmpty());
}

void TestSuruklemeKlasoru::aNewFolderASweepTookIsGivenUp_data()
{
    // Another copy's sweep took the new folder for a dead copy's, as it
    // was made: it holds its lock, or has already removed it.
    QTest::addColumn<bool>("removed");
    QTest::addRow("the sweep holds its lock") << false;
    QTest::addRow("the sweep removed it before the lock") << true;
}

void TestSuruklemeKlasoru::aNewFolderASweepTookIsGivenUp()
{
    QFETCH(bool, removed);
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QDir dir(runtime.path());
    int locks = 0;
    onLock = [&](int fd, int operation) {
        if (++locks > 1)
            return int(::syscall(SYS_flock, fd, operation));
        // The sweep removes the folder in either case.
        const QStringList made = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (made.size() != 1 || !dir.rmdir(made.front()))
            return -1;
        if (removed)
            return int(::syscall(SYS_flock, fd, operation));
        errno = EWOULDBLOCK;
        return -1;
    };
    const auto done = qScopeGuard([] { onLock = nullptr; });

    SuruklemeKlasoru klasor;
    const QString file = klasor.dosyaYaz(png);
    QCOMPARE(locks, 2);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), png);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(dragFolderOf(file)).fileName()});
}

void TestSuruklemeKlasoru::deadCopiesFoldersGoRunningCopiesStay()
{
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QDir dir(runtime.path());
    // A copy that was killed after two drags, and one that still runs.
    const QString dead = QString::fromLatin1(SurukleKlasoruOneki + MarkedName());
    const QString running = QString::fromLatin1(SurukleKlasoruOneki + MarkedName());
    for (const QString& folder : {dead, running}) {
        QVERIFY(dir.mkpath(folder + "/1") && dir.mkpath(folder + "/2"));
        QVERIFY(writeFile(dir.filePath(folder + "/1/" + Facts::SurukleDosyaAdi), png));
    }
    const int lock = ::open(QFile::encodeName(dir.filePath(running)), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(lock >= 0);
    QVERIFY(::flock(lock, LOCK_EX | LOCK_NB) == 0);
    // Not a drag folder at all.
    QVERIFY(dir.mkdir("baska-program"));

    {
        SuruklemeKlasoru klasor;
        QVERIFY(QFileInfo::exists(dir.filePath(dead))); // nothing before the first drag
        const QString own = dragFolderOf(klasor.dosyaYaz(png));
        QVERIFY(!own.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(dead)));
        QVERIFY(QFileInfo::exists(dir.filePath(running + "/1/" + Facts::SurukleDosyaAdi)));
        QVERIFY(QFileInfo::exists(dir.filePath("baska-program")));

        // Its own folder is locked in turn, so the next copy leaves it be.
        const int other = ::open(QFile::encodeName(own), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(other >= 0);
        QVERIFY(::flock(other, LOCK_EX | LOCK_NB) != 0);
        QCOMPARE(errno, EWOULDBLOCK);
        ::close(other);
        SuruklemeKlasoru next;
        const QString nextOwn = dragFolderOf(next.dosyaYaz(png));
        QVERIFY(!nextOwn.isEmpty());
        QVERIFY(QFileInfo::exists(own));
        QVERIFY(nextOwn != own);
    }
    ::close(lock);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"baska-program", running}));
}

void TestSuruklemeKlasoru::onlyWhatADeadCopyMadeGoes_data()
{
    QTest::addColumn<Left>("left");
    QTest::addColumn<bool>("goes");
    QTest::addRow("a dead copy's folder, two drags") << Left::DeadCopys << true;
    QTest::addRow("the user's folder named like ours") << Left::UsersNamedLikeOurs << false;
    QTest::addRow("a drag folder's name shape, not its check") << Left::WrongCheck << false;
    QTest::addRow("a dead copy's, a file of the user's beside the drags") << Left::UsersFileBesideTheDrags << false;
    QTest::addRow("a dead copy's, a file of the user's in a drag") << Left::UsersFileInADrag << false;
    QTest::addRow("a dead copy's, a link in a drag") << Left::LinkInADrag << false;
    QTest::addRow("a dead copy's, text under the code's name") << Left::TextUnderTheFilesName << false;
    QTest::addRow("a dead copy's, a folder that is no drag's") << Left::UsersFolderBesideTheDrags << false;
}

void TestSuruklemeKlasoru::onlyWhatADeadCopyMadeGoes()
{
    // A folder goes only when it is provably a copy's: its name, and all in
    // it what drags write. Anything else stays as it is, with all in it.
    QFETCH(Left, left);
    QFETCH(bool, goes);
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QDir dir(runtime.path());
    QByteArray name = SurukleKlasoruOneki + MarkedName();
    if (left == Left::UsersNamedLikeOurs)
        name = SurukleKlasoruOneki + QByteArray("yedek");
    if (left == Left::WrongCheck)
        name[name.size() - 1] = name.back() == 'a' ? 'b' : 'a';
    const QString folder = QString::fromLatin1(name);
    const QString code = u'/' + Facts::SurukleDosyaAdi;
    QVERIFY(dir.mkpath(folder + "/1") && dir.mkpath(folder + "/2"));
    QVERIFY(writeFile(dir.filePath(folder + "/1" + code), png));
    QVERIFY(writeFile(elsewhere.filePath("belge.txt"), "the user's"));
    switch (left) {
    case Left::DeadCopys:
    case Left::WrongCheck:
        break;
    case Left::UsersNamedLikeOurs:
        QVERIFY(dir.mkpath(folder + "/alt"));
        QVERIFY(writeFile(dir.filePath(folder + "/alt/belge.txt"), "notlar"));
        break;
    case Left::UsersFileBesideTheDrags:
        QVERIFY(writeFile(dir.filePath(folder + "/belge.txt"), "notlar"));
        break;
    case Left::UsersFileInADrag:
        QVERIFY(writeFile(dir.filePath(folder + "/2/belge.txt"), "notlar"));
        break;
    case Left::LinkInADrag:
        QVERIFY(QFile::link(elsewhere.path(), dir.filePath(folder + "/2/geri")));
        break;
    case Left::TextUnderTheFilesName:
        QVERIFY(writeFile(dir.filePath(folder + "/2" + code), "notlar"));
        break;
    case Left::UsersFolderBesideTheDrags:
        QVERIFY(dir.mkpath(folder + "/yedek"));
        break;
    }
    const auto tree = [](const QString& top) {
        QStringList all;
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << it.next();
        all.sort();
        return all;
    };
    const QStringList before = tree(dir.filePath(folder));

    SuruklemeKlasoru klasor;
    const QString own = dragFolderOf(klasor.dosyaYaz(png));
    QVERIFY(!own.isEmpty());
    QStringList others = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    others.removeOne(QFileInfo(own).fileName());
    QCOMPARE(others, goes ? QStringList() : QStringList{folder});
    if (!goes)
        QCOMPARE(tree(dir.filePath(folder)), before);
    QCOMPARE(tree(elsewhere.path()), QStringList{elsewhere.filePath("belge.txt")});
}

void TestSuruklemeKlasoru::anotherUsersFolderIsNotSwept()
{
    // Root may open and remove every user's folders; a dead copy of
    // another user's is theirs to sweep.
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QDir dir(runtime.path());
    const QString theirs = QString::fromLatin1(SurukleKlasoruOneki + MarkedName());
    QVERIFY(dir.mkpath(theirs + "/1"));
    QVERIFY(writeFile(dir.filePath(theirs + "/1/" + Facts::SurukleDosyaAdi), png));
    for (const QString& path : {theirs, theirs + "/1", theirs + "/1/" + Facts::SurukleDosyaAdi}) {
        // EPERM: not root; EINVAL: a user namespace that maps no other user.
        if (::chown(QFile::encodeName(dir.filePath(path)), OtherUser(), OtherUser()) != 0
            && (errno == EPERM || errno == EINVAL))
            QSKIP("giving a folder to another user needs root, and another user mapped to give it to");
        QCOMPARE(QFileInfo(dir.filePath(path)).ownerId(), OtherUser());
    }

    SuruklemeKlasoru klasor;
    QVERIFY(!klasor.dosyaYaz(png).isEmpty());
    QVERIFY(QFileInfo::exists(dir.filePath(theirs + "/1/" + Facts::SurukleDosyaAdi)));
}

void TestSuruklemeKlasoru::aNameThatChangedBeforeTheSweepsLockStays()
{
    // Between the sweep's opening of a dead copy's folder and its lock,
    // another sweep removed that folder and a copy made its own under the
    // same name; or the folder went elsewhere and another took its name.
    QTemporaryDir runtime;
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QDir dir(runtime.path());
    const QString dead = QString::fromLatin1(SurukleKlasoruOneki + MarkedName());
    QVERIFY(dir.mkpath(dead + "/1"));
    QVERIFY(writeFile(dir.filePath(dead + "/1/" + Facts::SurukleDosyaAdi), png));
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
    const int status
        = dragOnce({"file-systems", QFile::decodeName(path), QFile::decodeName(one), QFile::decodeName(two)});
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
    QCOMPARE(dragOnce({"exit"}), 1);
    QVERIFY(QDir(runtime.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSuruklemeKlasoru)
#include "tst_suruklemeklasoru.moc"
