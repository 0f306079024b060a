// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "Accessibility.h"
#include "ClickTracker.h"
#include "FocusLabel.h"

namespace Tekmira {

// A plain-text label that reports clicks. It looks like any other label: the
// pointer does not change over it and a click gives it no focus. Tab reaches
// it, and Enter or Space there is a click. A screen reader presses it as a
// link.
class ClickLabel : public FocusLabel, public Accessibility::Pressable {
    Q_OBJECT
    Q_INTERFACES(Tekmira::Accessibility::Pressable)
public:
    explicit ClickLabel(QWidget* parent = nullptr);

    bool isPressable() const override { return true; }
    void press() override { emit clicked(); }

signals:
    // A left button pressed and released over the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ClickTracker click_;
};

} // namespace Tekmira
