// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

// Owning handles for libqrencode's two objects, for the encoder and for
// anything that asks libqrencode directly beside it.

#include <qrencode.h>

#include <memory>

namespace Tekmira {

struct QRinputFree {
    void operator()(QRinput* p) const noexcept { QRinput_free(p); }
};
struct QRcodeFree {
    void operator()(QRcode* p) const noexcept { QRcode_free(p); }
};
using QRinputPtr = std::unique_ptr<QRinput, QRinputFree>;
using QRcodePtr = std::unique_ptr<QRcode, QRcodeFree>;

} // namespace Tekmira
