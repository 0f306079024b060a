// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include "Accessibility.h"
#include "ClickTracker.h"

#include <QImage>
#include <QMetaMethod>
#include <QWidget>

#include <optional>

namespace Tekmira {

// A picture control: shows one image in one of three ways and reports clicks.
// A screen reader presses it as a link while something listens to its clicks.
// It takes no focus unless given a focus policy; with the focus, it shows the
// desktop's focus mark, and Enter or Space is a click.
class PictureBox : public QWidget, public Accessibility::Pressable {
    Q_OBJECT
    Q_INTERFACES(Tekmira::Accessibility::Pressable)
public:
    enum class SizeMode {
        CenterImage, // drawn at its own pixel size in the middle, never scaled
        AutoSize,    // the box takes the picture's size
        Zoom,        // scaled smoothly to fit, keeping its proportions
    };

    explicit PictureBox(QWidget* parent = nullptr);

    void setSizeMode(SizeMode mode);

    // A null image empties the box.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    // Where the picture is drawn, in the box's own coordinates.
    QRect imageRect() const;

    QSize sizeHint() const override;

    // Whether a press on the picture that moves on further than the desktop's
    // drag distance is reported as itemDrag(). Off unless asked for.
    void setDragEnabled(bool enabled) { dragEnabled_ = enabled; }

    // Whether anything listens to its clicks.
    bool isClickable() const { return isSignalConnected(QMetaMethod::fromSignal(&PictureBox::clicked)); }

    bool isPressable() const override { return isClickable(); }
    void press() override { emit clicked(); }

signals:
    void clicked();
    // The user began dragging the shown picture; the press is not a click.
    void itemDrag();
    // The picture was replaced or emptied.
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage image_;
    SizeMode mode_ = SizeMode::CenterImage;
    ClickTracker click_;
    bool dragEnabled_ = false;
    std::optional<QPoint> dragFrom_; // where a press on the picture began
};

} // namespace Tekmira
