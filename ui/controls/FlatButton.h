// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "Accessibility.h"

#include <QPushButton>

namespace Tekmira {

// The flat look shared by every button: Silver, no border, LightGray under
// the pointer, dark grey while pressed, black text (grey while disabled).
// Painted here rather than by a style sheet, which would bring up Qt's
// style sheet machinery for four buttons at every start.
class FlatButton : public QPushButton, public Accessibility::Pressable {
    Q_OBJECT
    Q_INTERFACES(Tekmira::Accessibility::Pressable)
public:
    explicit FlatButton(QWidget* parent = nullptr);

    bool isPressable() const override { return true; }
    // As Qt presses a button for a screen reader: seen going down and up.
    void press() override { animateClick(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Tekmira
