// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FixedDialog.h"

#include "Look.h"
#include "WindowRules.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace Tekmira {

FixedDialog::FixedDialog(QWidget* parent) : QDialog(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &FixedDialog::focusWindowChanged);
}

void FixedDialog::setLook(const QString& title, QSize clientSize, const QColor& background, const QFont& font)
{
    setWindowTitle(title);
    // A title and a close box, nothing else: no minimise, maximise or
    // context-help box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon());
    setSizeGripEnabled(false);
    setFixedSize(clientSize);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
}

void FixedDialog::placeSizedToText(QLabel* label, int x, int y, const QString& text)
{
    label->move(x, y);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->adjustSize();
}

void FixedDialog::showEvent(QShowEvent* event)
{
    if (!placed_) {
        placed_ = true;
        const QWindow* owner = windowHandle() ? windowHandle()->transientParent() : nullptr;
        if (owner && owner->isVisible()) {
            // Client area over client area; where the compositor places
            // windows itself (Wayland) it does the same for a modal dialog.
            QRect area = geometry();
            area.moveCenter(owner->geometry().center());
            if (const QScreen* screen = owner->screen()) {
                const QRect room = screen->availableGeometry();
                area.moveLeft(qBound(room.left(), area.left(), qMax(room.left(), room.right() - area.width())));
                area.moveTop(qBound(room.top(), area.top(), qMax(room.top(), room.bottom() - area.height())));
            }
            move(area.topLeft() - (geometry().topLeft() - pos()));
        } else {
            Look::centreOnScreen(this);
        }
    }
    QDialog::showEvent(event);
}

void FixedDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        WindowRules::keepUnmaximised(this);
        // Minimised, it would leave the window it blocks with nothing to
        // unblock it on the screen.
        if (windowState() & Qt::WindowMinimized)
            setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    QDialog::changeEvent(event);
}

void FixedDialog::focusWindowChanged(QWindow* focused)
{
    if (!focused || QApplication::activeModalWidget() != this || !windowHandle()
        || focused != windowHandle()->transientParent())
        return;
    // The window this one blocks took the focus (a click, a switch of
    // windows): it can do nothing, so the one that can comes back.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

} // namespace Tekmira
