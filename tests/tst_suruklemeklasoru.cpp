// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The drag folder: where it may be made, what removing it may touch, and
// the folders that copies which died left behind.
#include "KodSurukle.h"
#include "Oracle.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

using namespace Tekmira;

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

} // namespace

// The forked child below ends by exit() on purpose, with everything still
// held: a sanitized build's leak check has nothing to say about that.
extern "C" int __lsan_is_turned_off()
{
    return inForkedChild ? 1 : 0;
}

Q_DECLARE_METATYPE(Runtime)

class TestSuruklemeKlasoru : public QObject {
    Q_OBJECT
private slots:
    void madeOnlyInASafeFolder_data();
    void madeOnlyInASafeFolder();
    void aNameSwappedForALinkLeadsNowhere_data();
    void aNameSwappedForALinkLeadsNowhere();
    void deadCopiesFoldersGoRunningCopiesStay();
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
    const QString file = klasor->dosyaYaz(png);
    QVERIFY(file.startsWith(made + u'/'));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), png);

    klasor.reset();
    QVERIFY(!QFileInfo::exists(made));
}

void TestSuruklemeKlasoru::aNameSwappedForALinkLeadsNowhere_data()
{
    QTest::addColumn<bool>("wholeFolder"); // else the folder of one drag inside it
    QTest::addRow("the drag folder") << true;
    QTest::addRow("one drag's folder inside it") << false;
}

void TestSuruklemeKlasoru::aNameSwappedForALinkLeadsNowhere()
{
    QFETCH(bool, wholeFolder);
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
        // user's documents in place of a folder of ours.
        swapped = wholeFolder ? klasor.yol() : QFileInfo(file).absolutePath();
        QVERIFY(QDir().rename(swapped, runtime.filePath("kenara")));
        QVERIFY(QFile::link(documents.path(), swapped));
    }
    QCOMPARE(QDir(documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"alt", "tez.odt"}));
    QVERIFY(QFileInfo::exists(documents.filePath("alt/notlar.txt")));
    QFile thesis(documents.filePath("tez.odt"));
    QVERIFY(thesis.open(QIODevice::ReadOnly));
    QCOMPARE(thesis.readAll(), QByteArray("dört yıllık emek"));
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
        QVERIFY(!klasor.yol().isEmpty());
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
        QVERIFY(QFileInfo::exists(klasor.yol()));
        QVERIFY(next.yol() != klasor.yol());
    }
    ::close(lock);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"baska-program", running}));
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
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    QVERIFY(QDir(runtime.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSuruklemeKlasoru)
#include "tst_suruklemeklasoru.moc"
