// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QLatin1StringView>

namespace Tekmira::SelectionOwner {

// The X selections text comes through: the clipboard (Ctrl+V, the menu's
// Paste), the primary selection (the middle button) and a drop's.
inline constexpr QLatin1StringView Clipboard("CLIPBOARD");
inline constexpr QLatin1StringView Primary("PRIMARY");
inline constexpr QLatin1StringView Drop("XdndSelection");

// How long the owner has to answer.
inline constexpr int AnswerMilliseconds = 1000;

// Whether the program that owns the X selection answers a request for
// what it offers within AnswerMilliseconds, asked on a connection of its
// own. Qt's X11 clipboard waits five seconds for each answer with the
// window's event loop held, twice for one paste; text is taken only from
// an owner that answers. True where there is no X11 (Wayland reads a
// clipboard through a pipe of its own) and where no program owns the
// selection (the X server answers for it at once). An owner that did not
// answer is not asked again for a while: false at once.
bool answers(QLatin1StringView selection);

} // namespace Tekmira::SelectionOwner
