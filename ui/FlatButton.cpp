#include "FlatButton.h"

#include "Look.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace Tekmira {

FlatButton::FlatButton(QWidget* parent) : QPushButton(parent)
{
    // Repainted as the pointer comes and goes, whatever the style.
    setAttribute(Qt::WA_Hover);
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = enabled && (option.state & QStyle::State_MouseOver);

    QPainter painter(this);
    painter.fillRect(rect(), pressed ? Look::Pressed : hovered ? Look::LightGray : Look::Silver);

    // The text and the focus frame as the style draws them for any button,
    // over the whole face: there is no border to leave room for.
    option.palette.setColor(QPalette::ButtonText, enabled ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace Tekmira
