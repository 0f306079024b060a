// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FlatButton.h"

#include "FocusMark.h"
#include "Look.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace Tekmira {

FlatButton::FlatButton(QWidget* parent) : QPushButton(parent)
{
    Accessibility::install();
    FocusMark::install();
    // Repainted as the pointer comes and goes, whatever the style.
    setAttribute(Qt::WA_Hover);
    // The button's own colours, for whatever the style draws from the
    // palette besides the face (a focus frame's dots, disabled text).
    QPalette colours = Look::withColours(palette(), Look::Silver, Qt::black);
    for (auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        colours.setColor(QPalette::Disabled, role, Look::Gray);
    setPalette(colours);
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool pressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    const bool hovered = enabled && (option.state & QStyle::State_MouseOver);
    const QColor face = pressed ? Look::Pressed : hovered ? Look::LightGray : Look::Silver;

    QPainter painter(this);
    painter.fillRect(rect(), face);

    // The text and the focus frame as the style draws them for any button,
    // over the whole face: there is no border to leave room for. The frame
    // only where the keyboard brought the focus, whatever the style.
    QStyleOptionButton label = option;
    label.palette.setColor(QPalette::Button, face);
    // A disabled text is plain grey, whatever the style would etch or dither:
    // the palette's disabled colours stay, the style only sees a plain label.
    label.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_PushButtonLabel, &label, &painter, this);
    if (FocusMark::shown(this)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace Tekmira
