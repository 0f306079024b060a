// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

class QWidget;

namespace Tekmira::WindowRules {

// A window of ours is never maximised (nor full screen): whoever asked for
// it (a title bar's double click, a key, a button the frame should not have
// had), the window goes back to the size it had. Called from the window's
// changeEvent on each change of its state.
void keepUnmaximised(QWidget* window);

// The size nearest to `size` whose every side is a whole number of device
// pixels at this ratio: the next larger one when `up`, else the next smaller
// one, but never below `least`. At a whole ratio every size is one. A
// compositor places a buffer of the wrong size by stretching it, and a
// stretched code has grey rows.
QSize wholeOnDevice(QSize size, double ratio, bool up, QSize least = {});

} // namespace Tekmira::WindowRules
