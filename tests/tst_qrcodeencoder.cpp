// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Decoders.h"
#include "Facts.h"
#include "QRCodeEncoder.h"

#include <QTest>

using Tekmira::QRCodeEncoder;
using Mode = QRCodeEncoder::ENCODE_MODE;
using Level = QRCodeEncoder::ERROR_CORRECTION;
using namespace Tekmira::Testing;
namespace Facts = Tekmira::Facts;

namespace {

// A printable ASCII text of n characters that is not one repeated letter.
QString sample(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s.append(QChar(u'!' + (i * 7) % 94));
    return s;
}

QRCodeEncoder byteEncoder(int version, Level level = Level::L)
{
    QRCodeEncoder e;
    e.setQRCodeEncodeMode(Mode::BYTE);
    e.setQRCodeErrorCorrect(level);
    e.setQRCodeVersion(version);
    return e;
}

} // namespace

class TestQRCodeEncoder : public QObject {
    Q_OBJECT
private slots:
    void fullCapacityRoundTrips_data();
    void fullCapacityRoundTrips();
    void textsRoundTripAsUtf8_data();
    void textsRoundTripAsUtf8();
    void pictureIsFourPixelsAModuleWithSpareLightEdge();
    void refusedSettingsKeepTheOldValue();
    void narrowModesRejectWhatTheyCannotHold_data();
    void narrowModesRejectWhatTheyCannotHold();
    void emptyTextFails();
    void halfACharacterFails();
};

void TestQRCodeEncoder::fullCapacityRoundTrips_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("capacity");
    for (const Facts::BoyutSatiri& row : Facts::Boyutlar)
        QTest::addRow("v%d-L", row.surum) << row.surum << row.kapasite;
}

void TestQRCodeEncoder::fullCapacityRoundTrips()
{
    QFETCH(int, version);
    QFETCH(int, capacity);
    const QRCodeEncoder encoder = byteEncoder(version);
    const QString text = sample(capacity);

    const QImage picture = encoder.Encode(text);
    QCOMPARE(picture.width(), QRCodeEncoder::pictureSide(version));
    QCOMPARE(picture.height(), 4 * (17 + 4 * version) + 1);
    const ReadBack read = decodeWithBoth(picture);
    QVERIFY2(read, qPrintable(read.why));
    QCOMPARE(read->bytes, text.toLatin1());
    QCOMPARE(read->ecLevel, QStringLiteral("L"));

    // One byte more must fail rather than silently grow to the next version.
    QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, encoder.Encode(sample(capacity + 1)));
}

void TestQRCodeEncoder::textsRoundTripAsUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("level");
    QTest::addRow("turkish") << QStringLiteral("ğüşıöç İĞÜŞÖÇ") << int(Level::L);
    QTest::addRow("spaces only") << QStringLiteral("   ") << int(Level::L);
    QTest::addRow("line breaks and tab") << QStringLiteral("a\nb\r\nc\td") << int(Level::M);
    QTest::addRow("emoji") << QStringLiteral("QR \U0001F600") << int(Level::Q);
    QTest::addRow("nul inside") << QString::fromUtf16(u"a\0b", 3) << int(Level::H);
}

void TestQRCodeEncoder::textsRoundTripAsUtf8()
{
    QFETCH(QString, text);
    QFETCH(int, level);
    const QImage picture = byteEncoder(5, Level(level)).Encode(text);
    QCOMPARE(picture.width(), 149);
    const ReadBack read = decodeWithBoth(picture);
    QVERIFY2(read, qPrintable(read.why));
    QCOMPARE(read->bytes, text.toUtf8());
    QCOMPARE(read->ecLevel, QString("LMQH"[level]));
}

void TestQRCodeEncoder::pictureIsFourPixelsAModuleWithSpareLightEdge()
{
    const QImage picture = byteEncoder(1).Encode(QStringLiteral("abc"));
    QCOMPARE(picture.size(), QSize(85, 85));
    // Top-left finder: its outer ring is dark, the ring inside it light.
    QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(picture.pixelColor(27, 27), QColor(Qt::black));
    QCOMPARE(picture.pixelColor(4, 4), QColor(Qt::white));
    for (int i = 0; i < 85; ++i) {
        QCOMPARE(picture.pixelColor(84, i), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(i, 84), QColor(Qt::white));
    }
    // Every 4 x 4 block is one colour.
    for (int my = 0; my < 21; ++my) {
        for (int mx = 0; mx < 21; ++mx) {
            const QRgb c = picture.pixel(mx * 4, my * 4);
            for (int k = 1; k < 16; ++k)
                QCOMPARE(picture.pixel(mx * 4 + k % 4, my * 4 + k / 4), c);
        }
    }
}

void TestQRCodeEncoder::refusedSettingsKeepTheOldValue()
{
    QRCodeEncoder e;
    QCOMPARE(e.QRCodeEncodeMode(), Mode::BYTE);
    QCOMPARE(e.QRCodeErrorCorrect(), Level::M);
    QCOMPARE(e.QRCodeVersion(), 1);

    e.setQRCodeVersion(40);
    for (int bad : {0, 41, -1})
        QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, e.setQRCodeVersion(bad));
    QCOMPARE(e.QRCodeVersion(), 40);

    e.setQRCodeEncodeMode(Mode::NUMERIC);
    QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, e.setQRCodeEncodeMode(Mode(3)));
    QCOMPARE(e.QRCodeEncodeMode(), Mode::NUMERIC);

    e.setQRCodeErrorCorrect(Level::H);
    QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, e.setQRCodeErrorCorrect(Level(4)));
    QCOMPARE(e.QRCodeErrorCorrect(), Level::H);
}

void TestQRCodeEncoder::narrowModesRejectWhatTheyCannotHold_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("numeric digits") << int(Mode::NUMERIC) << "0123456789" << true;
    QTest::addRow("numeric letter") << int(Mode::NUMERIC) << "12a4" << false;
    QTest::addRow("alnum set") << int(Mode::ALPHA_NUMERIC) << "HTTP://A-B $%*+./:" << true;
    QTest::addRow("alnum lower case") << int(Mode::ALPHA_NUMERIC) << "Abc" << false;
    QTest::addRow("alnum turkish") << int(Mode::ALPHA_NUMERIC) << "İ" << false;
}

void TestQRCodeEncoder::narrowModesRejectWhatTheyCannotHold()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QRCodeEncoder e = byteEncoder(2);
    e.setQRCodeEncodeMode(Mode(mode));
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, e.Encode(text));
        return;
    }
    const QImage picture = e.Encode(text);
    QCOMPARE(picture.width(), 101);
    TEKMIRA_COMPARE_DECODED(picture, text.toLatin1());
}

void TestQRCodeEncoder::emptyTextFails()
{
    QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, byteEncoder(1).Encode(QString()));
}

void TestQRCodeEncoder::halfACharacterFails()
{
    // A lone surrogate has no UTF-8 form; the code must not carry a stand-in.
    for (const QString& text : {QString(QChar(0xD800)) + u'b', u'a' + QString(QChar(0xDC00))})
        QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, byteEncoder(3).Encode(text));
}

QTEST_GUILESS_MAIN(TestQRCodeEncoder)
#include "tst_qrcodeencoder.moc"
