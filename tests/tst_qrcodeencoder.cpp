// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Capacity.h"
#include "Decoders.h"
#include "Facts.h"
#include "QRCodeEncoder.h"

#include <QTest>

#include <qrcodegen.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

using Tekmira::QRCodeEncoder;
using Mode = QRCodeEncoder::ENCODE_MODE;
using Level = QRCodeEncoder::ERROR_CORRECTION;
using namespace Tekmira::Testing;
namespace Facts = Tekmira::Facts;

namespace {

// A printable ASCII text of n characters that is not one repeated letter.
QString sample(int n)
{
    // 7 and 94 share no factor, so the characters run through all of '!' to '~' before any comes
    // back: '!', '(', '/' and so on. Each is one byte in UTF-8, so n characters fill exactly n
    // bytes.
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

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The dark modules of a picture, read at each module's top-left pixel.
std::vector<bool> modulesOf(const QImage& picture, int size)
{
    std::vector<bool> dark;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            dark.push_back(picture.pixelColor(x * QRCodeEncoder::PixelsPerModule, y * QRCodeEncoder::PixelsPerModule)
                           == QColor(Qt::black));
    return dark;
}

// The masks (0 to 7) under which qrcodegen's symbol of these segments at
// the version and level L is the picture, module for module. The masks are
// each encoder's own choice; the bits under them are the standard's alone.
QList<int> referenceMasks(const QImage& picture, const std::vector<qrcodegen::QrSegment>& segments, int version)
{
    QList<int> masks;
    for (int mask = 0; mask < 8; ++mask) {
        const auto reference
            = qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::LOW, version, version, mask, false);
        const int size = reference.getSize();
        std::vector<bool> dark;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                dark.push_back(reference.getModule(x, y));
        if (dark == modulesOf(picture, size))
            masks.append(mask);
    }
    return masks;
}

} // namespace

class TestQRCodeEncoder : public QObject {
    Q_OBJECT
private slots:
    void fullCapacityRoundTrips_data();
    void fullCapacityRoundTrips();
    void textsRoundTripAsUtf8_data();
    void textsRoundTripAsUtf8();
    void utf8DesignatorOnlyBeforeTextThatIsNotAscii_data();
    void utf8DesignatorOnlyBeforeTextThatIsNotAscii();
    void designatorTakesItsRoomFromTheText_data();
    void designatorTakesItsRoomFromTheText();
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
    // The bits the designator's room is reckoned from give the same.
    QCOMPARE(byteCapacityL(version, false), capacity);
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
    QTest::addRow("greek and cyrillic") << QStringLiteral("Καλημέρα, Здравствуйте") << int(Level::L);
    QTest::addRow("arabic") << QStringLiteral("مرحبا بالعالم") << int(Level::L);
    QTest::addRow("japanese") << QStringLiteral("こんにちは世界") << int(Level::L);
    QTest::addRow("latin-1 letters") << QStringLiteral("café crème, ½ €") << int(Level::M);
}

void TestQRCodeEncoder::textsRoundTripAsUtf8()
{
    QFETCH(QString, text);
    QFETCH(int, level);
    const QImage picture = byteEncoder(5, Level(level)).Encode(text);
    // Version 5 has 37 modules a side: 4 * 37 + 1 = 149.
    QCOMPARE(picture.width(), 149);
    const ReadBack read = decodeWithBoth(picture);
    QVERIFY2(read, qPrintable(read.why));
    QCOMPARE(read->bytes, text.toUtf8());
    // The level serves as an index into the letters, so this holds only while the enumerators
    // count from 0 in the order L, M, Q, H.
    QCOMPARE(read->ecLevel, QString("LMQH"[level]));
}

void TestQRCodeEncoder::utf8DesignatorOnlyBeforeTextThatIsNotAscii_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("text");
    const QList<std::pair<const char*, QString>> texts{
        {"ascii", QStringLiteral("tel:+905551234567")}, {"ascii controls", QStringLiteral("a\tb\r\nc")},
        {"turkish", QStringLiteral("Öğün üzüm")},       {"cyrillic", QStringLiteral("Привет")},
        {"emoji", QStringLiteral("\U0001F600")},
    };
    for (int v = 1; v <= 10; ++v)
        for (const auto& [name, text] : texts)
            QTest::addRow("%s v%d", name, v) << v << text;
}

// The symbol holds exactly the standard's segments: for a text that is not
// ASCII, ECI 26 and then the UTF-8 bytes; for ASCII, the bytes alone, so an
// ASCII code is the symbol it was before the designator came.
void TestQRCodeEncoder::utf8DesignatorOnlyBeforeTextThatIsNotAscii()
{
    QFETCH(int, version);
    QFETCH(QString, text);
    const QByteArray utf8 = text.toUtf8();
    const QImage picture = byteEncoder(version).Encode(text);

    const std::vector<std::uint8_t> bytes(utf8.cbegin(), utf8.cend());
    const auto plain = qrcodegen::QrSegment::makeBytes(bytes);
    const std::vector<qrcodegen::QrSegment> expected
        = isAscii(utf8) ? std::vector{plain} : std::vector{qrcodegen::QrSegment::makeEci(26), plain};
    const QList<int> masks = referenceMasks(picture, expected, version);
    QVERIFY2(masks.size() == 1,
             qPrintable(QStringLiteral("the picture is the reference symbol under %1 masks").arg(masks.size())));
    TEKMIRA_COMPARE_DECODED(picture, utf8);
}

void TestQRCodeEncoder::designatorTakesItsRoomFromTheText_data()
{
    QTest::addColumn<int>("version");
    for (int v = 1; v <= 10; ++v)
        QTest::addRow("v%d", v) << v;
}

// The designator comes out of the text's room: a Turkish text that fills
// what the encoder takes beside it is read back as typed, and one byte more
// gives no picture rather than a larger code, even where ASCII of that
// length would fit. Should libqrencode come to reckon the designator at its
// true 12 bits, the longer text fits and this says so.
void TestQRCodeEncoder::designatorTakesItsRoomFromTheText()
{
    QFETCH(int, version);
    const int room = encoderRoomL(version, false);
    QCOMPARE_LT(room, Facts::kapasite(version));
    // "ğ" is two bytes in UTF-8: the text is room bytes long, a leading "a"
    // making up an odd count.
    const auto turkish = [](int bytes) { return QString(bytes % 2, u'a') + QString(bytes / 2, u'ğ'); };
    const QRCodeEncoder encoder = byteEncoder(version);

    const QString fits = turkish(room);
    QCOMPARE(fits.toUtf8().size(), room);
    const QImage picture = encoder.Encode(fits);
    QCOMPARE(picture.width(), QRCodeEncoder::pictureSide(version));
    TEKMIRA_COMPARE_DECODED(picture, fits.toUtf8());

    QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, encoder.Encode(turkish(room + 1)));
    QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, encoder.Encode(turkish(Facts::kapasite(version))));
}

void TestQRCodeEncoder::pictureIsFourPixelsAModuleWithSpareLightEdge()
{
    const QImage picture = byteEncoder(1).Encode(QStringLiteral("abc"));
    QCOMPARE(picture.size(), QSize(85, 85));
    // Top-left finder: its outer ring is dark, the ring inside it light.
    QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::black));
    // Pixel 27 is the last one of module 6, the far corner of the seven-module finder; pixel 4
    // below is the first of module 1, in the light ring.
    QCOMPARE(picture.pixelColor(27, 27), QColor(Qt::black));
    QCOMPARE(picture.pixelColor(4, 4), QColor(Qt::white));
    for (int i = 0; i < 85; ++i) {
        // 21 modules cover pixels 0 to 83, so column 84 and row 84 are the spare edge.
        QCOMPARE(picture.pixelColor(84, i), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(i, 84), QColor(Qt::white));
    }
    // Every 4 x 4 block is one colour.
    for (int my = 0; my < 21; ++my) {
        for (int mx = 0; mx < 21; ++mx) {
            const QRgb c = picture.pixel(mx * 4, my * 4);
            // k counts through the block row by row: k = 6 is column 2, row 1. Pixel 0 is left out
            // because it is c itself.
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

    // Each setting is first moved off its default, so a refusal that reset it would show as well
    // as one that stored the bad value.
    e.setQRCodeVersion(40);
    for (int bad : {0, 41, -1})
        QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, e.setQRCodeVersion(bad));
    QCOMPARE(e.QRCodeVersion(), 40);

    e.setQRCodeEncodeMode(Mode::NUMERIC);
    // The cast compiles with a number that the setter must refuse, so the check has to happen at
    // run time.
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
    // The letter stands between digits, so looking at the first or last character alone would not
    // find it.
    QTest::addRow("numeric letter") << int(Mode::NUMERIC) << "12a4" << false;
    // The text has all nine symbols of the alphanumeric set, the space among them.
    QTest::addRow("alnum set") << int(Mode::ALPHA_NUMERIC) << "HTTP://A-B $%*+./:" << true;
    QTest::addRow("alnum lower case") << int(Mode::ALPHA_NUMERIC) << "Abc" << false;
    // This letter is upper case but lies outside A to Z, so a general test for capitals would
    // wrongly let it through.
    QTest::addRow("alnum turkish") << int(Mode::ALPHA_NUMERIC) << "İ" << false;
}

void TestQRCodeEncoder::narrowModesRejectWhatTheyCannotHold()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QRCodeEncoder e = byteEncoder(2);
    // Replaces the byte mode that byteEncoder has set; version 2 and level L stay.
    e.setQRCodeEncodeMode(Mode(mode));
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, e.Encode(text));
        return;
    }
    const QImage picture = e.Encode(text);
    // Version 2 has 25 modules a side: 4 * 25 + 1 = 101.
    QCOMPARE(picture.width(), 101);
    TEKMIRA_COMPARE_DECODED(picture, text.toLatin1());
}

void TestQRCodeEncoder::emptyTextFails()
{
    QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, byteEncoder(1).Encode(QString()));
}

// The first text has a leading half followed by b, the second a trailing half with only a before
// it, so both ways of losing a partner are tried. Two characters fit easily into version 3, so
// lack of room cannot be what makes the encoder throw.
void TestQRCodeEncoder::halfACharacterFails()
{
    // A lone surrogate has no UTF-8 form; the code must not carry a stand-in.
    for (const QString& text : {QString(QChar(0xD800)) + u'b', u'a' + QString(QChar(0xDC00))})
        QVERIFY_THROWS_EXCEPTION(Tekmira::QRCodeEncoderError, byteEncoder(3).Encode(text));
}

// QImage and QColor work without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TestQRCodeEncoder)
#include "tst_qrcodeencoder.moc"
