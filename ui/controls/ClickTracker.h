// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace Tekmira {

// Tells a click (the left button pressed and released over the control)
// from other presses, for controls that report clicks. From the keyboard, a
// link with the focus is clicked by Enter, Return or Space, as a browser's.
class ClickTracker {
public:
    void press(const QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

    // True when this release completes a click on control.
    bool release(const QMouseEvent* event, const QWidget* control)
    {
        const bool wasPressed = pressed_;
        pressed_ = false;
        return wasPressed && event->button() == Qt::LeftButton && control->rect().contains(event->position().toPoint());
    }

    static bool isKeyClick(const QKeyEvent* event)
    {
        const int key = event->key();
        return !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
               && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
    }

private:
    bool pressed_ = false;
};

} // namespace Tekmira
