// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "QRCodeEncoder.h"

#include "QrencodeHandles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Tekmira {

namespace {

QRencodeMode toLibMode(QRCodeEncoder::ENCODE_MODE mode)
{
    switch (mode) {
    case QRCodeEncoder::ENCODE_MODE::NUMERIC:
        return QR_MODE_NUM;
    case QRCodeEncoder::ENCODE_MODE::ALPHA_NUMERIC:
        return QR_MODE_AN;
    case QRCodeEncoder::ENCODE_MODE::BYTE:
        return QR_MODE_8;
    }
    throw QRCodeEncoderError("unknown encode mode");
}

QRecLevel toLibLevel(QRCodeEncoder::ERROR_CORRECTION level)
{
    switch (level) {
    case QRCodeEncoder::ERROR_CORRECTION::L:
        return QR_ECLEVEL_L;
    case QRCodeEncoder::ERROR_CORRECTION::M:
        return QR_ECLEVEL_M;
    case QRCodeEncoder::ERROR_CORRECTION::Q:
        return QR_ECLEVEL_Q;
    case QRCodeEncoder::ERROR_CORRECTION::H:
        return QR_ECLEVEL_H;
    }
    throw QRCodeEncoderError("unknown error correction level");
}

// libqrencode reports through errno; turn it into our own message here so no
// caller ever has to look at errno.
[[noreturn]] void failWithErrno(const char* what, int err)
{
    const char* why = err == ERANGE   ? "the text does not fit"
                      : err == EINVAL ? "the text or a setting is invalid"
                      : err == ENOMEM ? "out of memory"
                                      : "encoder error";
    throw QRCodeEncoderError(std::string(what) + ": " + why);
}

// Draws the symbol: 4 x 4 pixels a module, then one spare light row and
// column. One 1-bit scanline is built per module row and copied four times.
QImage draw(const QRcode& code)
{
    const int modules = code.width;
    const int side = QRCodeEncoder::PixelsPerModule * modules + 1;
    QImage image(side, side, QImage::Format_Mono);
    if (image.isNull())
        throw QRCodeEncoderError("out of memory for the picture");
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);

    const qsizetype lineBytes = image.bytesPerLine();
    for (int my = 0; my < modules; ++my) {
        uchar* first = image.scanLine(my * QRCodeEncoder::PixelsPerModule);
        const unsigned char* row = code.data + static_cast<std::size_t>(my) * modules;
        for (int mx = 0; mx < modules; ++mx) {
            if (!(row[mx] & 1))
                continue;
            // Format_Mono is MSB first; a module's 4 pixels may straddle a byte.
            for (int k = 0; k < QRCodeEncoder::PixelsPerModule; ++k) {
                const int x = mx * QRCodeEncoder::PixelsPerModule + k;
                first[x >> 3] |= static_cast<uchar>(0x80u >> (x & 7));
            }
        }
        for (int k = 1; k < QRCodeEncoder::PixelsPerModule; ++k)
            std::memcpy(image.scanLine(my * QRCodeEncoder::PixelsPerModule + k), first,
                        static_cast<std::size_t>(lineBytes));
    }
    return image;
}

// The ECI designator of UTF-8.
constexpr unsigned Utf8Eci = 26;

bool isAscii(const QByteArray& bytes) noexcept
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

void QRCodeEncoder::setQRCodeEncodeMode(ENCODE_MODE mode)
{
    toLibMode(mode); // throws for a value outside the enum
    mode_ = mode;
}

void QRCodeEncoder::setQRCodeErrorCorrect(ERROR_CORRECTION level)
{
    toLibLevel(level);
    level_ = level;
}

void QRCodeEncoder::setQRCodeVersion(int version)
{
    if (version < MinVersion || version > MaxVersion)
        throw QRCodeEncoderError("QR version must be 1 to 40");
    version_ = version;
}

QImage QRCodeEncoder::Encode(const QString& text) const
{
    // Half a surrogate pair has no UTF-8 form; Qt would write it as "?", and
    // a code that reads back as other text than was typed is worse than none.
    if (!QStringView(text).isValidUtf16())
        throw QRCodeEncoderError("the text holds half a character");
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        throw QRCodeEncoderError("nothing to encode");

    QRinputPtr input(QRinput_new2(version_, toLibLevel(level_)));
    if (!input)
        failWithErrno("cannot start the symbol", errno);

    // Byte mode without a designator reads as ISO-8859-1, so a reader that
    // follows the standard would show Turkish letters wrongly: a text that is
    // not plain ASCII says first that its bytes are UTF-8 (ECI 26). An ASCII
    // text reads alike either way and stays the symbol it always was.
    if (mode_ == ENCODE_MODE::BYTE && !isAscii(bytes) && QRinput_appendECIheader(input.get(), Utf8Eci) != 0)
        failWithErrno("cannot mark the text as UTF-8", errno);

    // A single segment in the chosen mode; for numeric and alphanumeric
    // libqrencode checks every character and refuses what the mode lacks.
    if (QRinput_append(input.get(), toLibMode(mode_), static_cast<int>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData()))
        != 0)
        failWithErrno("cannot take the text", errno);

    errno = 0;
    QRcodePtr code(QRcode_encodeInput(input.get()));
    if (!code)
        failWithErrno("cannot encode", errno);

    // libqrencode takes the version as a minimum and grows it to fit; a
    // bigger symbol would not be the size the user picked.
    if (code->version != version_)
        throw QRCodeEncoderError("the text does not fit the chosen version");

    return draw(*code);
}

} // namespace Tekmira
