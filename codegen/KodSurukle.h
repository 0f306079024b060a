#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QMimeData;

namespace Tekmira {

// The private folder that holds the files offered by dragging the code out:
// made under the user's runtime folder (XDG_RUNTIME_DIR), or the temporary
// folder where there is none, readable by the user alone, and removed with
// everything in it when the owner lets it go.
class SuruklemeKlasoru {
public:
    SuruklemeKlasoru();
    SuruklemeKlasoru(const SuruklemeKlasoru&) = delete;
    SuruklemeKlasoru& operator=(const SuruklemeKlasoru&) = delete;

    // Empty when the folder could not be made.
    QString yol() const;

    // Writes png as "QR Kodu.png" into a new folder of its own inside this
    // one, so a file an earlier drop still reads is never replaced. The
    // file's path, or empty when it could not be written.
    QString dosyaYaz(const QByteArray& png);

private:
    QTemporaryDir klasor_;
    int sayac_ = 0;
};

// The picture as the save writes it (PngYaz); empty for no picture or when
// the writing fails.
QByteArray PngVerisi(const QImage& resim);

// What dragging the code offers: image/png, the bytes a save writes, and a
// text/uri-list naming the same bytes as "QR Kodu.png" in klasor (left out
// when the file cannot be written). Nothing for no picture.
std::unique_ptr<QMimeData> SuruklemeVerisi(const QImage& resim, SuruklemeKlasoru& klasor);

inline const QString SurukleDosyaAdi = QStringLiteral("QR Kodu.png");

} // namespace Tekmira
