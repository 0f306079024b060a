// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
/* A keyboard and a pointer for KWin's seat, which has none on its virtual
 * backend: KWin's fake input interface, driven by lines on standard input
 * as tekmira_pointer is, one answer line ("ok" or "error: ...") for each
 * once KWin has taken it:
 *
 *   move X Y      the pointer to X, Y on the screen
 *   press N       button N (1 left, 2 middle, 3 right) down
 *   release N     and up again
 *   key CODE      the key with this evdev code (1 is Escape) down and up
 *
 * KWin offers the interface only to programs its desktop entries allow, or
 * to all with KWIN_WAYLAND_NO_PERMISSION_CHECKS set, as the test session
 * does. Usage: tekmira_fakeinput. It ends at the end of its input. */

#include "fake-input-client-protocol.h"
#include "input-lines.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fake;

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    (void)data;
    // Version 4 brings the keys.
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static const struct wl_registry_listener registry_listener = {on_global, global_gone};

static int take(const char* line, void* data)
{
    (void)data;
    unsigned x, y, code;
    uint32_t button, state;
    if (sscanf(line, "move %u %u", &x, &y) == 2) {
        org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_int((int)x), wl_fixed_from_int((int)y));
    } else if (button_line(line, &button, &state)) {
        org_kde_kwin_fake_input_button(fake, button, state);
    } else if (sscanf(line, "key %u", &code) == 1) {
        // A chord: "key 42 2" holds Shift while 1 goes down and up.
        unsigned codes[4];
        int count = sscanf(line, "key %u %u %u %u", &codes[0], &codes[1], &codes[2], &codes[3]);
        for (int i = 0; i < count; ++i)
            org_kde_kwin_fake_input_keyboard_key(fake, codes[i], WL_KEYBOARD_KEY_STATE_PRESSED);
        for (int i = count - 1; i >= 0; --i)
            org_kde_kwin_fake_input_keyboard_key(fake, codes[i], WL_KEYBOARD_KEY_STATE_RELEASED);
    } else {
        return 0;
    }
    return 1;
}

int main(void)
{
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "the compositor offers no fake input of version 4\n");
        wl_display_disconnect(display);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "tekmira e2e", "the end-to-end suite's user");
    wl_display_roundtrip(display);
    const int status = serve_lines(display, take, NULL);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
