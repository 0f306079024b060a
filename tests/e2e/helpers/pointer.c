// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
/* A pointer for a compositor's seat that has none: a virtual pointer (the
 * wlroots interface) driven by lines on standard input, one answer line
 * ("ok" or "error: ...") for each once the compositor has taken it:
 *
 *   move X Y      the pointer to X, Y of a WIDTH x HEIGHT screen
 *   press N       button N (1 left, 2 middle, 3 right) down
 *   release N     and up again
 *
 * Usage: tekmira_pointer WIDTH HEIGHT. It ends at the end of its input. */

#include "input-lines.h"
#include "virtual-pointer-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

struct globals {
    struct wl_seat* seat;
    struct zwlr_virtual_pointer_manager_v1* manager;
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    struct globals* g = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static const struct wl_registry_listener registry_listener = {on_global, global_gone};

static uint32_t now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

struct target {
    struct zwlr_virtual_pointer_v1* pointer;
    unsigned width, height;
};

static int take(const char* line, void* data)
{
    const struct target* t = data;
    unsigned x, y;
    uint32_t code, state;
    if (sscanf(line, "move %u %u", &x, &y) == 2 && x <= t->width && y <= t->height)
        zwlr_virtual_pointer_v1_motion_absolute(t->pointer, now_ms(), x, y, t->width, t->height);
    else if (button_line(line, &code, &state))
        zwlr_virtual_pointer_v1_button(t->pointer, now_ms(), code, state);
    else
        return 0;
    zwlr_virtual_pointer_v1_frame(t->pointer);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const unsigned width = (unsigned)strtoul(argv[1], NULL, 10);
    const unsigned height = (unsigned)strtoul(argv[2], NULL, 10);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    struct globals g = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &g);
    wl_display_roundtrip(display);
    if (!g.seat || !g.manager) {
        fprintf(stderr, "the compositor offers no %s\n", g.seat ? "virtual pointer" : "seat");
        wl_display_disconnect(display);
        return 1;
    }
    struct target t = {zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat), width, height};
    wl_display_roundtrip(display);
    const int status = serve_lines(display, take, &t);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
