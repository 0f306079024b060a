# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""Tekmira on the compositors of GNOME (mutter) and KDE Plasma (KWin): the
information windows modal, or brought back, and centred over the main
window; no window maximised; the desktop entry found by the app id; one
application on the accessibility bus; closing ends the program with 0.
"""

import os
import re

import pytest

import compositors
import facts
from compositors import kwin_do, kwin_window, mutter_keys
from desktop import check, extents, press, states, wait_for
from tst_e2e import MAIN, Main, info, open_info, save, size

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


def asked_to_maximise(s, toplevel_width):
    """Whether the compositor sent the program a configure as wide as the
    screen: a maximise."""
    return re.search(rf"xdg_toplevel[@#]\d+\.configure\({toplevel_width}, ", compositors.protocol(s)) is not None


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
    expect_size(s, main.frame, (512, 289), "the main window")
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
    expect_size(s, main.frame, (512, 289), "the main window after a maximise")
    if s.kind == "kwin":
        place = kwin_window(s, MAIN)
        print(f"KWin: the main window before a maximise {before['frame']}, after {place['frame']}")
        check(place["frame"][2:] == before["frame"][2:], f"KWin's main window after a maximise: {place}")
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
        kwin_do(s, title, "w.setMaximize(true, true)")
        compositors.caught_up(s)
        expect_size(s, window, size, f"{title} after a maximise")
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
            # belongs to: centred across (odd sides leave half a pixel to
            # round), and wholly over it, a third of the room above it and
            # two thirds below ("visually centred", mutter 48).
            check(abs(offset[0]) <= 2 and dialog[1] >= owner[1]
                  and dialog[1] + dialog[3] <= owner[1] + owner[3],
                  f"{title} is not over the main window, centred across: {dialog}, {owner}")
            print(f"mutter: {title} {dialog[1] - owner[1]} pixels below the main window's top, "
                  f"{owner[1] + owner[3] - dialog[1] - dialog[3]} above its bottom")
        else:
            # No way to ask (mutter 43, Qt 6.4): mutter places a window
            # that has a parent as it places any.
            print(f"mutter: {title} placed by mutter itself, "
                  f"{'over' if abs(offset[1]) < owner[3] / 2 else 'not over'} the main window")
        mutter_keys(s, "Super_L+Up")
        compositors.caught_up(s)
        expect_size(s, window, size, f"{title} after a maximise")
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


SPACE = 57  # the evdev code of the key


def test_key_on_blocked_main(kwin, maker):
    """KWin gives the blocked main window the focus (its scripting, with no
    input of the user's); the user's next key there (Space, which would
    press the main window's Hakkında) brings the capacity window back with
    the focus, and the main window does not act on it."""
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
    compositors.kwin_key(s, SPACE)
    wait_for(f"{title} back with the focus after a key on the main window",
             lambda: kwin_window(s, title)["active"] and compositors.keyboard_focus(s) == title)
    # Whatever the main window made of Space, the program has done once it
    # is told of a key after it.
    compositors.caught_up(s)
    print(f"KWin: the keyboard went to {compositors.keyboard_entries(s)[entries:]}")
    check(not any(w is not None and w.name == about for w in s.windows() if "showing" in states(w)),
          "the blocked main window acted on the key: Hakkında opened")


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


def code_on_device(s, main, ref, scale, place):
    """The shown code in device pixels against the saved one with each
    module round(4 * scale) pixels a side: how many pixels differ, and how
    many are neither black nor white."""
    module = round(4 * scale)
    side = 21 * module
    shot = s.screenshot(os.path.join(s.root, f"scaled-{place[0]}-{place[1]}.png"))
    px, py, pw, ph = s.on_screen(main.resim)
    ex, ey = round((px + (pw - 85) // 2) * scale), round((py + (ph - 85) // 2) * scale)
    # The code's first module is black, and nothing black is left of it or
    # above it.
    near = device_pixels(s, shot, ex - 5, ey - 5, 11, 11)
    corners = [(x, y) for (x, y), c in near.items() if c == (0, 0, 0)
               and near.get((x - 1, y)) != (0, 0, 0) and near.get((x, y - 1)) != (0, 0, 0)]
    check(corners, f"no code near device pixel {ex}, {ey} with the window at {place}")
    cx, cy = min(corners, key=lambda p: p[0] + p[1])
    shown = device_pixels(s, shot, ex - 5 + cx, ey - 5 + cy, side, side)
    check(len(shown) == side * side, f"the code's {side}x{side} device pixels are not all on the screen")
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
