// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
#include "SelectionOwner.h"

#include "Xcb.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

namespace Tekmira::SelectionOwner {

namespace {

using Clock = std::chrono::steady_clock;

// How long an owner that did not answer is taken at its silence: a
// program that drops or offers again and again holds the window a second
// in each such while, not a second each time.
constexpr auto SilenceRemembered = std::chrono::seconds(10);

// The owners that did not answer lately, by their window, with when.
std::map<xcb_window_t, Clock::time_point>& silentOwners()
{
    static std::map<xcb_window_t, Clock::time_point> silent;
    return silent;
}

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

} // namespace

bool answers(QLatin1StringView selection)
{
    if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return true;
    // The display Qt opened: the program hands Qt no -display of its own.
    std::unique_ptr<xcb_connection_t, Disconnect> owned(xcb_connect(nullptr, nullptr));
    xcb_connection_t* connection = owned.get();
    if (xcb_connection_has_error(connection))
        return true;
    const xcb_atom_t name = Xcb::atom(connection, QByteArrayView(selection.data(), selection.size()));
    const xcb_atom_t targets = Xcb::atom(connection, "TARGETS");
    const xcb_atom_t into = Xcb::atom(connection, "TEKMIRA_SELECTION_OWNER");
    if (name == XCB_ATOM_NONE || targets == XCB_ATOM_NONE || into == XCB_ATOM_NONE)
        return true;
    const Xcb::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return true;
    std::map<xcb_window_t, Clock::time_point>& silent = silentOwners();
    std::erase_if(silent, [](const auto& entry) { return Clock::now() - entry.second > SilenceRemembered; });
    if (silent.contains(owner->owner))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen)
        return true;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(connection, window, name, targets, into, XCB_CURRENT_TIME);
    xcb_flush(connection);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(AnswerMilliseconds);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool answer = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY
                                && reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor == window;
            std::free(event);
            // A refusal is an answer too: Qt's own request will get one.
            if (answer)
                return true;
        }
        if (xcb_connection_has_error(connection))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            silent[owner->owner] = Clock::now();
            return false;
        }
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left));
    }
}

} // namespace Tekmira::SelectionOwner
