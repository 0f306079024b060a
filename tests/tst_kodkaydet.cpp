// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "DurableWrite.h"
#include "KareKod.h"
#include "MainWindowDriver.h"
#include "Oracle.h"
#include "PicturesHome.h"
#include "SavedCode.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace Tekmira;
using namespace Tekmira::Testing;

namespace {

using Home = PicturesHome;

const QString failed = Oracle::KaydetmeBasarisiz;

// What already holds a code's name in the folder: a file from an earlier
// run, a folder, a link to nothing, a link to a file outside the folder.
enum class Holder { Code, Folder, Dangling, Link };
struct Taken {
    int number;
    Holder holder;
};
// What makes a save fail through the window.
enum class Failure { EmptyText, NoImage, NoFolder };

QString succeeded(const QString& folder)
{
    return Oracle::kaydetmeBasarili(folder);
}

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

    QCOMPARE(home.saved(), Oracle::kayitAdlari({1, 2, 3}));
    TEKMIRA_CHECK_SAVED_CODE(home.code(1), abc, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(2), abc, "abc", 85);
    TEKMIRA_CHECK_SAVED_CODE(home.code(3), w.resim->image(), text.toUtf8(), 117);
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
        const QString name = "Resimler/" + Oracle::kayitAdi(number);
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
        TEKMIRA_CHECK_SAVED_CODE(home.code(n), w.resim->image(), "yeni", 85);
    }

    // Everything that was there is there unchanged, and only the two codes were added.
    QMap<QString, QByteArray> after = home.snapshot();
    for (int n : numbers)
        QVERIFY(after.remove("Resimler/" + Oracle::kayitAdi(n)) == 1);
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
    TEKMIRA_CHECK_SAVED_CODE(home.code(number), w.resim->image(), "abc", 85);
    QVERIFY(!QFileInfo::exists(home.code(number + 1)));
}

QTEST_MAIN(TestKodKaydet)
#include "tst_kodkaydet.moc"
