// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
// zbar's C++ wrappers clash with zxing's macros, so each reader has a file of its own.
#include "Decoders.h"

#include <zbar.h>

#include <memory>

namespace Tekmira::Testing {

namespace {

// One scan of the grey picture: the bytes as stored when binary, otherwise
// the text as zbar makes it of them (it follows an ECI designator, and
// guesses without one).
std::optional<QByteArray> scan(const QByteArray& packed, int width, int height, bool binary)
{
    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(&zbar::zbar_image_scanner_destroy)> scanner(
        zbar::zbar_image_scanner_create(), &zbar::zbar_image_scanner_destroy);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, binary ? 1 : 0);

    std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)> image(zbar::zbar_image_create(),
                                                                                   &zbar::zbar_image_destroy);
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), unsigned(width), unsigned(height));
    zbar::zbar_image_set_data(image.get(), packed.constData(), unsigned(packed.size()), nullptr);

    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0)
        return std::nullopt;
    const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image.get());
    if (!symbol)
        return std::nullopt;
    return QByteArray(zbar::zbar_symbol_get_data(symbol), qsizetype(zbar::zbar_symbol_get_data_length(symbol)));
}

} // namespace

std::optional<Decoded> decodeWithZbar(const QImage& picture)
{
    const QImage grey = withQuietZone(picture);
    // zbar wants the grey bytes packed, one byte a pixel, no row padding.
    QByteArray packed;
    packed.reserve(qsizetype(grey.width()) * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        packed.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());

    std::optional<QByteArray> bytes = scan(packed, grey.width(), grey.height(), true);
    if (!bytes)
        return std::nullopt;
    // zbar's text mode hands back UTF-8.
    const std::optional<QByteArray> text = scan(packed, grey.width(), grey.height(), false);
    return Decoded{std::move(*bytes), {}, text ? QString::fromUtf8(*text) : QString()};
}

} // namespace Tekmira::Testing
