// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "X11DesktopFile.h"

#include "Xcb.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

namespace Tekmira {

namespace {

} // namespace

void X11DesktopFile::install()
{
    if (!Xcb::qtConnection())
        return;
    // On the application object the filter sees the events of every window in its thread, so later
    // windows need no call of their own; surfaces created before this are missed.
    qGuiApp->installEventFilter(new X11DesktopFile(qGuiApp));
}

bool X11DesktopFile::eventFilter(QObject* watched, QEvent* event)
{
    // By SurfaceCreated the native window exists, so winId() below has an X window to name; a
    // surface made anew passes here again.
    if (event->type() != QEvent::PlatformSurface
        || static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
        return false;
    auto* window = qobject_cast<QWindow*>(watched);
    // Anything but a QWindow counts as Qt::Widget, which the test below turns away, so window is
    // not null after it.
    const Qt::WindowType type = window ? window->type() : Qt::Widget;
    // The windows a user sees as the program's; not its tips and menus.
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    xcb_connection_t* x = Xcb::qtConnection();
    if (!x)
        return false;
    const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
    const xcb_atom_t utf8 = Xcb::atom(x, "UTF8_STRING");
    for (const char* name : {"_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"})
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), Xcb::atom(x, name),
                            utf8, 8, static_cast<uint32_t>(id.size()), id.constData());
    // xcb only queues the requests; without the flush they could sit unsent.
    xcb_flush(x);
    return false;
}

} // namespace Tekmira
