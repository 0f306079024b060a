// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "Xcb.h"

#include <QGuiApplication>

namespace Tekmira::Xcb {

// Borrows Qt's own X connection, which callers must not close, and looks up atoms by name on
// whichever connection they pass.
xcb_connection_t* qtConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, QByteArrayView name)
{
    // Blocks for one round trip to the server; with no error pointer given, a failure shows only
    // as a null reply.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace Tekmira::Xcb
