// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTest>

#include <optional>

namespace Tekmira::Testing {

// What an independent reader found in a picture of a QR code.
struct Decoded {
    QByteArray bytes; // the raw data, no character set applied
    QString ecLevel;  // "L", "M", "Q", "H" (zxing only; empty from zbar)
    QString text;     // the text the reader shows: its own reading of the bytes
};

// Each reader gets the picture with a white quiet zone of 4 modules added,
// since the program's pictures carry none. Nothing when no code is found.
std::optional<Decoded> decodeWithZxing(const QImage& picture);
std::optional<Decoded> decodeWithZbar(const QImage& picture);

// What both readers read from a picture. Found only when each found a code,
// both read the same bytes, and each shows them as the text whose UTF-8
// they are (what a person scanning the code sees); otherwise why says what
// went wrong.
struct ReadBack {
    std::optional<Decoded> decoded; // the bytes, with zxing's level
    QString why;

    explicit operator bool() const noexcept { return decoded.has_value(); }
    const Decoded* operator->() const { return &decoded.value(); }
};
ReadBack decodeWithBoth(const QImage& picture);

// The picture as 8-bit grey with the quiet zone around it.
QImage withQuietZone(const QImage& picture, int border = 16);

} // namespace Tekmira::Testing

// In a test function: fails the test, and returns from it, unless both
// readers read exactly the bytes expected from picture.
#define TEKMIRA_COMPARE_DECODED(picture, expected)                                                                     \
    do {                                                                                                               \
        const ::Tekmira::Testing::ReadBack tekmiraRead_ = ::Tekmira::Testing::decodeWithBoth(picture);                 \
        QVERIFY2(tekmiraRead_, qPrintable(tekmiraRead_.why));                                                          \
        QCOMPARE(tekmiraRead_->bytes, QByteArray(expected));                                                           \
    } while (false)
