#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace Tekmira {

// One row of the picture sizes offered to the user: the label the size list
// shows and the QR version it stands for.
struct BoyutSatiri {
    std::string_view etiket; // "85x85" ...
    int surum;               // QR version, kkDuzey
};

// The ten sizes, in the order of the size list.
inline constexpr std::array<BoyutSatiri, 10> BoyutTablosu{{
    {"85x85", 1},
    {"101x101", 2},
    {"117x117", 3},
    {"133x133", 4},
    {"149x149", 5},
    {"165x165", 6},
    {"181x181", 7},
    {"197x197", 8},
    {"213x213", 9},
    {"229x229", 10},
}};

// The version of the first row whose label equals etiket exactly
// (case-sensitive, whole text); nothing when no row matches.
std::optional<int> SurumBul(const QString& etiket);

// Turns giris into a QR Code of version kkDuzey in byte mode at level L.
// Never throws: every failure gives a null image.
QImage KareKodOlustur(const QString& giris, int kkDuzey) noexcept;

} // namespace Tekmira
