// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
/* What the window manager and the program say to each other on X11, as
 * another client sees it.
 *
 *   tekmira_xwatch property WINDOW NAME   says the property NAME of WINDOW,
 *                                         now and at each change: "NAME:"
 *                                         and its atoms' names or numbers
 *   tekmira_xwatch activations            says "activate WINDOW" for each
 *                                         request to activate a window
 *                                         (_NET_ACTIVE_WINDOW), and "synced"
 *                                         for each line on standard input,
 *                                         once all sent before are said
 *   tekmira_xwatch ask-state WINDOW ATOM  asks the window manager to add
 *                                         the state ATOM (_NET_WM_STATE_...)
 *                                         to WINDOW, as a pager would
 *
 * The watching modes end at the end of their input. */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static void say_name(xcb_connection_t* c, xcb_atom_t a)
{
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), NULL);
    if (r)
        printf(" %.*s", xcb_get_atom_name_name_length(r), xcb_get_atom_name_name(r));
    else
        printf(" %u", a);
    free(r);
}

static void say_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, const char* name)
{
    xcb_get_property_reply_t* r
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), NULL);
    printf("%s:", name);
    if (r && r->format == 32) {
        const uint32_t* values = xcb_get_property_value(r);
        int count = xcb_get_property_value_length(r) / 4;
        for (int i = 0; i < count; ++i) {
            if (r->type == XCB_ATOM_ATOM)
                say_name(c, values[i]);
            else
                printf(" %u", values[i]);
        }
    }
    printf("\n");
    fflush(stdout);
    free(r);
}

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    int property = strcmp(mode, "property") == 0 && argc == 4;
    int activations = strcmp(mode, "activations") == 0 && argc == 2;
    int ask = strcmp(mode, "ask-state") == 0 && argc == 4;
    if (!property && !activations && !ask) {
        fprintf(stderr, "usage: %s property WINDOW NAME | activations | ask-state WINDOW ATOM\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t window = argc > 2 ? (xcb_window_t)strtoul(argv[2], NULL, 0) : root;
    xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (ask) {
        xcb_client_message_event_t message;
        memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(c, "_NET_WM_STATE");
        message.data.data32[0] = 1; /* add */
        message.data.data32[1] = atom(c, argv[3]);
        message.data.data32[3] = 2; /* from a pager: the user's own asking */
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       (const char*)&message);
        xcb_get_input_focus_reply_t* done = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL);
        free(done);
        return 0;
    }
    xcb_atom_t watched = property ? atom(c, argv[3]) : XCB_ATOM_NONE;
    /* Qt asks with StructureNotify, pagers with SubstructureNotify. */
    const uint32_t mask = property ? XCB_EVENT_MASK_PROPERTY_CHANGE
                                   : XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    if (property)
        say_property(c, window, watched, argv[3]);
    else
        printf("watching\n");
    fflush(stdout);
    struct pollfd ready[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        xcb_flush(c);
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(c))) {
            int type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY && ((xcb_property_notify_event_t*)event)->atom == watched)
                say_property(c, window, watched, argv[3]);
            if (type == XCB_CLIENT_MESSAGE && ((xcb_client_message_event_t*)event)->type == active) {
                printf("activate %#x\n", ((xcb_client_message_event_t*)event)->window);
                fflush(stdout);
            }
            free(event);
        }
        if (xcb_connection_has_error(c))
            return 1;
        if (poll(ready, 2, -1) < 0)
            return 1;
        if (ready[1].revents) {
            char line[64];
            if (!fgets(line, sizeof line, stdin))
                return 0;
            /* Everything the server sent before this answer is in the queue now. */
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
            while ((event = xcb_poll_for_event(c))) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE
                    && ((xcb_client_message_event_t*)event)->type == active)
                    printf("activate %#x\n", ((xcb_client_message_event_t*)event)->window);
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                    && ((xcb_property_notify_event_t*)event)->atom == watched)
                    say_property(c, window, watched, argv[3]);
                free(event);
            }
            printf("synced\n");
            fflush(stdout);
        }
    }
}
