#include "Decoders.h"
#include "DurableWrite.h"
#include "KareKod.h"
#include "KodKaydet.h"
#include "MainWindowDriver.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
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

// A home of its own for each case, found by the real folder lookup through
// HOME and XDG_CONFIG_HOME. By default the desktop names "Resimler" (with a
// trailing slash, as user-dirs.dirs may) and the folder is there.
struct Home {
    QTemporaryDir dir;
    QString path = dir.path();
    QString pictures = path + QStringLiteral("/Resimler");

    Home() : Home(QStringLiteral("$HOME/Resimler/"))
    {
        if (!QDir(path).mkdir("Resimler"))
            qFatal("cannot make the Pictures folder");
    }

    // entry: the value of XDG_PICTURES_DIR; a null string writes no
    // user-dirs.dirs at all. Nothing is created in the home.
    explicit Home(const QString& entry)
    {
        if (!dir.isValid())
            qFatal("no temporary folder");
        qputenv("HOME", QFile::encodeName(path));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + "/.config"));
        if (entry.isNull())
            return;
        QDir(path).mkdir(".config");
        put(".config/user-dirs.dirs", "# written by the test\nXDG_PICTURES_DIR=\"" + entry.toUtf8() + "\"\n");
    }

    QString at(const QString& relative) const { return path + u'/' + relative; }
    QString code(int n) const { return pictures + QStringLiteral("/QR Kodu(%1).png").arg(n); }

    void put(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(at(relative));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(relative));
    }

    // Everything under the home: kind and content of each entry, links unfollowed.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> entries;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QByteArray what;
            if (info.isSymLink()) {
                what = "link " + QFile::encodeName(info.symLinkTarget());
            } else if (info.isDir()) {
                what = "folder";
            } else {
                QFile file(info.filePath());
                if (!file.open(QIODevice::ReadOnly))
                    qFatal("cannot read %s", qPrintable(info.filePath()));
                what = "file " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            }
            entries.insert(QDir(path).relativeFilePath(info.filePath()), what);
        }
        return entries;
    }
};

const QString failed = QStringLiteral("Kaydetme başarısız");

// What already holds a code's name in the folder: a file from an earlier
// run, a folder, a link to nothing, a link to a file outside the folder.
enum class Holder { Code, Folder, Dangling, Link };
struct Taken {
    int number;
    Holder holder;
};
// What makes a save fail through the window.
enum class Failure { EmptyText, NoImage, NoFolder };
// What is at the Pictures folder named; DeepFolder is a folder so deep that
// no file name fits below it.
enum class There { Nothing, Folder, File, DeepFolder };
// How the file system takes the write.
enum class Writer { Png, Refuses, Halfway, Throws };

QString succeeded(const QString& folder)
{
    return QStringLiteral("Kaydetme başarılı(Kaydedilen yol: ") + folder + u')';
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks one saved file against the picture the window showed for text:
// a 1-bit or 8-bit grey PNG, read back pixel for pixel equal, readable.
void checkSavedCode(const QString& path, const QImage& shown, const QByteArray& text, int side)
{
    const QByteArray bytes = readAll(path);
    QVERIFY2(bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.mid(12, 4) == "IHDR", qPrintable(path));
    const int depth = quint8(bytes.at(24));
    const int colourType = quint8(bytes.at(25));
    // 3 is a palette, 0 grey; a palette is only good when its colours are
    // pure black and white, which the pixel comparison below shows.
    QVERIFY2((depth == 1 && (colourType == 3 || colourType == 0)) || (depth == 8 && colourType == 0),
             qPrintable(QStringLiteral("depth %1, colour type %2").arg(depth).arg(colourType)));

    const QImage read = QImage::fromData(bytes, "PNG");
    QCOMPARE(read.size(), QSize(side, side));
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const QRgb pixel = read.pixel(x, y) | 0xff000000;
            QVERIFY(pixel == 0xff000000 || pixel == 0xffffffff);
        }
    const auto decoded = decodeWithZxing(read);
    QVERIFY(decoded);
    QCOMPARE(decoded->bytes, text);
}

QStringList savedNames(const Home& home)
{
    return QDir(home.pictures)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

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

// The three routes a save can take, each forced in turn; Best takes the
// first on this file system.
const struct {
    WriteRoute route;
    const char* name;
} routes[] = {
    {WriteRoute::UnnamedFile, "unnamed file"},
    {WriteRoute::HiddenName, "hidden name"},
    {WriteRoute::ExclusiveCreate, "exclusive create"},
};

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

class TestKodKaydet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void savesAreNumberedFromOne_data();
    void savesAreNumberedFromOne();
    void takenNamesAreNeverReplaced_data();
    void takenNamesAreNeverReplaced();
    void failedSaveKeepsTheNumber_data();
    void failedSaveKeepsTheNumber();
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

void TestKodKaydet::initTestCase()
{
    // Nothing here may ever save into the real home.
    QVERIFY(emptyHome_.isValid());
    qputenv("HOME", QFile::encodeName(emptyHome_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(emptyHome_.path()));
}

void TestKodKaydet::cleanup()
{
    ForceWriteRoute(WriteRoute::Best);
}

void TestKodKaydet::savesAreNumberedFromOne_data()
{
    QTest::addColumn<WriteRoute>("route");
    for (const auto& [route, name] : routes)
        QTest::addRow("%s", name) << route;
}

void TestKodKaydet::savesAreNumberedFromOne()
{
    QFETCH(WriteRoute, route);
    ForceWriteRoute(route);
    Home home;
    Window w;
    const QString text = QStringLiteral("https://örnek.example/ğüş");

    w.create(QStringLiteral("abc"));
    const QImage abc = w.resim->image();
    QCOMPARE(w.save(), succeeded(home.pictures));
    // The same code again is a second file, not a replacement.
    QCOMPARE(w.save(), succeeded(home.pictures));
    w.create(text, QStringLiteral("117x117"));
    QCOMPARE(w.save(), succeeded(home.pictures));

    QCOMPARE(savedNames(home), QStringList({"QR Kodu(1).png", "QR Kodu(2).png", "QR Kodu(3).png"}));
    checkSavedCode(home.code(1), abc, "abc", 85);
    checkSavedCode(home.code(2), abc, "abc", 85);
    checkSavedCode(home.code(3), w.resim->image(), text.toUtf8(), 117);
    QCOMPARE(readAll(home.code(2)), readAll(home.code(1)));
}

void TestKodKaydet::takenNamesAreNeverReplaced_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<QList<Taken>>("taken"); // what already holds a name in the folder
    QTest::addColumn<QList<int>>("numbers"); // of the next two saves
    using H = Holder;
    for (const auto& way : routes) {
        auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s, %s", name, way.name) << way.route; };
        row("code from an earlier run") << QList<Taken>{{1, H::Code}} << QList<int>{2, 3};
        row("a folder") << QList<Taken>{{1, H::Folder}} << QList<int>{2, 3};
        row("a link to nothing") << QList<Taken>{{1, H::Dangling}} << QList<int>{2, 3};
        row("a link to a file elsewhere") << QList<Taken>{{1, H::Link}} << QList<int>{2, 3};
        row("several, with a gap") << QList<Taken>{{1, H::Code}, {2, H::Code}, {4, H::Folder}} << QList<int>{3, 5};
    }
}

void TestKodKaydet::takenNamesAreNeverReplaced()
{
    QFETCH(WriteRoute, route);
    ForceWriteRoute(route);
    QFETCH(QList<Taken>, taken);
    QFETCH(QList<int>, numbers);
    Home home;

    QByteArray earlier;
    QBuffer buffer(&earlier);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(KareKodOlustur(QStringLiteral("eski kod"), 2).save(&buffer, "PNG"));
    home.put("elsewhere.png", earlier);
    for (const auto& [number, holder] : taken) {
        const QString name = QStringLiteral("Resimler/QR Kodu(%1).png").arg(number);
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

    Window w;
    w.create(QStringLiteral("yeni"));
    for (int n : numbers) {
        QCOMPARE(w.save(), succeeded(home.pictures));
        checkSavedCode(home.code(n), w.resim->image(), "yeni", 85);
    }

    // Everything that was there is there unchanged, and only the two codes were added.
    QMap<QString, QByteArray> after = home.snapshot();
    for (int n : numbers)
        QVERIFY(after.remove(QStringLiteral("Resimler/QR Kodu(%1).png").arg(n)) == 1);
    QCOMPARE(after, before);
}

void TestKodKaydet::failedSaveKeepsTheNumber_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("number"); // of the save that then goes through
    QTest::addRow("before any code, after an empty-text Create") << Failure::EmptyText << 1;
    QTest::addRow("after a generation that gave no image") << Failure::NoImage << 2;
    QTest::addRow("Pictures folder gone") << Failure::NoFolder << 2;
}

void TestKodKaydet::failedSaveKeepsTheNumber()
{
    QFETCH(Failure, failure);
    QFETCH(int, number);
    Home home;
    Window w;

    if (failure == Failure::EmptyText) {
        w.create(QString());
    } else {
        w.create(QStringLiteral("abc"));
        QCOMPARE(w.save(), succeeded(home.pictures));
        if (failure == Failure::NoImage) {
            w.create(QString(18, u'x'));
            QVERIFY(w.resim->image().isNull());
        } else {
            QVERIFY(QDir(home.path).rename("Resimler", "Resimler.eski"));
        }
    }
    const QMap<QString, QByteArray> before = home.snapshot();
    QVERIFY(w.kaydet->isEnabled());
    QCOMPARE(w.save(), failed);
    QCOMPARE(home.snapshot(), before);

    // Put right what failed; the next save takes the number the failed one had.
    if (failure == Failure::NoFolder)
        QVERIFY(QDir(home.path).mkdir("Resimler"));
    else
        w.create(QStringLiteral("abc"));
    QCOMPARE(w.save(), succeeded(home.pictures));
    QVERIFY(w.kaydet->isEnabled());
    checkSavedCode(home.code(number), w.resim->image(), "abc", 85);
    QVERIFY(!QFileInfo::exists(home.code(number + 1)));
}

void TestKodKaydet::everyFailureLeavesNothing_data()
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

void TestKodKaydet::everyFailureLeavesNothing()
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

void TestKodKaydet::eachCodeAppearsComplete_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<bool>("inPlace");    // the route writes under the final name
    QTest::addColumn<bool>("withHelper"); // the route writes under a hidden helper name
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << false << false;
    QTest::addRow("hidden name") << WriteRoute::HiddenName << false << true;
    // The last resort, where links are impossible: the watch sees it write in place.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << true << false;
}

void TestKodKaydet::eachCodeAppearsComplete()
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
    QCOMPARE(savedNames(home).size(), 10);
}

namespace {
// What a save killed part way leaves in the folder.
enum class Leftover { Nothing, Helper, HalfCode };
} // namespace

void TestKodKaydet::killedWhileWritingLeavesNoCode_data()
{
    QTest::addColumn<WriteRoute>("route");
    QTest::addColumn<Leftover>("leftover");
    QTest::addRow("unnamed file") << WriteRoute::UnnamedFile << Leftover::Nothing;
    // The kill leaves the helper no chance to go; it holds no code's name.
    QTest::addRow("hidden name") << WriteRoute::HiddenName << Leftover::Helper;
    // What the other two exist to prevent, so the check is seen to catch it.
    QTest::addRow("exclusive create") << WriteRoute::ExclusiveCreate << Leftover::HalfCode;
}

void TestKodKaydet::killedWhileWritingLeavesNoCode()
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
    for (const QString& name : savedNames(home))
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

void TestKodKaydet::savesOnFat_data()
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

void TestKodKaydet::savesOnFat()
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
    Window w;
    w.create(QStringLiteral("USB"));
    const QMap<QString, QByteArray> before = home.snapshot();
    if (saves) {
        QCOMPARE(w.save(), succeeded(home.pictures));
        QCOMPARE(w.save(), succeeded(home.pictures));
        QCOMPARE(savedNames(home), QStringList({"QR Kodu(1).png", "QR Kodu(2).png", "QR Kodu(3).png"}));
        QCOMPARE(readAll(home.code(1)), QByteArray("earlier"));
        checkSavedCode(home.code(2), w.resim->image(), "USB", 85);
        checkSavedCode(home.code(3), w.resim->image(), "USB", 85);
    } else {
        QCOMPARE(w.save(), failed);
        QCOMPARE(home.snapshot(), before);
    }
}

QTEST_MAIN(TestKodKaydet)
#include "tst_kodkaydet.moc"
