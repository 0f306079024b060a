// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Facts.h"
#include "KareKod.h"
#include "MainWindowDriver.h"
#include "PicturesHome.h"
#include "SavedCode.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

using Home = PicturesHome;

const QString failed = Facts::KaydetmeBasarisiz;

// What makes a save fail through the window.
enum class Failure { EmptyText, NoImage, NoFolder };

QString succeeded(const QString& folder)
{
    return Facts::kaydetmeBasarili(folder);
}

} // namespace

class TestKodKaydet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void savesAreNumberedFromOne();
    void failedSaveKeepsTheNumber_data();
    void failedSaveKeepsTheNumber();
    void theFolderIsShownOnOneLineInItsOwnDirection_data();
    void theFolderIsShownOnOneLineInItsOwnDirection();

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

void TestKodKaydet::savesAreNumberedFromOne()
{
    // Each route the save may take is tried in tst_durablewrite; here the
    // window saves as the program does.
    Home home;
    Window w;
    const QString text = QStringLiteral("https://örnek.example/ğüş");

    w.create(QStringLiteral("abc"));
    const QImage abc = w.resim->image();
    QCOMPARE(w.save(), succeeded(home.pictures));
    // The same code again is a second file, not a replacement.
    QCOMPARE(w.save(), succeeded(home.pictures));
    w.create(text, Facts::Boyutlar.at(2).etiket);
    QCOMPARE(w.save(), succeeded(home.pictures));

    QCOMPARE(home.saved(), Facts::kayitAdlari({1, 2, 3}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), abc, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(2), abc, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(3), w.resim->image(), text.toUtf8(), 117);
    QCOMPARE(readAll(home.code(2)), readAll(home.code(1)));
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
            w.create(QString(Facts::Boyutlar.front().kapasite + 1, u'x'));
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
    TEKMIRA_CHECK_SAVED_CODE(home.code(number), w.resim->image(), "abc", 85);
    QVERIFY(!QFileInfo::exists(home.code(number + 1)));
}

void TestKodKaydet::theFolderIsShownOnOneLineInItsOwnDirection_data()
{
    // home: the name of the home folder, which the Pictures folder is in
    // ($HOME/Resimler); shown: how the status line shows it, or empty where
    // it shows it as it is.
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("shown");
    // isolated: put in an isolate of its own, as anything not left to right is.
    QTest::addColumn<bool>("isolated");
    QTest::addRow("Turkish letters, as it is") << QStringLiteral("çağrı şükrü") << QString() << false;
    QTest::addRow("a newline") << QStringLiteral("ev\nklasör") << QStringLiteral("ev\u2424klasör") << false;
    QTest::addRow("other control characters")
        << QStringLiteral("a\tb\rc\x7f") << QStringLiteral("a\u2409b\u240dc\u2421") << false;
    QTest::addRow("a line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2424b") << false;
    QTest::addRow("a right-to-left override") << QStringLiteral("ev\u202egnp.exe") << QString() << true;
    QTest::addRow("a newline and a right-to-left override")
        << QStringLiteral("ev\n\u202eklasör") << QStringLiteral("ev\u2424\u202eklasör") << true;
    // An isolate the name closes but never opened must not close the path's.
    QTest::addRow("a lone end of isolate, then an override") << QStringLiteral("a\u2069\u202eb") << QString() << true;
    QTest::addRow("an isolate left open") << QStringLiteral("a\u2067b") << QString() << true;
    QTest::addRow("Hebrew letters") << QStringLiteral("\u05ea\u05de\u05d5\u05e0\u05d5\u05ea") << QString() << true;
    // Right to left past the first plane (Adlam), each a pair of halves.
    QTest::addRow("Adlam letters") << QStringLiteral("a\U0001E900\U0001E901") << QString() << true;
}

void TestKodKaydet::theFolderIsShownOnOneLineInItsOwnDirection()
{
    QFETCH(QString, home);
    QFETCH(QString, shown);
    QFETCH(bool, isolated);
    QTemporaryDir top;
    QVERIFY(top.isValid());
    const QString homePath = top.path() + u'/' + home;
    QVERIFY(QDir().mkpath(homePath + "/.config") && QDir().mkpath(homePath + "/Resimler"));
    QFile dirs(homePath + "/.config/user-dirs.dirs");
    QVERIFY(dirs.open(QIODevice::WriteOnly) && dirs.write("XDG_PICTURES_DIR=\"$HOME/Resimler\"\n") > 0);
    dirs.close();
    const QByteArray wasHome = qgetenv("HOME"), wasConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(homePath));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(homePath + "/.config"));
    const auto back = qScopeGuard([&] {
        qputenv("HOME", wasHome);
        qputenv("XDG_CONFIG_HOME", wasConfig);
    });
    const QString pictures = homePath + "/Resimler";

    Window w;
    w.create(QStringLiteral("abc"));
    const QString said = w.save();
    QVERIFY(QFileInfo::exists(pictures + u'/' + Facts::kayitAdi(1)));
    const QStringList around = Facts::KaydetmeBasarili.split(QStringLiteral("{folder}"));
    QCOMPARE(around.size(), 2);
    // The status text itself stays as it is, around the path.
    QVERIFY2(said.startsWith(around[0]) && said.endsWith(around[1]), qPrintable(said));
    QString path = said.mid(around[0].size(), said.size() - around[0].size() - around[1].size());
    const bool plain = shown.isEmpty() && home == QStringLiteral("çağrı şükrü");
    if (plain)
        QCOMPARE(said, Facts::kaydetmeBasarili(pictures));
    QCOMPARE(path.startsWith(QChar(0x2068)) && path.endsWith(QChar(0x2069)), isolated);
    // Isolated, or left as it is: the path's characters, with the symbols.
    path.remove(QChar(0x2068)).remove(QChar(0x2069));
    QString expected = top.path() + u'/' + (shown.isEmpty() ? home : shown) + "/Resimler";
    expected.remove(QChar(0x2068)).remove(QChar(0x2069));
    QCOMPARE(path, expected);

    // One line, whatever the path holds.
    for (const QChar c : said)
        QVERIFY2(c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ParagraphSeparator,
                 qPrintable(QStringLiteral("U+%1 in the status line").arg(uint(c.unicode()), 4, 16, QChar(u'0'))));
    // Laid out as the label lays it out: the status text before the path
    // runs left to right from the start, and the text's last character
    // ends the line at its right, whatever the path's direction.
    QTextLayout layout(said, w.durum->font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    QVERIFY(!layout.createLine().isValid());
    layout.endLayout();
    for (int at = 1; at <= around[0].size(); ++at)
        QVERIFY2(line.cursorToX(at) > line.cursorToX(at - 1), qPrintable(QString::number(at)));
    QVERIFY2(
        line.cursorToX(said.size()) >= line.naturalTextWidth() - 0.5,
        qPrintable(
            QStringLiteral("the text ends at %1 of %2").arg(line.cursorToX(said.size())).arg(line.naturalTextWidth())));
}

QTEST_MAIN(TestKodKaydet)
#include "tst_kodkaydet.moc"
