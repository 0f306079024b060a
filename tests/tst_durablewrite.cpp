// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Descriptors.h"
#include "DurableWrite.h"
#include "HalfPng.h"
#include "KareKod.h"
#include "KodKaydet.h"
#include "OtherUser.h"
#include "PicturesHome.h"
#include "SavedCode.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

using Home = PicturesHome;

// What is at the Pictures folder named; DeepFolder is a folder so deep that
// no file name fits below it.
enum class There { Nothing, Folder, File, DeepFolder };
// How the file system takes the write.
enum class Writer { Png, Refuses, Halfway, Throws };

// Runs a tool quietly; what it said only when it fails.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ran
        = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran)
        qWarning("%s: %s", qPrintable(program), process.readAll().constData());
    return ran;
}

// A real file system in an image, mounted through FUSE over a folder for
// the life of the value: FAT, as a USB stick's (fusefat), or ext4 (fuse2fs).
class FuseStick {
public:
    enum Kind { Fat, Ext4 };
    enum Mounted { Yes, PackageMissing, Refused };

    // why: what stands in the way, when it is not mounted.
    Mounted mount(Kind kind, const QString& on, QByteArray& why)
    {
        const QStringList sbin{"/usr/sbin", "/sbin"};
        const QString mkfs = QStandardPaths::findExecutable(kind == Fat ? "mkfs.fat" : "mkfs.ext4", sbin);
        const QString fuse = QStandardPaths::findExecutable(kind == Fat ? "fusefat" : "fuse2fs");
        fusermount_ = QStandardPaths::findExecutable("fusermount");
        QStringList missing;
        if (mkfs.isEmpty())
            missing << (kind == Fat ? "mkfs.fat (dosfstools)" : "mkfs.ext4 (e2fsprogs)");
        if (fuse.isEmpty())
            missing << (kind == Fat ? "fusefat" : "fuse2fs");
        if (fusermount_.isEmpty())
            missing << "fusermount (fuse3)";
        if (!missing.isEmpty()) {
            why = "needs " + missing.join(", ").toUtf8();
            return PackageMissing;
        }
        const QString image = disk_.filePath("stick.img");
        QFile file(image);
        // ext4's root folder is its maker's, as on a stick a user formats:
        // else it is root's, and fuse2fs lets no one else write there.
        const QStringList format
            = kind == Fat ? QStringList{image} : QStringList{"-q", "-F", "-E", "root_owner", image};
        if (!disk_.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(8 << 20) || !run(mkfs, format)) {
            why = "cannot make the file system's image";
            return Refused;
        }
        // Neither says anything when the kernel refuses the mount (no
        // rights to /dev/fuse, a user namespace that owns no mounts): the
        // folder is then still on the file system it was on.
        const dev_t before = deviceOf(on);
        const QStringList mountIt = kind == Fat ? QStringList{"-o", "rw+", image, on} : QStringList{image, on};
        if (!run(fuse, mountIt) || deviceOf(on) == before) {
            why = "FUSE does not mount here (no rights to /dev/fuse, or a user namespace without mounts)";
            return Refused;
        }
        mounted_ = on;
        if (kind == Ext4)
            QDir(on).rmdir("lost+found");
        return Yes;
    }

    FuseStick() = default;
    FuseStick(const FuseStick&) = delete;
    FuseStick& operator=(const FuseStick&) = delete;
    ~FuseStick()
    {
        if (!mounted_.isEmpty())
            run(fusermount_, {"-u", mounted_});
    }

private:
    static dev_t deviceOf(const QString& path)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
    }

    QTemporaryDir disk_;
    QString fusermount_;
    QString mounted_;
};

// Mounts a stick of kind over folder, or ends the test: skipped, but failed
// under CI when one of the project's own test packages is missing (CI
// installs them).
#define MOUNT_OR_SKIP(stick, kind, folder)                                                                             \
    do {                                                                                                               \
        QByteArray why;                                                                                                \
        const FuseStick::Mounted mounted = (stick).mount(kind, folder, why);                                           \
        if (mounted == FuseStick::PackageMissing && !qEnvironmentVariableIsEmpty("CI"))                                \
            QFAIL(why.constData());                                                                                    \
        if (mounted != FuseStick::Yes)                                                                                 \
            QSKIP(why.constData());                                                                                    \
    } while (false)
#define MOUNT_FAT_OR_SKIP(stick, folder) MOUNT_OR_SKIP(stick, FuseStick::Fat, folder)

bool isCodeName(const QString& name)
{
    static const QStringList around = Facts::KayitAdiKalibi.split(QStringLiteral("{n}"));
    static const QRegularExpression code(u'^' + QRegularExpression::escape(around.front()) + QStringLiteral("[0-9]+")
                                         + QRegularExpression::escape(around.back()) + u'$');
    return code.match(name).hasMatch();
}

// Half of a real PNG, flushed, so bytes are on disk.
void writeHalfPng(QIODevice& file, const QImage& image)
{
    file.write(halfPngOf(image));
    static_cast<QFile&>(file).flush();
}

// Half of a real PNG, as a save killed while writing leaves it.
QByteArray halfPng()
{
    return halfPngOf(KareKodOlustur(QStringLiteral("abc"), 1));
}

// A name of the shape a save gives its helpers (end: ".tmp") and markers
// (".part"), as a copy of the program would make it.
QString helperName(const char* end)
{
    return QStringLiteral(".tekmira-") + QString::fromLatin1(MarkedName()) + QLatin1String(end);
}

// What happens in a folder, by name, as inotify reports it.
class FolderWatch {
public:
    struct Event {
        quint32 mask;
        QString name;
    };

    explicit FolderWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        const quint32 what = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE;
        if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(folder).constData(), what) < 0)
            qFatal("cannot watch %s", qPrintable(folder));
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch() { ::close(fd_); }

    // Everything since the last call, in order.
    QList<Event> take()
    {
        QList<Event> events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                return events;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                events.append({event->mask, event->len ? QFile::decodeName(event->name) : QString()});
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
};

} // namespace

Q_DECLARE_METATYPE(FuseStick::Kind)

class TestDurableWrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyFailureLeavesNothing_data();
    void everyFailureLeavesNothing();
    void picturesFolderAsNamed_data();
    void picturesFolderAsNamed();
    void aRelativeFolderIsNoFolder();
    void settingsThatNeverEndFailTheSave_data();
    void settingsThatNeverEndFailTheSave();
    void takenNamesAreNeverReplaced_data();
    void takenNamesAreNeverReplaced();
    void writableButUnreadableFolder_data();
    void writableButUnreadableFolder();
    void eachRouteSyncsBeforeNaming_data();
    void eachRouteSyncsBeforeNaming();
    void helperLeftByAFailedRemovalGoesNextSave();
    void aMarkerThatCannotGoFailsTheSave();
    void whatThisProcessHoldsStays();
    void aHelperIsHeldFromFirstToLast_data();
    void aHelperIsHeldFromFirstToLast();
    void savesWhereThereAreNoLocks_data();
    void savesWhereThereAreNoLocks();
    void aPathAtTheLimit_data();
    void aPathAtTheLimit();
    void onlyWhatADeadSaveLeftGoes_data();
    void onlyWhatADeadSaveLeftGoes();
    void theUsersFilesNamedLikeOursStay_data();
    void theUsersFilesNamedLikeOursStay();
    void aHeldFolderFailsTheSaveWithoutAWait_data();
    void aHeldFolderFailsTheSaveWithoutAWait();
    void aPartPastATakenNameGoesNextSave();
    void eachCodeAppearsComplete_data();
    void eachCodeAppearsComplete();
    void killedWhileWritingLeavesNoCode_data();
    void killedWhileWritingLeavesNoCode();
    void killedInPlaceLeavesNoHalfCode_data();
    void killedInPlaceLeavesNoHalfCode();
    void savesOnFat_data();
    void savesOnFat();
    void aFullFatFolderFailsTheSave_data();
    void aFullFatFolderFailsTheSave();
    void copiesSavingAtOnceThroughFuse_data();
    void copiesSavingAtOnceThroughFuse();
    void nothingHiddenStaysThroughFuse_data();
    void nothingHiddenStaysThroughFuse();
    void nothingHiddenWhileAHelperGoesThroughFuse_data();
    void nothingHiddenWhileAHelperGoesThroughFuse();
    void aFileSizeLimitFailsTheSave_data();
    void aFileSizeLimitFailsTheSave();

private:
    QTemporaryDir emptyHome_;
};

void TestDurableWrite::initTestCase()
{
    // Nothing here may ever save into the real home.
    QVERIFY(emptyHome_.isValid());
    qputenv("HOME", QFile::encodeName(emptyHome_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(emptyHome_.path()));
}

void TestDurableWrite::everyFailureLeavesNothing_data()
{
    // entry: XDG_PICTURES_DIR (null: no user-dirs.dirs); there: what is at
    // the folder it names; writer: how the file system takes the write.
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<There>("there");
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<Writer>("writer");

    const QString resimler = QStringLiteral("$HOME/Resimler");
    for (const auto& way : routes) {
        auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s, %s", name, way.name) << way.route; };
        row("no picture shown") << resimler << There::Folder << false << Writer::Png;
        row("no user-dirs, no ~/Pictures") << QString() << There::Nothing << true << Writer::Png;
        row("folder named is missing") << resimler << There::Nothing << true << Writer::Png;
        row("folder named is a file") << resimler << There::File << true << Writer::Png;
        row("folder named by a relative path") << "Resimler" << There::Folder << true << Writer::Png;
        row("empty folder entry") << "" << There::Folder << true << Writer::Png;
        row("file path too long") << resimler << There::DeepFolder << true << Writer::Png;
        row("write refused") << resimler << There::Folder << true << Writer::Refuses;
        row("disk full halfway") << resimler << There::Folder << true << Writer::Halfway;
        row("write throws") << resimler << There::Folder << true << Writer::Throws;
    }
}

void TestDurableWrite::everyFailureLeavesNothing()
{
    QFETCH(WriteRoute, route);
    QFETCH(QString, entry);
    QFETCH(There, there);
    QFETCH(bool, withPicture);
    QFETCH(Writer, writer);
    Home home(entry);

    // A relative entry must not resolve against wherever the program runs.
    const QString wasCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home.path));
    const auto back = qScopeGuard([&] { QDir::setCurrent(wasCurrent); });

    QString folder = home.at("Resimler");
    if (there == There::DeepFolder) {
        // Linux takes paths up to 4095 bytes: a folder of 4085 leaves no room
        // for the file's name, for root too.
        QString deep;
        while ((home.path + deep).size() < 4085 - 201)
            deep += u'/' + QString(200, u'd');
        deep += u'/' + QString(4085 - int((home.path + deep).size()) - 1, u'e');
        folder = home.path + deep;
        QCOMPARE(folder.size(), 4085);
        home.put(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME" + QFile::encodeName(deep) + "\"\n");
    }
    if (there == There::Folder || there == There::DeepFolder)
        QVERIFY(QDir().mkpath(folder));
    else if (there == There::File)
        home.put("Resimler", "not a folder");

    const QImage picture = withPicture ? KareKodOlustur(QStringLiteral("abc"), 1) : QImage();
    QCOMPARE(picture.isNull(), !withPicture);

    // The seams play a file system that refuses part way: each first puts
    // real bytes on disk, so the file is seen to be there before it goes.
    qint64 onDisk = 0;
    PngYazici yazici = PngYaz;
    auto writeHalf = [&](QIODevice& file, const QImage& image) {
        writeHalfPng(file, image);
        onDisk = static_cast<QFile&>(file).size();
    };
    switch (writer) {
    case Writer::Png:
        break;
    case Writer::Refuses:
        yazici = [](QIODevice&, const QImage&) { return false; };
        break;
    case Writer::Halfway:
        yazici = [&](QIODevice& file, const QImage& image) {
            writeHalf(file, image);
            return false;
        };
        break;
    case Writer::Throws:
        yazici = [&](QIODevice& file, const QImage& image) -> bool {
            writeHalf(file, image);
            throw std::runtime_error("the disk went away");
        };
        break;
    }

    const QMap<QString, QByteArray> before = home.snapshot();
    int sayac = 2;
    const KayitSonucu sonuc = KodKaydet(picture, sayac, yazici, route);
    QVERIFY(!sonuc.basarili());
    QVERIFY(sonuc.klasor().isEmpty());
    QCOMPARE(sayac, 2);
    QCOMPARE(home.snapshot(), before);
    if (writer == Writer::Halfway || writer == Writer::Throws)
        QVERIFY(onDisk > 0);
}

// The names in a folder, byte for byte, as the kernel has them.
QList<QByteArray> entriesIn(const QByteArray& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, ".."))
                names.append(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// Whether uid is a user of this user namespace (a namespace made by
// `unshare -r` has only its own root).
bool userMapped(uid_t uid)
{
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : map.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 3 && fields[0].toULongLong() <= uid
            && uid - fields[0].toULongLong() < fields[2].toULongLong())
            return true;
    }
    return false;
}

// One save through route by tekmira_saveonce, in a process of its own;
// arguments after the route say who saves, env is added to the test's
// environment. Its exit status (-1: it did not end by itself); said: the
// folder it reported.
int saveOnce(WriteRoute route, const QStringList& arguments, QString* said = nullptr,
             const QProcessEnvironment& env = {})
{
    QProcess saver;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    saver.setProcessEnvironment(all);
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(TEKMIRA_SAVEONCE, QStringList{QString::number(int(route))} + arguments);
    if (!saver.waitForFinished(30000) || saver.exitStatus() != QProcess::NormalExit)
        return -1;
    if (said)
        *said = QFile::decodeName(saver.readAllStandardOutput().chopped(1));
    return saver.exitCode();
}

// One save through route with its system calls recorded (see
// SyscallLog.cpp); the record, one call a line. failUnlink: the removal of
// names holding it fails.
QList<QByteArray> recordedSave(const Home& home, WriteRoute route, const QByteArray& failUnlink = {},
                               const QStringList& arguments = {})
{
    const QString log = home.at("calls.log");
    QProcessEnvironment env;
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert("TEKMIRA_SYSCALL_LOG", log);
    env.insert("TEKMIRA_FAIL_UNLINK", QString::fromUtf8(failUnlink));
    // A sanitized saver: its runtime is not the first library loaded.
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    if (saveOnce(route, arguments, nullptr, env) != 0)
        return {};
    QList<QByteArray> calls = readAll(log).split('\n');
    calls.removeAll(QByteArray());
    QFile::remove(log);
    return calls;
}

} // namespace

using Links = QMap<QByteArray, QByteArray>;

void TestDurableWrite::picturesFolderAsNamed_data()
{
    // entry: the bytes of XDG_PICTURES_DIR; folders: made in the home;
    // links: made there too, name to target (an empty target: a plain file
    // instead); saved: the folder the code goes into, relative to the home
    // (null: the save fails); said: the folder the save names, when it is
    // not written as saved.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QList<QByteArray>>("folders");
    QTest::addColumn<Links>("links");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QByteArray>("said");
    const QList<QByteArray> resimler{"Resimler"};
    QTest::addRow("trailing slashes") << QByteArray("$HOME/Resimler//") << resimler << Links{} << QByteArray("Resimler")
                                      << QByteArray();
    QTest::addRow("a dot on the way") << QByteArray("$HOME/./Resimler") << resimler << Links{} << QByteArray("Resimler")
                                      << QByteArray();
    QTest::addRow("a double slash") << QByteArray("$HOME//Resimler") << resimler << Links{} << QByteArray("Resimler")
                                    << QByteArray();
    // Latin-1, not UTF-8: the lookup cannot give the name as the settings
    // have it, so no save goes anywhere, least of all into a look-alike.
    QTest::addRow("not UTF-8") << QByteArray("$HOME/caf\xe9") << QList<QByteArray>{"caf\xe9"} << Links{} << QByteArray()
                               << QByteArray();
    QTest::addRow("not UTF-8, beside its look-alike")
        << QByteArray("$HOME/caf\xe9") << QList<QByteArray>{"caf\xe9", "caf\xef\xbf\xbd"} << Links{} << QByteArray()
        << QByteArray();
    // ".." is where the kernel takes it, as ls and realpath do: after a
    // link, the parent of the link's target, never the lexical parent.
    const QList<QByteArray> both{"Resimler", "elsewhere", "elsewhere/deep", "elsewhere/Resimler"};
    QTest::addRow("\"..\" after a link") << QByteArray("$HOME/link/../Resimler") << both
                                         << Links{{"link", "elsewhere/deep"}} << QByteArray("elsewhere/Resimler")
                                         << QByteArray("link/../Resimler");
    // Where it leads nowhere, nothing is saved, not in the lexical parent either.
    QTest::addRow("\"..\" after a name that is not there")
        << QByteArray("$HOME/nope/..") << resimler << Links{} << QByteArray() << QByteArray();
    QTest::addRow("\"..\" after a file") << QByteArray("$HOME/afile/..") << resimler << Links{{"afile", {}}}
                                         << QByteArray() << QByteArray();
    QTest::addRow("\"..\" after a link to nothing") << QByteArray("$HOME/gone/../Resimler") << resimler
                                                    << Links{{"gone", "nowhere/deep"}} << QByteArray() << QByteArray();
}

void TestDurableWrite::picturesFolderAsNamed()
{
    QFETCH(QByteArray, entry);
    QFETCH(QList<QByteArray>, folders);
    QFETCH(Links, links);
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, said);
    Home home(QString{});
    const QByteArray base = QFile::encodeName(home.path) + '/';
    QVERIFY(QDir(home.path).mkdir(".config"));
    home.put(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + entry + "\"\n");
    for (const QByteArray& folder : folders)
        QCOMPARE(::mkdir((base + folder).constData(), 0700), 0);
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        if (link.value().isEmpty())
            home.put(QFile::decodeName(link.key()), "a file");
        else
            QCOMPARE(::symlink(link.value().constData(), (base + link.key()).constData()), 0);
    }
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto remove = qScopeGuard([&] {
        for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
            for (const QByteArray& name : entriesIn(base + *folder))
                ::unlink((base + *folder + '/' + name).constData());
            ::rmdir((base + *folder).constData());
        }
    });

    int sayac = 1;
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    const KayitSonucu sonuc = KodKaydet(picture, sayac);
    QCOMPARE(sonuc.klasor(), saved.isNull() ? QString() : QFile::decodeName(base + (said.isNull() ? saved : said)));
    QCOMPARE(sayac, saved.isNull() ? 1 : 2);
    // The code is where it was saved, and nowhere else in the home.
    QList<QByteArray> codesAt;
    QDirIterator codes(home.path, {Facts::KodAdiKoku + u'*'}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (codes.hasNext())
        codesAt << QFile::encodeName(QDir(home.path).relativeFilePath(codes.next()));
    QCOMPARE(codesAt, saved.isNull() ? QList<QByteArray>()
                                     : QList<QByteArray>{saved + '/' + QFile::encodeName(Facts::kayitAdi(1))});
}

void TestDurableWrite::aRelativeFolderIsNoFolder()
{
    // A relative entry ("tmp/x/Resimler") names no folder of the desktop's,
    // even where it would lead to one: from the folder the program was
    // started in, or read as if from the root.
    Home home(QString{});
    QVERIFY(QDir(home.path).mkdir(".config") && QDir(home.path).mkdir("Resimler"));
    const QString relative = home.pictures.mid(1);
    QVERIFY(QDir::isRelativePath(relative));
    home.put(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + QFile::encodeName(relative) + "\"\n");
    const QString wasCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral("/")));
    const auto back = qScopeGuard([&] { QDir::setCurrent(wasCurrent); });
    QVERIFY(QFileInfo(relative).isDir());

    QCOMPARE(ResimlerKlasoru(), QString());
    int sayac = 1;
    const KayitSonucu sonuc = KodKaydet(KareKodOlustur(QStringLiteral("abc"), 1), sayac);
    QVERIFY(!sonuc.basarili());
    QCOMPARE(sayac, 1);
    QCOMPARE(home.saved(), QStringList());
}

namespace {
// What stands where the desktop's settings are read.
enum class Settings { Fifo, LinkToAFifo, Device, Huge };
} // namespace

void TestDurableWrite::settingsThatNeverEndFailTheSave_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addRow("a FIFO") << Settings::Fifo;
    QTest::addRow("a link to a FIFO") << Settings::LinkToAFifo;
    QTest::addRow("a device without end (/dev/zero)") << Settings::Device;
    // Read whole at every save: a sparse gigabyte took seconds and gigabytes
    // of memory. Its first line names a folder that is there.
    QTest::addRow("a file larger than any settings (64 MiB, sparse)") << Settings::Huge;
}

void TestDurableWrite::settingsThatNeverEndFailTheSave()
{
    QFETCH(Settings, settings);
    Home home;
    const QByteArray dirs = QFile::encodeName(home.at(".config/user-dirs.dirs"));
    QVERIFY(QFile::remove(home.at(".config/user-dirs.dirs")));
    const QByteArray fifo = QFile::encodeName(home.at("fifo"));
    switch (settings) {
    case Settings::Fifo:
        QCOMPARE(::mkfifo(dirs.constData(), 0600), 0);
        break;
    case Settings::LinkToAFifo:
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(::symlink(fifo.constData(), dirs.constData()), 0);
        break;
    case Settings::Device:
        QCOMPARE(::symlink("/dev/zero", dirs.constData()), 0);
        break;
    case Settings::Huge: {
        home.put(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Resimler\"\n");
        QFile huge(home.at(".config/user-dirs.dirs"));
        QVERIFY(huge.resize(qint64(64) << 20));
        break;
    }
    }
    // In a process of its own, so that a lookup that waits for good is
    // seen to, and ends with the test: -1 when the saver did not end.
    QString said;
    QCOMPARE(saveOnce(WriteRoute::Best, {}, &said), 1);
    QCOMPARE(said, QString());
    QCOMPARE(home.saved(), QStringList());
}

namespace {
// What already holds a code's name in the folder: a file from an earlier
// run, a folder, a link to nothing, a link to a file outside the folder.
enum class Holder { Code, Folder, Dangling, Link };
struct Taken {
    int number;
    Holder holder;
};
} // namespace

void TestDurableWrite::takenNamesAreNeverReplaced_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<QList<Taken>>("taken"); // what already holds a name in the folder
    QTest::addColumn<QList<int>>("numbers"); // of the next two saves
    using H = Holder;
    auto ways = std::vector(std::begin(routes), std::end(routes));
    ways.insert(ways.begin(), {WriteRoute::Best, "left to itself"});
    for (const auto& way : ways) {
        auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s, %s", name, way.name) << way.route; };
        row("code from an earlier run") << QList<Taken>{{1, H::Code}} << QList<int>{2, 3};
        row("a folder") << QList<Taken>{{1, H::Folder}} << QList<int>{2, 3};
        row("a link to nothing") << QList<Taken>{{1, H::Dangling}} << QList<int>{2, 3};
        row("a link to a file elsewhere") << QList<Taken>{{1, H::Link}} << QList<int>{2, 3};
        row("several, with a gap") << QList<Taken>{{1, H::Code}, {2, H::Code}, {4, H::Folder}} << QList<int>{3, 5};
    }
}

void TestDurableWrite::takenNamesAreNeverReplaced()
{
    QFETCH(WriteRoute, route);
    QFETCH(QList<Taken>, taken);
    QFETCH(QList<int>, numbers);
    Home home;

    QByteArray earlier;
    QBuffer buffer(&earlier);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(KareKodOlustur(QStringLiteral("eski kod"), 2).save(&buffer, "PNG"));
    home.put("elsewhere.png", earlier);
    for (const auto& [number, holder] : taken) {
        const QString name = "Resimler/" + Facts::kayitAdi(number);
        switch (holder) {
        case Holder::Code:
            home.put(name, earlier);
            break;
        case Holder::Folder:
            QVERIFY(QDir(home.path).mkdir(name));
            break;
        case Holder::Dangling:
            QVERIFY(QFile::link(home.at("nowhere.png"), home.at(name)));
            break;
        case Holder::Link:
            QVERIFY(QFile::link(home.at("elsewhere.png"), home.at(name)));
            break;
        }
    }
    const QMap<QString, QByteArray> before = home.snapshot();

    const QImage picture = KareKodOlustur(QStringLiteral("yeni"), 1);
    int sayac = 1;
    for (int n : numbers) {
        QCOMPARE(KodKaydet(picture, sayac, PngYaz, route).klasor(), home.pictures);
        QCOMPARE(sayac, n + 1);
        TEKMIRA_CHECK_SAVED_CODE(home.code(n), picture, "yeni", 85);
    }

    // Everything that was there is there unchanged, and only the two codes were added.
    QMap<QString, QByteArray> after = home.snapshot();
    for (int n : numbers)
        QVERIFY(after.remove("Resimler/" + Facts::kayitAdi(n)) == 1);
    QCOMPARE(after, before);
}

namespace {
// A folder that may be written but not listed: the user's own at mode 0300,
// or a drop box of root's (1733) that anyone may write into.
enum class Unreadable { Own, DropBox };
} // namespace

void TestDurableWrite::writableButUnreadableFolder_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<Unreadable>("folder");
    for (const auto& [route, through] : routes) {
        QTest::addRow("mode 0300, %s", through) << route << Unreadable::Own;
        QTest::addRow("root's drop box, %s", through) << route << Unreadable::DropBox;
    }
}

void TestDurableWrite::writableButUnreadableFolder()
{
    QFETCH(WriteRoute, route);
    QFETCH(Unreadable, folder);
    Home home;
    const QByteArray pictures = QFile::encodeName(home.pictures);
    QCOMPARE(::chmod(QFile::encodeName(home.path).constData(), 0711), 0);
    QCOMPARE(::chmod(QFile::encodeName(home.at(".config")).constData(), 0755), 0);
    // Whatever happens, the test lists and removes the folder afterwards.
    const auto readable = qScopeGuard([&] { ::chmod(pictures.constData(), 0700); });
    const char* saver = "without-rights";
    if (folder == Unreadable::Own) {
        // Without its capabilities, root too is held to the owner's bits.
        QCOMPARE(::chmod(pictures.constData(), 0300), 0);
    } else {
        // Root's, and the save runs as another user; a user namespace
        // (sbuild's) maps no other user to become.
        if (::geteuid() != 0)
            QSKIP("only root can make a drop box of root's");
        if (!userMapped(65534))
            QSKIP("the drop box needs another user to save into it, and this user namespace maps none");
        QCOMPARE(::chmod(pictures.constData(), 01733), 0);
        saver = "nobody";
    }

    QString said;
    // 0: saved and said so; 1: said it failed; 4: could list the folder,
    // which this case is about not being able to.
    QCOMPARE(saveOnce(route, {saver}, &said), 0);
    QCOMPARE(said, home.pictures);
    QCOMPARE(::chmod(pictures.constData(), 0700), 0);
    QCOMPARE(home.saved(), Facts::kayitAdlari({1}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), KareKodOlustur(QStringLiteral("abc"), 1), "abc", 85);
}

namespace {
qsizetype indexOf(const QList<QByteArray>& calls, const QByteArray& start, qsizetype from = 0)
{
    for (qsizetype i = from; i < calls.size(); ++i)
        if (calls[i].startsWith(start))
            return i;
    return -1;
}
} // namespace

void TestDurableWrite::eachRouteSyncsBeforeNaming_data()
{
    // naming: the call from which the file counts as a code: the link or
    // rename that gives it its name, or, written in place, the removal of
    // its marker; unreadable: the folder may be written but not read, so
    // it cannot be opened to sync it, and its whole file system is synced.
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<QByteArray>("naming");
    QTest::addColumn<QByteArray>("made"); // the call that tells the file's inode
    QTest::addColumn<bool>("unreadable");
    const QByteArray named = "name " + QFile::encodeName(Facts::kayitAdi(1)) + ' ';
    for (const bool unreadable : {false, true}) {
        const char* folder = unreadable ? ", folder not readable" : "";
        QTest::addRow("unnamed file%s", folder) << WriteRoute::UnnamedFile << named << named << unreadable;
        QTest::addRow("hidden name%s", folder) << WriteRoute::HiddenName << named << named << unreadable;
        QTest::addRow("hidden name, renamed%s", folder) << WriteRoute::HiddenRename << named << named << unreadable;
        QTest::addRow("exclusive create%s", folder)
            << WriteRoute::ExclusiveCreate << QByteArray("unlink .tekmira-")
            << "create " + QFile::encodeName(Facts::kayitAdi(1)) + ' ' << unreadable;
    }
}

void TestDurableWrite::eachRouteSyncsBeforeNaming()
{
    QFETCH(WriteRoute, route);
    QFETCH(QByteArray, naming);
    QFETCH(QByteArray, made);
    QFETCH(bool, unreadable);
    Home home;
    const QByteArray pictures = QFile::encodeName(home.pictures);
    const auto readable = qScopeGuard([&] { ::chmod(pictures.constData(), 0700); });
    QStringList saver;
    if (unreadable) {
        QCOMPARE(::chmod(QFile::encodeName(home.path).constData(), 0711), 0);
        QCOMPARE(::chmod(pictures.constData(), 0300), 0);
        saver << "without-rights";
    }
    const QList<QByteArray> calls = recordedSave(home, route, {}, saver);
    QCOMPARE(::chmod(pictures.constData(), 0700), 0);
    QVERIFY2(!calls.isEmpty(), "the save did not go through");
    const QByteArray record = calls.join('\n');
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), KareKodOlustur(QStringLiteral("abc"), 1), "abc", 85);

    const qsizetype madeAt = indexOf(calls, made);
    QVERIFY2(madeAt >= 0, record.constData());
    const QByteArray inode = calls[madeAt].mid(made.size());
    const qsizetype namedAt = indexOf(calls, naming);
    QVERIFY2(namedAt >= 0, record.constData());
    if (route == WriteRoute::ExclusiveCreate)
        QVERIFY2(calls[namedAt].endsWith(".part"), record.constData());
    struct stat folder = {};
    QCOMPARE(::stat(pictures.constData(), &folder), 0);

    // The file's bytes are on disk before it counts as a code...
    const qsizetype fileSynced = indexOf(calls, "fsync " + inode + " file");
    QVERIFY2(fileSynced >= 0 && fileSynced < namedAt, record.constData());
    // ...and its name is, before the save says it saved.
    const qsizetype reported = indexOf(calls, "reported ");
    QCOMPARE(reported, calls.size() - 1);
    QCOMPARE(calls[reported], QByteArray("reported 1"));
    const QByteArray folderSync
        = unreadable ? "syncfs " + inode : "fsync " + QByteArray::number(quint64(folder.st_ino)) + " dir";
    const qsizetype folderSynced = indexOf(calls, folderSync, namedAt);
    QVERIFY2(folderSynced > namedAt && folderSynced < reported, record.constData());
}

void TestDurableWrite::helperLeftByAFailedRemovalGoesNextSave()
{
    Home home;
    QVERIFY(!recordedSave(home, WriteRoute::HiddenName, ".tekmira-").isEmpty());
    const QStringList left = home.saved();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[1], Facts::kayitAdi(1));
    QVERIFY2(left[0].startsWith(".tekmira-") && left[0].endsWith(".tmp"), qPrintable(left[0]));

    int sayac = 1;
    QCOMPARE(KodKaydet(KareKodOlustur(QStringLiteral("abc"), 1), sayac, PngYaz, WriteRoute::HiddenName).klasor(),
             home.pictures);
    QCOMPARE(home.saved(), Facts::kayitAdlari({1, 2}));
}

void TestDurableWrite::aMarkerThatCannotGoFailsTheSave()
{
    // Left beside the code, the marker would have the next save take the
    // code for part of a dead one's: the save fails instead, code and all.
    Home home;
    QProcessEnvironment env;
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert("TEKMIRA_FAIL_UNLINK", ".part");
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    QCOMPARE(saveOnce(WriteRoute::ExclusiveCreate, {}, nullptr, env), 1);
    const QStringList left = home.saved();
    QCOMPARE(left.size(), 1);
    QVERIFY2(left[0].startsWith(".tekmira-") && left[0].endsWith(".part"), qPrintable(left[0]));

    // The next save removes the marker, and takes the number.
    int sayac = 1;
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    QCOMPARE(KodKaydet(picture, sayac, PngYaz, WriteRoute::ExclusiveCreate).klasor(), home.pictures);
    QCOMPARE(home.saved(), Facts::kayitAdlari({1}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), picture, "abc", 85);
}

void TestDurableWrite::whatThisProcessHoldsStays()
{
    // Another save of this very process (another window, a save that is
    // still running) holds its helper and its marker; the lock belongs to
    // the open file, so this process's own sweep sees them held too.
    Home home;
    QStringList held{helperName(".part"), helperName(".tmp")};
    held.sort();
    std::vector<Fd> locks;
    for (const QString& name : held) {
        home.put("Resimler/" + name, halfPng());
        locks.emplace_back(::open(QFile::encodeName(home.pictures + u'/' + name).constData(), O_RDWR | O_CLOEXEC));
        QVERIFY(locks.back().valid());
        QVERIFY(LockWhole(locks.back().get()));
    }
    for (const auto& [route, through] : routes) {
        int sayac = 1;
        QVERIFY2(KodKaydet(KareKodOlustur(QStringLiteral("abc"), 1), sayac, PngYaz, route).basarili(), through);
        QStringList left = home.saved();
        left.removeIf([](const QString& name) { return isCodeName(name); });
        QCOMPARE(left, held);
    }
}

void TestDurableWrite::aHelperIsHeldFromFirstToLast_data()
{
    QTest::addColumn<WriteRoute>("route");
    // Where the other copy stops, and the codes it has made by then.
    QTest::addColumn<QByteArray>("stop");
    QTest::addColumn<QStringList>("made");
    QTest::addRow("hidden name, just made")
        << WriteRoute::HiddenName << QByteArray("TEKMIRA_STOP_AFTER_CREATE") << QStringList();
    QTest::addRow("exclusive create, its marker just made")
        << WriteRoute::ExclusiveCreate << QByteArray("TEKMIRA_STOP_AFTER_CREATE") << QStringList();
    // The code complete, its marker closed and about to go.
    QTest::addRow("exclusive create, its marker as it goes")
        << WriteRoute::ExclusiveCreate << QByteArray("TEKMIRA_STOP_AT_UNLINK") << Facts::kayitAdlari({1});
}

void TestDurableWrite::aHelperIsHeldFromFirstToLast()
{
    // Another copy stops with a helper of its own in the folder, from the
    // moment it has made it to the moment it removes it; a save here
    // meanwhile must take it for a running copy's.
    QFETCH(WriteRoute, route);
    QFETCH(QByteArray, stop);
    QFETCH(QStringList, made);
    Home home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert(QString::fromLatin1(stop), ".tekmira-");
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    QProcess other;
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(TEKMIRA_SAVEONCE, {QString::number(int(route))});
    QVERIFY(other.waitForStarted());
    const auto pid = pid_t(other.processId());
    // Only while it runs: once it has ended, its id may be anyone's (and
    // processId() is 0, which would continue every stopped helper of the
    // process group, other tests' run beside this one included).
    const auto goOn = qScopeGuard([&] {
        if (other.state() != QProcess::NotRunning)
            ::kill(pid, SIGCONT);
    });
    // Stopped: its state in /proc is T.
    const QString state = QStringLiteral("/proc/%1/stat").arg(pid);
    QTRY_VERIFY_WITH_TIMEOUT(readAll(state).contains(") T "), 30000);
    QStringList helpers = home.saved();
    helpers.removeIf([](const QString& name) { return isCodeName(name); });
    QCOMPARE(helpers.size(), 1);
    QVERIFY2(helpers[0].startsWith(".tekmira-"), qPrintable(helpers[0]));
    QCOMPARE(home.saved(), helpers + made);

    int sayac = 1;
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    QCOMPARE(KodKaydet(picture, sayac, PngYaz, route).klasor(), home.pictures);
    QCOMPARE(home.saved(), helpers + made + QStringList{Facts::kayitAdi(sayac - 1)});

    QCOMPARE(::kill(pid, SIGCONT), 0);
    QVERIFY(other.waitForFinished(30000));
    // 0: the other copy saved too.
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(home.saved(), Facts::kayitAdlari({1, 2}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), picture, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(2), picture, "abc", 85);
}

void TestDurableWrite::savesWhereThereAreNoLocks_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addRow("left to itself") << WriteRoute::Best;
    for (const auto& [route, through] : routes)
        QTest::addRow("%s", through) << route;
}

void TestDurableWrite::savesWhereThereAreNoLocks()
{
    // A file system without locks: the save goes on without them, and
    // nothing there is ever taken for a dead copy's.
    QFETCH(WriteRoute, route);
    Home home;
    QProcessEnvironment env;
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert("TEKMIRA_FAIL_LOCKS", "1");
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    // A helper whose lock none can tell.
    const QString helper = helperName(".tmp");
    home.put("Resimler/" + helper, halfPng());
    QCOMPARE(saveOnce(route, {}, nullptr, env), 0);
    QCOMPARE(home.saved(), QStringList{helper} + Facts::kayitAdlari({1}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), KareKodOlustur(QStringLiteral("abc"), 1), "abc", 85);
}

void TestDurableWrite::aPathAtTheLimit_data()
{
    // The code's full path, in bytes; Linux takes paths of up to 4095.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("saves");
    QTest::addRow("4095 bytes") << 4095 << true;
    QTest::addRow("4096 bytes") << 4096 << false;
}

void TestDurableWrite::aPathAtTheLimit()
{
    QFETCH(int, length);
    QFETCH(bool, saves);
    const QString name = Facts::kayitAdi(1);
    Home home(QString{});
    // A folder whose path leaves exactly room for the name and its slash.
    const int folderLength = length - 1 - int(name.size());
    QString deep;
    while ((home.path + deep).size() < folderLength - 201)
        deep += u'/' + QString(200, u'd');
    deep += u'/' + QString(folderLength - int((home.path + deep).size()) - 1, u'e');
    const QString folder = home.path + deep;
    QCOMPARE(folder.size(), folderLength);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir(home.path).mkdir(".config"));
    home.put(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME" + QFile::encodeName(deep) + "\"\n");

    int sayac = 1;
    const KayitSonucu sonuc = KodKaydet(KareKodOlustur(QStringLiteral("abc"), 1), sayac);
    QCOMPARE(sonuc.basarili(), saves);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             saves ? QStringList{name} : QStringList());
    if (saves)
        QCOMPARE(QFileInfo(folder + u'/' + name).absoluteFilePath().size(), length);
}

namespace {
// What is planted in the Pictures folder before a save, as a dead copy (or
// something else) left it.
enum class Planted { Helper, Marker, MarkerBesideAFile, HelperFolder, HelperLink, MarkedFolder, OthersHelper };
// What of it the save removes.
enum class Goes { All, Nothing, TheMarker };
} // namespace

void TestDurableWrite::onlyWhatADeadSaveLeftGoes_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<Goes>("goes");
    QTest::addRow("a helper") << Planted::Helper << Goes::All;
    QTest::addRow("a marker whose code is gone") << Planted::Marker << Goes::All;
    // A marker holds a copy of what it marks; one that holds none marks nothing.
    QTest::addRow("a file beside a marker that holds no copy") << Planted::MarkerBesideAFile << Goes::TheMarker;
    // Only plain files: whatever else has such a name is not ours.
    QTest::addRow("a folder with a helper's name") << Planted::HelperFolder << Goes::Nothing;
    QTest::addRow("a link with a helper's name") << Planted::HelperLink << Goes::Nothing;
    QTest::addRow("a marker naming a folder") << Planted::MarkedFolder << Goes::TheMarker;
    // Only this user's: a helper of another's in a shared folder is theirs.
    QTest::addRow("another user's helper") << Planted::OthersHelper << Goes::Nothing;
}

void TestDurableWrite::onlyWhatADeadSaveLeftGoes()
{
    QFETCH(Planted, planted);
    QFETCH(Goes, goes);
    Home home;
    const QString helper = "Resimler/" + helperName(".tmp");
    const QString marker = "Resimler/" + helperName(".part");
    const QString code = "Resimler/" + Facts::kayitAdi(1);
    home.put("elsewhere.png", "not the code's");
    switch (planted) {
    case Planted::Helper:
        home.put(helper, halfPng());
        break;
    case Planted::MarkerBesideAFile:
        home.put(code, "\x89PNG someone's");
        [[fallthrough]];
    case Planted::Marker:
        home.put(marker, {});
        break;
    case Planted::HelperFolder:
        QVERIFY(QDir(home.path).mkdir(helper));
        break;
    case Planted::HelperLink:
        QVERIFY(QFile::link(home.at("elsewhere.png"), home.at(helper)));
        break;
    case Planted::MarkedFolder:
        QVERIFY(QDir(home.path).mkdir(code));
        home.put(marker, {});
        break;
    case Planted::OthersHelper:
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        home.put(helper, halfPng());
        if (::chown(QFile::encodeName(home.at(helper)).constData(), OtherUser(), OtherUser()) != 0)
            QSKIP("giving a file to another user needs another user mapped (not so in a user namespace)");
        break;
    }
    QMap<QString, QByteArray> before = home.snapshot();

    int sayac = 1;
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    QCOMPARE(KodKaydet(picture, sayac).klasor(), home.pictures);
    const int n = sayac - 1;
    TEKMIRA_CHECK_SAVED_CODE(home.code(n), picture, "abc", 85);
    QMap<QString, QByteArray> after = home.snapshot();
    QVERIFY(after.remove("Resimler/" + Facts::kayitAdi(n)) == 1);
    if (goes == Goes::All) {
        // Gone, and the number is free again.
        QCOMPARE(home.saved(), Facts::kayitAdlari({1}));
    } else {
        if (goes == Goes::TheMarker)
            QVERIFY(before.remove(marker) == 1);
        QCOMPARE(after, before);
    }
}

namespace {
// What a file of the user's under a name like a helper's holds.
enum class Holds { Text, Megabyte, HalfPng, HugePng };
} // namespace

void TestDurableWrite::theUsersFilesNamedLikeOursStay_data()
{
    // name: the file's name in the Pictures folder; an empty one: a name
    // of a helper's exact shape, but for the last character of its check.
    QTest::addColumn<QString>("name");
    QTest::addColumn<Holds>("holds");
    QTest::addRow("notes, named like a helper") << ".tekmira-notlarim.tmp" << Holds::Text;
    QTest::addRow("an archive, named like a marker") << ".tekmira-arsiv.part" << Holds::Megabyte;
    QTest::addRow("a PNG, named like a helper") << ".tekmira-resim.tmp" << Holds::HalfPng;
    QTest::addRow("a PNG, a helper's shape but not its check") << QString() << Holds::HalfPng;
    // The name a save would give, but not what a save writes.
    QTest::addRow("notes, under a helper's name") << helperName(".tmp") << Holds::Text;
    QTest::addRow("an archive, under a marker's name") << helperName(".part") << Holds::Megabyte;
    QTest::addRow("a PNG larger than any code, under a helper's name") << helperName(".tmp") << Holds::HugePng;
    QTest::addRow("a PNG larger than any code, under a marker's name") << helperName(".part") << Holds::HugePng;
}

void TestDurableWrite::theUsersFilesNamedLikeOursStay()
{
    // A sweep removes only what a save provably made; every route sweeps.
    QFETCH(QString, name);
    QFETCH(Holds, holds);
    if (name.isEmpty()) {
        name = helperName(".tmp");
        const qsizetype last = name.size() - 5;
        name[last] = name[last] == u'a' ? u'b' : u'a';
    }
    Home home;
    const QString path = "Resimler/" + name;
    switch (holds) {
    case Holds::Text:
        home.put(path, "notlar\n");
        break;
    case Holds::Megabyte:
        home.put(path, QByteArray(1 << 20, 'x'));
        break;
    case Holds::HalfPng:
        home.put(path, halfPng());
        break;
    case Holds::HugePng: {
        home.put(path, halfPng());
        // Sparse: the size, not the bytes, is what counts.
        QFile huge(home.at(path));
        QVERIFY(huge.resize(qint64(65) << 20));
        break;
    }
    }
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    for (const auto& [route, through] : routes) {
        const QMap<QString, QByteArray> before = home.snapshot();
        int sayac = 1;
        QVERIFY2(KodKaydet(picture, sayac, PngYaz, route).basarili(), through);
        QMap<QString, QByteArray> after = home.snapshot();
        QVERIFY2(after.remove("Resimler/" + Facts::kayitAdi(sayac - 1)) == 1, through);
        QCOMPARE(after, before);
    }
}

void TestDurableWrite::aHeldFolderFailsTheSaveWithoutAWait_data()
{
    // saves: whether the route needs no lock of the folder's but for its
    // sweep, which it leaves for the next save.
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("onFat");
    QTest::addColumn<bool>("saves");
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << false << true;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << false << false;
    QTest::addRow("hidden name, renamed") << WriteRoute::HiddenRename << false << false;
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << false << false;
    QTest::addRow("left to itself, on FAT") << WriteRoute::Best << true << false;
}

void TestDurableWrite::aHeldFolderFailsTheSaveWithoutAWait()
{
    // Anyone who can open the Pictures folder can hold its lock for good
    // (flock -x ~/Resimler -c 'sleep 25'): the save, on the window's
    // thread, fails instead of waiting. The saver runs in a process of its
    // own; one that waited would not end by itself (-1).
    QFETCH(WriteRoute, route);
    QFETCH(bool, onFat);
    QFETCH(bool, saves);
    Home home;
    FuseStick stick;
    if (onFat)
        MOUNT_FAT_OR_SKIP(stick, home.pictures);
    const QMap<QString, QByteArray> before = home.snapshot();
    {
        const Fd held(::open(QFile::encodeName(home.pictures).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QVERIFY(held.valid());
        QVERIFY(LockWhole(held.get()));
        QString said;
        QCOMPARE(saveOnce(route, {}, &said), saves ? 0 : 1);
        QCOMPARE(said, saves ? home.pictures : QString());
        if (!saves)
            QCOMPARE(home.snapshot(), before);
    }
    // Once the lock is let go, the same save goes through.
    QCOMPARE(saveOnce(route, {}), 0);
    QCOMPARE(home.saved(),
             Facts::kayitAdlari(saves ? std::initializer_list<int>{1, 2} : std::initializer_list<int>{1}));
}

void TestDurableWrite::aPartPastATakenNameGoesNextSave()
{
    // The first name is taken, so the save written in place moves on to the
    // second and is killed there with an empty part under it: the next
    // save must know that part for a broken code, and the first name's
    // file for what it is, the user's.
    Home home;
    const QByteArray users = "\x89PNG\r\n\x1a\n the user's own";
    home.put("Resimler/" + Facts::kayitAdi(1), users);
    QProcessEnvironment env;
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    env.insert("TEKMIRA_KILL_AFTER_CREATE", Facts::kayitAdi(2));
    QCOMPARE(saveOnce(WriteRoute::ExclusiveCreate, {}, nullptr, env), -1);
    QCOMPARE(QFileInfo(home.code(2)).size(), 0);

    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    int sayac = 1;
    QCOMPARE(KodKaydet(picture, sayac, PngYaz, WriteRoute::ExclusiveCreate).klasor(), home.pictures);
    QCOMPARE(sayac, 3);
    QCOMPARE(home.saved(), Facts::kayitAdlari({1, 2}));
    QCOMPARE(readAll(home.code(1)), users);
    TEKMIRA_CHECK_SAVED_CODE(home.code(2), picture, "abc", 85);
}

void TestDurableWrite::eachCodeAppearsComplete_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("inPlace");    // the route writes under the final name once it is made
    QTest::addColumn<bool>("withHelper"); // the route makes a hidden helper name (or marker)
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << false << false;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << false << true;
    QTest::addRow("hidden name, renamed") << WriteRoute::HiddenRename << false << true;
    // The last resort, where nothing atomic works: the watch sees it write
    // in place, copying the marker it filled first, which stays until the
    // code is complete.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << true << true;
}

void TestDurableWrite::eachCodeAppearsComplete()
{
    QFETCH(WriteRoute, route);
    QFETCH(bool, inPlace);
    QFETCH(bool, withHelper);
    Home home;
    FolderWatch watch(home.pictures);

    int sayac = 1;
    for (int n = 1; n <= 10; ++n) {
        const QByteArray text = "kod " + QByteArray::number(n);
        const QImage picture = KareKodOlustur(QString::fromUtf8(text), n);
        bool namedWhileWriting = false;
        const auto writer = [&](QIODevice& file, const QImage& image) {
            const bool written = PngYaz(file, image) && static_cast<QFile&>(file).flush();
            namedWhileWriting = QFileInfo::exists(home.code(n)) || QFileInfo(home.code(n)).isSymLink();
            return written;
        };
        QCOMPARE(KodKaydet(picture, sayac, writer, route).klasor(), home.pictures);
        QCOMPARE(sayac, n + 1);
        // Whatever the route, no name holds the code while it is made.
        QVERIFY(!namedWhileWriting);

        const QString name = Facts::kayitAdi(n);
        const QList<FolderWatch::Event> events = watch.take();
        qsizetype appeared = -1;
        bool writtenAfter = false;
        QSet<QString> helpersMade, helpersGone;
        for (qsizetype i = 0; i < events.size(); ++i) {
            const auto& [mask, on] = events[i];
            if (on == name && appeared < 0 && (mask & (IN_CREATE | IN_MOVED_TO)))
                appeared = i;
            else if (on == name && appeared >= 0 && (mask & IN_MODIFY))
                writtenAfter = true;
            else if (on != name && on.startsWith(u'.') && (mask & IN_CREATE))
                helpersMade.insert(on);
            else if (on != name && on.startsWith(u'.') && (mask & (IN_DELETE | IN_MOVED_FROM)))
                helpersGone.insert(on);
            // (Closing the file after its rename is no write.) No other code's name is touched.
            QVERIFY2(on == name || !isCodeName(on), qPrintable(on));
        }
        QVERIFY2(appeared >= 0, qPrintable(name));
        QCOMPARE(writtenAfter, inPlace);
        QCOMPARE(helpersMade.size(), withHelper ? 1 : 0);
        QCOMPARE(helpersGone, helpersMade);
        TEKMIRA_CHECK_SAVED_CODE(home.code(n), picture, text, 4 * (17 + 4 * n) + 1);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(home.saved().size(), 10);
}

namespace {
// What a save killed part way leaves in the folder.
enum class Leftover { Nothing, Helper };
} // namespace

void TestDurableWrite::killedWhileWritingLeavesNoCode_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<Leftover>("leftover");
    QTest::addColumn<bool>("onFat");
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << Leftover::Nothing << false;
    // The kill leaves the helper no chance to go; it holds no code's name.
    QTest::addRow("hidden name") << WriteRoute::HiddenName << Leftover::Helper << false;
    QTest::addRow("hidden name, renamed") << WriteRoute::HiddenRename << Leftover::Helper << false;
    // The marker is filled before the code's name is made.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << Leftover::Helper << false;
    // The same on FAT, with the locks FUSE keeps; left to itself, the save
    // is killed while it fills the helper it then finds it cannot link.
    QTest::addRow("exclusive create, on FAT") << WriteRoute::ExclusiveCreate << Leftover::Helper << true;
    QTest::addRow("left to itself, on FAT") << WriteRoute::Best << Leftover::Helper << true;
}

void TestDurableWrite::killedWhileWritingLeavesNoCode()
{
    QFETCH(WriteRoute, route);
    QFETCH(Leftover, leftover);
    QFETCH(bool, onFat);
    Home home;
    FuseStick stick;
    if (onFat)
        MOUNT_FAT_OR_SKIP(stick, home.pictures);
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);

    // The other copy tells it has bytes on disk, then waits for its end.
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(TEKMIRA_SAVEONCE, {QString::number(int(route)), "stop-while-writing"});
    QVERIFY(other.waitForStarted());
    while (!other.canReadLine() && other.waitForReadyRead(30000)) {}
    QCOMPARE(other.readLine(), QByteArray("w\n"));

    // A save here while the other copy is still writing leaves its work alone.
    const QStringList whileWriting = home.saved();
    int sayac = 1;
    QCOMPARE(KodKaydet(picture, sayac, PngYaz, route).klasor(), home.pictures);
    QCOMPARE(sayac, 2);
    QStringList alongside = whileWriting;
    alongside.append(Facts::kayitAdi(1));
    alongside.sort();
    QCOMPARE(home.saved(), alongside);

    other.kill();
    QVERIFY(other.waitForFinished());
    QCOMPARE(other.exitStatus(), QProcess::CrashExit);

    QStringList codes, others;
    for (const QString& name : home.saved())
        (isCodeName(name) ? codes : others).append(name);
    QCOMPARE(codes, Facts::kayitAdlari({1}));
    QCOMPARE(others.size(), leftover == Leftover::Nothing ? 0 : 1);

    // The next save removes what the dead copy left.
    QCOMPARE(KodKaydet(picture, sayac, PngYaz, route).klasor(), home.pictures);
    QCOMPARE(sayac, 3);
    QCOMPARE(home.saved(), Facts::kayitAdlari({1, 2}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), picture, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(2), picture, "abc", 85);
}

namespace {
// Where a save written in place (the last resort) is killed, and what then
// holds its code's name.
enum class Killed { AsTheNameIsMade, AsTheMarkerGoes, AsTheMarkerGoesThenTheUsersFile };
} // namespace

void TestDurableWrite::killedInPlaceLeavesNoHalfCode_data()
{
    QTest::addColumn<Killed>("killed");
    // Just after the exclusive create: the name holds an empty file.
    QTest::addRow("as the code's name is made") << Killed::AsTheNameIsMade;
    // The code is complete and synced, its marker still there.
    QTest::addRow("as its marker goes") << Killed::AsTheMarkerGoes;
    // ...and the user then puts a file of their own under that name.
    QTest::addRow("as its marker goes, then a file of the user's") << Killed::AsTheMarkerGoesThenTheUsersFile;
}

void TestDurableWrite::killedInPlaceLeavesNoHalfCode()
{
    QFETCH(Killed, killed);
    Home home;
    QProcessEnvironment env;
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    if (killed == Killed::AsTheNameIsMade)
        env.insert("TEKMIRA_KILL_AFTER_CREATE", Facts::kayitAdi(1));
    else
        env.insert("TEKMIRA_KILL_AT_UNLINK", ".tekmira-");
    QCOMPARE(saveOnce(WriteRoute::ExclusiveCreate, {}, nullptr, env), -1);
    QStringList codes, others;
    for (const QString& name : home.saved())
        (isCodeName(name) ? codes : others).append(name);
    // Whatever the name holds, its marker is beside it.
    QCOMPARE(codes, Facts::kayitAdlari({1}));
    QCOMPARE(others.size(), 1);
    const QByteArray users = "\x89PNG\r\n\x1a\n the user's own";
    if (killed == Killed::AsTheMarkerGoesThenTheUsersFile) {
        QVERIFY(QFile::remove(home.code(1)));
        home.put("Resimler/" + Facts::kayitAdi(1), users);
    }

    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    int sayac = 1;
    QCOMPARE(KodKaydet(picture, sayac, PngYaz, WriteRoute::ExclusiveCreate).klasor(), home.pictures);
    // Only the empty part goes, and its number is free again; a complete
    // code, and a file that is not the code, stay.
    const int number = killed == Killed::AsTheNameIsMade ? 1 : 2;
    QCOMPARE(sayac, number + 1);
    const QStringList expected
        = Facts::kayitAdlari(number == 2 ? std::initializer_list<int>{1, 2} : std::initializer_list<int>{1});
    QCOMPARE(home.saved(), expected);
    if (killed == Killed::AsTheMarkerGoesThenTheUsersFile)
        QCOMPARE(readAll(home.code(1)), users);
    else
        TEKMIRA_CHECK_SAVED_CODE(home.code(1), picture, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(number), picture, "abc", 85);
}

void TestDurableWrite::savesOnFat_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("saves");
    // FAT has neither unnamed files nor links: the two stronger routes are
    // refused, and the save left to itself falls through to the last one.
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << false;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << false;
    // Nor renames that never replace, through FUSE (the kernel's own vfat has them).
    QTest::addRow("hidden name, renamed") << WriteRoute::HiddenRename << false;
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << true;
    QTest::addRow("left to itself") << WriteRoute::Best << true;
}

void TestDurableWrite::savesOnFat()
{
    QFETCH(WriteRoute, route);
    QFETCH(bool, saves);
    Home home;
    FuseStick stick;
    MOUNT_FAT_OR_SKIP(stick, home.pictures);
    {
        // A code from an earlier run holds the first name.
        QFile earlier(home.code(1));
        QVERIFY(earlier.open(QIODevice::NewOnly) && earlier.write("earlier") == 7);
    }

    const QImage picture = KareKodOlustur(QStringLiteral("USB"), 1);
    const QMap<QString, QByteArray> before = home.snapshot();
    int sayac = 1;
    if (saves) {
        QCOMPARE(KodKaydet(picture, sayac, PngYaz, route).klasor(), home.pictures);
        QCOMPARE(KodKaydet(picture, sayac, PngYaz, route).klasor(), home.pictures);
        QCOMPARE(sayac, 4);
        QCOMPARE(home.saved(), Facts::kayitAdlari({1, 2, 3}));
        QCOMPARE(readAll(home.code(1)), QByteArray("earlier"));
        TEKMIRA_CHECK_SAVED_CODE(home.code(2), picture, "USB", 85);
        TEKMIRA_CHECK_SAVED_CODE(home.code(3), picture, "USB", 85);
    } else {
        QVERIFY(!KodKaydet(picture, sayac, PngYaz, route).basarili());
        QCOMPARE(sayac, 1);
        QCOMPARE(home.snapshot(), before);
    }
}

void TestDurableWrite::aFullFatFolderFailsTheSave_data()
{
    // Short names a full FAT root folder is given room for again: a short
    // name takes two of its entries, each name of a save's three.
    QTest::addColumn<int>("freed");
    QTest::addRow("no room") << 0;
    QTest::addRow("room for the marker, not the code") << 2;
}

void TestDurableWrite::aFullFatFolderFailsTheSave()
{
    QFETCH(int, freed);
    Home home;
    FuseStick stick;
    MOUNT_FAT_OR_SKIP(stick, home.pictures);
    // FAT's root folder has a fixed number of entries, and fusefat refuses
    // a name past them (EPERM). Long names fill it in a few steps, short
    // ones the rest.
    QStringList fillers;
    for (const int padding : {240, 0}) {
        for (;;) {
            QFile filler(home.pictures + QStringLiteral("/F%1").arg(fillers.size()) + QString(padding, u'f'));
            if (!filler.open(QIODevice::NewOnly))
                break;
            fillers << filler.fileName();
        }
    }
    QVERIFY(fillers.size() > freed && fillers.constLast().size() < 240);
    for (int n = 0; n < freed; ++n)
        QVERIFY(QFile::remove(fillers.takeLast()));
    const QMap<QString, QByteArray> before = home.snapshot();
    int sayac = 1;
    QVERIFY(!KodKaydet(KareKodOlustur(QStringLiteral("abc"), 1), sayac, PngYaz).basarili());
    QCOMPARE(sayac, 1);
    // Neither a part of the code nor its marker.
    QCOMPARE(home.snapshot(), before);
}

void TestDurableWrite::copiesSavingAtOnceThroughFuse_data()
{
    QTest::addColumn<FuseStick::Kind>("kind");
    QTest::addColumn<int>("copies");
    // Each copy's markers and codes beside the others', in FAT's root
    // folder: a folder below outgrows its first cluster by the twentieth
    // code, and fusefat, growing a folder while names in it come and go,
    // may write one entry twice (fsck.fat: "Duplicate directory entry");
    // from then on every name made in that folder fails (ENOENT), and so
    // does every save there, cleanly. That damage is fusefat's own.
    QTest::addRow("FAT, three copies") << FuseStick::Fat << 3;
    // FUSE may count a helper open a moment after its close, and keeps the
    // name removed then as a ".fuse_hidden" link to the code.
    QTest::addRow("ext4, one copy") << FuseStick::Ext4 << 1;
    QTest::addRow("ext4, three copies") << FuseStick::Ext4 << 3;
}

void TestDurableWrite::copiesSavingAtOnceThroughFuse()
{
    QFETCH(FuseStick::Kind, kind);
    QFETCH(int, copies);
    Home home;
    FuseStick stick;
    MOUNT_OR_SKIP(stick, kind, home.pictures);
    const int each = 20;
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int copy = 0; copy < copies; ++copy) {
        savers.push_back(std::make_unique<QProcess>());
        savers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        savers.back()->start(TEKMIRA_SAVEONCE,
                             {QString::number(int(WriteRoute::Best)), QStringLiteral("times=%1").arg(each)});
    }
    for (const auto& saver : savers) {
        QVERIFY(saver->waitForFinished(120000));
        QCOMPARE(saver->exitStatus(), QProcess::NormalExit);
        // 0: every save of the copy went through.
        QCOMPARE(saver->exitCode(), 0);
    }
    // Every code, and nothing but the codes.
    QSet<QString> expected;
    for (int n = 1; n <= copies * each; ++n)
        expected.insert(Facts::kayitAdi(n));
    const QStringList saved = home.saved();
    QCOMPARE(QSet<QString>(saved.cbegin(), saved.cend()), expected);
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    for (int n = 1; n <= copies * each && !QTest::currentTestFailed(); ++n)
        TEKMIRA_CHECK_SAVED_CODE(home.code(n), picture, "abc", 85);
}

// The routes that make a helper on FUSE, each saved and failed part way
// (fuse2fs has no renames that never replace); FAT's exclusive create
// forced, besides FAT left to itself, where asked.
static void addFuseHelperRows(bool fatExclusiveCreate)
{
    QTest::addColumn<FuseStick::Kind>("kind");
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("saves");
    for (const bool saves : {true, false}) {
        const char* how = saves ? "saved" : "failed";
        QTest::addRow("ext4, hidden name, %s", how) << FuseStick::Ext4 << WriteRoute::HiddenName << saves;
        QTest::addRow("ext4, exclusive create, %s", how) << FuseStick::Ext4 << WriteRoute::ExclusiveCreate << saves;
        if (fatExclusiveCreate)
            QTest::addRow("FAT, exclusive create, %s", how) << FuseStick::Fat << WriteRoute::ExclusiveCreate << saves;
        QTest::addRow("FAT, left to itself, %s", how) << FuseStick::Fat << WriteRoute::Best << saves;
    }
}

void TestDurableWrite::nothingHiddenStaysThroughFuse_data()
{
    // FUSE keeps a name removed while the file is open as a ".fuse_hidden"
    // file of its own: each helper must be closed before its name goes, on
    // every route that makes one, when the save goes through and when it
    // fails part way.
    addFuseHelperRows(true);
}

void TestDurableWrite::nothingHiddenStaysThroughFuse()
{
    QFETCH(FuseStick::Kind, kind);
    QFETCH(WriteRoute, route);
    QFETCH(bool, saves);
    Home home;
    FuseStick stick;
    MOUNT_OR_SKIP(stick, kind, home.pictures);
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    // A disk that fills as the code is half written.
    const PngYazici halfway = [](QIODevice& file, const QImage& image) {
        writeHalfPng(file, image);
        return false;
    };
    int sayac = 1;
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(KodKaydet(picture, sayac, saves ? PngYaz : halfway, route).basarili(), saves);
    QCOMPARE(home.saved(), saves ? Facts::kayitAdlari({1, 2, 3}) : QStringList());
    for (int n = 1; saves && n <= 3; ++n)
        TEKMIRA_CHECK_SAVED_CODE(home.code(n), picture, "abc", 85);
}

void TestDurableWrite::nothingHiddenWhileAHelperGoesThroughFuse_data()
{
    // fuse2fs drops a ".fuse_hidden" file as soon as the last descriptor
    // to it closes, so after the save nothing shows that the helper's name
    // went while it was open: the saver stops as it is about to close each
    // helper, and the folder is looked at then, as a file manager open on
    // it meanwhile would show it. (Just after the removal would not do:
    // FUSE may count a helper open for a moment after its close, and the
    // save then removes the hidden name it leaves.)
    addFuseHelperRows(false);
}

void TestDurableWrite::nothingHiddenWhileAHelperGoesThroughFuse()
{
    QFETCH(FuseStick::Kind, kind);
    QFETCH(WriteRoute, route);
    QFETCH(bool, saves);
    Home home;
    FuseStick stick;
    MOUNT_OR_SKIP(stick, kind, home.pictures);
    const QString log = home.at("calls.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert("TEKMIRA_SYSCALL_LOG", log);
    env.insert("TEKMIRA_STOP_AT_CLOSE", ".tekmira-");
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    QProcess saver;
    saver.setProcessEnvironment(env);
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QString::number(int(route))};
    if (!saves)
        arguments << QStringLiteral("fail-while-writing");
    saver.start(TEKMIRA_SAVEONCE, arguments);
    QVERIFY(saver.waitForStarted());
    const auto pid = pid_t(saver.processId());
    // Only while it runs: once it has ended, its id may be anyone's.
    const auto goOn = qScopeGuard([&] {
        if (saver.state() != QProcess::NotRunning) {
            ::kill(pid, SIGCONT);
            saver.kill();
            saver.waitForFinished(30000);
        }
    });
    const QString state = QStringLiteral("/proc/%1/stat").arg(pid);
    // The closes of the saver's helpers so far, as it noted each just
    // before it stopped.
    const auto closes = [&] {
        const QList<QByteArray> calls = readAll(log).split('\n');
        return std::count_if(calls.cbegin(), calls.cend(),
                             [](const QByteArray& call) { return call.startsWith("close .tekmira-"); });
    };
    qsizetype seen = 0;
    for (;;) {
        QTRY_VERIFY_WITH_TIMEOUT(
            saver.state() == QProcess::NotRunning || (closes() > seen && readAll(state).contains(") T ")), 30000);
        if (saver.state() == QProcess::NotRunning)
            break;
        ++seen;
        // Stopped with its helper still open: were its name removed
        // already, FUSE would show the helper here under a name of its own.
        const QStringList there = home.saved();
        QVERIFY2(std::none_of(there.cbegin(), there.cend(),
                              [](const QString& name) { return name.startsWith(QLatin1StringView(".fuse_hidden")); }),
                 qPrintable(there.join(u' ')));
        QCOMPARE(::kill(pid, SIGCONT), 0);
    }
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    // 0: saved, 1: the save said it failed.
    QCOMPARE(saver.exitCode(), saves ? 0 : 1);
    // A helper was closed (the hidden copy or the marker; on FAT also those
    // of the routes it cannot take), so the folder was looked at.
    QVERIFY(seen > 0);
    QFile::remove(log);
    QCOMPARE(home.saved(), saves ? Facts::kayitAdlari({1}) : QStringList());
    if (saves)
        TEKMIRA_CHECK_SAVED_CODE(home.code(1), KareKodOlustur(QStringLiteral("abc"), 1), "abc", 85);
}

void TestDurableWrite::aFileSizeLimitFailsTheSave_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<int>("limit");
    for (const auto& [route, through] : routes) {
        QTest::addRow("ulimit -f 0, %s", through) << route << 0;
        // The first bytes go to disk, the rest cannot.
        QTest::addRow("100 bytes, %s", through) << route << 100;
    }
}

void TestDurableWrite::aFileSizeLimitFailsTheSave()
{
    QFETCH(WriteRoute, route);
    QFETCH(int, limit);
    Home home;
    const QMap<QString, QByteArray> before = home.snapshot();
    // With SIGXFSZ ignored, as the program has it, a write past the limit
    // fails (EFBIG): 1, the save said it failed.
    QString said;
    QCOMPARE(saveOnce(route, {QStringLiteral("file-size-limit=%1").arg(limit)}, &said), 1);
    QCOMPARE(said, QString());
    QCOMPARE(home.snapshot(), before);
}

QTEST_MAIN(TestDurableWrite)
#include "tst_durablewrite.moc"
