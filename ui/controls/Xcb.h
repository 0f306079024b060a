// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// The few X calls the program makes past Qt, on Qt's own connection or on
// one of its own.
namespace Tekmira::Xcb {

// xcb hands each reply over to be freed with free().
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Qt's connection to the X server; none off X11 (and before the
// application object exists).
xcb_connection_t* qtConnection();

// The atom of that name, made if the server has none yet; XCB_ATOM_NONE
// where the server does not answer.
xcb_atom_t atom(xcb_connection_t* connection, QByteArrayView name);

} // namespace Tekmira::Xcb
