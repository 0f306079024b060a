#include "KodKaydet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>

#include <limits>

namespace Tekmira {

namespace {

// Removes the file a save created unless the save went through: whatever
// ends the write early (a refusal, a short write, an exception) leaves no
// half-written code behind.
class YarimKalirsaSil {
public:
    explicit YarimKalirsaSil(QFile& dosya) : dosya_(dosya) {}
    YarimKalirsaSil(const YarimKalirsaSil&) = delete;
    YarimKalirsaSil& operator=(const YarimKalirsaSil&) = delete;
    ~YarimKalirsaSil()
    {
        if (!tamam_) {
            dosya_.close();
            dosya_.remove();
        }
    }
    void tamam() { tamam_ = true; }

private:
    QFile& dosya_;
    bool tamam_ = false;
};

// Writes into the freshly created file and makes sure every byte reached it.
bool icineYaz(QFile& dosya, const QImage& resim, const PngYazici& yazici)
{
    if (!yazici || !yazici(dosya, resim))
        return false;
    if (!dosya.flush())
        return false;
    dosya.close();
    return dosya.error() == QFileDevice::NoError;
}

} // namespace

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
    const QString klasor = QDir::cleanPath(yer);
    if (!QFileInfo(klasor).isDir())
        return {};
    return QDir::toNativeSeparators(klasor);
}

QString KayitAdi(int n)
{
    return QStringLiteral("QR Kodu(%1).png").arg(n);
}

KayitSonucu KodKaydet(const QImage& resim, int& sayac, const PngYazici& yazici) noexcept
{
    try {
        if (resim.isNull())
            return KayitSonucu::Basarisiz();
        const QString klasor = ResimlerKlasoru();
        if (klasor.isEmpty())
            return KayitSonucu::Basarisiz();
        const QDir yer(QDir::fromNativeSeparators(klasor));

        for (int n = sayac; n > 0 && n < std::numeric_limits<int>::max(); ++n) {
            QFile dosya(yer.filePath(KayitAdi(n)));
            if (dosya.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                YarimKalirsaSil sil(dosya);
                if (!icineYaz(dosya, resim, yazici))
                    return KayitSonucu::Basarisiz();
                sil.tamam();
                sayac = n + 1;
                return KayitSonucu::Kaydedildi(klasor, n);
            }
            // Only a name that something already holds moves the save on to
            // the next number; any other refusal (rights, a name too long)
            // ends it. A link counts as taken even when it leads nowhere.
            const QFileInfo orada(dosya.fileName());
            if (!orada.exists() && !orada.isSymLink())
                return KayitSonucu::Basarisiz();
        }
    } catch (...) {
    }
    return KayitSonucu::Basarisiz();
}

} // namespace Tekmira
