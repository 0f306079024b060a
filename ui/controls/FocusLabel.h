// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

namespace Tekmira {

// A label a keyboard user can reach: Tab stops at it and the desktop's focus
// mark shows there, so that a screen reader reads it as the focus comes, as
// it reads a native About window's texts. A click gives it no focus; for the
// mouse it is any other label.
class FocusLabel : public QLabel {
    Q_OBJECT
public:
    explicit FocusLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Tekmira
