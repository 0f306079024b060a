// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

#include <QLatin1StringView>

#include <array>
#include <optional>

namespace Tekmira {

// One row of the picture sizes offered to the user: the label the size list
// shows and the QR version it stands for.
struct BoyutSatiri {
    QLatin1StringView etiket; // "85x85" ...
    int surum;                // QR version, kkDuzey
};

// The ten sizes, in the order of the size list.
inline constexpr std::array<BoyutSatiri, 10> BoyutTablosu{{
    {QLatin1StringView("85x85"), 1},
    {QLatin1StringView("101x101"), 2},
    {QLatin1StringView("117x117"), 3},
    {QLatin1StringView("133x133"), 4},
    {QLatin1StringView("149x149"), 5},
    {QLatin1StringView("165x165"), 6},
    {QLatin1StringView("181x181"), 7},
    {QLatin1StringView("197x197"), 8},
    {QLatin1StringView("213x213"), 9},
    {QLatin1StringView("229x229"), 10},
}};

// The version of the first row whose label equals etiket exactly
// (case-sensitive, whole text); nothing when no row matches.
std::optional<int> SurumBul(const QString& etiket);

// Turns giris into a QR Code of version kkDuzey in byte mode at level L.
// Never throws: every failure gives a null image.
QImage KareKodOlustur(const QString& giris, int kkDuzey) noexcept;

} // namespace Tekmira
