// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>

namespace Tekmira::Testing {

// Data codewords at level L of QR versions 1 to 10, from the QR standard's
// table.
inline constexpr std::array<int, 10> DataCodewordsL{19, 34, 55, 80, 108, 136, 156, 194, 232, 274};

// The most bytes of one byte-mode segment at level L: 4 bits of mode and a
// count of 8 bits (16 from version 10) before the bytes, and before those,
// for a text that is not plain ASCII, the 12 bits of the ECI designator 26
// (UTF-8). Without the designator, the sizes' capacities in the facts.
constexpr int byteCapacityL(int version, bool utf8Designator)
{
    const int bits
        = 8 * DataCodewordsL.at(std::size_t(version - 1)) - 4 - (version < 10 ? 8 : 16) - (utf8Designator ? 12 : 0);
    return bits / 8;
}

// What the program's encoder takes, which is less for a text that is not
// ASCII: libqrencode (4.1) reckons the designator at 28 bits where the
// symbol spends 12 (it counts the designator's four stored bytes again as
// if they were characters), and refuses a text by its own reckoning. So a
// text that is not ASCII holds two bytes fewer than the standard allows
// beside the designator.
inline constexpr int LibqrencodeDesignatorOverreckoning = 2;
constexpr int encoderRoomL(int version, bool ascii)
{
    return ascii ? byteCapacityL(version, false) : byteCapacityL(version, true) - LibqrencodeDesignatorOverreckoning;
}

} // namespace Tekmira::Testing
