// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

class QWidget;

namespace Tekmira::Peers {

// The main window's client size.
inline constexpr QSize MainWindowSize{512, 289};

// How the same-look peer is dressed.
enum class Dress {
    Toolkit, // as the toolkit gives its widgets: no font chosen, no pictures, no flat buttons
    Program, // the main window's font, colours, background, picture, flat buttons and scroll bar
};

// Puts the main window's controls onto window: the same kinds, texts and
// places, and nothing of the program behind them. Each takes the name of the
// control it stands for, so a test can hold it against the real window.
void addMainWindowControls(QWidget& window, Dress dress);

} // namespace Tekmira::Peers
