// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

#include <stdexcept>

namespace Tekmira {

// Thrown by QRCodeEncoder for a refused setting or a text it cannot encode.
class QRCodeEncoderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Our QR Code encoder: asks libqrencode for exactly one symbol with the
// settings given and draws it. It never chooses a version of its own.
//
// Defaults of a new encoder: mode BYTE, level M, version 1.
//
// The picture: 4 pixels a module, no quiet zone, plus one extra light pixel
// row at the bottom and column at the right, so a version-v symbol is
// 4 * (17 + 4 * v) + 1 pixels a side (85 for version 1, 229 for version 10).
// Dark modules are black, light ones white; the image is 1 bit a pixel
// (QImage::Format_Mono, colour 0 white, colour 1 black).
class QRCodeEncoder {
public:
    // Values match the usual numbering of QR encoder settings.
    enum class ENCODE_MODE { NUMERIC = 0, ALPHA_NUMERIC = 1, BYTE = 2 };
    enum class ERROR_CORRECTION { L = 0, M = 1, Q = 2, H = 3 };

    static constexpr int MinVersion = 1;
    static constexpr int MaxVersion = 40;
    static constexpr int PixelsPerModule = 4;

    QRCodeEncoder() = default;

    ENCODE_MODE QRCodeEncodeMode() const noexcept { return mode_; }
    ERROR_CORRECTION QRCodeErrorCorrect() const noexcept { return level_; }
    int QRCodeVersion() const noexcept { return version_; }

    // Each setter throws QRCodeEncoderError for a value outside its enum or
    // range and then keeps the value it had.
    void setQRCodeEncodeMode(ENCODE_MODE mode);
    void setQRCodeErrorCorrect(ERROR_CORRECTION level);
    void setQRCodeVersion(int version);

    // Encodes the whole text into one symbol of exactly the version set. In
    // byte mode the text goes as UTF-8, led by the ECI designator 26 (UTF-8,
    // 12 bits) unless it is plain ASCII, which needs none and keeps every
    // byte for the text. Throws QRCodeEncoderError when
    // the text is empty, holds half a surrogate pair, holds characters the
    // mode cannot carry, or does not fit; never returns a partial or null
    // picture.
    QImage Encode(const QString& text) const;

    // Side in pixels of the picture for a version.
    static constexpr int pictureSide(int version) noexcept { return PixelsPerModule * (17 + 4 * version) + 1; }

private:
    ENCODE_MODE mode_ = ENCODE_MODE::BYTE;
    ERROR_CORRECTION level_ = ERROR_CORRECTION::M;
    int version_ = 1;
};

} // namespace Tekmira
