// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace Tekmira::Testing {

// What an independent reader found in a picture of a QR code.
struct Decoded {
    QByteArray bytes; // the raw data, no character set applied
    QString ecLevel;  // "L", "M", "Q", "H" (zxing only; empty from zbar)
};

// Each reader gets the picture with a white quiet zone of 4 modules added,
// since the program's pictures carry none. Nothing when no code is found.
std::optional<Decoded> decodeWithZxing(const QImage& picture);
std::optional<Decoded> decodeWithZbar(const QImage& picture);

// The picture as 8-bit grey with the quiet zone around it.
QImage withQuietZone(const QImage& picture, int border = 16);

} // namespace Tekmira::Testing
