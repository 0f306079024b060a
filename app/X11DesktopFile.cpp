// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "X11DesktopFile.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace Tekmira {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// Waits for the X server's answer. The 0 has the server create an atom that does not exist yet; a
// failed request gives no reply and so XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Null before the application object exists and on platforms other than X11, such as Wayland.
xcb_connection_t* connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void X11DesktopFile::install()
{
    if (!connection())
        return;
    // On the application object the filter sees the events of every window created later; a
    // surface that already exists is missed. The application owns the filter.
    qGuiApp->installEventFilter(new X11DesktopFile(qGuiApp));
}

bool X11DesktopFile::eventFilter(QObject* watched, QEvent* event)
{
    // The properties belong to the native window, so each newly created surface needs them again.
    // The cast holds only once the event type is checked.
    if (event->type() != QEvent::PlatformSurface
        || static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    // Qt::Widget stands for an object that is no QWindow; the test below turns it away.
    const Qt::WindowType type = window ? window->type() : Qt::Widget;
    // The windows a user sees as the program's; not its tips and menus.
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    xcb_connection_t* x = connection();
    if (!x)
        return false;
    // Format 8 counts bytes, so the length is that of the UTF-8 form.
    const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    for (const char* name : {"_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"})
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom(x, name), utf8,
                            8, static_cast<uint32_t>(id.size()), id.constData());
    // xcb buffers requests; this sends them now.
    xcb_flush(x);
    return false;
}

} // namespace Tekmira
