// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "KodKaydet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>

#include <optional>

#include <sys/stat.h>

namespace Tekmira {

bool PngYaz(QIODevice& dosya, const QImage& resim)
{
    QImageWriter yazar(&dosya, "png");
    return yazar.write(resim);
}

namespace {

// The path as written, without "." parts and doubled or trailing slashes,
// which never change where it leads. ".." stays for the kernel to resolve:
// after a link it leads elsewhere than the lexical parent, and after a name
// that is not a folder, nowhere.
QString yalinYol(const QString& yol)
{
    QStringList parcalar;
    for (const QString& parca : yol.split(u'/', Qt::SkipEmptyParts))
        if (parca != u'.')
            parcalar << parca;
    return u'/' + parcalar.join(u'/');
}

// The desktop's settings are a few hundred bytes; the lookup reads them
// whole, into memory, at every save.
constexpr qint64 ayarlarSiniri = 64 * 1024;

// The lookup opens the desktop's settings by name and waits on a FIFO for
// good, reads a device without end, or reads a huge file whole (a sparse
// gigabyte took seconds and gigabytes of memory): anything there but a
// plain file of a settings file's size (or nothing) fails the lookup before
// it reads.
bool ayarlarOkunabilir()
{
    const QByteArray ayarlar = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                                 + "/user-dirs.dirs");
    struct stat ne = {};
    if (::stat(ayarlar.constData(), &ne) != 0)
        return true;
    if (S_ISREG(ne.st_mode))
        return ne.st_size <= ayarlarSiniri;
    return !S_ISFIFO(ne.st_mode) && !S_ISCHR(ne.st_mode) && !S_ISBLK(ne.st_mode);
}

} // namespace

QString ResimlerKlasoru()
{
    if (!ayarlarOkunabilir())
        return {};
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
    const QString klasor = yalinYol(yer);
    if (!QFileInfo(klasor).isDir())
        return {};
    return QDir::toNativeSeparators(klasor);
}

QString KayitAdi(int n)
{
    return KayitAdiKalibi.arg(n);
}

KayitSonucu KodKaydet(const QImage& resim, int& sayac, const PngYazici& yazici, WriteRoute yol) noexcept
{
    try {
        if (resim.isNull())
            return KayitSonucu::Basarisiz();
        const QString klasor = ResimlerKlasoru();
        if (klasor.isEmpty())
            return KayitSonucu::Basarisiz();
        // The code appears under its name only once it is complete.
        const std::optional<int> n = WriteNumbered(
            QDir::fromNativeSeparators(klasor), sayac, KayitAdi,
            [&](QFile& dosya) { return yazici && yazici(dosya, resim); }, PngImzasi, yol);
        if (!n)
            return KayitSonucu::Basarisiz();
        sayac = *n + 1;
        return KayitSonucu::Kaydedildi(klasor);
    } catch (...) {
    }
    return KayitSonucu::Basarisiz();
}

} // namespace Tekmira
