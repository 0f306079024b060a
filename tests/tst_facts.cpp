// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The program's named values against the facts written by hand in
// tests/facts.txt, each under its own name, and the facts file itself: its
// sizes as the QR standard draws them, and its reader's answer to a file
// that is not well formed. The windows' sizes are checked where the windows
// are shown (tst_anaform, tst_infowindows), the version where the
// application sets it (tst_myapplication).
#include "AnaForm.h"
#include "DurumMetinleri.h"
#include "Facts.h"
#include "KareKod.h"
#include "KodKaydet.h"
#include "KodSurukle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace Tekmira;

// Holds the program's constants, texts and size table to the values in the facts file, and the
// facts to the QR size rule and to a second reader written in Python. Three kinds of check share
// the loaded Facts values: program against facts, facts against arithmetic, and facts against the
// Python reader's JSON. The last two tests leave those values alone and feed small byte strings to
// the parser itself. No test hands state to another, so each can run on its own.
class TestFacts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name and runs it once per row, so the two must
    // be renamed together.
    void programSaysWhatTheFactsSay_data();
    void programSaysWhatTheFactsSay();
    void limitsAreTheFacts();
    void sizeTableIsTheFacts();
    void factsSizesAreTheStandards();
    void endToEndSuiteReadsTheSame();
    void valueRunsToTheLineEnd();
    void malformedFactsAreNamed_data();
    void malformedFactsAreNamed();
};

void TestFacts::programSaysWhatTheFactsSay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("facts");
    const QString folder = QStringLiteral("/home/ali/Resimler");
    QTest::addRow("KodAdiKoku") << KodAdiKoku << Facts::KodAdiKoku;
    // A one-digit and a two-digit number, so a difference in how the number is written into the
    // name shows up.
    QTest::addRow("KayitAdi(1)") << KayitAdi(1) << Facts::kayitAdi(1);
    QTest::addRow("KayitAdi(12)") << KayitAdi(12) << Facts::kayitAdi(12);
    QTest::addRow("SurukleDosyaAdi") << SurukleDosyaAdi << Facts::SurukleDosyaAdi;
    QTest::addRow("DurumMetni::Hazir") << DurumMetni::Hazir << Facts::Hazir;
    QTest::addRow("DurumMetni::VeriBos") << DurumMetni::VeriBos << Facts::VeriBos;
    QTest::addRow("DurumMetni::ResimBos") << DurumMetni::ResimBos << Facts::ResimBos;
    QTest::addRow("DurumMetni::HataOlustu") << DurumMetni::HataOlustu << Facts::HataOlustu;
    // The two sides mark the folder's place differently, so the finished sentences are compared,
    // both filled with the same folder.
    QTest::addRow("DurumMetni::KaydetmeBasarili")
        << DurumMetni::KaydetmeBasarili.arg(folder) << Facts::kaydetmeBasarili(folder);
    QTest::addRow("DurumMetni::KaydetmeBasarisiz") << DurumMetni::KaydetmeBasarisiz << Facts::KaydetmeBasarisiz;
    QTest::addRow("DurumMetni::VeriAlinamadi") << DurumMetni::VeriAlinamadi << Facts::VeriAlinamadi;
}

void TestFacts::programSaysWhatTheFactsSay()
{
    QFETCH(QString, program);
    QFETCH(QString, facts);
    QCOMPARE(program, facts);
}

void TestFacts::limitsAreTheFacts()
{
    QCOMPARE(AnaForm::VeriSiniri, Facts::VeriSiniri);
    QCOMPARE(AnaForm::AciklamaSiniri, Facts::AciklamaSiniri);
}

void TestFacts::sizeTableIsTheFacts()
{
    // Row by row, so that a missing, an extra or a changed row is named.
    const qsizetype rows = std::max(qsizetype(BoyutTablosu.size()), Facts::Boyutlar.size());
    // Running to the longer table's length means that, at the first row past the shorter one, the
    // other still has a label to put in the message.
    for (qsizetype row = 0; row < rows; ++row) {
        const QByteArray where = "row " + QByteArray::number(row + 1);
        // A failed QVERIFY2 returns from the test, so the at() calls below it are reached only
        // with a row that exists.
        QVERIFY2(row < qsizetype(BoyutTablosu.size()),
                 where + ": the program has no size " + Facts::Boyutlar.at(row).etiket.toUtf8());
        const BoyutSatiri& program = BoyutTablosu.at(std::size_t(row));
        QVERIFY2(row < Facts::Boyutlar.size(),
                 where + ": the facts have no size " + program.etiket.toString().toUtf8());
        const Facts::BoyutSatiri& fact = Facts::Boyutlar.at(row);
        QVERIFY2(program.etiket == fact.etiket, where + ": the program's \"" + program.etiket.toString().toUtf8()
                                                    + "\", the facts' \"" + fact.etiket.toUtf8() + '"');
        QVERIFY2(program.surum == fact.surum, where + " (" + fact.etiket.toUtf8() + "): the program's version "
                                                  + QByteArray::number(program.surum) + ", the facts' "
                                                  + QByteArray::number(fact.surum));
        // The lookup by label must find the same version as the row; an empty optional does not
        // equal a number, so a label that is not found fails too.
        QCOMPARE(SurumBul(fact.etiket), std::optional<int>(fact.surum));
    }
}

void TestFacts::factsSizesAreTheStandards()
{
    // Versions from 1 on, one after another; each label the side of its
    // version's picture, four pixels a module and one more; each version
    // holding more bytes than the one before.
    int lastCapacity = 0;
    for (qsizetype row = 0; row < Facts::Boyutlar.size(); ++row) {
        const Facts::BoyutSatiri& size = Facts::Boyutlar.at(row);
        const QByteArray what = size.etiket.toUtf8();
        // Rows count from 0 and versions from 1, so a gap, a repeat or a swap in the list breaks
        // this equality.
        QVERIFY2(size.surum == row + 1, what + " is not version " + QByteArray::number(row + 1));
        // A version has 17 + 4 * version modules a side. Version 1 has 21, so 4 * 21 + 1 = 85 and
        // the label must be "85x85"; version 2 has 25, which gives "101x101".
        const QString side = QString::number(4 * (17 + 4 * size.surum) + 1);
        QVERIFY2(size.etiket == side + u'x' + side, what + " is not " + side.toUtf8() + " pixels a side");
        // Strictly greater, so equal capacities fail; starting from 0 also makes the first one
        // positive.
        QVERIFY2(size.kapasite > lastCapacity, what + " holds no more bytes than the size before it");
        lastCapacity = size.kapasite;
    }
}

void TestFacts::endToEndSuiteReadsTheSame()
{
    // The end-to-end suite's reader, run on the same file, as JSON.
    QProcess python;
    // After -c, sys.argv[1] is the reader's path and sys.argv[2] the facts file, so the order of
    // the last two arguments matters. json.dumps writes letters outside ASCII as escapes, so
    // Turkish text does not depend on the encoding of the output.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import importlib.util, json, sys\n"
                                 "found = importlib.util.spec_from_file_location('facts', sys.argv[1])\n"
                                 "facts = importlib.util.module_from_spec(found)\n"
                                 "found.loader.exec_module(facts)\n"
                                 "print(json.dumps(facts.read(sys.argv[2])))\n"),
                  QStringLiteral(TEKMIRA_FACTS_READER), QStringLiteral(TEKMIRA_FACTS_FILE)});
    // This is also false when python3 could not be started at all.
    QVERIFY2(python.waitForFinished(60000), "python3 did not end within a minute");
    // The exit code means something only after a normal exit, so the status is asked first. On
    // failure the message is Python's own error output.
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             python.readAllStandardError().constData());
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    // Keys are the Python reader's names. The two patterns are compared unfilled, placeholders
    // included.
    const std::pair<const char*, QString> texts[] = {
        {"NAME_STEM", Facts::KodAdiKoku},
        {"SAVE_NAME_PATTERN", Facts::KayitAdiKalibi},
        {"DRAG_FILE_NAME", Facts::SurukleDosyaAdi},
        {"READY", Facts::Hazir},
        {"EMPTY_DATA", Facts::VeriBos},
        {"NO_CODE", Facts::ResimBos},
        {"ERROR", Facts::HataOlustu},
        {"SAVED_PATTERN", Facts::KaydetmeBasarili},
        {"SAVE_FAILED", Facts::KaydetmeBasarisiz},
        {"TEXT_WITHHELD", Facts::VeriAlinamadi},
        {"VERSION", Facts::Surum},
    };
    // A key absent from the JSON reads as an empty string, which cannot equal a fact that has
    // text.
    for (const auto& [name, value] : texts)
        QVERIFY2(read.value(QLatin1StringView(name)).toString() == value, name);
    QCOMPARE(read.value(QLatin1StringView("LIMIT")).toInt(), Facts::VeriSiniri);
    QCOMPARE(read.value(QLatin1StringView("DESCRIPTION_LIMIT")).toInt(), Facts::AciklamaSiniri);
    const std::pair<const char*, QSize> sizes[] = {
        {"MAIN_WINDOW", Facts::AnaFormBoyutu},
        {"CAPACITY_WINDOW", Facts::FormBoyutu},
        {"ABOUT_WINDOW", Facts::HakkindaFormBoyutu},
    };
    for (const auto& [name, value] : sizes) {
        const QJsonArray pair = read.value(QLatin1StringView(name)).toArray();
        // The count is checked before the elements are read; width comes first, then height.
        QVERIFY2(pair.size() == 2 && QSize(pair[0].toInt(), pair[1].toInt()) == value, name);
    }
    const QJsonArray rows = read.value(QLatin1StringView("SIZES")).toArray();
    // Equal counts keep at(i) within the facts' list in the loop below.
    QCOMPARE(rows.size(), Facts::Boyutlar.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonArray row = rows[i].toArray();
        const Facts::BoyutSatiri& fact = Facts::Boyutlar.at(i);
        QVERIFY2(row.size() == 3 && row[0].toString() == fact.etiket && row[1].toInt() == fact.surum
                     && row[2].toInt() == fact.kapasite,
                 qPrintable(fact.etiket));
    }
}

// The value holds a colon and brackets of its own and the lines end in \r\n: only the first colon
// may separate name from value, and no \r may stay in the value.
void TestFacts::valueRunsToTheLineEnd()
{
    Facts::Detail::File facts;
    const QString wrong = Facts::Detail::parse("saved: Kaydetme başarılı(Kaydedilen yol: {folder})\r\n"
                                               "size: 85x85 1 17\r\n",
                                               facts);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(facts.values.value(QStringLiteral("saved")),
             QStringLiteral("Kaydetme başarılı(Kaydedilen yol: {folder})"));
    // The count comes first because front() needs a list that is not empty.
    QCOMPARE(facts.boyutlar.size(), 1);
    QCOMPARE(facts.boyutlar.front().etiket, QStringLiteral("85x85"));
    QCOMPARE(facts.boyutlar.front().kapasite, 17);
}

void TestFacts::malformedFactsAreNamed_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("named");
    // A good size line, added to the cases whose fault lies elsewhere, so that a lack of sizes
    // cannot be what is reported.
    const QByteArray size = "size: 85x85 1 17\n";
    QTest::addRow("no colon") << "# a comment\nready Hazır\n" + size << QStringLiteral("line 2 is not");
    QTest::addRow("stated twice") << "ready: Hazır\n\nready: Hazir\n" + size
                                  << QStringLiteral("line 3 states \"ready\" again (first on line 1)");
    QTest::addRow("size without its capacity") << QByteArray("size: 85x85 1\n") << QStringLiteral("line 1: a size is");
    QTest::addRow("size with a word for its version")
        << QByteArray("size: 85x85 bir 17\n") << QStringLiteral("line 1: a size is");
    // This concerns the whole contents, so the message opens without a line number.
    QTest::addRow("no size") << QByteArray("ready: Hazır\n") << QStringLiteral("no size");
}

void TestFacts::malformedFactsAreNamed()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, named);
    Facts::Detail::File facts;
    const QString wrong = Facts::Detail::parse(contents, facts);
    // Only the start of the message is fixed; its remaining words may change. Contents accepted by
    // mistake give an empty message, which fails here too.
    QVERIFY2(wrong.startsWith(named), qPrintable(wrong));
}

// No window is created here, so a core application without a GUI is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TestFacts)
#include "tst_facts.moc"
