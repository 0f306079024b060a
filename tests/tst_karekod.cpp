// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Decoders.h"
#include "Facts.h"
#include "KareKod.h"

#include <QTest>

using namespace Tekmira;
using namespace Tekmira::Testing;

// Checks the step from a size label to a version with SurumBul and the step from text and version
// to a picture with KareKodOlustur. Pictures are judged by their side and by decoding them back to
// the text, not by comparing pixels with a stored image.
class TestKareKod : public QObject {
    Q_OBJECT
private slots:
    void lookupIsExactAndFirstMatch_data();
    void lookupIsExactAndFirstMatch();
    void everySizeGivesItsPicture();
    void generation_data();
    void generation();
};

void TestKareKod::lookupIsExactAndFirstMatch_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("version"); // 0: no request
    const auto& first = Facts::Boyutlar.front();
    const auto& middle = Facts::Boyutlar.at(Facts::Boyutlar.size() / 2);
    QTest::addRow("first row") << first.etiket << first.surum;
    QTest::addRow("last row") << Facts::Boyutlar.back().etiket << Facts::Boyutlar.back().surum;
    QTest::addRow("middle row") << middle.etiket << middle.surum;
    QTest::addRow("upper case") << first.etiket.toUpper() << 0;
    // This row and its neighbours come close to a real label, so trimming, ignoring case or
    // matching a prefix would each make one of them fail.
    QTest::addRow("leading space") << u' ' + first.etiket << 0;
    QTest::addRow("prefix only") << first.etiket.chopped(1) << 0;
    QTest::addRow("empty selection") << "" << 0;
}

void TestKareKod::lookupIsExactAndFirstMatch()
{
    QFETCH(QString, label);
    QFETCH(int, version);
    // An empty result becomes 0, the table's mark for no match.
    QCOMPARE(SurumBul(label).value_or(0), version);
}

void TestKareKod::everySizeGivesItsPicture()
{
    // The label is the picture's side; the picture reads back as the text.
    for (const BoyutSatiri& row : BoyutTablosu) {
        const QString label = row.etiket;
        // Takes what stands before the first "x", so a label "85x85" gives 85.
        const int side = label.section(u'x', 0, 0).toInt();
        // Dereferences the lookup unchecked, so each label in the table must be found. The text
        // has nine characters but ten bytes, as ğ takes two in UTF-8.
        const QImage picture = KareKodOlustur(QStringLiteral("Tekmira ğ"), *SurumBul(label));
        QCOMPARE(picture.size(), QSize(side, side));
        TEKMIRA_COMPARE_DECODED(picture, QByteArray("Tekmira \xC4\x9F"));
    }
}

void TestKareKod::generation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("side"); // 0: no image
    // A QR code of version v is 17 + 4v modules wide. Version 10 has 57, and 4 * 57 + 1 = 229;
    // version 1 has 21, and 4 * 21 + 1 = 85.
    QTest::addRow("one char at v10 stays v10") << "a" << 10 << 229;
    QTest::addRow("spaces are data") << "   " << 1 << 85;
    const int v1 = Facts::kapasite(1);
    QTest::addRow("full v1") << QString(v1, u'x') << 1 << 85;
    QTest::addRow("one byte too many at v1") << QString(v1 + 1, u'x') << 1 << 0;
    // Capacity counts bytes, not letters. With a capacity of 14, say, 8 letters of two bytes need
    // 16.
    QTest::addRow("two-byte letters overflow v1") << QString(v1 / 2 + 1, u'ş') << 1 << 0;
    QTest::addRow("full v10") << QString(Facts::kapasite(10), u'x') << 10 << 229;
    QTest::addRow("one byte too many at v10") << QString(Facts::kapasite(10) + 1, u'x') << 10 << 0;
    QTest::addRow("longest text box content") << QString(Facts::VeriSiniri, u'9') << 10 << 0;
    QTest::addRow("empty text") << "" << 1 << 0;
    // A refused version keeps the encoder's default version, 1.
    QTest::addRow("refused version") << "abc" << 0 << 85;
}

void TestKareKod::generation()
{
    QFETCH(QString, text);
    QFETCH(int, version);
    QFETCH(int, side);
    const QImage picture = KareKodOlustur(text, version);
    // A null picture has nothing to decode, so the row ends here.
    if (side == 0) {
        QVERIFY(picture.isNull());
        return;
    }
    QCOMPARE(picture.size(), QSize(side, side));
    TEKMIRA_COMPARE_DECODED(picture, text.toUtf8());
}

// QImage works without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TestKareKod)
#include "tst_karekod.moc"
