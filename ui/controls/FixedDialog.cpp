// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FixedDialog.h"

#include "Look.h"
#include "WindowRules.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace Tekmira {

namespace {

// The keys a user may press on a window that seems stuck: every key that
// types or moves, alone or with one of the usual modifiers. Qt gives a
// blocked window no key at all, but it offers each one to the shortcuts of
// the whole program first.
QList<QKeySequence> everyKey()
{
    QList<int> keys;
    for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key)
        keys << key;
    for (int key = Qt::Key_nobreakspace; key <= Qt::Key_ydiaeresis; ++key)
        keys << key;
    // Turkish letters beyond Latin-1, as Qt names them: by their capital.
    keys << 0x011e << 0x0130 << 0x015e;
    for (int key = Qt::Key_Escape; key <= Qt::Key_PageDown; ++key)
        keys << key;
    for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key)
        keys << key;
    keys << Qt::Key_Menu;
    QList<QKeySequence> sequences;
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::AltModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        for (const int key : keys)
            sequences << QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
    }
    return sequences;
}

} // namespace

FixedDialog::FixedDialog(QWidget* parent) : QDialog(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &FixedDialog::focusWindowChanged);
    keyOnBlocked_ = new QShortcut(this);
    keyOnBlocked_->setKeys(everyKey());
    keyOnBlocked_->setContext(Qt::ApplicationShortcut);
    keyOnBlocked_->setEnabled(false);
    connect(keyOnBlocked_, &QShortcut::activated, this, &FixedDialog::bringBack);
    // A key the layout types on a second level comes twice, as Shift+1 and
    // as "!", both among the keys: ambiguous, and a key all the same.
    connect(keyOnBlocked_, &QShortcut::activatedAmbiguously, this, &FixedDialog::bringBack);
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
    // The compositor may keep the focus on the window this one blocks.
    keyOnBlocked_->setEnabled(blockedHasFocus());
    if (QGuiApplication::platformName() == QLatin1StringView("xcb"))
        qApp->installEventFilter(this);
}

void FixedDialog::hideEvent(QHideEvent* event)
{
    keyOnBlocked_->setEnabled(false);
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool FixedDialog::eventFilter(QObject* watched, QEvent* event)
{
    // On X11 Qt hands the focus a blocked window gets on to this one
    // itself, and the keys pressed there come here; but a window manager
    // may refuse that handing on (it came with no input of the user's) and
    // keep its focus on the blocked window. Asked again with each key, it
    // sees the user's input and lets it through.
    // Once a key: at its first receiver, the focus widget (the window
    // itself where none has the focus), not again as it goes up to the
    // parents.
    const QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (event->type() == QEvent::KeyPress && watched == first && first->window() == this)
        bringBack();
    return QDialog::eventFilter(watched, event);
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

bool FixedDialog::blockedHasFocus() const
{
    const QWindow* focused = QGuiApplication::focusWindow();
    return focused && isVisible() && QApplication::activeModalWidget() == this && windowHandle()
           && focused == windowHandle()->transientParent();
}

void FixedDialog::focusWindowChanged(QWindow*)
{
    const bool blocked = blockedHasFocus();
    keyOnBlocked_->setEnabled(blocked);
    // The window this one blocks took the focus (a click, a switch of
    // windows): it can do nothing, so the one that can comes back.
    if (blocked)
        bringBack();
}

void FixedDialog::bringBack()
{
    // Asked at a key, the compositor sees a fresh input of the user's: one
    // that refused the first asking (it came with no input) lets this one
    // through.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

} // namespace Tekmira
