// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

class QPainter;
class QWidget;

// The desktop's focus mark, shown as native programs show it: in a window
// that the user works from the keyboard, never for the mouse alone. A
// window shows it from the first key pressed in it (Qt alone shows it only
// after Tab), and from its opening when a key opened it, or brought it back
// (F1, Space on a button, Escape closing the window above it).
namespace Tekmira::FocusMark {

// Follows the keyboard and the mouse for the whole program. Once per
// process; later calls do nothing. Every control that draws its own mark
// calls it as it is made.
void install();

// Whether widget has the focus and its window shows the mark.
bool shown(const QWidget* widget);

// Draws the style's focus frame around the whole of widget, from its paint
// event, when shown(widget).
void paint(const QWidget* widget, QPainter& painter);

} // namespace Tekmira::FocusMark
