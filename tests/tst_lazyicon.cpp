// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// The window icon reads each of its sizes only when asked for it.
#include "LazyIcon.h"
#include "Look.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Tekmira;

namespace {

// Square PNGs of the given sides in a folder of their own, each filled with
// a colour of its own.
struct Squares {
    QTemporaryDir dir;

    QString make(int side, QColor colour) const
    {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("tekmira-%1.png").arg(side));
        if (!image.save(path, "PNG"))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The same as bare pixels, as the program carries its own sizes; bytes
    // writes that many in place of the side's.
    void makePixels(int side, QColor colour, qsizetype bytes = -1) const
    {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        QByteArray words(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        if (bytes >= 0)
            words.resize(bytes);
        QFile file(QDir(dir.path()).filePath(QStringLiteral("tekmira-%1").arg(side) + LazyIcon::PixelsSuffix));
        if (!file.open(QIODevice::WriteOnly) || file.write(words) != words.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }

    // An icon of the folder's files.
    QIcon icon(const QString& suffix = QStringLiteral(".png")) const
    {
        auto* engine = new LazyIcon;
        engine->addFolder(dir.path(), QStringLiteral("tekmira-"), suffix);
        return QIcon(engine);
    }
};

QColor colourOf(const QPixmap& pixmap)
{
    return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

class TestLazyIcon : public QObject {
    Q_OBJECT
private slots:
    void readsASizeOnlyWhenAskedAndKeepsIt();
    void picksTheSizeThatCovers_data();
    void picksTheSizeThatCovers();
    void listsAFolderOnlyWhenFirstUsed();
    void readsBarePixels();
    void programIconHasTheWindowSizesAlone();
};

void TestLazyIcon::readsASizeOnlyWhenAskedAndKeepsIt()
{
    Squares files;
    const QString small = files.make(16, Qt::red);
    const QString big = files.make(32, Qt::blue);
    const QIcon icon = files.icon();

    // A file goes once the folder is listed, before anything is drawn: had
    // the icon read it then, it could still draw it.
    QCOMPARE(icon.availableSizes(), QList<QSize>({QSize(16, 16), QSize(32, 32)}));
    QVERIFY(QFile::remove(big));
    QVERIFY(icon.pixmap(32).isNull());

    // What it has read it keeps.
    const QPixmap first = icon.pixmap(16);
    QCOMPARE(first.size(), QSize(16, 16));
    QCOMPARE(colourOf(first), QColor(Qt::red));
    QVERIFY(QFile::remove(small));
    QCOMPARE(colourOf(icon.pixmap(16)), QColor(Qt::red));
    QVERIFY(!icon.isNull());
}

void TestLazyIcon::picksTheSizeThatCovers_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");  // side of the pixmap
    QTest::addColumn<int>("source"); // side of the file it came from
    QTest::addRow("exact") << 24 << 24 << 24;
    QTest::addRow("between: the larger, scaled down") << 20 << 20 << 24;
    QTest::addRow("below the smallest") << 8 << 8 << 16;
    QTest::addRow("above the largest: never scaled up") << 64 << 48 << 48;
}

void TestLazyIcon::picksTheSizeThatCovers()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    QFETCH(int, source);
    Squares files;
    const std::pair<int, Qt::GlobalColor> sizes[] = {{16, Qt::red}, {24, Qt::green}, {48, Qt::blue}};
    for (const auto& [side, colour] : sizes)
        files.make(side, colour);
    const QIcon icon = files.icon();
    const QPixmap pixmap = icon.pixmap(asked);
    QCOMPARE(pixmap.size(), QSize(shown, shown));
    QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(shown, shown));
    const QColor expected = source == 16 ? Qt::red : source == 24 ? Qt::green : Qt::blue;
    QCOMPARE(colourOf(pixmap), expected);

    // Painted into a square of the asked side, on white: the same picture,
    // in the middle, with white around it where it is smaller.
    QImage canvas(asked, asked, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    icon.paint(&painter, canvas.rect());
    painter.end();
    const int margin = (asked - shown) / 2;
    QCOMPARE(canvas.pixelColor(margin, margin), expected);
    QCOMPARE(canvas.pixelColor(margin + shown - 1, margin + shown - 1), expected);
    if (margin > 0)
        QCOMPARE(canvas.pixelColor(margin - 1, margin - 1), QColor(Qt::white));
}

void TestLazyIcon::listsAFolderOnlyWhenFirstUsed()
{
    Squares files;
    files.make(16, Qt::red);
    const QIcon icon = files.icon();
    // Set on a window, the icon is asked whether it has anything at all.
    QVERIFY(!icon.isNull());
    // A size that turns up before the first use is still found: nothing was
    // listed yet. Files of another name are no sizes.
    files.make(32, Qt::blue);
    QFile::copy(QDir(files.dir.path()).filePath(QStringLiteral("tekmira-16.png")),
                QDir(files.dir.path()).filePath(QStringLiteral("other-24.png")));
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
    QCOMPARE(colourOf(icon.pixmap(QSize(32, 32))), QColor(Qt::blue));
    // Listed once: what turns up afterwards is not picked up.
    files.make(64, Qt::green);
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
}

void TestLazyIcon::readsBarePixels()
{
    Squares files;
    const QColor halfRed(255, 0, 0, 128);
    files.makePixels(16, halfRed);
    files.makePixels(32, Qt::blue, 32 * 32 * 4 - 1);  // a byte short
    files.makePixels(48, Qt::green, 48 * 48 * 4 + 4); // a pixel over
    const QIcon icon = files.icon(LazyIcon::PixelsSuffix);
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    const QImage read = icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(read.size(), QSize(16, 16));
    // Straight again as it was made, within premultiplying's rounding.
    const QColor got = read.pixelColor(7, 9);
    QCOMPARE(got.alpha(), 128);
    QVERIFY2(qAbs(got.red() - 255) <= 2 && got.green() == 0 && got.blue() == 0, qPrintable(got.name(QColor::HexArgb)));
    // A file that is not exactly its side's pixels draws nothing, neither
    // a part nor a guess.
    QVERIFY(icon.pixmap(QSize(32, 32)).isNull());
    QVERIFY(icon.pixmap(QSize(48, 48)).isNull());
}

void TestLazyIcon::programIconHasTheWindowSizesAlone()
{
    const QIcon icon = Look::programIcon();
    // The build's sizes, smallest first as the icon lists them.
    QList<int> sides{TEKMIRA_ICON_SIDES};
    std::sort(sides.begin(), sides.end());
    QList<QSize> expected;
    for (int side : sides)
        expected << QSize(side, side);
    QCOMPARE(icon.availableSizes(), expected);
    // On X11 Qt reads and sends each listed size before the window maps;
    // window managers draw the icon at 64 px at most, and the small sizes
    // they draw most must be there.
    QVERIFY2(sides.last() <= 64, qPrintable(QStringLiteral("the window icon has %1 px").arg(sides.last())));
    for (int drawn : {16, 32, 48, 64})
        QVERIFY2(sides.contains(drawn), qPrintable(QStringLiteral("the window icon has no %1 px").arg(drawn)));
    for (const QSize& size : expected) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage art = QImage(QStringLiteral(TEKMIRA_ICON_ART "/tekmira-%1.png").arg(size.width()))
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!art.isNull());
        QCOMPARE(image, art);
    }
}

QTEST_MAIN(TestLazyIcon)
#include "tst_lazyicon.moc"
