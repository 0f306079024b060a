// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
/* Another X client that offers text and never hands it over.
 *
 *   tekmira_muteowner select NAME        owns the selection NAME (CLIPBOARD,
 *                                        PRIMARY) and says "ok"
 *   tekmira_muteowner drop WINDOW X Y    owns XdndSelection and, at each line
 *                                        on standard input, drops text on
 *                                        WINDOW at the screen's X, Y (enter,
 *                                        position, drop), saying "finished"
 *                                        once WINDOW says it is done with the
 *                                        drop
 *
 * Either way it never answers a request for the data. It ends at the end
 * of its input. */
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static void send(xcb_connection_t* c, xcb_window_t to, xcb_atom_t type, const uint32_t data[5])
{
    xcb_client_message_event_t message;
    memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    memcpy(message.data.data32, data, 5 * sizeof(uint32_t));
    xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
    xcb_flush(c);
}

static int own(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection)
{
    xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), NULL);
    int owned = r && r->owner == window;
    free(r);
    return owned;
}

int main(int argc, char** argv)
{
    int drop = argc == 5 && strcmp(argv[1], "drop") == 0;
    if (!drop && !(argc == 3 && strcmp(argv[1], "select") == 0)) {
        fprintf(stderr, "usage: %s select NAME | drop WINDOW X Y\n", argv[0]);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, NULL);
    if (!own(c, window, atom(c, drop ? "XdndSelection" : argv[2]))) {
        fprintf(stderr, "the selection was not taken\n");
        return 1;
    }
    if (!drop) {
        printf("ok\n");
        fflush(stdout);
        char line[64];
        while (fgets(line, sizeof line, stdin)) {}
        return 0;
    }
    xcb_window_t target = (xcb_window_t)strtoul(argv[2], NULL, 0);
    uint32_t x = (uint32_t)atoi(argv[3]), y = (uint32_t)atoi(argv[4]);
    xcb_atom_t enter = atom(c, "XdndEnter"), position = atom(c, "XdndPosition"), dropped = atom(c, "XdndDrop");
    xcb_atom_t copy = atom(c, "XdndActionCopy"), finished = atom(c, "XdndFinished");
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        const uint32_t entered[5]
            = {window, 5u << 24, atom(c, "text/plain;charset=utf-8"), atom(c, "UTF8_STRING"), atom(c, "text/plain")};
        send(c, target, enter, entered);
        const uint32_t at[5] = {window, 0, (x << 16) | (y & 0xffff), XCB_CURRENT_TIME, copy};
        send(c, target, position, at);
        const uint32_t let_go[5] = {window, 0, XCB_CURRENT_TIME, 0, 0};
        send(c, target, dropped, let_go);
        xcb_generic_event_t* event;
        while ((event = xcb_wait_for_event(c))) {
            int done = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE
                       && ((xcb_client_message_event_t*)event)->type == finished;
            /* A request for the data goes unanswered. */
            free(event);
            if (done)
                break;
        }
        if (!event)
            return 1;
        printf("finished\n");
        fflush(stdout);
    }
    return 0;
}
