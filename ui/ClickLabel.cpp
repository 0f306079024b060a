/*
 * Makes a label clickable: a left press arms it, and a left release inside its bounds emits
 * clicked().
 */
#include "ClickLabel.h"

#include <QMouseEvent>

namespace Tekmira {

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button while the left is held disarms the click.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace Tekmira
