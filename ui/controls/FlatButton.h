#pragma once

#include <QPushButton>

namespace Tekmira {

// The flat look shared by every button: Silver, no border, LightGray under
// the pointer, dark grey while pressed, black text (grey while disabled).
// Painted here rather than by a style sheet, which would bring up Qt's
// style sheet machinery for four buttons at every start.
class FlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Tekmira
