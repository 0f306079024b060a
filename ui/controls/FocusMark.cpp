// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FocusMark.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace Tekmira::FocusMark {

namespace {

// Qt's own flag for a window worked from the keyboard: the styles read it
// as they draw any control's focus, the size list's and the text box's too.
constexpr Qt::WidgetAttribute KeyboardUsed = Qt::WA_KeyboardFocusChange;

// Sets the window's flag once, then repaints the focused control, since setting the attribute
// redraws nothing by itself. A window that already has the flag returns early, so later keys cost
// no repaint.
void showIn(QWidget* window)
{
    if (!window || window->testAttribute(KeyboardUsed))
        return;
    window->setAttribute(KeyboardUsed);
    if (QWidget* focus = window->focusWidget())
        focus->update();
}

// Modifiers and lock keys alone do not count as keyboard use: Shift held for a click must not
// bring up the mark.
bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

class Follower : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride: // a key a shortcut may take before any control sees it
        case QEvent::KeyPress:
            if (!isModifier(static_cast<QKeyEvent*>(event)->key()) && object->isWidgetType()) {
                keyboardLast_ = true;
                showIn(static_cast<QWidget*>(object)->window());
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            keyboardLast_ = false;
            break;
        case QEvent::WindowActivate:
            if (keyboardLast_ && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
                showIn(static_cast<QWidget*>(object));
            break;
        case QEvent::FocusIn: {
            // The focus a window takes as it becomes active clears Qt's flag,
            // and Qt 6.11 gives it only after the window is told it is
            // active: a window a key opened shows the mark all the same.
            // Qt 6.11 clears it on a move by Tab too, which the keyboard made.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (keyboardLast_ && object->isWidgetType()
                && (reason == Qt::ActiveWindowFocusReason || reason == Qt::TabFocusReason
                    || reason == Qt::BacktabFocusReason))
                showIn(static_cast<QWidget*>(object)->window());
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    bool keyboardLast_ = false;
};

} // namespace

void install()
{
    // The static's initialiser runs once, so there is a single filter. The application object must
    // exist by then, and it owns the filter.
    static const bool installed = [] {
        qApp->installEventFilter(new Follower(qApp));
        return true;
    }();
    (void)installed;
}

bool shown(const QWidget* widget)
{
    return widget->hasFocus() && widget->window()->testAttribute(KeyboardUsed);
}

void paint(const QWidget* widget, QPainter& painter)
{
    if (!shown(widget))
        return;
    QStyleOptionFocusRect option;
    option.initFrom(widget);
    option.backgroundColor = widget->palette().color(widget->backgroundRole());
    widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
}

} // namespace Tekmira::FocusMark
