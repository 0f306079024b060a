// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "DurableWrite.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <utility>

class QIODevice;

namespace Tekmira {

// Writes resim as PNG into dosya (a QFile), a new file the save made for it;
// false when the writing fails. The save takes it as a parameter so that a
// full disk or a refusing file system can be played in a test.
using PngYazici = std::function<bool(QIODevice& dosya, const QImage& resim)>;

// What every PNG begins with, and so every picture of the code the program
// writes: the sweeps take nothing else for one of theirs.
inline const QByteArray PngImzasi = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

// The PNG writer the program uses: the picture at its own pixel size, pixel
// for pixel (our 1-bit codes stay a 1-bit PNG of pure black and white).
bool PngYaz(QIODevice& dosya, const QImage& resim);

// The user's Pictures folder as the desktop reports it (XDG user
// directories), with native separators and no trailing separator. Empty when
// the desktop names none, names it by a relative path or by a name that is
// not UTF-8, or nothing but a folder is there: the save never creates it.
QString ResimlerKlasoru();

// The name every picture of the code that leaves the program starts with:
// a save's "QR Kodu(n).png" and a drag's "QR Kodu.png".
inline const QString KodAdiKoku = QStringLiteral("QR Kodu");

// A save's name, %1 its number: "QR Kodu(%1).png".
inline const QString KayitAdiKalibi = KodAdiKoku + QStringLiteral("(%1).png");

// "QR Kodu(n).png"
QString KayitAdi(int n);

// What a save did: the folder it wrote the code into, or nothing at all when
// it failed. The window words it.
class KayitSonucu {
public:
    static KayitSonucu Basarisiz() { return {}; }
    static KayitSonucu Kaydedildi(QString klasor) { return KayitSonucu(std::move(klasor)); }

    bool basarili() const noexcept { return basarili_; }
    // The Pictures folder as the desktop names it, native separators, no
    // trailing separator; empty after a failure.
    const QString& klasor() const noexcept { return klasor_; }

private:
    KayitSonucu() = default;
    explicit KayitSonucu(QString klasor) : klasor_(std::move(klasor)), basarili_(true) {}

    QString klasor_;
    bool basarili_ = false;
};

// Saves resim into the Pictures folder as "QR Kodu(n).png", n the first
// number from sayac on whose name nothing in the folder holds yet. Nothing that
// is there (a code from an earlier run, a folder, a link, a file that appears
// meanwhile) is ever replaced, and the name holds the complete code or nothing,
// a crash included (see WriteNumbered).
//
// On success sayac becomes n + 1. On any failure (no picture, no folder, a
// refused or unfinished write) nothing is left behind and sayac is kept.
// yol: how the file reaches its name (see WriteNumbered); the program
// leaves it to the save. Never throws.
KayitSonucu KodKaydet(const QImage& resim, int& sayac, const PngYazici& yazici = PngYaz,
                      WriteRoute yol = WriteRoute::Best) noexcept;

} // namespace Tekmira
