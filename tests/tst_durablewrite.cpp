// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "DurableWrite.h"
#include "KareKod.h"
#include "KodKaydet.h"
#include "Oracle.h"
#include "PicturesHome.h"
#include "SavedCode.h"

#include <QBuffer>
#include <QDir>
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
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A real FAT file system, a USB stick's, mounted through FUSE over a
// folder for the life of the value.
class FatStick {
public:
    enum Mounted { Yes, PackageMissing, Refused };

    // why: what stands in the way, when it is not mounted.
    Mounted mount(const QString& on, QByteArray& why)
    {
        const QString mkfs = QStandardPaths::findExecutable("mkfs.fat", {"/usr/sbin", "/sbin"});
        const QString fusefat = QStandardPaths::findExecutable("fusefat");
        fusermount_ = QStandardPaths::findExecutable("fusermount");
        QStringList missing;
        if (mkfs.isEmpty())
            missing << "mkfs.fat (dosfstools)";
        if (fusefat.isEmpty())
            missing << "fusefat";
        if (fusermount_.isEmpty())
            missing << "fusermount (fuse3)";
        if (!missing.isEmpty()) {
            why = "needs " + missing.join(", ").toUtf8();
            return PackageMissing;
        }
        const QString image = disk_.filePath("stick.img");
        QFile file(image);
        if (!disk_.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(4 << 20) || !run(mkfs, {image})) {
            why = "cannot make the FAT image";
            return Refused;
        }
        // fusefat says nothing when the kernel refuses the mount (no rights
        // to /dev/fuse, a user namespace that owns no mounts): the folder is
        // then still on the file system it was on.
        const dev_t before = deviceOf(on);
        if (!run(fusefat, {"-o", "rw+", image, on}) || deviceOf(on) == before) {
            why = "FUSE does not mount here (no rights to /dev/fuse, or a user namespace without mounts)";
            return Refused;
        }
        mounted_ = on;
        return Yes;
    }

    FatStick() = default;
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;
    ~FatStick()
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

// Mounts stick over folder, or ends the test: skipped, but failed under CI
// when one of the project's own test packages is missing (CI installs them).
#define MOUNT_FAT_OR_SKIP(stick, folder)                                                                               \
    do {                                                                                                               \
        QByteArray why;                                                                                                \
        const FatStick::Mounted mounted = (stick).mount(folder, why);                                                  \
        if (mounted == FatStick::PackageMissing && !qEnvironmentVariableIsEmpty("CI"))                                 \
            QFAIL(why.constData());                                                                                    \
        if (mounted != FatStick::Yes)                                                                                  \
            QSKIP(why.constData());                                                                                    \
    } while (false)

bool isCodeName(const QString& name)
{
    static const QStringList around = Oracle::KayitAdiKalibi.split(QStringLiteral("%1"));
    static const QRegularExpression code(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(around.first()) + QStringLiteral("[0-9]+")
                                            + QRegularExpression::escape(around.last())));
    return code.match(name).hasMatch();
}

// Half of a real PNG, flushed, so bytes are on disk.
void writeHalfPng(QIODevice& file, const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    file.write(png.left(png.size() / 2));
    static_cast<QFile&>(file).flush();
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

class TestDurableWrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyFailureLeavesNothing_data();
    void everyFailureLeavesNothing();
    void picturesFolderAsNamed_data();
    void picturesFolderAsNamed();
    void writableButUnreadableFolder_data();
    void writableButUnreadableFolder();
    void eachRouteSyncsBeforeNaming_data();
    void eachRouteSyncsBeforeNaming();
    void helperLeftByAFailedRemovalGoesNextSave();
    void onlyWhatADeadSaveLeftGoes_data();
    void onlyWhatADeadSaveLeftGoes();
    void eachCodeAppearsComplete_data();
    void eachCodeAppearsComplete();
    void killedWhileWritingLeavesNoCode_data();
    void killedWhileWritingLeavesNoCode();
    void savesOnFat_data();
    void savesOnFat();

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

void TestDurableWrite::cleanup()
{
    ForceWriteRoute(WriteRoute::Best);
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
    ForceWriteRoute(route);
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
    const KayitSonucu sonuc = KodKaydet(picture, sayac, yazici);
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

void TestDurableWrite::picturesFolderAsNamed_data()
{
    // entry: the bytes of XDG_PICTURES_DIR; folders: made in the home;
    // saved: the folder the code goes into, relative to the home (null:
    // the save fails).
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QList<QByteArray>>("folders");
    QTest::addColumn<QByteArray>("saved");
    const QList<QByteArray> resimler{"Resimler"};
    QTest::addRow("trailing slashes") << QByteArray("$HOME/Resimler//") << resimler << QByteArray("Resimler");
    QTest::addRow("a dot on the way") << QByteArray("$HOME/./Resimler") << resimler << QByteArray("Resimler");
    QTest::addRow("a double slash") << QByteArray("$HOME//Resimler") << resimler << QByteArray("Resimler");
    // Latin-1, not UTF-8: the lookup cannot give the name as the settings
    // have it, so no save goes anywhere, least of all into a look-alike.
    QTest::addRow("not UTF-8") << QByteArray("$HOME/caf\xe9") << QList<QByteArray>{"caf\xe9"} << QByteArray();
    QTest::addRow("not UTF-8, beside its look-alike")
        << QByteArray("$HOME/caf\xe9") << QList<QByteArray>{"caf\xe9", "caf\xef\xbf\xbd"} << QByteArray();
}

void TestDurableWrite::picturesFolderAsNamed()
{
    QFETCH(QByteArray, entry);
    QFETCH(QList<QByteArray>, folders);
    QFETCH(QByteArray, saved);
    Home home(QString{});
    const QByteArray base = QFile::encodeName(home.path) + '/';
    QVERIFY(QDir(home.path).mkdir(".config"));
    home.put(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + entry + "\"\n");
    for (const QByteArray& folder : folders)
        QCOMPARE(::mkdir((base + folder).constData(), 0700), 0);
    // QTemporaryDir cannot remove names that are not UTF-8.
    const auto remove = qScopeGuard([&] {
        for (const QByteArray& folder : folders) {
            for (const QByteArray& name : entriesIn(base + folder))
                ::unlink((base + folder + '/' + name).constData());
            ::rmdir((base + folder).constData());
        }
    });

    int sayac = 1;
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    const KayitSonucu sonuc = KodKaydet(picture, sayac);
    QCOMPARE(sonuc.klasor(), saved.isNull() ? QString() : QFile::decodeName(base + saved));
    QCOMPARE(sayac, saved.isNull() ? 1 : 2);
    for (const QByteArray& folder : folders)
        QCOMPARE(entriesIn(base + folder),
                 folder == saved ? QList<QByteArray>{QFile::encodeName(Oracle::kayitAdi(1))} : QList<QByteArray>());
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
QList<QByteArray> recordedSave(const Home& home, WriteRoute route, const QByteArray& failUnlink = {})
{
    const QString log = home.at("calls.log");
    QProcessEnvironment env;
    env.insert("LD_PRELOAD", TEKMIRA_SYSCALLLOG);
    env.insert("TEKMIRA_SYSCALL_LOG", log);
    env.insert("TEKMIRA_FAIL_UNLINK", QString::fromUtf8(failUnlink));
    // A sanitized saver: its runtime is not the first library loaded.
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    if (saveOnce(route, {}, nullptr, env) != 0)
        return {};
    QList<QByteArray> calls = readAll(log).split('\n');
    calls.removeAll(QByteArray());
    QFile::remove(log);
    return calls;
}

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
    QCOMPARE(home.saved(), QStringList{Oracle::kayitAdi(1)});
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
    // its marker.
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<QByteArray>("naming");
    QTest::addColumn<QByteArray>("made"); // the call that tells the file's inode
    const QByteArray named = "name " + Oracle::kayitAdi(1).toUtf8() + ' ';
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << named << named;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << named << named;
    QTest::addRow("hidden name, renamed") << WriteRoute::HiddenRename << named << named;
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << QByteArray("unlink .tekmira-")
                                      << "create " + Oracle::kayitAdi(1).toUtf8() + ' ';
}

void TestDurableWrite::eachRouteSyncsBeforeNaming()
{
    QFETCH(WriteRoute, route);
    QFETCH(QByteArray, naming);
    QFETCH(QByteArray, made);
    Home home;
    const QList<QByteArray> calls = recordedSave(home, route);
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
    QCOMPARE(::stat(QFile::encodeName(home.pictures).constData(), &folder), 0);

    // The file's bytes are on disk before it counts as a code...
    const qsizetype fileSynced = indexOf(calls, "fsync " + inode + " file");
    QVERIFY2(fileSynced >= 0 && fileSynced < namedAt, record.constData());
    // ...and its name is, before the save says it saved.
    const qsizetype reported = indexOf(calls, "reported ");
    QCOMPARE(reported, calls.size() - 1);
    QCOMPARE(calls[reported], QByteArray("reported 1"));
    const qsizetype folderSynced
        = indexOf(calls, "fsync " + QByteArray::number(quint64(folder.st_ino)) + " dir", namedAt);
    QVERIFY2(folderSynced > namedAt && folderSynced < reported, record.constData());
}

void TestDurableWrite::helperLeftByAFailedRemovalGoesNextSave()
{
    Home home;
    QVERIFY(!recordedSave(home, WriteRoute::HiddenName, ".tekmira-").isEmpty());
    const QStringList left = home.saved();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[1], Oracle::kayitAdi(1));
    QVERIFY2(left[0].startsWith(".tekmira-") && left[0].endsWith(".tmp"), qPrintable(left[0]));

    ForceWriteRoute(WriteRoute::HiddenName);
    int sayac = 1;
    QCOMPARE(KodKaydet(KareKodOlustur(QStringLiteral("abc"), 1), sayac).klasor(), home.pictures);
    QCOMPARE(home.saved(), Oracle::kayitAdlari({1, 2}));
}

namespace {
// What is planted in the Pictures folder before a save, as a dead copy (or
// something else) left it.
enum class Planted { Helper, Marker, MarkedCode, HelperFolder, HelperLink, MarkedFolder };
} // namespace

void TestDurableWrite::onlyWhatADeadSaveLeftGoes_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("goes");
    QTest::addRow("a helper") << Planted::Helper << true;
    QTest::addRow("a marker whose code is gone") << Planted::Marker << true;
    QTest::addRow("a half code and its marker") << Planted::MarkedCode << true;
    // Only plain files: whatever else has such a name is not ours.
    QTest::addRow("a folder with a helper's name") << Planted::HelperFolder << false;
    QTest::addRow("a link with a helper's name") << Planted::HelperLink << false;
    QTest::addRow("a marker naming a folder") << Planted::MarkedFolder << false;
}

void TestDurableWrite::onlyWhatADeadSaveLeftGoes()
{
    QFETCH(Planted, planted);
    QFETCH(bool, goes);
    Home home;
    const QString helper = QStringLiteral("Resimler/.tekmira-olu.tmp");
    const QString marker = QStringLiteral("Resimler/.tekmira-olu-1.part");
    const QString code = "Resimler/" + Oracle::kayitAdi(1);
    home.put("elsewhere.png", "not the code's");
    switch (planted) {
    case Planted::Helper:
        home.put(helper, "half");
        break;
    case Planted::MarkedCode:
        home.put(code, "\x89PNG half");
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
    }
    const QMap<QString, QByteArray> before = home.snapshot();

    int sayac = 1;
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);
    QCOMPARE(KodKaydet(picture, sayac).klasor(), home.pictures);
    const int n = sayac - 1;
    TEKMIRA_CHECK_SAVED_CODE(home.code(n), picture, "abc", 85);
    if (goes) {
        // Gone, and the number is free again.
        QCOMPARE(home.saved(), QStringList{Oracle::kayitAdi(1)});
    } else {
        QMap<QString, QByteArray> after = home.snapshot();
        QVERIFY(after.remove("Resimler/" + Oracle::kayitAdi(n)) == 1);
        QCOMPARE(after, before);
    }
}

void TestDurableWrite::eachCodeAppearsComplete_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("inPlace");    // the route writes under the final name
    QTest::addColumn<bool>("withHelper"); // the route makes a hidden helper name (or marker)
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << false << false;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << false << true;
    QTest::addRow("hidden name, renamed") << WriteRoute::HiddenRename << false << true;
    // The last resort, where nothing atomic works: the watch sees it write
    // in place, with a marker beside it until it is complete.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << true << true;
}

void TestDurableWrite::eachCodeAppearsComplete()
{
    QFETCH(WriteRoute, route);
    QFETCH(bool, inPlace);
    QFETCH(bool, withHelper);
    ForceWriteRoute(route);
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
        QCOMPARE(KodKaydet(picture, sayac, writer).klasor(), home.pictures);
        QCOMPARE(sayac, n + 1);
        QCOMPARE(namedWhileWriting, inPlace);

        const QString name = Oracle::kayitAdi(n);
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
enum class Leftover { Nothing, Helper, HalfCode };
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
    // What the others exist to prevent, so the check is seen to catch it;
    // its marker tells it for a broken code.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << Leftover::HalfCode << false;
    // The same on FAT, with the locks FUSE keeps; left to itself, the save
    // is killed while it fills the helper it then finds it cannot link.
    QTest::addRow("exclusive create, on FAT") << WriteRoute::ExclusiveCreate << Leftover::HalfCode << true;
    QTest::addRow("left to itself, on FAT") << WriteRoute::Best << Leftover::Helper << true;
}

void TestDurableWrite::killedWhileWritingLeavesNoCode()
{
    QFETCH(WriteRoute, route);
    QFETCH(Leftover, leftover);
    QFETCH(bool, onFat);
    ForceWriteRoute(route);
    Home home;
    FatStick stick;
    if (onFat)
        MOUNT_FAT_OR_SKIP(stick, home.pictures);
    const QImage picture = KareKodOlustur(QStringLiteral("abc"), 1);

    int inside[2];
    QCOMPARE(::pipe2(inside, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The saving process: it tells it has bytes on disk, then waits for its end.
        ::close(inside[0]);
        int sayac = 1;
        KodKaydet(picture, sayac, [&](QIODevice& file, const QImage& image) -> bool {
            writeHalfPng(file, image);
            ::fsync(static_cast<QFile&>(file).handle());
            if (::write(inside[1], "w", 1) != 1)
                ::_exit(3);
            for (;;)
                ::pause();
        });
        ::_exit(2);
    }
    ::close(inside[1]);
    char byte = 0;
    const bool wasWriting = ::read(inside[0], &byte, 1) == 1;
    ::close(inside[0]);
    auto killed = qScopeGuard([&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });

    // A save here while the other copy is still writing leaves its work alone.
    const QStringList whileWriting = home.saved();
    int sayac = 1;
    QCOMPARE(KodKaydet(picture, sayac).klasor(), home.pictures);
    const int mine = leftover == Leftover::HalfCode ? 2 : 1;
    QCOMPARE(sayac, mine + 1);
    QStringList alongside = whileWriting;
    alongside.append(Oracle::kayitAdi(mine));
    alongside.sort();
    QCOMPARE(home.saved(), alongside);

    killed.dismiss();
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(wasWriting);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    QStringList codes, others;
    for (const QString& name : home.saved())
        (isCodeName(name) ? codes : others).append(name);
    QStringList expected{Oracle::kayitAdi(mine)};
    if (leftover == Leftover::HalfCode)
        expected.prepend(Oracle::kayitAdi(1));
    QCOMPARE(codes, expected);
    QCOMPARE(others.size(), leftover == Leftover::Nothing ? 0 : 1);
    if (leftover == Leftover::HalfCode) {
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        const QByteArray half = readAll(home.code(1));
        QVERIFY(half.size() < png.size() && png.startsWith(half));
    }

    // The next save removes what the dead copy left, and its number is free again.
    sayac = 1;
    QCOMPARE(KodKaydet(picture, sayac).klasor(), home.pictures);
    QCOMPARE(sayac, 3 - mine + 1);
    QCOMPARE(home.saved(), Oracle::kayitAdlari({1, 2}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), picture, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(2), picture, "abc", 85);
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
    FatStick stick;
    MOUNT_FAT_OR_SKIP(stick, home.pictures);
    {
        // A code from an earlier run holds the first name.
        QFile earlier(home.code(1));
        QVERIFY(earlier.open(QIODevice::NewOnly) && earlier.write("earlier") == 7);
    }

    ForceWriteRoute(route);
    const QImage picture = KareKodOlustur(QStringLiteral("USB"), 1);
    const QMap<QString, QByteArray> before = home.snapshot();
    int sayac = 1;
    if (saves) {
        QCOMPARE(KodKaydet(picture, sayac).klasor(), home.pictures);
        QCOMPARE(KodKaydet(picture, sayac).klasor(), home.pictures);
        QCOMPARE(sayac, 4);
        QCOMPARE(home.saved(), Oracle::kayitAdlari({1, 2, 3}));
        QCOMPARE(readAll(home.code(1)), QByteArray("earlier"));
        TEKMIRA_CHECK_SAVED_CODE(home.code(2), picture, "USB", 85);
        TEKMIRA_CHECK_SAVED_CODE(home.code(3), picture, "USB", 85);
    } else {
        QVERIFY(!KodKaydet(picture, sayac).basarili());
        QCOMPARE(sayac, 1);
        QCOMPARE(home.snapshot(), before);
    }
}

QTEST_MAIN(TestDurableWrite)
#include "tst_durablewrite.moc"
