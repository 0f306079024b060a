// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Tekmira::LinkOpener {

// Hands a web address to the desktop, which opens it in the user's default
// browser. Never throws: an address that is not valid, a desktop with no
// browser or any other failure only makes it return false, and the links
// ignore that on purpose.
bool open(const QString& address) noexcept;

} // namespace Tekmira::LinkOpener
