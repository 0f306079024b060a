// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "FixedDialog.h"

#include "Look.h"
#include "WindowRules.h"
#include "Xcb.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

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

// The X input extension's major opcode, 0 where the server has none.
uint8_t inputOpcode(xcb_connection_t* connection)
{
    static const char name[] = "XInputExtension";
    const Xcb::Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr));
    return reply && reply->present ? reply->major_opcode : 0;
}

template <typename T>
T field(const void* event, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(event) + offset, sizeof value);
    return value;
}

} // namespace

// Qt gives the X input focus to a window pressed on that does not have
// it, itself, past the window manager, even when this dialog blocks that
// window: where the window manager had kept the focus here (KWin does, for
// a modal window), the blocked window takes it. Qt then asks the window
// manager to activate this window, which KWin, having just kept it active
// itself, ignores: the blocked window stays the active one.
// The focus is in the program's own hands at that moment; it puts it back
// here, with the time Qt took it at: a later change of the focus by anyone
// else (a tool, the window manager) is newer and the X server keeps it.
class FixedDialog::FocusTaken : public QAbstractNativeEventFilter {
public:
    explicit FocusTaken(FixedDialog* dialog, xcb_connection_t* connection)
        : dialog_(dialog), connection_(connection), input_(inputOpcode(connection)),
          protocols_(Xcb::atom(connection, "WM_PROTOCOLS"))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        noteTime(event, kind);
        if (kind == XCB_FOCUS_IN)
            focusIn(reinterpret_cast<const xcb_focus_in_event_t*>(event));
        return false;
    }

private:
    // The newest server time among the events Qt takes its own time from:
    // the user's input, property changes, the window manager's messages.
    void noteTime(const xcb_generic_event_t* event, uint8_t kind)
    {
        switch (kind) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY:
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
            note(reinterpret_cast<const xcb_key_press_event_t*>(event)->time);
            break;
        case XCB_PROPERTY_NOTIFY:
            note(reinterpret_cast<const xcb_property_notify_event_t*>(event)->time);
            break;
        case XCB_CLIENT_MESSAGE: {
            // WM_TAKE_FOCUS and _NET_WM_PING carry the window manager's time.
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (client->type == protocols_ && client->format == 32)
                note(client->data.data32[1]);
            break;
        }
        case XCB_GE_GENERIC: {
            // Every event of the input extension (Qt's buttons, motion and
            // touch) has its time after its type and its device.
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (input_ && generic->extension == input_)
                note(field<xcb_timestamp_t>(event, 12));
            break;
        }
        default:
            break;
        }
    }

    void note(xcb_timestamp_t time)
    {
        // X time wraps; newer is less than half the range ahead.
        if (time != XCB_CURRENT_TIME && (time_ == XCB_CURRENT_TIME || static_cast<int32_t>(time - time_) > 0))
            time_ = time;
    }

    void focusIn(const xcb_focus_in_event_t* event)
    {
        // The focus itself, not its passing through on a grab or to a
        // window under the pointer.
        if (event->mode != XCB_NOTIFY_MODE_NORMAL && event->mode != XCB_NOTIFY_MODE_WHILE_GRABBED)
            return;
        if (event->detail == XCB_NOTIFY_DETAIL_POINTER || event->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT
            || event->detail == XCB_NOTIFY_DETAIL_NONE || time_ == XCB_CURRENT_TIME)
            return;
        const QWindow* own = dialog_->windowHandle();
        const QWindow* blocked = own ? own->transientParent() : nullptr;
        if (!blocked || !dialog_->isVisible() || QApplication::activeModalWidget() != dialog_
            || event->event != static_cast<xcb_window_t>(blocked->winId()))
            return;
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(own->winId()), time_);
        xcb_flush(connection_);
    }

    FixedDialog* dialog_;
    xcb_connection_t* connection_;
    uint8_t input_;
    xcb_atom_t protocols_;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
};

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

FixedDialog::~FixedDialog() = default;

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
    if (QGuiApplication::platformName() == QLatin1StringView("xcb")) {
        qApp->installEventFilter(this);
        if (xcb_connection_t* connection = Xcb::qtConnection()) {
            if (!focusTaken_)
                focusTaken_ = std::make_unique<FocusTaken>(this, connection);
            qApp->installNativeEventFilter(focusTaken_.get());
        }
    }
}

void FixedDialog::hideEvent(QHideEvent* event)
{
    keyOnBlocked_->setEnabled(false);
    qApp->removeEventFilter(this);
    if (focusTaken_)
        qApp->removeNativeEventFilter(focusTaken_.get());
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

void FixedDialog::resizeEvent(QResizeEvent* event)
{
    // The compositor's size is a suggestion to a window that is not
    // maximised; one of fixed size keeps its own. KWin 6.3, refused a
    // full screen, suggests a taller one than the window had.
    if (minimumSize() == maximumSize() && size() != minimumSize())
        resize(minimumSize());
    QDialog::resizeEvent(event);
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
