#include "DurableWrite.h"
#include "KareKod.h"
#include "KodKaydet.h"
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

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <sys/inotify.h>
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

bool isCodeName(const QString& name)
{
    static const QRegularExpression code(QStringLiteral("^QR Kodu\\([0-9]+\\)\\.png$"));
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

void TestDurableWrite::eachCodeAppearsComplete_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("inPlace");    // the route writes under the final name
    QTest::addColumn<bool>("withHelper"); // the route writes under a hidden helper name
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << false << false;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << false << true;
    // The last resort, where links are impossible: the watch sees it write in place.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << true << false;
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

        const QString name = QStringLiteral("QR Kodu(%1).png").arg(n);
        const QList<FolderWatch::Event> events = watch.take();
        qsizetype appeared = -1;
        bool writtenAfter = false;
        QSet<QString> helpersMade, helpersGone;
        for (qsizetype i = 0; i < events.size(); ++i) {
            const auto& [mask, on] = events[i];
            if (on == name && appeared < 0 && (mask & (IN_CREATE | IN_MOVED_TO)))
                appeared = i;
            else if (on == name && appeared >= 0 && (mask & (IN_MODIFY | IN_CLOSE_WRITE)))
                writtenAfter = true;
            else if (on != name && on.startsWith(u'.') && (mask & IN_CREATE))
                helpersMade.insert(on);
            else if (on != name && on.startsWith(u'.') && (mask & IN_DELETE))
                helpersGone.insert(on);
            // No other code's name is touched.
            QVERIFY2(on == name || !isCodeName(on), qPrintable(on));
        }
        QVERIFY2(appeared >= 0, qPrintable(name));
        QCOMPARE(writtenAfter, inPlace);
        QCOMPARE(helpersMade.size(), withHelper ? 1 : 0);
        QCOMPARE(helpersGone, helpersMade);
        checkSavedCode(home.code(n), picture, text, 4 * (17 + 4 * n) + 1);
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
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << Leftover::Nothing;
    // The kill leaves the helper no chance to go; it holds no code's name.
    QTest::addRow("hidden name") << WriteRoute::HiddenName << Leftover::Helper;
    // What the other two exist to prevent, so the check is seen to catch it.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << Leftover::HalfCode;
}

void TestDurableWrite::killedWhileWritingLeavesNoCode()
{
    QFETCH(WriteRoute, route);
    QFETCH(Leftover, leftover);
    ForceWriteRoute(route);
    Home home;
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
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(wasWriting);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    QStringList codes, others;
    for (const QString& name : home.saved())
        (isCodeName(name) ? codes : others).append(name);
    QCOMPARE(codes, leftover == Leftover::HalfCode ? QStringList{"QR Kodu(1).png"} : QStringList());
    QCOMPARE(others.size(), leftover == Leftover::Helper ? 1 : 0);
    if (leftover == Leftover::HalfCode) {
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
        const QByteArray half = readAll(home.code(1));
        QVERIFY(half.size() < png.size() && png.startsWith(half));
    }

    // The next run's first save is not pushed past a broken file.
    int sayac = 1;
    QCOMPARE(KodKaydet(picture, sayac).klasor(), home.pictures);
    QCOMPARE(sayac, leftover == Leftover::HalfCode ? 3 : 2);
}

void TestDurableWrite::savesOnFat_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("saves");
    // FAT has neither unnamed files nor links: the two stronger routes are
    // refused, and the save left to itself falls through to the last one.
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << false;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << false;
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << true;
    QTest::addRow("left to itself") << WriteRoute::Best << true;
}

void TestDurableWrite::savesOnFat()
{
    QFETCH(WriteRoute, route);
    QFETCH(bool, saves);
    // A real FAT file system, a USB stick's, mounted through FUSE.
    const QString mkfs = QStandardPaths::findExecutable("mkfs.fat", {"/usr/sbin", "/sbin"});
    const QString fusefat = QStandardPaths::findExecutable("fusefat");
    const QString fusermount = QStandardPaths::findExecutable("fusermount");
    if (mkfs.isEmpty() || fusefat.isEmpty() || fusermount.isEmpty())
        QSKIP("needs mkfs.fat (dosfstools) and fusefat");
    QTemporaryDir disk;
    QVERIFY(disk.isValid());
    const QString image = disk.filePath("stick.img");
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(4 << 20));
    }
    QVERIFY(run(mkfs, {image}));
    Home home;
    if (!run(fusefat, {"-o", "rw+", image, home.pictures}))
        QSKIP("FUSE does not mount here");
    const auto unmount = qScopeGuard([&] { run(fusermount, {"-u", home.pictures}); });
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
        QCOMPARE(home.saved(), QStringList({"QR Kodu(1).png", "QR Kodu(2).png", "QR Kodu(3).png"}));
        QCOMPARE(readAll(home.code(1)), QByteArray("earlier"));
        checkSavedCode(home.code(2), picture, "USB", 85);
        checkSavedCode(home.code(3), picture, "USB", 85);
    } else {
        QVERIFY(!KodKaydet(picture, sayac).basarili());
        QCOMPARE(sayac, 1);
        QCOMPARE(home.snapshot(), before);
    }
}

QTEST_MAIN(TestDurableWrite)
#include "tst_durablewrite.moc"
