// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Decoders.h"

#include <QPainter>

// Has to come before the ZXing headers: it makes text() return a UTF-8 std::string where the
// library would otherwise give a wide string, and fromStdString below needs the former.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#if __has_include(<ZXing/Version.h>)
#include <ZXing/Version.h>
#else
#include <ZXing/ZXVersion.h>
#endif

#include <memory>

namespace Tekmira::Testing {

namespace {
// zxing-cpp 2 renamed the reader's settings (DecodeHints is deprecated
// there); what they hold and how ReadBarcode takes them are the same.
#if ZXING_VERSION_MAJOR >= 2
using ReaderSettings = ZXing::ReaderOptions;
#else
using ReaderSettings = ZXing::DecodeHints;
#endif
} // namespace

// border is in pixels and is added on each side: a 100 by 100 picture with a border of 10 comes
// back as 120 by 120, in 8-bit grey whatever its format was.
QImage withQuietZone(const QImage& picture, int border)
{
    QImage framed(picture.width() + 2 * border, picture.height() + 2 * border, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised pixels, so the margin must be painted; transparent parts of
    // the picture turn white too.
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage(border, border, picture);
    painter.end();
    return framed;
}

std::optional<Decoded> decodeWithZxing(const QImage& picture)
{
    const QImage grey = withQuietZone(picture);
    ReaderSettings settings;
    settings.setFormats(ZXing::BarcodeFormat::QRCode);
    settings.setTryHarder(true);
    // The view borrows grey's pixels, so grey must outlive the call. The row stride is passed
    // because QImage pads rows to four bytes: a width of 33 takes 36.
    const auto result = ZXing::ReadBarcode(
        {grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine())}, settings);
    if (!result.isValid())
        return std::nullopt;
    const auto& bytes = result.bytes();
    return Decoded{QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                   QString::fromStdString(result.ecLevel()), QString::fromStdString(result.text())};
}

} // namespace Tekmira::Testing
