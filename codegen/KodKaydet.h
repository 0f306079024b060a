#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QIODevice;

namespace Tekmira {

// Writes resim as PNG into dosya (a QFile), a new file the save made for it;
// false when the writing fails. The save takes it as a parameter so that a
// full disk or a refusing file system can be played in a test.
using PngYazici = std::function<bool(QIODevice& dosya, const QImage& resim)>;

// The PNG writer the program uses: the picture at its own pixel size, pixel
// for pixel (our 1-bit codes stay a 1-bit PNG of pure black and white).
bool PngYaz(QIODevice& dosya, const QImage& resim);

// The user's Pictures folder as the desktop reports it (XDG user
// directories), with native separators and no trailing separator. Empty when
// the desktop names none, names it by a relative path, or nothing but a
// folder is there: the save never creates it.
QString ResimlerKlasoru();

// "QR Kodu(n).png"
QString KayitAdi(int n);

// The two status line texts of a save.
QString KaydetmeBasarili(const QString& klasor);
QString KaydetmeBasarisiz();

// Saves resim into the Pictures folder as "QR Kodu(n).png", n the first
// number from sayac on whose name nothing in the folder holds yet. Nothing that
// is there (a code from an earlier run, a folder, a link, a file that appears
// meanwhile) is ever replaced, and the name holds the complete code or nothing,
// a crash included (see WriteNumbered).
//
// On success sayac becomes n + 1 and the success text naming the folder is
// returned. On any failure (no picture, no folder, a refused or unfinished
// write) nothing is left behind, sayac is kept and the failure text is
// returned. Never throws.
QString KodKaydet(const QImage& resim, int& sayac, const PngYazici& yazici = PngYaz) noexcept;

} // namespace Tekmira
