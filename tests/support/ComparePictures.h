// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

// TEKMIRA_COMPARE_PICTURES(actual, expected): the two pictures the same
// size and the same colour at every pixel (as 32-bit ARGB, whatever their
// formats). A failure names the first differing pixel, row by row from the
// top left, with both colours, and keeps both pictures as PNG files in the
// test's results folder under the build tree, named in the message.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTest>

#include <optional>
#include <utility>

#ifndef TEKMIRA_TEST_RESULTS
#error "TEKMIRA_TEST_RESULTS names the folder for the tests' results (tekmira_testsupport sets it)"
#endif

namespace Tekmira::Testing {

namespace PictureDetail {

inline QString colour(QRgb pixel)
{
    return QStringLiteral("#%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

// A file name's part of text: letters, digits, '-' and '_' kept, the rest '_'.
inline QString fileNamePart(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-' || c == u'_' ? c : u'_';
    return out;
}

// Where the test now running keeps its pictures: the results folder, the
// test program, and the function with its data row.
inline QString resultsStem()
{
    QString name = QString::fromUtf8(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag(); tag && *tag)
        name += u'-' + fileNamePart(QString::fromUtf8(tag));
    return QStringLiteral(TEKMIRA_TEST_RESULTS) + u'/'
           + fileNamePart(QFileInfo(QString::fromLocal8Bit(QTest::currentAppName())).fileName()) + u'/' + name;
}

// Both pictures into the results folder; where they went, or why not.
inline QString keep(const QImage& actual, const QImage& expected)
{
    const QString stem = resultsStem();
    const QString folder = QFileInfo(stem).path();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the pictures could not be kept: no folder %1").arg(folder);
    QStringList kept;
    for (const auto& [which, image] :
         {std::pair{QStringLiteral("actual"), &actual}, {QStringLiteral("expected"), &expected}}) {
        const QString path = stem + u'-' + which + QStringLiteral(".png");
        QFile::remove(path); // none left from an earlier run
        if (image->isNull())
            continue;
        if (!image->save(path, "PNG"))
            return QStringLiteral("the pictures could not be written to %1").arg(path);
        kept.append(path);
    }
    return QStringLiteral("kept: %1").arg(kept.join(QStringLiteral(", ")));
}

} // namespace PictureDetail

// What differs between actual and expected, in words, with both pictures
// kept; nothing when they are the same.
inline std::optional<QString> pictureDifference(const QImage& actual, const QImage& expected)
{
    QString why;
    if (actual.isNull() != expected.isNull()) {
        why = actual.isNull() ? QStringLiteral("actual is no picture") : QStringLiteral("expected is no picture");
    } else if (actual.isNull()) {
        return std::nullopt;
    } else if (actual.size() != expected.size()) {
        why = QStringLiteral("actual is %1 x %2, expected %3 x %4")
                  .arg(actual.width())
                  .arg(actual.height())
                  .arg(expected.width())
                  .arg(expected.height());
    } else {
        const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
        const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < a.height() && why.isEmpty(); ++y) {
            const auto* aRow = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* eRow = reinterpret_cast<const QRgb*>(e.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                if (aRow[x] != eRow[x]) {
                    why = QStringLiteral("first differing pixel (%1, %2): actual %3, expected %4")
                              .arg(x)
                              .arg(y)
                              .arg(PictureDetail::colour(aRow[x]), PictureDetail::colour(eRow[x]));
                    break;
                }
            }
        }
        if (why.isEmpty())
            return std::nullopt;
    }
    return why + QStringLiteral("; ") + PictureDetail::keep(actual, expected);
}

} // namespace Tekmira::Testing

#define TEKMIRA_COMPARE_PICTURES(actual, expected)                                                                     \
    do {                                                                                                               \
        if (const std::optional<QString> tekmiraDifference                                                             \
            = Tekmira::Testing::pictureDifference((actual), (expected))) {                                             \
            QTest::qFail(                                                                                              \
                qPrintable(QStringLiteral("pictures %1 and %2 differ: %3")                                             \
                               .arg(QString::fromUtf8(#actual), QString::fromUtf8(#expected), *tekmiraDifference)),    \
                __FILE__, __LINE__);                                                                                   \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)
