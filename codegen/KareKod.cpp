// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "KareKod.h"

#include "QRCodeEncoder.h"

#include <memory>

namespace Tekmira {

std::optional<int> SurumBul(const QString& etiket)
{
    for (const BoyutSatiri& satir : BoyutTablosu) {
        if (etiket == satir.etiket)
            return satir.surum;
    }
    return std::nullopt;
}

QImage KareKodOlustur(const QString& giris, int kkDuzey) noexcept
{
    // Each step is guarded on its own: a refused setting leaves the encoder's
    // default in place and the code is still made; only a failed encode (or
    // no encoder at all) gives no image.
    QString metin;
    std::unique_ptr<QRCodeEncoder> kodlayici;
    QImage resim;

    try {
        metin = giris;
    } catch (...) {
    }
    try {
        kodlayici = std::make_unique<QRCodeEncoder>();
    } catch (...) {
    }
    try {
        if (kodlayici)
            kodlayici->setQRCodeEncodeMode(QRCodeEncoder::ENCODE_MODE::BYTE);
    } catch (...) {
    }
    try {
        if (kodlayici)
            kodlayici->setQRCodeErrorCorrect(QRCodeEncoder::ERROR_CORRECTION::L);
    } catch (...) {
    }
    try {
        if (kodlayici)
            kodlayici->setQRCodeVersion(kkDuzey);
    } catch (...) {
    }
    try {
        if (kodlayici)
            resim = kodlayici->Encode(metin);
    } catch (...) {
    }
    return resim;
}

} // namespace Tekmira
