# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""Tekmira on the compositors of GNOME (mutter) and KDE Plasma (KWin): the
information windows modal, or brought back, and centred over the main
window; no window maximised; the desktop entry found by the app id; one
application on the accessibility bus; closing ends the program with 0.
"""

import glob
import itertools
import os
import re
import subprocess
import urllib.parse

import pytest

import compositors
import facts
from compositors import kwin_do, kwin_window, mutter_keys
from desktop import check, extents, find, press, states, wait_for
from tst_e2e import MAIN, Main, info, line_where, open_info, read_line, save, size, watch, wm_caught_up

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


@pytest.fixture(params=["kwin", "mutter"])
def plasma_gnome(request):
    return request.getfixturevalue(request.param)


def applications_of_program(s):
    desktop = s.atspi.Registry.getDesktop(0)
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    return [a.name for a in apps if a is not None and a.get_process_id() == s.program.pid]


def expect_size(s, acc, size, what):
    seen = []

    def sized():
        seen[:] = [extents(acc)[2:]]
        return seen[0] == size
    try:
        wait_for(f"{what} at {size[0]}x{size[1]}", sized)
    except AssertionError as failure:
        raise AssertionError(f"{failure}: it is {seen[0][0]}x{seen[0][1]}") from None


def app_id(s):
    """The app id the program gave the compositor; it names its desktop entry."""
    if s.kind == "kwin":
        found = kwin_window(s, MAIN)["desktopFile"]
    else:
        ids = re.findall(r'-> xdg_toplevel[@#]\d+\.set_app_id\("([^"]*)"\)', compositors.protocol(s))
        found = ids[-1] if ids else None
    check(found, "the compositor has no app id for the main window")
    return found


def app_id_of_metainfo():
    """The app id the metainfo's source is named by."""
    found = [n[:-len(".metainfo.xml.in")] for n in os.listdir(ASSETS) if n.endswith(".metainfo.xml.in")]
    check(len(found) == 1, f"not one metainfo in {ASSETS}: {found}")
    return found[0]


def asked_to_maximise(s, toplevel_width):
    """Whether the compositor sent the program a configure as wide as the
    screen: a maximise."""
    return re.search(rf"xdg_toplevel[@#]\d+\.configure\({toplevel_width}, ", compositors.protocol(s)) is not None


def screen_wide(s, title):
    """The sizes as wide as the screen the program ever committed for its
    window with this title: the window geometry it had named and the buffer
    it had attached at each commit of the window's surface (both take
    effect only there)."""
    log = compositors.protocol(s)
    surface = next(sid for sid, name in compositors._titles(log).items() if name == title)
    xdg = re.findall(rf"-> xdg_wm_base[@#]\d+\.get_xdg_surface\(new id xdg_surface[@#](\d+), "
                     rf"wl_surface[@#]{surface}\)", log)[-1]
    buffers, named, attached, committed = {}, None, None, set()
    for line in log.splitlines():
        m = re.search(r"create_buffer\(new id wl_buffer[@#](\d+), \d+, (\d+), (\d+),", line)
        if m:
            buffers[m.group(1)] = (int(m.group(2)), int(m.group(3)))
        m = re.search(rf"-> xdg_surface[@#]{xdg}\.set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\)", line)
        if m:
            named = (int(m.group(1)), int(m.group(2)))
        m = re.search(rf"-> wl_surface[@#]{surface}\.attach\(wl_buffer[@#](\d+),", line)
        if m:
            attached = buffers.get(m.group(1))
        if re.search(rf"-> wl_surface[@#]{surface}\.commit\(\)", line):
            committed.update(size for size in (named, attached) if size)
            attached = None
    return sorted(size for size in committed if size[0] >= compositors.SCREEN[0])


def test_main_window(plasma_gnome):
    """The desktop entry by the app id, one application on the bus, a
    maximise that leaves the window at its size, resizing by the border,
    and closing that ends the program with status 0."""
    s = plasma_gnome
    s.start()
    main = Main(s)
    check(applications_of_program(s) == [MAIN], f"the program is on the bus as {applications_of_program(s)}")
    entry = os.path.join(ASSETS, app_id(s) + ".desktop")
    check(os.path.exists(entry), f"the app id names no desktop entry: {entry}")
    expect_size(s, main.frame, facts.MAIN_WINDOW, "the main window")
    if s.kind == "mutter":
        # Where Qt has GNOME's frame (6.8), GNOME users get it: mutter
        # leaves the frames to the programs.
        import glob
        adwaita = glob.glob("/usr/lib/*/qt6/plugins/wayland-decoration-client/libadwaita.so")
        with open(f"/proc/{s.program.pid}/maps") as f:
            loaded = {line.split()[-1] for line in f if "wayland-decoration-client" in line}
        print(f"mutter: Qt's frame from {sorted(loaded)}")
        check(not adwaita or any(p.endswith("/libadwaita.so") for p in loaded),
              f"Qt has the adwaita frame, and the program draws another: {sorted(loaded)}")
    if s.kind == "kwin":
        before = kwin_window(s, MAIN)
        kwin_do(s, MAIN, "w.setMaximize(true, true)")
    else:
        mutter_keys(s, "Super_L+Up")
    wait_for("the compositor to ask for a maximise", lambda: asked_to_maximise(s, compositors.SCREEN[0]))
    wait_for("the program to answer the maximise", lambda: compositors.answered_maximise(s, compositors.SCREEN[0]))
    expect_size(s, main.frame, facts.MAIN_WINDOW, "the main window after a maximise")
    # Not even one frame filled the screen on the way.
    check(not screen_wide(s, MAIN), f"the main window was given the screen's width: {screen_wide(s, MAIN)}")
    if s.kind == "kwin":
        place = kwin_window(s, MAIN)
        print(f"KWin: the main window before a maximise {before['frame']}, after {place['frame']}")
        check(place["frame"] == before["frame"],
              f"KWin's main window was at {before['frame']}, after a maximise at {place['frame']}")
        # The border resizes as before.
        kwin_do(s, MAIN, f"w.frameGeometry = {{x: 10, y: 10, width: {place['frame'][2] + 88}, "
                         f"height: {place['frame'][3] + 61}}}")
        expect_size(s, main.frame, (600, 350), "the main window resized")
        s.ending = True
        kwin_do(s, MAIN, "w.closeWindow()")
    else:
        s.ending = True
        mutter_keys(s, "Alt_L+F4")
    status = s.wait_exit()
    check(status == 0, f"the program ended with status {status}")


@pytest.mark.parametrize("which", ["capacity", "about"])
def test_info_window(plasma_gnome, which, maker):
    """Modal over the main window where the compositor speaks xdg-dialog
    (Debian 13), brought back by a click on the main window where it does
    not (Debian 12); centred over the main window (KWin); never maximised;
    Escape closes it and the main window reacts again."""
    s = plasma_gnome
    _, title, size, _ = info(which, maker)
    s.start()
    main = Main(s)
    if s.kind == "mutter":
        # Found before the dialog opens: mutter lets the pointer onto no
        # window a modal dialog blocks.
        owner = compositors.mutter_window(s, MAIN)
    _, window = open_info(s, main, which, maker)
    expect_size(s, window, size, title)
    protocol = compositors.protocol(s)
    if compositors.offers(s, "xdg_wm_dialog_v1"):
        check(re.search(r"-> xdg_dialog_v1[@#]\d+\.set_modal\(\)", protocol),
              f"the compositor speaks xdg-dialog, and {title} was not made modal")
        print(f"{s.kind}: {title} is a modal dialog (xdg-dialog)")
    else:
        print(f"{s.kind}: no xdg-dialog; {title} is brought back instead")

    if s.kind == "kwin":
        dialog, owner = kwin_window(s, title), kwin_window(s, MAIN)
        print(f"KWin: {dialog}; main {owner}")
        check(dialog["parent"] == MAIN, f"{title} is not the main window's: {dialog}")
        check(not dialog["maximizable"], f"KWin may maximise {title}")
        for axis, length in (("x", "width"), ("y", "height")):
            centre = dialog[axis] + dialog[length] / 2
            over = owner[axis] + owner[length] / 2
            # Odd sides leave half a pixel for the compositor to round.
            check(abs(centre - over) <= 2, f"{title} is not centred over the main window: {dialog}, {owner}")
        wait_for(f"{title} to have the focus", lambda: kwin_window(s, title)["active"])
        # KWin refuses to maximise a window of fixed size, but makes it
        # full screen: it sends the screen's size with the state, which the
        # window must not draw at, even for one frame (KWin 6.3).
        for asked, what in (("w.setMaximize(true, true)", "a maximise"), ("w.fullScreen = true", "full screen")):
            kwin_do(s, title, asked)
            compositors.caught_up(s)
            expect_size(s, window, size, f"{title} after {what}")
            check(not screen_wide(s, title),
                  f"{title} was given the screen's width for {what}: {screen_wide(s, title)}")
            check(kwin_window(s, title)["frame"] == dialog["frame"],
                  f"{title} was at {dialog['frame']}, after {what} at {kwin_window(s, title)['frame']}")
        # The user clicks the main window beside the information window;
        # where the compositor knows it modal (xdg-dialog) the dialog keeps
        # the focus, elsewhere it comes back with it.
        beside = (owner["x"] + 8, owner["y"] + owner["height"] // 2)
        check(beside[0] < dialog["frame"][0], f"no room beside {title}: {dialog}, {owner}")
        entries = len(compositors.keyboard_entries(s))
        s.click(*beside)
        wait_for("the pointer over the main window", lambda: compositors.pointer_over(s) == MAIN)
        if compositors.offers(s, "xdg_wm_dialog_v1"):
            # Whatever KWin made of the click, the program knows now.
            compositors.caught_up(s)
        else:
            wait_for("the click to give the main window the keyboard",
                     lambda: MAIN in compositors.keyboard_entries(s)[entries:])
        wait_for(f"{title} with the focus after a click on the main window",
                 lambda: kwin_window(s, title)["active"] and compositors.keyboard_focus(s) == title)
        compositors.kwin_key(s, compositors.ESCAPE)
    else:
        wait_for(f"{title} to have the keyboard", lambda: compositors.keyboard_focus(s) == title)
        dialog = compositors.mutter_window(s, title)
        offset = [dialog[i] + dialog[i + 2] / 2 - (owner[i] + owner[i + 2] / 2) for i in (0, 1)]
        print(f"mutter: {title} at {dialog}, the main window at {owner}; centre from centre {offset}")
        if compositors.offers(s, "xdg_wm_dialog_v1"):
            # A modal dialog, which mutter places itself over the window it
            # belongs to (mutter 48's rule): centred across, odd sides
            # leaving half a pixel to round, and a third of the room left
            # above it, two thirds below, to the pixel it rounds to. Not the
            # program's centre: the capacity window sits 30 pixels above it.
            room = owner[3] - dialog[3]
            above = dialog[1] - owner[1]
            print(f"mutter: {title} {above} pixels below the main window's top, "
                  f"{owner[1] + owner[3] - dialog[1] - dialog[3]} above its bottom, of {room}")
            check(abs(offset[0]) <= 1, f"{title} is not centred across the main window: {dialog}, {owner}")
            check(room > 0 and abs(above - room / 3) <= 1,
                  f"{title} is not a third of the way down the main window: {above} of {room} pixels, "
                  f"{dialog}, {owner}")
        else:
            # No way to ask (mutter 43, Qt 6.4): mutter places a window
            # that has a parent as it places any.
            print(f"mutter: {title} placed by mutter itself, "
                  f"{'over' if abs(offset[1]) < owner[3] / 2 else 'not over'} the main window")
        mutter_keys(s, "Super_L+Up")
        compositors.caught_up(s)
        expect_size(s, window, size, f"{title} after a maximise")
        check(not screen_wide(s, title), f"{title} was given the screen's width: {screen_wide(s, title)}")
        if compositors.offers(s, "xdg_wm_dialog_v1"):
            # The user clicks the main window just above the modal dialog
            # (mutter puts the pointer over no window a modal dialog
            # blocks): the dialog keeps the keyboard.
            print(f"mutter: {title} under the pointer at {compositors.mutter_find(s, title)}")
            compositors.mutter_leave_upwards(s, title)
            compositors.mutter_click(s)
            # Whatever mutter made of the click, the program knows now.
            compositors.caught_up(s)
        else:
            # The user clicks the main window, where the information
            # window leaves it free: the information window comes back.
            print(f"mutter: the main window under the pointer at {compositors.mutter_find(s, MAIN)}")
            compositors.mutter_onto_content(s, MAIN)
            asked = compositors.activations(s, title)
            compositors.mutter_click(s, held=(f"the program to bring {title} back", lambda:
                                              compositors.activations(s, title) > asked))
        wait_for(f"{title} back, with the keyboard", lambda: compositors.keyboard_focus(s) == title)
        mutter_keys(s, "Escape")
    s.window_gone(title)
    press(main.olustur)
    main.wait_status(facts.EMPTY_DATA)


SPACE = 57  # the evdev codes of the keys
F1 = 59
ONE = 2


@pytest.mark.parametrize("key", [(SPACE,), (F1,), (compositors.SHIFT, ONE)], ids=["space", "F1", "shift+1"])
def test_key_on_blocked_main(kwin, maker, key):
    """KWin gives the blocked main window the focus (its scripting, with no
    input of the user's); the user's next key there (Space, which would
    press the main window's Hakkında; F1, the main window's own shortcut
    too; Shift+1, which Qt offers the shortcuts twice, as Shift+1 and as !,
    and so as an ambiguous key) brings the capacity window back with the
    focus, and the main window does not act on it."""
    s = kwin
    _, title, _, _ = info("capacity", maker)
    _, about, _, _ = info("about", maker)
    s.start()
    main = Main(s)
    open_info(s, main, "capacity", maker)
    wait_for(f"{title} to have the focus", lambda: kwin_window(s, title)["active"])
    kwin_do(s, MAIN, "activate(w)")
    wait_for("KWin to give the main window the focus", lambda: kwin_window(s, MAIN)["active"]
             or kwin_window(s, title)["active"])
    back = kwin_window(s, title)["active"]
    print(f"KWin: {title} {'took the focus back' if back else 'left without the focus'} before a key")
    entries = len(compositors.keyboard_entries(s))
    compositors.kwin_key(s, *key)
    wait_for(f"{title} back with the focus after a key on the main window",
             lambda: kwin_window(s, title)["active"] and compositors.keyboard_focus(s) == title)
    # Whatever the main window made of Space, the program has done once it
    # is told of a key after it.
    compositors.caught_up(s)
    print(f"KWin: the keyboard went to {compositors.keyboard_entries(s)[entries:]}")
    check(not any(w is not None and w.name == about for w in s.windows() if "showing" in states(w)),
          "the blocked main window acted on the key: Hakkında opened")
    typed = main.veri.queryText().getText(0, -1)
    check(typed == "", f"the blocked main window acted on the key: Veri holds {typed!r}")


def test_x11_desktop_entry(x11, maker):
    """On X11 (KWin and GNOME Shell under Xwayland too) every window of the
    program names its desktop entry, and Qt's GTK theme (what GNOME gets)
    brings no second application onto the bus."""
    s = x11
    s.start(extra_env={"QT_QPA_PLATFORMTHEME": "gtk3"})
    main = Main(s)
    check(applications_of_program(s) == [MAIN], f"the program is on the bus as {applications_of_program(s)}")
    _, title, _, _ = info("capacity", maker)
    open_info(s, main, "capacity", maker)
    for window in (MAIN, title):
        wid = s.x_window(window)
        values = {prop: s.x_prop(wid, prop) for prop in ("_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID")}
        named = {re.search(r'= "(.*)"', v).group(1) if "=" in v else None for v in values.values()}
        check(len(named) == 1 and None not in named, f"{window} names no desktop entry: {values}")
        entry = os.path.join(ASSETS, named.pop() + ".desktop")
        check(os.path.exists(entry), f"{window} names a desktop entry that is not there: {entry}")
        # A dock groups the window under the launcher whose StartupWMClass
        # is the window's class, letter for letter.
        with open(entry, encoding="utf-8") as f:
            startup = re.findall(r"^StartupWMClass=(.*)$", f.read(), re.M)
        wm_class = re.findall(r'"([^"]*)"', s.x_prop(wid, "WM_CLASS"))
        check(len(wm_class) == 2 and startup == [wm_class[1]],
              f"{window}: WM_CLASS {wm_class}, the desktop entry's StartupWMClass {startup}")
    # A display as short as the metainfo allows holds the main window
    # whole, with the frame the window manager puts around it.
    wid = s.x_window(MAIN)
    _, _, _, height = s.x_geometry(wid)
    frame = [int(n) for n in re.findall(r"\d+", s.x_prop(wid, "_NET_FRAME_EXTENTS").split("=")[-1])]
    check(len(frame) == 4 and frame[2] + frame[3] > 0, f"no frame around the main window: {frame}")
    with open(os.path.join(ASSETS, app_id_of_metainfo() + ".metainfo.xml.in"), encoding="utf-8") as f:
        least = re.findall(r'<display_length compare="ge">(\d+)</display_length>', f.read())
    check(len(least) == 1 and int(least[0]) >= height + frame[2] + frame[3],
          f"the metainfo asks for a display of {least}, the framed main window is {height} + {frame[2:]} high")


@pytest.mark.parametrize("given", [None, "0", "1"], ids=["unset", "zero", "one"])
def test_gtk_bridge_kept_out(x11, maker, given):
    """Qt's GTK theme brings no second application onto the bus, also where
    the user's environment says NO_AT_BRIDGE=0 (GTK's bridge wanted); and a
    program started later (the browser of a link) gets NO_AT_BRIDGE as the
    user had it, not as the program set it while the theme loaded."""
    s = x11
    # The stand-in browser says what it was given.
    with open(os.path.join(s.bin, "xdg-open"), "w") as f:
        f.write('#!/bin/sh\nprintf "%s\\n" "${NO_AT_BRIDGE-(unset)}" >> "$TEKMIRA_E2E_BROWSER_LOG"\n')
    extra = {"QT_QPA_PLATFORMTHEME": "gtk3"}
    if given is not None:
        extra["NO_AT_BRIDGE"] = given
    s.start(extra_env=extra)
    main = Main(s)
    check(applications_of_program(s) == [MAIN], f"the program is on the bus as {applications_of_program(s)}")
    _, _, _, links = info("capacity", maker)
    _, window = open_info(s, main, "capacity", maker)
    press(find(window, "link", links[0][0]))
    wait_for("the stand-in browser to be started",
             lambda: os.path.exists(s.browser_log) and open(s.browser_log).read().strip())
    with open(s.browser_log) as f:
        given_on = f.read().split()
    check(given_on == [given or "(unset)"], f"the browser was given NO_AT_BRIDGE={given_on}, the user had {given}")


@pytest.fixture(params=[1.25, 1.5, 1.75], ids=["scale125", "scale150", "scale175"])
def sway_scaled(request):
    """Sway at a fractional output scale, on a screen that is a whole
    number of pixels at each of them: grim would otherwise resample the
    screenshot to the rounded size, and blend the code's edges itself."""
    from conftest import open_session
    yield from open_session(request, "sway", scale=request.param, screen=(1680, 1050))


def device_pixels(s, path, x, y, w, h):
    """The RGB bytes of a part of a picture, row by row."""
    out = s.x("convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "txt:-")
    found = {}
    for line in out.splitlines()[1:]:
        m = re.match(r"(\d+),(\d+): \((\d+),(\d+),(\d+)", line)
        if m:
            px, py, r, g, b = map(int, m.groups())
            found[px, py] = (r, g, b)
    return found


def code_on_device(s, main, ref, scale, place, screenshot=None, keep=None):
    """The shown code in device pixels against the saved one with each
    module round(4 * scale) pixels a side: how many pixels differ, and how
    many are neither black nor white. The shot is the session's own, or
    what screenshot(path) makes; keep names a picture for the code's part
    of it."""
    module = round(4 * scale)
    side = 21 * module
    shot = (screenshot or s.screenshot)(os.path.join(s.root, f"scaled-{place[0]}-{place[1]}.png"))
    px, py, pw, ph = s.on_screen(main.resim)
    ex, ey = round((px + (pw - 85) // 2) * scale), round((py + (ph - 85) // 2) * scale)
    # The code's first module is black (or, where the desktop smooths it,
    # dark), and nothing dark is left of it or above it.
    near = device_pixels(s, shot, ex - 5, ey - 5, 11, 11)
    dark = lambda c: c is not None and sum(c) < 3 * 128
    corners = [(x, y) for (x, y), c in near.items() if dark(c)
               and not dark(near.get((x - 1, y))) and not dark(near.get((x, y - 1)))]
    check(corners, f"no code near device pixel {ex}, {ey} with the window at {place}")
    cx, cy = min(corners, key=lambda p: p[0] + p[1])
    shown = device_pixels(s, shot, ex - 5 + cx, ey - 5 + cy, side, side)
    check(len(shown) == side * side, f"the code's {side}x{side} device pixels are not all on the screen")
    if keep:
        s.x("convert", shot, "-crop", f"{side}x{side}+{ex - 5 + cx}+{ey - 5 + cy}", "+repage", keep)
    wrong = sum(c != ref[(x // module) * 4 + 1, (y // module) * 4 + 1] for (x, y), c in shown.items())
    grey = sum(c not in ((0, 0, 0), (255, 255, 255)) for c in shown.values())
    return wrong, grey, side * side


def test_fractional_scale(sway_scaled):
    """At 1.25, 1.5 and 1.75 the code on screen is, in device pixels, the
    saved code with each module 5, 6 or 7 pixels a side, nothing but black
    and white, wherever the window sits."""
    s = sway_scaled
    scale = s.scale
    s.start()
    main = Main(s)
    main.create("abc", size(0)[0])
    reference = save(s, main, 1)
    ref = device_pixels(s, reference, 0, 0, 85, 85)
    places = ((0, 0), (1, 1), (2, 3), (3, 2), (1, 2), (3, 0))
    if not re.search(r'-> wl_registry[@#]\d+\.bind\(\d+, "wp_fractional_scale_manager_v1"', compositors.protocol(s)):
        # What the program cannot choose, measured for the user's page.
        found = [code_on_device(s, main, ref, scale, s.move_window(MAIN, 60 + dx, 40 + dy)[:2])
                 for dx, dy in places]
        pytest.skip(f"sway at {scale}: this Qt (6.4) asks for no fractional scale; it draws at a whole scale and "
                    f"the compositor shrinks the picture, the program has no say in it. Measured at "
                    f"{len(places)} places: " + ", ".join(f"{g} grey and {w} wrong of {t}" for w, g, t in found))
    width, height = wait_for("the window a whole number of device pixels", lambda: (
        lambda g: g[2:] if all(abs(v * scale - round(v * scale)) < 1e-6 for v in g[2:]) else None)(
        s.window_geometry(MAIN)))
    print(f"sway at {scale}: the main window is {width}x{height}, {width * scale:g}x{height * scale:g} device pixels")
    # Places that leave every fraction of a device pixel at these scales.
    for dx, dy in places:
        place = s.move_window(MAIN, 60 + dx, 40 + dy)[:2]
        wrong, grey, total = code_on_device(s, main, ref, scale, place)
        check(not wrong and not grey, f"window at {place}: {wrong} of {total} device pixels differ from the code "
                                      f"with {round(4 * scale)}-pixel modules, {grey} neither black nor white")
    print(f"sway at {scale}: the code exact at 6 places, modules of {round(4 * scale)} device pixels")


@pytest.fixture(params=[1.25, 1.5, 1.75], ids=["scale125", "scale150", "scale175"])
def kwin_scaled(request):
    """KWin with its output at a fractional scale, on a screen that is a
    whole number of pixels at each."""
    from conftest import open_session
    yield from open_session(request, "kwin", scale=request.param, screen=(1680, 1050))


def shown_buffer(log, title):
    """What the program last showed in its window with this title: the
    size it gave the compositor (the viewport's destination) and the size
    of the buffer it drew, in device pixels."""
    surface = next(sid for sid, name in compositors._titles(log).items() if name == title)
    viewports, buffers, destination, attached = set(), {}, None, None
    for line in log.splitlines():
        m = re.search(rf"get_viewport\(new id wp_viewport[@#](\d+), wl_surface[@#]{surface}\)", line)
        if m:
            viewports.add(m.group(1))
        m = re.search(r"create_buffer\(new id wl_buffer[@#](\d+), \d+, (\d+), (\d+),", line)
        if m:
            buffers[m.group(1)] = (int(m.group(2)), int(m.group(3)))
        m = re.search(r"-> wp_viewport[@#](\d+)\.set_destination\((\d+), (\d+)\)", line)
        if m and m.group(1) in viewports:
            destination = (int(m.group(2)), int(m.group(3)))
        m = re.search(rf"-> wl_surface[@#]{surface}\.attach\(wl_buffer[@#](\d+),", line)
        if m:
            attached = buffers.get(m.group(1))
    return destination, attached


def test_fractional_scale_kwin(kwin_scaled):
    """At 1.25, 1.5 and 1.75 KWin tells the program its scale, and the main
    window is a whole number of device pixels: the buffer the program draws
    is its size times the scale, exactly, so KWin has no pixel to stretch.
    KWin's screen cannot be read here (its screenshots need OpenGL, which
    its virtual output has only on a GPU's render node): what KWin makes of
    the buffer on the screen is not measured."""
    s = kwin_scaled
    scale = s.scale
    s.start()
    main = Main(s)
    main.create("abc", size(0)[0])
    log = compositors.protocol(s)
    if not re.search(r'-> wl_registry[@#]\d+\.bind\(\d+, "wp_fractional_scale_manager_v1"', log):
        pytest.skip(f"KWin at {scale}: this Qt (6.4) asks for no fractional scale, and KWin 5.27 takes the "
                    f"output's scale from KScreen, which the session does not run: the program has no say")
    wait_for(f"KWin to tell the program the scale {scale}", lambda: re.search(
        rf"wp_fractional_scale_v1[@#]\d+\.preferred_scale\({round(scale * 120)}\)", compositors.protocol(s)))

    def whole():
        destination, drawn = shown_buffer(compositors.protocol(s), MAIN)
        device = destination and tuple(v * scale for v in destination)
        return (destination, drawn) if device and device == tuple(map(float, drawn or ())) else None
    try:
        destination, drawn = wait_for("the main window's buffer its size times the scale", whole)
    except AssertionError:
        raise AssertionError(f"at {scale} the main window is {shown_buffer(compositors.protocol(s), MAIN)[0]} "
                             f"and its buffer {shown_buffer(compositors.protocol(s), MAIN)[1]}") from None
    place = kwin_window(s, MAIN)
    print(f"KWin at {scale}: the main window {destination[0]}x{destination[1]}, its buffer {drawn[0]}x{drawn[1]}; "
          f"KWin puts it at {place['x'] * scale:g}, {place['y'] * scale:g} in device pixels")


# ---- GNOME's Wayland session with Xwayland ---------------------------------

def qt_version(s, process=None):
    """The version of the Qt the program (or another process of the
    session) runs with, from the library it maps."""
    pid = (process or s.program).pid

    def mapped():
        with open(f"/proc/{pid}/maps") as f:
            return re.search(r"libQt6Core\.so\.(\d+)\.(\d+)\.(\d+)", f.read())
    found = wait_for(f"process {pid} to map libQt6Core", mapped) if process else mapped()
    check(found, "the program maps no libQt6Core")
    return tuple(int(v) for v in found.groups())


def x_windows_of_program(s):
    """The X windows of the program that the window manager manages."""
    listed = re.findall(r"0x[0-9a-f]+", s.x("xprop", "-root", "_NET_CLIENT_LIST"))
    return [w for w in listed if f"= {s.program.pid}" in s.x_prop(w, "_NET_WM_PID")]


def on_wayland(s):
    """Whether the program speaks Wayland to the compositor: its own
    protocol log holds its main window."""
    return re.search(r'-> xdg_toplevel[@#]\d+\.set_title\("Tekmira"\)', compositors.protocol(s)) is not None


def start_choosing(s, extra_env=None):
    """Starts the program with no platform named; the session then speaks
    the protocol the program chose: X11 once the window manager lists its
    main window, Wayland once it asks the compositor for one."""
    from desktop import WAYLAND, X11
    s.start(extra_env=extra_env)
    s.server = wait_for("the program's main window on X11 or Wayland",
                        lambda: (WAYLAND if on_wayland(s) else X11 if x_windows_of_program(s) else None))
    return s.server == X11


def start_on_xwayland(s):
    """Starts the program as GNOME does; where it stays on Wayland (Qt 6.8
    and later) nothing goes through Xwayland, and the test has nothing to
    look at."""
    if not start_choosing(s):
        pytest.skip(f"Qt {qt_version(s)}: the program stays on Wayland, where nothing goes through Xwayland")


def x_atoms(s, wid, prop):
    return s.x_prop(wid, prop).split("=", 1)[-1]


def x_centre(geometry):
    x, y, w, h = geometry
    return x + w / 2, y + h / 2


def test_gnome_xwayland(gnome_xwayland, maker):
    """GNOME on Wayland as users have it, the program started with no
    platform named. With a Qt older than 6.8 it goes to Xwayland: mutter
    draws its frame, the information windows are modal dialogs centred over
    the main window that mutter never minimises, nothing maximises the main
    window, the desktop entry is named, one application is on the bus, and
    closing ends with 0. With Qt 6.8 it stays on Wayland."""
    s = gnome_xwayland
    on_x11 = start_choosing(s)
    main = Main(s)
    check(applications_of_program(s) == [MAIN], f"the program is on the bus as {applications_of_program(s)}")
    qt = qt_version(s)
    check(on_x11 == (qt < (6, 8)), f"Qt {qt}: the program went to {s.server}")
    if not on_x11:
        print(f"Qt {qt}: on Wayland, as before")
        mutter_keys(s, "Alt_L+F4")
        check(s.wait_exit() == 0, "the program did not end with status 0")
        return

    wid = s.x_window(MAIN)
    check(not on_wayland(s), "the program opened Wayland windows too")
    top = int(x_atoms(s, wid, "_NET_FRAME_EXTENTS").split(",")[2])
    check(top > 0, f"mutter draws no title bar: {s.x_prop(wid, '_NET_FRAME_EXTENTS')}")
    print(f"Qt {qt}: on Xwayland; mutter's frame {x_atoms(s, wid, '_NET_FRAME_EXTENTS').strip()}")
    named = re.search(r'= "(.*)"', s.x_prop(wid, "_GTK_APPLICATION_ID"))
    check(named and os.path.exists(os.path.join(ASSETS, named.group(1) + ".desktop")),
          f"the main window names no desktop entry: {s.x_prop(wid, '_GTK_APPLICATION_ID')}")
    allowed = x_atoms(s, wid, "_NET_WM_ALLOWED_ACTIONS")
    check("MAXIMIZE" not in allowed, f"mutter may maximise the main window: {allowed}")
    mutter_keys(s, "Super_L+Up")
    after = wm_caught_up(s, wid)
    check(after[2:] == facts.MAIN_WINDOW, f"the main window after Super+Up: {after}")

    for which in ("capacity", "about"):
        _, title, size, _ = info(which, maker)
        open_info(s, main, which, maker)
        did = s.x_window(title)
        kinds, state = x_atoms(s, did, "_NET_WM_WINDOW_TYPE"), x_atoms(s, did, "_NET_WM_STATE")
        check("_NET_WM_WINDOW_TYPE_DIALOG" in kinds, f"{title} is no dialog: {kinds}")
        check("_NET_WM_STATE_MODAL" in state, f"{title} is not modal: {state}")
        check(wid in s.x_prop(did, "WM_TRANSIENT_FOR"), f"{title} is not the main window's")
        allowed = x_atoms(s, did, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("MINIMIZE", "MAXIMIZE", "RESIZE"):
            check(f"_NET_WM_ACTION_{action}" not in allowed, f"mutter allows {title} {action}: {allowed}")
        dialog, owner = s.x_geometry(did), s.x_geometry(wid)
        offset = [a - b for a, b in zip(x_centre(dialog), x_centre(owner))]
        print(f"mutter: {title} at {dialog}, the main window at {owner}; centre from centre {offset}")
        check(dialog[2:] == size, f"{title} is {dialog[2:]}")
        check(all(abs(d) <= 2 for d in offset), f"{title} is not centred over the main window: {offset}")

        # Every way to minimise it: the key, and the request a pager or
        # taskbar sends (WM_CHANGE_STATE). mutter handles requests in turn:
        # once a later move shows, the request before it was handled.
        mutter_keys(s, "Super_L+h")
        s.xdotool("windowminimize", did)
        wm_caught_up(s, did)
        check("IsViewable" in s.x("xwininfo", "-id", did), f"{title} was minimised")
        check("HIDDEN" not in x_atoms(s, did, "_NET_WM_STATE"), f"{title} was minimised")

        # A click on the main window beside the dialog: the dialog keeps
        # the focus, and Escape closes it.
        dialog, owner = s.x_geometry(did), s.x_geometry(wid)
        beside = (owner[0] + 8, owner[1] + owner[3] - 8)
        check(not (dialog[0] <= beside[0] < dialog[0] + dialog[2] and dialog[1] <= beside[1] < dialog[1] + dialog[3]),
              f"no room beside {title}: {dialog}, {owner}")
        compositors.mutter_point_x(s, *beside)
        compositors.mutter_click(s)
        wait_for(f"{title} active after a click on the main window",
                 lambda: did in s.x("xprop", "-root", "_NET_ACTIVE_WINDOW"))
        mutter_keys(s, "Escape")
        s.window_gone(title)
        # The main window is free again.
        main.wait_status(facts.READY)
    press(main.olustur)
    main.wait_status(facts.EMPTY_DATA)
    mutter_keys(s, "Alt_L+F4")
    status = s.wait_exit()
    check(status == 0, f"the program ended with status {status}")


def test_gnome_xwayland_only_for_gnome(gnome_xwayland):
    """The same session named KDE Plasma's: the program stays on Wayland."""
    s = gnome_xwayland
    check(not start_choosing(s, extra_env={"XDG_CURRENT_DESKTOP": "KDE"}), "under KDE the program went to Xwayland")
    Main(s)
    s.stop_program()


def test_gnome_xwayland_costs(gnome_xwayland):
    """What going through Xwayland could cost a GNOME user, checked: the
    code copied with Ctrl+C is read by a Wayland client (wl-paste), and with
    GNOME's Xft.dpi of 192 (scale 2) the window is drawn at twice its
    size."""
    s = gnome_xwayland
    # gsd-xsettings gives X programs GNOME's scale through the resources.
    s.x("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", "Xft.dpi:\t192\n")
    start_on_xwayland(s)
    main = Main(s)
    wid = s.x_window(MAIN)
    geometry = s.x_geometry(wid)
    twice = tuple(2 * side for side in facts.MAIN_WINDOW)
    check(geometry[2:] == twice, f"at Xft.dpi 192 the main window is {geometry[2:]}, not {twice}")

    typed = "Işık çağ"
    main.create(typed)
    reference = save(s, main, 1)
    # The focus is on the size list, where Ctrl+C is the window's copy.
    mutter_keys(s, "Control_L+c")
    path = os.path.join(s.logs, "wl-paste.png")

    def pasted():
        got = subprocess.run(["wl-paste", "--no-newline", "--type", "image/png"], env=s.env, capture_output=True,
                             timeout=10)
        if got.returncode != 0 or not got.stdout.startswith(b"\x89PNG"):
            return None
        with open(path, "wb") as f:
            f.write(got.stdout)
        return s.differing_pixels(path, reference) == 0
    wait_for("a Wayland client to read the copied code", pasted)
    check(s.decode(path) == typed.encode(), "the code a Wayland client pasted does not read as typed")
    mutter_keys(s, "Alt_L+F4")
    check(s.wait_exit() == 0, "the program did not end with status 0")


@pytest.mark.parametrize("platform", ["wayland", "xcb"])
def test_gnome_xwayland_drag(gnome_xwayland, drop_target, platform):
    """The code dragged from the program on Xwayland onto another program's
    window, an X one (Xwayland alone carries the drag) and a Wayland one
    (mutter carries it across): the target gets the image/png a save writes,
    and a file of the same bytes, both reading as the typed text. mutter 43
    asks the drag's TARGETS as it starts and its bytes after the drop with
    the time of that first request, both of which Qt's drag refuses; the program
    answers them (app/DragSelection)."""
    s = gnome_xwayland
    out = os.path.join(s.root, "dropped")
    # Started first, so that the program's window opens over it.
    target = s.spawn("tekmira_droptarget", [drop_target, out, "--maximized"],
                     env=dict(s.env, QT_QPA_PLATFORM=platform, WAYLAND_DEBUG="client"))
    # The target runs with the program's Qt: where that stays on Wayland,
    # nothing is dragged out of Xwayland.
    qt = qt_version(s, target)
    if qt >= (6, 8):
        pytest.skip(f"Qt {qt}: the program stays on Wayland, where nothing goes through Xwayland")
    if platform == "wayland":
        wait_for("the drop target's window to fill the screen", lambda: re.search(
            rf"xdg_toplevel[@#]\d+\.configure\({compositors.SCREEN[0]}, {compositors.SCREEN[1]}, ",
            compositors.protocol(s, "tekmira_droptarget")))
    else:
        wait_for("the drop target's window to fill the screen", lambda: s.x_geometry(
            s.x_window("drop-target"))[2] == compositors.SCREEN[0])
    start_on_xwayland(s)
    main = Main(s)
    typed = "sürükle"
    main.create(typed, size(0)[0])
    reference = save(s, main, 1)
    x, y, w, h = s.on_screen(main.resim)
    log = s.log_files["tekmira_droptarget"]
    compositors.mutter_drag_x(s, (x + w // 2, y + h // 2), lambda: "entered" in open(log).read())
    wait_for("the drop", lambda: "dropped" in open(log).read(), timeout=10)
    offered = open(log).read().split("dropped", 1)[1].splitlines()[0].split()
    print(f"mutter: the {platform} drop target was offered {' '.join(offered)}; "
          f"it read {os.path.getsize(out + '.png')} bytes of image/png")
    with open(out + ".png", "rb") as f, open(reference, "rb") as r:
        check(f.read() == r.read(), "the dropped image/png is not the saved code's bytes")
    check(s.decode(out + ".png") == typed.encode(), "the dropped code does not read as typed")
    with open(out + ".uris") as f:
        uris = f.read().split()
    check(len(uris) == 1 and uris[0].endswith("/" + urllib.parse.quote(facts.DRAG_FILE_NAME)),
          f"the dropped files: {uris}")
    with open(out + ".file", "rb") as f, open(reference, "rb") as r:
        check(f.read() == r.read(), "the dropped file is not the saved code's bytes")
    mutter_keys(s, "Alt_L+F4")
    check(s.wait_exit() == 0, "the program did not end with status 0")
    s.stop(target)


# Turkish Q's letters by the keys that make them (evdev codes; 42 is Shift):
# what a Turkish user types, and the US layout has no key for most of them.
TURKISH_KEYS = [("I", "42+23"), ("ş", "39"), ("ı", "23"), ("k", "37"), (" ", "57"), ("İ", "42+40"),
                ("ğ", "26"), ("n", "49"), ("e", "18"), (" ", "57"), ("ç", "52"), ("ö", "51"), ("ğ", "26"),
                ("ü", "27"), ("ş", "39"), (" ", "57"), ("Ü", "42+27"), ("Ş", "42+39"), ("Ç", "42+52"),
                ("Ö", "42+51"), ("Ğ", "42+26"), ("i", "40")]


def test_gnome_xwayland_turkish_keys(gnome_xwayland):
    """Turkish letters typed on the keyboard into the program on Xwayland:
    the keys go through mutter as the keyboard's codes, and Xwayland's
    Turkish Q layout makes them letters, as a GNOME user with a Turkish
    input source has it. The code made from them reads as typed."""
    s = gnome_xwayland
    # gnome-shell gives mutter the user's input source, and mutter gives its
    # keymap to Xwayland; standalone mutter keeps the US layout, so the
    # layout is given to Xwayland here (docs/testing.md).
    s.x("setxkbmap", "-layout", "tr")
    start_on_xwayland(s)
    main = Main(s)
    main.veri.queryComponent().grabFocus()
    wait_for("the data box to have the focus", lambda: "focused" in states(main.veri))
    typed = "".join(letter for letter, _ in TURKISH_KEYS)
    # mutter's remote desktop loses the first key it sends: a lone Shift.
    compositors.mutter_keycodes(s, compositors.SHIFT, *(keys for _, keys in TURKISH_KEYS))
    seen = []

    def held():
        seen[:] = [main.veri.queryText().getText(0, -1)]
        return seen[0] == typed
    try:
        wait_for(f"the data box to hold {typed!r}", held)
    except AssertionError as failure:
        raise AssertionError(f"{failure}: it holds {seen[0]!r}") from None
    # A size the letters' 36 bytes fit in.
    main.choose(size(4)[0])
    press(main.olustur)
    reference = save(s, main, 1)
    check(s.decode(reference) == typed.encode(), "the code of the typed letters does not read as typed")
    mutter_keys(s, "Alt_L+F4")
    check(s.wait_exit() == 0, "the program did not end with status 0")


def test_gnome_xwayland_fractional_scale(gnome_xwayland):
    """GNOME 43 at a fractional scale (its experimental fractional scaling):
    X programs live in the logical screen, and mutter enlarges what they
    draw by the scale. The X screen is the monitor's size divided by the
    scale, and the program's window keeps its size in X pixels, so each of
    the code's pixels is shown across a fraction of the monitor's pixels
    (how soft that is: test_gnome_xwayland_fractional_pixels)."""
    s = gnome_xwayland
    start_on_xwayland(s)
    main = Main(s)
    scales = compositors.mutter_fractional_scales(s)
    check(scales, "mutter offers no fractional scale")
    wid = s.x_window(MAIN)
    screen = lambda: tuple(int(v) for v in re.search(r"dimensions:\s+(\d+)x(\d+) pixels", s.x("xdpyinfo")).groups())
    for scale in scales:
        compositors.mutter_scale(s, scale)
        logical = tuple(round(side / scale) for side in compositors.SCREEN)
        wait_for(f"the X screen at {scale:g} to be {logical[0]}x{logical[1]}", lambda: screen() == logical)
        geometry = wm_caught_up(s, wid)
        print(f"mutter at {scale:g}: the X screen {logical[0]}x{logical[1]}, the main window {geometry[2]}x"
              f"{geometry[3]} X pixels, shown {geometry[2] * scale:g}x{geometry[3] * scale:g} monitor pixels")
        check(geometry[2:] == (512, 289), f"at {scale:g} the main window is {geometry[2:]} X pixels")
    main.wait_status(facts.READY)
    mutter_keys(s, "Alt_L+F4")
    check(s.wait_exit() == 0, "the program did not end with status 0")


@pytest.fixture(params=[1.25, 1.5, 1.75], ids=["scale125", "scale150", "scale175"])
def gnome_xwayland_scaled(request):
    """GNOME's Wayland session with Xwayland on a monitor that mutter offers
    each of these scales for (a whole number of logical pixels at each),
    the scale given once the program has made its code."""
    from conftest import open_session
    yield from open_session(request, "gnome-xwayland", screen=(1680, 1050), scale=request.param)


def test_gnome_xwayland_fractional_pixels(gnome_xwayland_scaled):
    """GNOME 43 at 1.25, 1.5 and 1.75 enlarges what X programs draw by the
    scale: the code on the monitor, read from mutter's screen cast, measured
    device pixel by device pixel against the saved code with 5, 6 or 7
    pixel modules at six places of the window, and read. The program has no
    say in how mutter enlarges it; the test checks that the code on screen
    still reads as typed, and prints how soft it is (docs/desktops.md)."""
    s = gnome_xwayland_scaled
    scale = s.scale
    start_on_xwayland(s)
    main = Main(s)
    typed = "abc"
    main.create(typed, size(0)[0])
    reference = save(s, main, 1)
    ref = device_pixels(s, reference, 0, 0, 85, 85)
    offered = compositors.mutter_fractional_scales(s)
    check(scale in offered, f"mutter offers {offered} for {s.screen[0]}x{s.screen[1]}, not {scale:g}")
    compositors.mutter_scale(s, scale)
    logical = tuple(round(side / scale) for side in s.screen)
    screen = lambda: tuple(int(v) for v in re.search(r"dimensions:\s+(\d+)x(\d+) pixels", s.x("xdpyinfo")).groups())
    wait_for(f"the X screen at {scale:g} to be {logical[0]}x{logical[1]}", lambda: screen() == logical)
    wid = s.x_window(MAIN)
    found = []
    # Places whose device pixels take every fraction at these scales.
    for dx, dy in ((0, 0), (1, 1), (2, 3), (3, 2), (1, 2), (3, 0)):
        place = wm_moved(s, main, wid, 60 + dx, 40 + dy)
        code = os.path.join(s.root, f"code-{place[0]}-{place[1]}.png")
        wrong, grey, total = code_on_device(s, main, ref, scale, place,
                                            lambda path: compositors.mutter_screenshot(s, path), keep=code)
        found.append((place, wrong, grey, total))
        check(s.decode(code) == typed.encode(), f"at {scale:g} the code on screen with the window at {place} "
                                                f"does not read as typed")
    print(f"mutter at {scale:g}, the program on Xwayland: of the code's {found[0][3]} device pixels, "
          + ", ".join(f"{g} grey and {w} wrong at {p}" for p, w, g, _ in found))
    mutter_keys(s, "Alt_L+F4")
    check(s.wait_exit() == 0, "the program did not end with status 0")


def wm_moved(s, main, wid, x, y):
    """The main window's place once mutter has moved it to x, y and the
    program has heard of it."""
    def moved():
        geometry = s.x_geometry(wid)
        return geometry != before and extents(main.frame)[:2] == geometry[:2] and geometry[:2]
    before = s.x_geometry(wid)
    s.xdotool("windowmove", wid, x, y)
    return wait_for(f"the main window moved to {x}, {y}", moved)


# ---- GNOME's and KDE Plasma's X11 sessions ----------------------------------

@pytest.fixture(params=["mutter_x11", "kwin_x11"])
def gnome_plasma_x11(request):
    return request.getfixturevalue(request.param)


# What draws mutter's X11 frames from mutter 44 on.
MUTTER_FRAMES = "/usr/libexec/mutter-x11-frames"


def title_bar_boxes(s, name, grab):
    """The boxes at the right end of a title bar, read from its middle band
    as grab() gives it (x0 on the screen, width, rows, and the pixels by
    place in the band): their middles, right to left. Less the bar's
    colour, the band holds the boxes' marks and the title's letters; marks
    a few pixels apart are one box's, and the first wide mark (a word of the
    title) or wide gap ends the boxes. Read once the window and its frame
    have settled: two grabs alike, the whole band on the screen."""
    grabs = []

    def settled():
        grabs.append(grab())
        x0, width, band, pixels = grabs[-1]
        return len(pixels) == width * band and len(grabs) > 1 and grabs[-1] == grabs[-2]
    wait_for(f"{name}'s title bar to settle on the screen", settled)
    x0, width, band, pixels = grabs[-1]
    colours = {}
    for colour in pixels.values():
        colours[colour] = colours.get(colour, 0) + 1
    ground = max(colours, key=colours.get)
    inked = lambda c: sum(abs(a - b) for a, b in zip(c, ground)) > 120
    # A column marked all the way down is the frame's edge, not a box.
    marked = [dx for dx in range(width)
              if 0 < sum(inked(pixels[dx, dy]) for dy in range(band)) < band]
    marks = []
    for dx in reversed(marked):
        if marks and marks[-1][0] - dx <= 4:
            marks[-1][0] = dx
        else:
            marks.append([dx, dx])
    # A box's mark is narrow; the title's last word is wide.
    boxes = []
    for a, b in marks:
        if b - a > 20 or (boxes and boxes[-1][0] - b > 40):
            break
        boxes.append((a, b))
    middles = [x0 + (a + b) // 2 for a, b in boxes]
    print(f"{s.kind}: {name}'s title bar has {len(middles)} boxes at the right, at x {middles}")
    return middles


def frame_buttons(s, wid, name):
    """The boxes at the right end of an X window's title bar, from a
    screenshot, and the row through their middles."""
    shots = itertools.count()
    row = []

    def grab():
        # Where the window is now: it may have been mapped elsewhere first.
        x, y, w, h = s.x_geometry(wid)
        left, right, top, _ = (int(v) for v in x_atoms(s, wid, "_NET_FRAME_EXTENTS").split(","))
        check(top > 8, f"{name}: no title bar to read: {s.x_prop(wid, '_NET_FRAME_EXTENTS')}")
        x0, band_top, width, band = x - left, y - top + top // 4, w + left + right, top // 2
        row[:] = [y - top // 2]
        shot = s.screenshot(os.path.join(s.root, f"frame-{wid}-{next(shots) % 2}.png"))
        return x0, width, band, device_pixels(s, shot, x0, band_top, width, band)
    return title_bar_boxes(s, name, grab), row[0]


def maximise_through(s, wid, buttons, row):
    """Asks the window manager for a maximise as a user does: the frame's
    middle box where there are three (minimise, maximise, close), a double
    click on the title bar, and the key; returns the window's place after."""
    x, y, w, h = s.x_geometry(wid)
    if len(buttons) == 3:
        s.xdotool("mousemove", buttons[1], row, "click", 1)
    # Clear of the window menu's icon at the left, which a double click
    # closes the window by (KWin).
    s.xdotool("mousemove", x + w // 4, row, "click", "--repeat", 2, "--delay", 80, 1)
    s.xdotool("mousemove", x + w // 2, y + h + 200)
    if s.kind == "mutter-x11":
        # KWin's Super+Up tiles the window into the screen's top half.
        s.xdotool("key", "super+Up")
    try:
        return wm_caught_up(s, wid)
    except AssertionError as failure:
        # A maximised window is not moved.
        raise AssertionError(f"{failure}: the window is at {s.x_geometry(wid)}, "
                             f"{s.x_prop(wid, '_NET_WM_STATE').strip()}") from None


def test_x11_frames(gnome_plasma_x11, xwatch, maker):
    """GNOME's and KDE Plasma's own window managers on X11: no maximise box
    on the main window where the window manager reads the program's Motif
    hints, none for minimise or maximise on the information windows (fixed
    in size, transient for the main window), read from a screenshot; a
    maximise leaves each window at its size and place; a click on the main
    window leaves an open information window the active one."""
    s = gnome_plasma_x11
    s.start()
    main = Main(s)
    wid = s.x_window(MAIN)
    buttons, row = frame_buttons(s, wid, MAIN)
    allowed = x_atoms(s, wid, "_NET_WM_ALLOWED_ACTIONS")
    print(f"{s.kind}: the main window's allowed actions {allowed.strip()}")
    if s.kind == "mutter-x11":
        check("MAXIMIZE" not in allowed, f"mutter may maximise the main window: {allowed}")
        if not os.path.exists(MUTTER_FRAMES):
            # mutter 43 draws its frames itself, with the boxes the Motif
            # hints' functions allow: minimise and close.
            check(len(buttons) == 2, f"mutter shows {len(buttons)} boxes on the main window, not minimise and close")
        else:
            # mutter 44 and later have their frames drawn by a GTK client of
            # theirs, which gives every window that can be resized a
            # maximise box, whatever the Motif hints and mutter's own
            # allowed actions say. The main window keeps its border, so the
            # box stays; mutter refuses what it asks.
            check(len(buttons) == 3, f"mutter's frames show {len(buttons)} boxes on the main window: {buttons}")
    else:
        # KWin reads no maximise from the Motif hints: a window that can be
        # resized can be maximised, and its Breeze frame shows the box. The
        # main window keeps its border, so the box stays; a maximise
        # through it must leave the window as it was.
        check(len(buttons) == 3, f"KWin shows {len(buttons)} boxes on the main window: {buttons}")
    before = s.x_geometry(wid)
    after = maximise_through(s, wid, buttons, row)
    check(after == (before[0] + 10, before[1] + 10, *before[2:]),
          f"the main window was at {before}, after a maximise (and a move by 10, 10) at {after}")

    for which in ("capacity", "about"):
        _, title, size, _ = info(which, maker)
        open_info(s, main, which, maker)
        did = s.x_window(title)
        dialog_buttons, dialog_row = frame_buttons(s, did, title)
        allowed = x_atoms(s, did, "_NET_WM_ALLOWED_ACTIONS")
        print(f"{s.kind}: {title}'s allowed actions {allowed.strip()}")
        if s.kind == "mutter-x11" and not os.path.exists(MUTTER_FRAMES):
            check(len(dialog_buttons) == 1, f"{title} shows {len(dialog_buttons)} boxes, not the close box alone")
        else:
            # KWin gives a transient window whose main window is shown a
            # minimise box, and mutter's frames every window one, whatever
            # its Motif hints and type say; a minimise through it leaves the
            # window shown (mutter refuses it, or the program brings the
            # window back).
            check(len(dialog_buttons) == 2, f"{title} shows {len(dialog_buttons)} boxes, not minimise and close")
            s.xdotool("mousemove", dialog_buttons[1], dialog_row, "click", 1)
            wm_caught_up(s, did)
            wait_for(f"{title} shown after its minimise box", lambda: "IsViewable" in s.x("xwininfo", "-id", did))
        refused = ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE") + (("MINIMIZE",) if s.kind == "mutter-x11" else ())
        for action in refused:
            check(f"_NET_WM_ACTION_{action}" not in allowed, f"{s.kind} allows {title} {action}: {allowed}")
        before = s.x_geometry(did)
        after = maximise_through(s, did, dialog_buttons, dialog_row)
        check(after == (before[0] + 10, before[1] + 10, *before[2:]),
              f"{title} was at {before}, after a maximise (and a move by 10, 10) at {after}")

        # A click on the main window beside it: the information window is
        # the active one, as the window manager shows it, and has the keys.
        dialog, owner = s.x_geometry(did), s.x_geometry(wid)
        beside = (owner[0] + 8, owner[1] + owner[3] - 8)
        check(not (dialog[0] <= beside[0] < dialog[0] + dialog[2] and dialog[1] <= beside[1] < dialog[1] + dialog[3]),
              f"no room beside {title}: {dialog}, {owner}")
        # Qt hands the X focus to the pressed window itself, past the window
        # manager, and asks for the information window at once as the focus
        # comes (the request the watcher waits for); by then the program
        # has done all it does with the focus. KWin, which had kept the
        # focus on the information window, takes no request for it then.
        watcher = watch(s, xwatch, "activations")
        main.status()
        watcher.stdin.write(b"sync\n")
        watcher.stdin.flush()
        while read_line(watcher, "the watcher", 10) != "synced":
            pass
        s.xdotool("mousemove", *beside, "click", 1)
        line_where(watcher, "the watcher", lambda line: line == f"activate {int(did, 0):#x}")
        s.stop(watcher)

        def shown_active():
            active = re.search(r"0x[0-9a-f]+", s.x("xprop", "-root", "_NET_ACTIVE_WINDOW"))
            return active and int(active.group(0), 0) == int(did, 0) == int(s.x("xdotool", "getwindowfocus"), 0)
        try:
            wait_for(f"{title} active, with the input focus, after a click on the main window", shown_active)
        except AssertionError as failure:
            raise AssertionError(f"{failure}: {s.x('xprop', '-root', '_NET_ACTIVE_WINDOW').strip()}, "
                                 f"the input focus {s.x('xdotool', 'getwindowfocus').strip()}") from None
        s.xdotool("key", "Escape")
        s.window_gone(title)
        main.wait_status(facts.READY)
    s.close_window(MAIN)
    status = s.wait_exit()
    check(status == 0, f"the program ended with status {status}")


# ---- KWin 6.3 nested inside KWin 5.27: Debian 13's program on KWin's screen

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def debian13_root():
    return os.environ.get("TEKMIRA_DEBIAN13_ROOT") or "/var/cache/tekmira/debian13"


@pytest.fixture(params=[1.25, 1.5, 1.75], ids=["scale125", "scale150", "scale175"])
def nested_kwin(request):
    """KWin 6.3 from the Debian 13 chroot with its output at a fractional
    scale, nested inside this Debian 12's KWin 5.27, whose OpenGL on
    llvmpipe gives screenshots of it; Debian 13's program, built from these
    sources in the chroot, runs in the nested KWin."""
    import glob
    import shutil
    import tempfile
    from desktop import read_line
    outer = shutil.which("kwin_wayland")
    if not outer:
        pytest.skip("kwin_wayland is not installed (package kwin-wayland, see tools/debian-packages.txt)")
    # The installed file may not run here (its capability, see the KWin
    # session): the version is its package's.
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "kwin-wayland"],
                             capture_output=True, text=True).stdout
    if not re.match(r"(\d+:)?5\.", version):
        pytest.skip(f"the outer KWin must be 5.27 (Debian 12), whose screenshots work without a GPU: {version!r}")
    root = debian13_root()
    if not os.path.isdir(root):
        pytest.skip(f"no Debian 13 chroot at {root} (./dev test13 makes it; TEKMIRA_DEBIAN13_ROOT names another)")
    for need, what in (("usr/bin/kwin_wayland", "KWin (kwin-wayland)"),
                       ("usr/bin/weston-fullscreen", "weston"),
                       ("usr/lib/*/cmake/Qt6Widgets", "Qt 6's development files")):
        if not glob.glob(os.path.join(root, need)):
            pytest.skip(f"the Debian 13 chroot at {root} lacks {what}: its stage installs the packages")
    if os.geteuid() != 0 and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode != 0:
        pytest.skip("entering the Debian 13 chroot needs root, and sudo asks for a password")
    build = os.path.join(os.path.dirname(os.path.dirname(_option_program(request))), "debian13-nested")
    os.makedirs(build, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="tekmira-nested-")
    os.chmod(scratch, 0o755)
    for folder in ("src", "build", "run", "home"):
        os.makedirs(os.path.join(scratch, folder))
    os.chmod(os.path.join(scratch, "run"), 0o700)

    def in_chroot(*args, **kwargs):
        # The folders are bound at /mnt in a mount namespace of the command's
        # own: the chroot itself is left as it is. Inside, the command runs as
        # this user, so that what it writes is this user's.
        argv = ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-euc",
                'r=$1; mount --bind "$2" "$r/mnt"; mount --bind "$3" "$r/mnt/src"; mount --bind "$4" "$r/mnt/build";'
                ' shift 4; exec "$@"', "nested", root, scratch, SOURCE, build,
                os.path.join(SOURCE, "tools", "in-chroot"), root, "/mnt", "CMAKE_BUILD_PARALLEL_LEVEL=4",
                "setpriv", f"--reuid={os.getuid()}", f"--regid={os.getgid()}", "--clear-groups",
                "sh", "/mnt/src/tests/e2e/helpers/nested-kwin.sh", *args]
        return argv if os.geteuid() == 0 else ["sudo", "-n", *argv]

    processes = []
    try:
        built = subprocess.run(in_chroot("build"), capture_output=True, text=True)
        if built.returncode:
            with open(os.path.join(scratch, "build.log"), errors="replace") as f:
                raise AssertionError(f"Debian 13's program did not build: {built.stderr}{f.read()[-3000:]}")
        env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(scratch, "run"), HOME=os.path.join(scratch, "home"),
                   XDG_CONFIG_HOME=os.path.join(scratch, "home", "outer"), QT_QPA_PLATFORM="offscreen",
                   KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1",
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={scratch}/bus")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={scratch}/bus"],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(bus)
        wait_for("the outer session's bus", lambda: os.path.exists(f"{scratch}/bus") or bus.poll() is not None)
        # A copy without the file capability (see the KWin session).
        copy = os.path.join(scratch, "kwin_wayland")
        shutil.copyfile(outer, copy)
        os.chmod(copy, 0o755)
        # At scale 2 the outer shows the nested output's buffer (of buffer
        # scale 2) pixel for pixel.
        with open(os.path.join(scratch, "outer.log"), "w") as log:
            kwin = subprocess.Popen([copy, "--virtual", "--socket", "outer", "--width", "1600", "--height", "1000",
                                     "--scale", "2", "--no-lockscreen", "--no-global-shortcuts"],
                                    env=env, stdout=log, stderr=subprocess.STDOUT)
        processes.append(kwin)
        wait_for("the outer KWin's socket", lambda: check(kwin.poll() is None, "the outer KWin ended")
                 or os.path.exists(os.path.join(scratch, "run", "outer")), timeout=30)
        nested = subprocess.Popen(in_chroot("run", str(request.param)), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True, bufsize=1)
        processes.append(nested)

        def sized():
            # The outer KWin's size for the nested window, and the nested
            # output drawn at it.
            log = nested_log({"scratch": scratch}, "kwin.log") if os.path.exists(f"{scratch}/kwin.log") else ""
            m = re.search(r"xdg_toplevel[@#]\d+\.configure\(([1-9]\d*), (\d+),", log)
            return m and ".commit()" in log[m.end():] and (int(m.group(1)), int(m.group(2)))
        output = wait_for("the nested output at the outer window's size", lambda: check(
            nested.poll() is None, f"the nested session ended; see {scratch}/kwin.log") or sized(), timeout=60)
        # The clicks of the test find the program's controls on this output.
        check(output == (640, 400), f"the outer KWin made the nested output {output}, not 640x400")
        nested.stdin.write("start\n")
        ready = read_line(nested, "the nested KWin and its input", timeout=60)
        check(ready == "ready", f"the nested session said {ready!r}; see {scratch}/kwin.log")
        yield dict(scratch=scratch, scale=request.param, env=env, nested=nested, decoder=_option_decoder(request))
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                if process.stdin:
                    process.stdin.close()
                else:
                    process.terminate()
                try:
                    process.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        failed = getattr(request.node, "tekmira_failed", True)
        if failed:
            print(f"the nested session's files stay in {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


def _option_program(request):
    from conftest import _option
    return _option(request.config, "program")


def _option_decoder(request):
    from conftest import _option
    return _option(request.config, "decoder")


def capture_active(n, path):
    """The outer KWin's picture of its active window, the nested output,
    pixel for pixel; saved at path (PPM) and returned as its size and RGB
    bytes."""
    from gi.repository import Gio, GLib
    bus = Gio.DBusConnection.new_for_address_sync(
        n["env"]["DBUS_SESSION_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    r, w = os.pipe()
    fds = Gio.UnixFDList.new()
    fds.append(w)
    answer, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureActiveWindow",
        GLib.Variant("(a{sv}h)", ({"include-decoration": GLib.Variant("b", False),
                                   "native-resolution": GLib.Variant("b", True)}, 0)),
        None, Gio.DBusCallFlags.NONE, 10000, fds, None)
    # The pipe ends only once every copy of its write end is closed.
    os.close(w)
    for fd in fds.steal_fds():
        os.close(fd)
    meta = answer.unpack()[0]
    data = bytearray()
    with os.fdopen(r, "rb") as pipe:
        while chunk := pipe.read(1 << 20):
            data += chunk
    width, height, stride = meta["width"], meta["height"], meta["stride"]
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        rgb[y * width * 3:(y + 1) * width * 3 - 2:3] = row[2::4]
        rgb[y * width * 3 + 1:(y + 1) * width * 3 - 1:3] = row[1::4]
        rgb[y * width * 3 + 2:(y + 1) * width * 3:3] = row[0::4]
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height) + bytes(rgb))
    return width, height, bytes(rgb)


def nested_step(n, line):
    n["nested"].stdin.write(line + "\n")
    from desktop import read_line
    answer = read_line(n["nested"], f"the nested session's answer to {line!r}")
    check(answer == "ok", f"the nested session answered {answer!r} to {line!r}")


def nested_log(n, name):
    with open(os.path.join(n["scratch"], name), errors="replace") as f:
        return f.read()


def test_nested_kwin_pixels(nested_kwin):
    """Debian 13's program at 1.25, 1.5 and 1.75 under KWin 6.3, seen
    through KWin 5.27: the code on screen is pure black and white, 21
    modules of round(4 × scale) pixels a side, and both readers read it.
    The nested KWin tells the outer one the parts it repaints in the wrong
    coordinates, and the outer one copies only those parts: until a window
    over the whole nested output has come and gone, the outer one's picture
    keeps stale parts (printed, not the program's)."""
    n = nested_kwin
    scale = n["scale"]
    module = round(4 * scale)
    side = 21 * module

    def drawn():
        log = nested_log(n, "tekmira.log")
        if f"preferred_scale({round(scale * 120)})" not in log:
            return None
        destination, buffer = shown_buffer(log, MAIN)
        return destination and buffer and tuple(round(v * scale) for v in destination) == buffer
    wait_for(f"the program's window drawn at {scale}", drawn, timeout=30)
    main = next(sid for sid, name in compositors._titles(nested_log(n, "tekmira.log")).items() if name == MAIN)

    def commits():
        return nested_log(n, "tekmira.log").count(f"wl_surface#{main}.commit()")
    # Where KWin put the window: the pointer's place on the output less its
    # place in the window.
    before = nested_log(n, "tekmira.log")
    nested_step(n, "move 320 200")
    found = wait_for("the pointer in the program's window", lambda: re.findall(
        rf"wl_pointer[@#]\d+\.(?:enter\(\d+, wl_surface[@#]{main}, |motion\(\d+, )([\d.]+), ([\d.]+)\)",
        nested_log(n, "tekmira.log")[len(before):]))
    ox, oy = 320 - float(found[-1][0]), 200 - float(found[-1][1])
    # The data box, then Oluştur, in the window.
    nested_step(n, f"move {round(ox + 382)} {round(oy + 87)}")
    nested_step(n, "press 1")
    nested_step(n, "release 1")
    for key in (37, 24, 32):  # k, o, d
        before = commits()
        nested_step(n, f"key {key}")
        wait_for("the program to draw the key", lambda: commits() > before)
    before = nested_log(n, "tekmira.log")
    nested_step(n, f"move {round(ox + 382)} {round(oy + 240)}")
    nested_step(n, "press 1")
    nested_step(n, "release 1")
    # The code shown: the program repaints its picture, a large part of the window.
    wait_for("the program to draw the code", lambda: any(
        int(w) > 150 * scale and int(h) > 150 * scale for w, h in re.findall(
            rf"wl_surface[@#]{main}\.damage_buffer\(\d+, \d+, (\d+), (\d+)\)",
            nested_log(n, "tekmira.log")[len(before):])), timeout=20)

    def settled(name):
        # Two pictures alike in a row: the outer KWin has taken what it was sent.
        last = [None]

        def same():
            shot = capture_active(n, os.path.join(n["scratch"], name))
            alike = shot == last[0]
            last[0] = shot
            return shot if alike else None
        return wait_for(f"the outer KWin's picture to settle ({name})", same, timeout=20, interval=0.3)
    stale = settled("before.ppm")

    def whole_output_sent(since):
        # The nested KWin's damage over all of its 640 × 400 output.
        return re.search(r"\.damage\(0, 0, (64\d|6[5-9]\d|[7-9]\d\d|\d{4,}), (4\d\d|[5-9]\d\d|\d{4,})\)",
                         nested_log(n, "kwin.log")[since:])
    since = len(nested_log(n, "kwin.log"))
    nested_step(n, "cover")
    wait_for("the nested KWin to repaint its output for the covering window", lambda: whole_output_sent(since),
             timeout=20)
    since = len(nested_log(n, "kwin.log"))
    nested_step(n, "uncover")
    wait_for("the nested KWin to repaint its output without it", lambda: whole_output_sent(since), timeout=20)
    width, height, rgb = settled("after.ppm")
    differ = sum(stale[2][i:i + 3] != rgb[i:i + 3] for i in range(0, len(rgb), 3))
    print(f"nested KWin at {scale}: {differ} of {width * height} pixels of the outer KWin's picture changed once the "
          f"whole nested output was repainted (what its damage had left stale, and Oluştur's hover)")

    pixel = lambda x, y: tuple(rgb[3 * (y * width + x):3 * (y * width + x) + 3])
    # The code is the only pure black in the window's picture box.
    black = [(x, y) for y in range(round((oy + 5) * scale), round((oy + 269) * scale))
             for x in range(round((ox + 9) * scale), round((ox + 249) * scale)) if pixel(x, y) == (0, 0, 0)]
    check(black, f"no code on the nested KWin's screen at {scale} (see {n['scratch']}/after.ppm)")
    x0, y0 = min(x for x, _ in black), min(y for _, y in black)
    x1, y1 = max(x for x, _ in black), max(y for _, y in black)
    check((x1 - x0 + 1, y1 - y0 + 1) == (side, side),
          f"at {scale} the code is {x1 - x0 + 1}x{y1 - y0 + 1} pixels, not {side}x{side}")
    shown = {(x, y): pixel(x0 + x, y0 + y) for y in range(side) for x in range(side)}
    grey = sum(c not in ((0, 0, 0), (255, 255, 255)) for c in shown.values())
    # Each pixel the colour of its module's middle.
    wrong = sum(c != shown[(x // module) * module + module // 2, (y // module) * module + module // 2]
                for (x, y), c in shown.items())
    code = os.path.join(n["scratch"], "code.png")
    subprocess.run(["convert", os.path.join(n["scratch"], "after.ppm"), "-crop", f"{side}x{side}+{x0}+{y0}",
                    "+repage", "-bordercolor", "white", "-border", "16", code], check=True)
    zbar = subprocess.run(["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", code],
                          capture_output=True, text=True).stdout.rstrip("\n")
    zxing = subprocess.run([n["decoder"], "--text", code], capture_output=True, text=True).stdout
    print(f"nested KWin at {scale}: the code {side}x{side} pixels at {x0}, {y0}, {grey} grey and {wrong} wrong "
          f"of {side * side}; zbar reads {zbar!r}, zxing-cpp {zxing!r}")
    check(not grey and not wrong, f"at {scale}: {grey} grey and {wrong} wrong pixels of {side * side}")
    check(zbar == "kod" and zxing == "kod", f"at {scale} the readers read {zbar!r} and {zxing!r}, not 'kod'")


# ---- Qt's GNOME frame on mutter's Wayland session ---------------------------

# Qt draws GNOME's frame itself on Wayland from 6.8 on (mutter draws none for
# Wayland programs); it takes its boxes from the desktop portal's settings.
ADWAITA_FRAME = "/usr/lib/*/qt6/plugins/wayland-decoration-client/libadwaita.so"
EVERY_BOX = "appmenu:minimize,maximize,close"
# The height of the frame's title bar, in the window's geometry, and the
# radius of its rounded top corners (the desktop shows through beside them).
ADWAITA_TITLE_BAR, ADWAITA_CORNER = 38, 12


def settings_portal(s, layout):
    """The desktop portal's settings on the session's bus, as GNOME's
    xdg-desktop-portal gives them: the title bar's button layout alone."""
    import sys
    import desktop
    helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "helpers", "settings_portal.py")
    portal = s.spawn("settings-portal", [sys.executable, helper, layout], stdout=subprocess.PIPE, text=True)
    said = desktop.read_line(portal, "the settings portal")
    check(said == "ready", f"the settings portal said {said!r}")
    s.vital("settings-portal", portal)


def adwaita_boxes(s, title):
    """Where the window with this title is (mutter_window), and the boxes at
    the right end of Qt's GNOME frame over it, read from mutter's screen
    cast."""
    place = compositors.mutter_window(s, title)
    x, y, w, _ = place
    x, w = x + ADWAITA_CORNER, w - 2 * ADWAITA_CORNER
    shots = itertools.count()

    def grab():
        shot = compositors.mutter_screenshot(s, os.path.join(s.root, f"adwaita-{next(shots) % 2}.png"))
        band = ADWAITA_TITLE_BAR // 2
        return x, w, band, device_pixels(s, shot, x, y + ADWAITA_TITLE_BAR // 4, w, band)
    return place, title_bar_boxes(s, title, grab)


def press_box(s, title, place, box):
    """Clicks the frame's box with its middle at x = box, the window with
    this title shown at place. The program hears where the pointer is in
    its surface, and the window geometry it named there is at place."""
    log = compositors.protocol(s)
    surface = next(sid for sid, name in compositors._titles(log).items() if name == title)
    xdg = re.findall(rf"-> xdg_wm_base[@#]\d+\.get_xdg_surface\(new id xdg_surface[@#](\d+), "
                     rf"wl_surface[@#]{surface}\)", log)[-1]
    gx, gy = (int(v) for v in re.findall(rf"-> xdg_surface[@#]{xdg}\.set_window_geometry\((-?\d+), (-?\d+),",
                                         log)[-1])
    target = (box - place[0] + gx, ADWAITA_TITLE_BAR // 2 + gy)
    for _ in range(5):
        at = compositors.pointer_at(s)
        if max(abs(a - b) for a, b in zip(at, target)) <= 1:
            break
        compositors._step(s, target[0] - at[0], target[1] - at[1])
        check(compositors.pointer_over(s) == title, f"the pointer left {title!r} on its way to a box")
        wait_for(f"the program to hear the pointer move over {title!r}", lambda: compositors.pointer_at(s) != at)
    else:
        raise AssertionError(f"the pointer did not come to {target} in {title!r}: it is at {at}")
    compositors.mutter_click(s)
    compositors.caught_up(s)


# What each window allows: the main window is minimised and closed, the
# information windows closed only.
ALLOWED = {MAIN: {"minimize", "close"}}


@pytest.mark.skipif(not glob.glob(ADWAITA_FRAME),
                    reason="Qt older than 6.8 has no GNOME frame of its own (its bradient frame is drawn)")
@pytest.mark.parametrize("layout", ["appmenu:close", EVERY_BOX])
def test_adwaita_frame(mutter, maker, layout):
    """mutter's Wayland session, with GNOME's default button layout and with
    one that names every box: each window's frame shows the boxes the layout
    names that the window allows (the information windows the close box
    alone, the main window no maximise). Qt's GNOME frame draws every box
    the layout names on every window, whatever the window's flags and fixed
    size say (and its bradient frame all three), and mutter draws no frame
    for Wayland programs: until Qt reads the window's flags, that is Qt's
    fault, named here, and a maximise through its box leaves the window at
    its size and place."""
    s = mutter
    named = set(layout.split(":")[1].split(","))
    settings_portal(s, layout)
    s.start()
    main = Main(s)
    shown, expected = {}, {}

    def frame(title, window, size):
        place, boxes = adwaita_boxes(s, title)
        shown[title], expected[title] = len(boxes), len(named & ALLOWED.get(title, {"close"}))
        if "maximize" in named and len(boxes) == len(named):
            # Right to left: close, maximise, minimise.
            press_box(s, title, place, boxes[1])
            expect_size(s, window, size, f"{title} after a press on its maximise box")
            check(not screen_wide(s, title), f"{title} was given the screen's width: {screen_wide(s, title)}")
            after = compositors.mutter_window(s, title)
            check(after == place, f"{title} was at {place}, after a maximise at {after}")
    frame(MAIN, main.frame, facts.MAIN_WINDOW)
    for which in ("capacity", "about"):
        _, title, size, _ = info(which, maker)
        _, window = open_info(s, main, which, maker)
        expect_size(s, window, size, title)
        frame(title, window, size)
        mutter_keys(s, "Escape")
        s.window_gone(title)
        main.wait_status(facts.READY)
    s.ending = True
    mutter_keys(s, "Alt_L+F4")
    status = s.wait_exit()
    check(status == 0, f"the program ended with status {status}")
    print(f"mutter, layout {layout!r}: boxes shown {shown}, allowed {expected}")
    if shown != expected and all(n == len(named) for n in shown.values()):
        pytest.xfail(f"Qt's GNOME frame shows every box the layout {layout!r} names, whatever the window "
                     f"allows: {shown}, allowed {expected}")
    check(shown == expected, f"the frames show {shown} boxes, allowed {expected}")
