#pragma once

#include "ClickTracker.h"

#include <QLabel>

namespace Tekmira {

// A plain-text label that reports clicks. It looks like any other label: the
// pointer does not change over it and it never takes the keyboard focus.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);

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
