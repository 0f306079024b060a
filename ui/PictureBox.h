#pragma once

#include "ClickTracker.h"

#include <QImage>
#include <QMetaMethod>
#include <QWidget>

namespace Tekmira {

// A picture control: shows one image in one of three ways and reports clicks.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    enum class SizeMode {
        CenterImage, // drawn at its own pixel size in the middle, never scaled
        AutoSize,    // the box takes the picture's size
        Zoom,        // scaled smoothly to fit, keeping its proportions
    };

    explicit PictureBox(QWidget* parent = nullptr);

    void setSizeMode(SizeMode mode);
    SizeMode sizeMode() const { return mode_; }

    // A null image empties the box.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    // Where the picture is drawn, in the box's own coordinates.
    QRect imageRect() const;

    QSize sizeHint() const override;

    // Whether anything listens to its clicks.
    bool isClickable() const { return isSignalConnected(QMetaMethod::fromSignal(&PictureBox::clicked)); }

signals:
    void clicked();
    // The picture was replaced or emptied.
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
    SizeMode mode_ = SizeMode::CenterImage;
    ClickTracker click_;
};

} // namespace Tekmira
