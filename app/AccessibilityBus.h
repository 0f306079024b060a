// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// What a client of the accessibility bus (AT-SPI) may ask of the program's
// texts. Qt's bridge hands a client's offsets on as they come: a range that
// ends at 2^31 - 1 keeps the event loop busy for good (Qt walks it character
// by character), a length cuts a character in half, a bounded-ranges call
// is never answered. In front of Qt's bridge, every offset is fitted to the
// text it names first, never between the two halves of a surrogate pair,
// and what Qt would never answer is refused at once.
namespace Tekmira::AccessibilityBus {

// Puts the guard in front of Qt's bridge whenever the bridge is on. Once,
// with the application object built.
void install();

// The call's arguments fitted to text, the whole text of the object it is
// made on; nothing when the call is refused; the arguments as they came
// when nothing in them names an offset.
std::optional<QVariantList> fitted(const QString& interface, const QString& member, const QVariantList& arguments,
                                   const QString& text);

} // namespace Tekmira::AccessibilityBus
