// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The picture comparison the tests share: what it says of two pictures that
// differ, and the two files it keeps of them.
#include "ComparePictures.h"

#include <QFile>
#include <QTest>

using namespace Tekmira::Testing;

namespace {

// A 4 x 3 picture of white, with the given pixels set to their colours.
QImage picture(std::initializer_list<std::pair<QPoint, QRgb>> pixels = {}, QSize size = {4, 3})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(qRgb(255, 255, 255));
    for (const auto& [at, colour] : pixels)
        image.setPixel(at, colour);
    return image;
}

} // namespace

class TestComparePictures : public QObject {
    Q_OBJECT
private slots:
    void samePixelsInOtherFormatsAreTheSame_data();
    void samePixelsInOtherFormatsAreTheSame();
    void differenceIsNamedAndKept_data();
    void differenceIsNamedAndKept();
};

void TestComparePictures::samePixelsInOtherFormatsAreTheSame_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addRow("RGB32") << QImage::Format_RGB32;
    QTest::addRow("1-bit") << QImage::Format_Mono;
    QTest::addRow("grey") << QImage::Format_Grayscale8;
}

void TestComparePictures::samePixelsInOtherFormatsAreTheSame()
{
    QFETCH(QImage::Format, format);
    const QImage code = picture({{{1, 1}, qRgb(0, 0, 0)}, {{3, 2}, qRgb(0, 0, 0)}});
    const std::optional<QString> difference = pictureDifference(code.convertToFormat(format), code);
    QVERIFY2(!difference, qPrintable(difference.value_or(QString())));
    QVERIFY(!pictureDifference(QImage(), QImage()));
    TEKMIRA_COMPARE_PICTURES(code.convertToFormat(format), code);
}

void TestComparePictures::differenceIsNamedAndKept_data()
{
    QTest::addColumn<QImage>("actual");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<QString>("said");
    const QRgb blue = qRgb(0x4a, 0x7d, 0xbc);
    QTest::addRow("one pixel") << picture({{{2, 1}, blue}}) << picture()
                               << QStringLiteral("first differing pixel (2, 1): actual #ff4a7dbc, expected #ffffffff");
    // Row by row from the top left: (3, 1) comes before (0, 2).
    QTest::addRow("the first of two") << picture({{{0, 2}, blue}}) << picture({{{3, 1}, qRgb(0, 0, 0)}})
                                      << QStringLiteral(
                                             "first differing pixel (3, 1): actual #ffffffff, expected #ff000000");
    QTest::addRow("only in transparency")
        << picture({{{0, 0}, qRgba(255, 255, 255, 0)}}) << picture()
        << QStringLiteral("first differing pixel (0, 0): actual #00ffffff, expected #ffffffff");
    QTest::addRow("sizes") << picture({}, {3, 4}) << picture() << QStringLiteral("actual is 3 x 4, expected 4 x 3");
    QTest::addRow("no picture") << QImage() << picture() << QStringLiteral("actual is no picture");
}

void TestComparePictures::differenceIsNamedAndKept()
{
    QFETCH(QImage, actual);
    QFETCH(QImage, expected);
    QFETCH(QString, said);
    const std::optional<QString> difference = pictureDifference(actual, expected);
    QVERIFY(difference);
    QVERIFY2(difference->startsWith(said + QStringLiteral("; ")), qPrintable(*difference));

    // Both pictures, as they were, in this program's folder of the results.
    const QString stem = QStringLiteral(TEKMIRA_TEST_RESULTS "/tst_comparepictures/differenceIsNamedAndKept-");
    for (const auto& [which, image] :
         {std::pair{QStringLiteral("actual"), actual}, {QStringLiteral("expected"), expected}}) {
        const QString path = stem + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_') + u'-' + which
                             + QStringLiteral(".png");
        if (image.isNull()) {
            // No picture is no file.
            QVERIFY2(!QFile::exists(path), qPrintable(path));
            continue;
        }
        QVERIFY2(difference->contains(path), qPrintable(*difference));
        const QImage kept(path);
        QVERIFY2(!kept.isNull(), qPrintable(path));
        QCOMPARE(kept.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
        // Kept pictures are a failure's; these were only the check's.
        QFile::remove(path);
    }
}

QTEST_GUILESS_MAIN(TestComparePictures)
#include "tst_comparepictures.moc"
