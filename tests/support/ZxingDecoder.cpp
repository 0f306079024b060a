#include "Decoders.h"

#include <QPainter>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <memory>

namespace Tekmira::Testing {

QImage withQuietZone(const QImage& picture, int border)
{
    QImage framed(picture.width() + 2 * border, picture.height() + 2 * border,
                  QImage::Format_Grayscale8);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage(border, border, picture);
    painter.end();
    return framed;
}

std::optional<Decoded> decodeWithZxing(const QImage& picture)
{
    const QImage grey = withQuietZone(picture);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(
        {grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
         int(grey.bytesPerLine())},
        hints);
    if (!result.isValid())
        return std::nullopt;
    const auto& bytes = result.bytes();
    return Decoded{QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                   QString::fromStdString(result.ecLevel())};
}

} // namespace Tekmira::Testing
