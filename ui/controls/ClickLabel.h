// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "Accessibility.h"
#include "ClickTracker.h"

#include <QLabel>

namespace Tekmira {

// A plain-text label that reports clicks. It looks like any other label: the
// pointer does not change over it and it never takes the keyboard focus. A
// screen reader presses it as a link.
class ClickLabel : public QLabel, public Accessibility::Pressable {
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

private:
    ClickTracker click_;
};

} // namespace Tekmira
