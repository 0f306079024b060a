// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "PictureBox.h"

#include "FocusMark.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace Tekmira {

// Draws one image in a widget and turns mouse and key input into clicked() or itemDrag().
// setSizeMode() and setImage() store their value and request a repaint; imageRect() works out the
// picture's place from both, for painting and for the drag hit test alike. A press is noted in
// click_ and, on a draggable picture, in dragFrom_; the later move or release settles which signal
// follows.
PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    Accessibility::install();
    FocusMark::install();
}

void PictureBox::setSizeMode(SizeMode mode)
{
    mode_ = mode;
    if (mode_ == SizeMode::AutoSize && !image_.isNull())
        resize(image_.deviceIndependentSize().toSize());
    update();
}

void PictureBox::setImage(const QImage& image)
{
    image_ = image;
    // In AutoSize a null image leaves the box at its last size.
    if (mode_ == SizeMode::AutoSize && !image_.isNull())
        resize(image_.deviceIndependentSize().toSize());
    update();
    emit imageChanged();
}

QRect PictureBox::imageRect() const
{
    if (image_.isNull())
        return {};
    // Logical size: 300 pixels at a device pixel ratio of 2 give 150.
    const QSize own = image_.deviceIndependentSize().toSize();
    switch (mode_) {
    case SizeMode::AutoSize:
        return {QPoint(0, 0), own};
    case SizeMode::CenterImage:
        // A picture larger than the box gets a negative offset, (100 - 150) / 2 = -25, so both
        // edges are cropped.
        return {QPoint((width() - own.width()) / 2, (height() - own.height()) / 2), own};
    case SizeMode::Zoom: {
        // Also enlarges small pictures; 200x100 in a 100x100 box becomes 100x50, placed at (0,
        // 25).
        const QSize fitted = own.scaled(size(), Qt::KeepAspectRatio);
        return {QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
    }
    }
    return {};
}

QSize PictureBox::sizeHint() const
{
    return image_.isNull() ? QSize(0, 0) : image_.deviceIndependentSize().toSize();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!image_.isNull()) {
        // A QR code must keep hard module edges at any screen scale; only the
        // zoomed decorations are smoothed.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, mode_ == SizeMode::Zoom);
        painter.drawImage(imageRect(), image_);
    }
    FocusMark::paint(this, painter);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // Comes before the drag branch returns, so a draggable picture can still be clicked.
    click_.press(event);
    dragFrom_.reset();
    const QPoint at = event->position().toPoint();
    if (dragEnabled_ && event->button() == Qt::LeftButton && imageRect().contains(at)) {
        dragFrom_ = at;
        // Taken here: a press the window does not see cannot start moving
        // the window under styles that move windows from empty areas.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
        // Both are cleared before the signal, so one press reports at most one drag and its
        // release is no click.
        dragFrom_.reset();
        click_ = {};
        emit itemDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    dragFrom_.reset();
    if (click_.release(event, this))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    if (isClickable() && ClickTracker::isKeyClick(event))
        emit clicked();
    else
        QWidget::keyPressEvent(event);
}

} // namespace Tekmira
