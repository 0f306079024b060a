// SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
// SPDX-License-Identifier: MIT
/* What the input helpers share: the lines they read on standard input, one
 * answer line ("ok" or "error: ...") for each once the compositor has taken
 * it, and the buttons by the numbers the lines give them. */
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <wayland-client.h>

/* Whether line asks for a button to go down ("press N") or up ("release
 * N"), N being 1 (left), 2 (middle) or 3 (right); if so, its kernel code and
 * state. */
static inline int button_line(const char* line, uint32_t* code, uint32_t* state)
{
    static const uint32_t codes[] = {0x110 /* BTN_LEFT */, 0x112 /* BTN_MIDDLE */, 0x111 /* BTN_RIGHT */};
    int n;
    if (sscanf(line, "press %d", &n) != 1 && sscanf(line, "release %d", &n) != 1)
        return 0;
    if (n < 1 || n > 3)
        return 0;
    *code = codes[n - 1];
    *state = line[0] == 'p' ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
    return 1;
}

/* A registry listener's answer to a global that goes: nothing to do. */
static inline void global_gone(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

/* Says "ready", then hands each line to take, which asks the compositor for
 * what it says and returns 1, or returns 0 for a line it cannot read; each
 * line is answered once the compositor has taken it. Returns the status to
 * end with: 1 if the compositor went away, 0 at the end of the input. */
static inline int serve_lines(struct wl_display* display, int (*take)(const char* line, void* data), void* data)
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("ready\n");
    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        if (!take(line, data)) {
            printf("error: cannot read %s", line);
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            printf("error: the compositor went away\n");
            return 1;
        }
        printf("ok\n");
    }
    return 0;
}
