// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <array>

namespace Tekmira::Testing {

// Byte-mode data capacity at level L of QR versions 1 to 10, from the QR
// standard's table: the most bytes each of the ten sizes can carry.
inline constexpr std::array<int, 10> ByteCapacityL{17, 32, 53, 78, 106, 134, 154, 192, 230, 271};

} // namespace Tekmira::Testing
