// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "ComparePictures.h"
#include "Decoders.h"
#include "DurableWrite.h"

#include <QFile>
#include <QImage>
#include <QTest>

namespace Tekmira::Testing {

// The routes a save can take, each forced in turn; Best takes the
// first on this file system.
inline constexpr struct {
    WriteRoute route;
    const char* name;
} routes[] = {
    {WriteRoute::UnnamedFile, "unnamed file"},
    {WriteRoute::HiddenName, "hidden name"},
    {WriteRoute::HiddenRename, "hidden name, renamed"},
    {WriteRoute::ExclusiveCreate, "exclusive create"},
};

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks one saved file against the picture the window showed for text:
// a 1-bit or 8-bit grey PNG, read back pixel for pixel equal, read as text
// by both readers. Called through TEKMIRA_CHECK_SAVED_CODE, which ends the
// test at its first failure.
inline void checkSavedCode(const QString& path, const QImage& shown, const QByteArray& text, int side)
{
    const QByteArray bytes = readAll(path);
    QVERIFY2(bytes.startsWith("\x89PNG\r\n\x1a\n") && bytes.mid(12, 4) == "IHDR", qPrintable(path));
    const int depth = quint8(bytes.at(24));
    const int colourType = quint8(bytes.at(25));
    // 3 is a palette, 0 grey; a palette is only good when its colours are
    // pure black and white, which the pixel comparison below shows.
    QVERIFY2((depth == 1 && (colourType == 3 || colourType == 0)) || (depth == 8 && colourType == 0),
             qPrintable(QStringLiteral("depth %1, colour type %2").arg(depth).arg(colourType)));

    const QImage read = QImage::fromData(bytes, "PNG");
    QCOMPARE(read.size(), QSize(side, side));
    TEKMIRA_COMPARE_PICTURES(read.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    for (int y = 0; y < read.height(); ++y)
        for (int x = 0; x < read.width(); ++x) {
            const QRgb pixel = read.pixel(x, y) | 0xff000000;
            QVERIFY(pixel == 0xff000000 || pixel == 0xffffffff);
        }
    TEKMIRA_COMPARE_DECODED(read, text);
}

} // namespace Tekmira::Testing

// In a test function: checkSavedCode, and the test ends there when it fails.
#define TEKMIRA_CHECK_SAVED_CODE(...)                                                                                  \
    do {                                                                                                               \
        ::Tekmira::Testing::checkSavedCode(__VA_ARGS__);                                                               \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)
