// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "KodKaydet.h"

#include "DurableWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>

#include <optional>

namespace Tekmira {

bool PngYaz(QIODevice& dosya, const QImage& resim)
{
    QImageWriter yazar(&dosya, "png");
    return yazar.write(resim);
}

QString ResimlerKlasoru()
{
    const QString yer = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A relative answer would land the codes in whatever folder the program
    // was started from.
    if (yer.isEmpty() || QDir::isRelativePath(yer))
        return {};
    // The lookup reads the settings as UTF-8 and puts U+FFFD for a byte
    // that is not; the name it gives is then another folder's (perhaps
    // one that exists), never the one the settings name.
    if (yer.contains(QChar::ReplacementCharacter))
        return {};
    const QString klasor = QDir::cleanPath(yer);
    if (!QFileInfo(klasor).isDir())
        return {};
    return QDir::toNativeSeparators(klasor);
}

QString KayitAdi(int n)
{
    return KayitAdiKalibi.arg(n);
}

KayitSonucu KodKaydet(const QImage& resim, int& sayac, const PngYazici& yazici) noexcept
{
    try {
        if (resim.isNull())
            return KayitSonucu::Basarisiz();
        const QString klasor = ResimlerKlasoru();
        if (klasor.isEmpty())
            return KayitSonucu::Basarisiz();
        // The code appears under its name only once it is complete.
        const std::optional<int> n = WriteNumbered(QDir::fromNativeSeparators(klasor), sayac, KayitAdi,
                                                   [&](QFile& dosya) { return yazici && yazici(dosya, resim); });
        if (!n)
            return KayitSonucu::Basarisiz();
        sayac = *n + 1;
        return KayitSonucu::Kaydedildi(klasor);
    } catch (...) {
    }
    return KayitSonucu::Basarisiz();
}

} // namespace Tekmira
