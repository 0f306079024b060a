// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "ClickLabel.h"

#include <QMouseEvent>

namespace Tekmira {

ClickLabel::ClickLabel(QWidget* parent) : FocusLabel(parent)
{
    setTextFormat(Qt::PlainText);
    Accessibility::install();
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    click_.press(event);
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Asked on every release, since release() also forgets the press; a left press let go outside
    // the label is no click.
    if (click_.release(event, this))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    // A key that clicks ends here; others, auto-repeats included, go on to FocusLabel.
    if (ClickTracker::isKeyClick(event))
        emit clicked();
    else
        FocusLabel::keyPressEvent(event);
}

} // namespace Tekmira
