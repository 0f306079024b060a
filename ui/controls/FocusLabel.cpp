// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FocusLabel.h"

#include "FocusMark.h"

#include <QPainter>

namespace Tekmira {

FocusLabel::FocusLabel(QWidget* parent) : QLabel(parent)
{
    // Tab alone brings the focus here, never a click.
    setFocusPolicy(Qt::TabFocus);
    FocusMark::install();
}

void FocusLabel::paintEvent(QPaintEvent* event)
{
    // The text is drawn first, so that the focus frame lies over it.
    QLabel::paintEvent(event);
    QPainter painter(this);
    FocusMark::paint(this, painter);
}

} // namespace Tekmira
