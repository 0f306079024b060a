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

QTEST_MAIN(TestKodKaydet)
#include "tst_kodkaydet.moc"
