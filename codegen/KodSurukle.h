// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "Descriptors.h"
#include "KodKaydet.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class QMimeData;

namespace Tekmira {

// The private folder that holds the files offered by dragging the code out,
// readable by the user alone and removed with everything in it when the
// owner lets it go.
//
// It is made only in a folder that no other user can turn against us: the
// runtime folder (XDG_RUNTIME_DIR, when absolute), else the temporary
// folder, else /tmp, each taken only when it is the user's own and no one
// else may write to it, or when it is a shared folder with the sticky bit
// (where no one else may rename or remove what is ours). Everything is done
// through descriptors held since the folder was made, so a name that is
// swapped for a link meanwhile leads nowhere.
//
// The folder is made for the first file written into it, and locked for as
// long as it is held; making one first removes the folders of this user's
// copies that ended without removing theirs (a kill, a crash), never one
// that a running copy still holds. A folder that was made and cannot be
// used (no descriptor left, a umask that leaves it unreadable) is removed
// at once; the next file tries again.
class SuruklemeKlasoru {
public:
    SuruklemeKlasoru();
    ~SuruklemeKlasoru();
    SuruklemeKlasoru(const SuruklemeKlasoru&) = delete;
    SuruklemeKlasoru& operator=(const SuruklemeKlasoru&) = delete;

    // Writes png as SurukleDosyaAdi into a new folder of its own inside this
    // one (made first if there is none yet), so a file an earlier drop still
    // reads is never replaced. The file's path, or empty when it could not
    // be written.
    QString dosyaYaz(const QByteArray& png);

    // Removes the folders still held, for an ending that runs no destructor
    // (a fatal error of the window system). Safe to call more than once.
    static void HepsiniKaldir() noexcept;

private:
    void olustur();
    void kaldir() noexcept;
    void kaldirKilitli() noexcept;

    Fd ust_;        // the folder it was made in
    Fd klasor_;     // the folder itself, locked
    QByteArray ad_; // its name in ust_
    QString yol_;   // its path, empty while there is no folder
    int sayac_ = 0;
};

// The picture as the save writes it (PngYaz); empty for no picture or when
// the writing fails.
QByteArray PngVerisi(const QImage& resim);

// What dragging the code offers: image/png, the bytes a save writes, and a
// text/uri-list naming the same bytes as SurukleDosyaAdi in klasor (left out
// when the file cannot be written). Nothing for no picture, and nothing
// while fewer than SurukleTaniticiPayi descriptors are free.
std::unique_ptr<QMimeData> SuruklemeVerisi(const QImage& resim, SuruklemeKlasoru& klasor);

// The descriptors a drag needs free before it starts: the two the folder
// holds and a few for a moment (the sweep, the file), and the window
// system's, which receives some from its server while the drag runs (the X
// server's shared memory for the picture under the pointer, a Wayland
// drop's pipe). One it cannot receive costs it its connection, and the
// program with it.
inline constexpr int SurukleTaniticiPayi = 16;

inline const QString SurukleDosyaAdi = KodAdiKoku + QStringLiteral(".png");

// The start of every drag folder's name.
inline constexpr char SurukleKlasoruOneki[] = "tekmira-surukle-";

} // namespace Tekmira
