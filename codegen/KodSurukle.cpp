#include "KodSurukle.h"

#include "KodKaydet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace Tekmira {

namespace {

QString anaKlasor()
{
    // The runtime folder is the user's alone and is emptied at logout, so a
    // folder left by a program that was killed does not stay for long.
    const QString calisma = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!calisma.isEmpty() && QDir::isAbsolutePath(calisma) && QFileInfo(calisma).isDir()
        && QFileInfo(calisma).isWritable())
        return calisma;
    return QDir::tempPath();
}

} // namespace

// QTemporaryDir makes the folder with mkdtemp: mode 0700.
SuruklemeKlasoru::SuruklemeKlasoru() : klasor_(anaKlasor() + QStringLiteral("/tekmira-surukle-XXXXXX"))
{
}

QString SuruklemeKlasoru::yol() const
{
    return klasor_.isValid() ? klasor_.path() : QString();
}

QString SuruklemeKlasoru::dosyaYaz(const QByteArray& png)
{
    if (!klasor_.isValid() || png.isEmpty())
        return {};
    const QDir kok(klasor_.path());
    const QString alt = QString::number(++sayac_);
    if (!kok.mkdir(alt, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    QFile dosya(kok.filePath(alt) + u'/' + SurukleDosyaAdi);
    if (!dosya.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return {};
    const bool yazildi = dosya.write(png) == png.size() && dosya.flush();
    dosya.close();
    if (!yazildi || dosya.error() != QFileDevice::NoError) {
        dosya.remove();
        return {};
    }
    return dosya.fileName();
}

QByteArray PngVerisi(const QImage& resim)
{
    if (resim.isNull())
        return {};
    QByteArray png;
    QBuffer tampon(&png);
    if (!tampon.open(QIODevice::WriteOnly) || !PngYaz(tampon, resim))
        return {};
    return png;
}

std::unique_ptr<QMimeData> SuruklemeVerisi(const QImage& resim, SuruklemeKlasoru& klasor)
{
    const QByteArray png = PngVerisi(resim);
    if (png.isEmpty())
        return nullptr;
    auto veri = std::make_unique<QMimeData>();
    veri->setData(QStringLiteral("image/png"), png);
    const QString dosya = klasor.dosyaYaz(png);
    if (!dosya.isEmpty())
        veri->setUrls({QUrl::fromLocalFile(dosya)});
    return veri;
}

} // namespace Tekmira
