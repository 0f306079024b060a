// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// Run with QT_SCALE_FACTOR=2: a screen of device pixel ratio 2.
#include "Decoders.h"
#include "Facts.h"
#include "MainWindowDriver.h"

#include <QTest>

using namespace Tekmira;

// Draws a code in the real window and checks the shown pixels against the picture's own, module by
// module, so any smoothing or uneven scaling shows up as a block of mixed colour.
class TestCrisp : public QObject {
    Q_OBJECT
private slots:
    void modulesAreSolidBlocks_data();
    void modulesAreSolidBlocks();
};

void TestCrisp::modulesAreSolidBlocks_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("modules");
    // Only the first and last rows of the size table are run; a surum of 1 gives 17 + 4 = 21
    // modules a side.
    for (const auto& row : {Facts::Boyutlar.front(), Facts::Boyutlar.back()})
        QTest::addRow("%s", qPrintable(row.etiket)) << row.etiket << 17 + 4 * row.surum;
}

void TestCrisp::modulesAreSolidBlocks()
{
    QFETCH(QString, size);
    QFETCH(int, modules);
    Testing::Window w;
    // All the pixel arithmetic below assumes this ratio, so a run without the scale factor stops
    // here.
    QCOMPARE(w.form.devicePixelRatio(), 2.0);

    w.create(QStringLiteral("tekmira"), size);
    const QImage code = w.resim->image();
    // 21 modules give 4 * 21 + 1 = 85 pixels, shown as 170.
    const int side = 4 * modules + 1;
    QCOMPARE(code.size(), QSize(side, side));

    // Two device pixels a picture pixel: each 4-pixel module is 8 x 8.
    const QImage shown = w.shownCode();
    QCOMPARE(shown.size(), QSize(2 * side, 2 * side));
    int dark = 0;
    for (int row = 0; row < modules; ++row) {
        for (int col = 0; col < modules; ++col) {
            // The module's top left pixel in the unscaled picture sets the colour its whole block
            // must have.
            const QRgb expected = code.pixel(4 * col, 4 * row);
            QVERIFY(expected == qRgb(0, 0, 0) || expected == qRgb(255, 255, 255));
            dark += expected == qRgb(0, 0, 0);
            for (int y = 8 * row; y < 8 * row + 8; ++y) {
                for (int x = 8 * col; x < 8 * col + 8; ++x) {
                    if (shown.pixel(x, y) != expected)
                        QFAIL(qPrintable(
                            QStringLiteral("module %1,%2 is not solid at %3,%4").arg(col).arg(row).arg(x).arg(y)));
                }
            }
        }
    }
    // A picture all of one colour would pass the loop above.
    QVERIFY(dark > 0 && dark < modules * modules);
    // The picture's extra light pixel is two device pixels wide.
    for (int i = 0; i < 2 * side; ++i) {
        // For a side of 85 these are columns, and rows, 168 and 169.
        for (int edge = 2 * side - 2; edge < 2 * side; ++edge) {
            QCOMPARE(shown.pixel(edge, i), qRgb(255, 255, 255));
            QCOMPARE(shown.pixel(i, edge), qRgb(255, 255, 255));
        }
    }
    TEKMIRA_COMPARE_DECODED(shown, QByteArray("tekmira"));
}

QTEST_MAIN(TestCrisp)
#include "tst_crisp.moc"
