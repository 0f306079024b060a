# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""Tekmira end to end: the program as its own process on real display
servers (the fixtures in conftest.py), driven through the accessibility bus
as a screen reader drives it, and with real input where the bus cannot act.
"""

import contextlib
import json
import os
import re
import select
import subprocess
import time
import urllib.parse

import pytest

import compositors
import facts
from desktop import X11, Failure, check, extents, find, press, role, run, states, text_of, wait_for

MAIN = "Tekmira"
CAPACITY = "QR Kodu Veri Kapasitesi"
ABOUT = "Hakkında"


def size(row):
    """The size list's label of a row, and its picture's side."""
    label = facts.SIZES[row][0]
    return label, int(label.split("x")[0])


class Main:
    """The main window's controls on the bus."""

    def __init__(self, s):
        self.s = s
        self.frame = s.window(MAIN)
        s.wait_shown(MAIN)
        self.olustur = find(self.frame, "push button", "Oluştur")
        self.kaydet = find(self.frame, "push button", "Kaydet")
        self.hakkinda = find(self.frame, "push button", "Hakkında")
        # "?" is spoken by its accessible name.
        self.soru = find(self.frame, "push button", "QR Kodu Veri Kapasitesi")
        self.veri = find(self.frame, "text", "Veri")
        self.boyut = find(self.frame, "combo box")
        self.resim = find(self.frame, "filler", "QR kodu resmi")

    def status(self):
        # The status line is the window's one status bar, named by what it shows.
        found = []
        stack = [self.frame]
        while stack:
            node = stack.pop()
            node.clear_cache()
            if role(node) == "status bar":
                found.append(node)
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        check(len(found) == 1, f"{len(found)} status lines on the bus")
        return text_of(found[0])

    def wait_status(self, expected, timeout=5):
        wait_for(f"the status line to read {expected!r}", lambda: self.status() == expected, timeout)

    def type(self, text):
        editable = self.veri.queryEditableText()
        check(editable.setTextContents(text), "the data box refused the text")
        wait_for(f"the data box to hold {text[:20]!r}",
                 lambda: self.veri.queryText().getText(0, -1) == text)

    def choose(self, label, by="keys"):
        """Picks a size as a user does, with the keys (Shift+Tab from the
        data box, the list opened with Alt+Down, Home, Down to the size,
        Return) or with the pointer (a
        click opens the list, a click on the size picks it). Qt 6.4's combo
        box offers the bus no Selection or Value interface, and choosing an
        item of its list there does not choose the size."""
        listing = find(self.boyut, "list")
        names = [listing.getChildAtIndex(i).name for i in range(listing.childCount)]
        check(label in names, f"{label} not among the sizes {names}")
        self.s.activate(MAIN)

        def opened():
            return any("showing" in states(listing.getChildAtIndex(i)) for i in range(listing.childCount))
        if by == "keys":
            # The size list comes before the data box in the window's
            # order of Tab.
            self.veri.queryComponent().grabFocus()
            wait_for("the data box to have the focus", lambda: "focused" in states(self.veri))
            self.s.key("shift+Tab")
            wait_for("the size list to have the focus", lambda: "focused" in states(self.boyut))
            self.s.key("alt+Down")
            wait_for("the size list to open", opened)
            wait_for("the open list to take the keys", lambda: "focused" in states(listing))
            self.s.key("Home", *["Down"] * names.index(label), "Return")
        else:
            x, y, w, h = self.s.on_screen(self.boyut)
            self.s.click(x + w // 2, y + h // 2)
            wait_for("the size list to open", opened)
            wait_for("the open list to take the pointer", lambda: "focused" in states(listing))
            item = listing.getChildAtIndex(names.index(label))
            x, y, w, h = wait_for(f"{label} to be placed in the list", lambda: self.s.on_screen(item)[2:] != (0, 0)
                                  and self.s.on_screen(item))
            self.s.click(x + w // 2, y + h // 2)
        wait_for(f"the size list to show {label}", lambda: text_of(self.boyut) == label)

    def create(self, text, size=None):
        size = size or facts.SIZES[0][0]
        self.type(text)
        if text_of(self.boyut) != size:
            self.choose(size)
        press(self.olustur)

    def enabled(self, button):
        return "enabled" in states(button) and "sensitive" in states(button)


def expect_size_row(s, main):
    """Start-up state, the same on both servers."""
    x, y, w, h = extents(main.frame)
    check((w, h) == facts.MAIN_WINDOW, f"main window's client area is {w}x{h}, not {facts.MAIN_WINDOW}")
    main.wait_status(facts.READY)
    first, _ = size(0)
    check(text_of(main.boyut) == first, f"size list shows {text_of(main.boyut)!r}, not {first}")
    check(not main.enabled(main.kaydet), "Kaydet is enabled at start")


def save(s, main, number):
    wait_for("Kaydet to be enabled", lambda: main.enabled(main.kaydet))
    press(main.kaydet)
    path = os.path.join(s.pictures, facts.saved_name(number))
    wait_for(f"{os.path.basename(path)} to be saved", lambda: os.path.exists(path))
    main.wait_status(facts.saved_line(s.pictures))
    return path


def screen_code(s, main, side, name):
    """The code as it stands on the screen, cut from a screenshot."""
    shot = s.screenshot(os.path.join(s.root, f"{name}-shot.png"))
    px, py, pw, ph = s.on_screen(main.resim)
    # The picture box centres the code.
    left, top = px + (pw - side) // 2, py + (ph - side) // 2
    code = os.path.join(s.root, f"{name}-screen.png")
    s.x("convert", shot, "-crop", f"{side}x{side}+{left}+{top}", "+repage", code)
    return code


def screen_reads(s, main, side, name):
    """What the code on the screen reads as; nothing while no code there
    reads (the window not drawn yet, or drawn without a code)."""
    try:
        return s.decode(screen_code(s, main, side, name))
    except Failure:
        return None


def too_long(main, label):
    """A Create of a text too long for the size: the code goes, and with it
    the picture's description."""
    main.create("a" * (next(row[2] for row in facts.SIZES if row[0] == label) + 1), label)
    def empty():
        main.resim.clear_cache()
        return main.resim.description == ""
    wait_for("the picture to empty", empty)


def motif(s, wid):
    """The Motif hints' flags, functions and decorations."""
    hints = s.x_prop(wid, "_MOTIF_WM_HINTS")
    check("=" in hints, f"no Motif hints: {hints}")
    return [int(v, 0) for v in hints.split("=")[1].replace(" ", "").split(",")[:3]]


MWM_FUNC_MAXIMIZE, MWM_FUNC_MINIMIZE, MWM_FUNC_RESIZE = 0x10, 0x08, 0x02
MWM_DECOR_MAXIMIZE, MWM_DECOR_MINIMIZE, MWM_DECOR_RESIZEH = 0x40, 0x20, 0x04


def wm_caught_up(s, wid):
    """Waits till the window manager has handled all it was given so far
    (input on its frames, requests): a move asked now comes after them, and
    shows once handled. The window's geometry then."""
    before = s.x_geometry(wid)
    s.xdotool("windowmove", wid, before[0] + 10, before[1] + 10)
    return wait_for("the window manager to handle a move", lambda: s.x_geometry(wid) != before and s.x_geometry(wid))


def xfwm4_double_click_time(s):
    """The milliseconds within which xfwm4 takes two clicks for a double
    click: its setting on the session's settings bus, or where that has
    none, xfwm4's own default."""
    asked = run(["xfconf-query", "-c", "xfwm4", "-p", "/general/double_click_time"], s.env)
    if asked.returncode == 0:
        return int(asked.stdout)
    with open("/usr/share/xfwm4/defaults") as f:
        found = re.search(r"^double_click_time=(\d+)$", f.read(), re.MULTILINE)
    check(found, "xfwm4's defaults name no double-click time")
    return int(found.group(1))


def expect_no_maximise(s, wid):
    flags, functions, decorations = motif(s, wid)
    check(flags & 3 == 3 and not functions & MWM_FUNC_MAXIMIZE and not decorations & MWM_DECOR_MAXIMIZE,
          f"the Motif hints allow maximising: {flags:#x}, {functions:#x}, {decorations:#x}")
    allowed = s.x_prop(wid, "_NET_WM_ALLOWED_ACTIONS")
    check("_NET_WM_ACTION_CLOSE" in allowed and "_NET_WM_ACTION_MINIMIZE" in allowed, allowed)
    if s.window_manager == "openbox":
        # Openbox reads the Motif maximise function but lets it remove only
        # the button: a resizable window stays maximisable there.
        print("openbox allows:", allowed.split("=")[1].strip())
        return
    check("_NET_WM_ACTION_MAXIMIZE" not in allowed, f"the window manager may maximise it: {allowed}")
    # A double click on the title bar maximises a window that may be: the
    # second click well within xfwm4's double-click time of the first.
    top = int(s.x_prop(wid, "_NET_FRAME_EXTENTS").split("=")[1].split(",")[2])
    gx, gy, _, _ = s.x_geometry(wid)
    gap = xfwm4_double_click_time(s) // 5
    s.xdotool("mousemove", gx + 100, gy - top // 2, "click", "--repeat", "2", "--delay", gap, 1)
    geometry = wm_caught_up(s, wid)
    check(geometry[2:] == facts.MAIN_WINDOW, f"maximised: {geometry}")


def expect_tooltip(s, control, text):
    """The pointer rests on the control, and its tip shows."""
    x, y, w, h = s.on_screen(control)
    # Moving onto it, as a hand does: a tip waits for the pointer to move
    # over the control, and entering it is not enough everywhere. On
    # Wayland the program is told of the entry before it moves on; the X
    # server tells of a motion with every entry.
    told = s.pointer_events()
    s.move(x + w // 2 - 4, y + h // 2 - 4)
    if s.server != X11:
        wait_for("the program to be told of the pointer", lambda: s.pointer_events() > told)
    s.move(x + w // 2, y + h // 2)
    wait_for(f"the tip {text!r}", lambda: any(
        win is not None and role(win) == "tool tip" and win.name == text and "showing" in states(win)
        for win in s.windows()))
    s.move(5, 5)


def test_main(desktop):
    """Start-up, Create and Save, the numbered saves, a text too long for
    the size, an empty text."""
    s = desktop
    s.start()
    main = Main(s)
    expect_size_row(s, main)
    if s.server == X11:
        wid = s.x_window(MAIN)
        _, _, gw, gh = s.x_geometry(wid)
        width, height = facts.MAIN_WINDOW
        check((gw, gh) == (width, height), f"X client area is {gw}x{gh}")
        hints = s.x_prop(wid, "WM_NORMAL_HINTS")
        check(f"program specified minimum size: {width} by {height}" in hints, f"no minimum size hint: {hints}")
        # The window manager keeps the window from being made smaller.
        s.xdotool("windowsize", wid, 300, 150)
        geometry = wm_caught_up(s, wid)
        check(geometry[2:] == (width, height), f"made smaller: {geometry}")
        expect_no_maximise(s, wid)
    else:
        requests = s.wayland_requests()
        least = "{}, {}".format(*facts.MAIN_WINDOW)
        check(any(r[1] == "set_min_size" and r[2] == least for r in requests),
              f"no minimum size {least} asked of the compositor: {requests}")
        if s.kind == "sway":
            check(s.window_geometry(MAIN)[2:] == facts.MAIN_WINDOW, f"sway shows {s.window_geometry(MAIN)}")

    # An empty text, then "abc" at the smallest size, saved three times.
    smallest, _ = size(0)
    press(main.olustur)
    main.wait_status(facts.EMPTY_DATA)
    main.create("abc", smallest)
    saved = [save(s, main, number) for number in (1, 2, 3)]
    for path in saved:
        check(s.picture_size(path) == smallest, f"{path} is {s.picture_size(path)}")
        check(s.decode(path) == b"abc", f"{path} does not read abc")
    check(sorted(os.listdir(s.pictures)) == facts.saved_names(1, 2, 3),
          f"Pictures holds {sorted(os.listdir(s.pictures))}")

    # Too long for the smallest size (one byte more than version 1 holds
    # at level L): no code, the status line as it was.
    too_long(main, smallest)
    main.wait_status(facts.saved_line(s.pictures))
    main.type("")
    press(main.olustur)
    main.wait_status(facts.EMPTY_DATA)


@pytest.mark.needs("screen")
def test_code_on_screen(desktop):
    """The code on screen reads back, is pixel for pixel the saved one, and
    is gone after a text too long for the size."""
    s = desktop
    s.start()
    main = Main(s)
    smallest, side = size(0)
    main.create("abc", smallest)
    wait_for("Kaydet to be enabled", lambda: main.enabled(main.kaydet))
    shown = os.path.join(s.root, "abc-screen.png")
    wait_for("the code on screen to read abc", lambda: screen_reads(s, main, side, "abc") == b"abc")
    saved = save(s, main, 1)
    check(s.differing_pixels(saved, shown) == 0, "the saved code differs from the one on screen")
    too_long(main, smallest)
    main.wait_status(facts.saved_line(s.pictures))
    wait_for("the code to leave the screen", lambda: subprocess.run(
        ["zbarimg", "-q", screen_code(s, main, side, "too-long")], capture_output=True, timeout=20).returncode == 4)


@pytest.mark.needs("seat")
def test_tooltips(desktop, maker):
    """The pointer resting on "?" and on the About window's links shows
    their tips."""
    s = desktop
    s.start()
    main = Main(s)
    expect_tooltip(s, main.soru, "QR Kodu Veri Kapasitesi?")
    _, window = open_info(s, main, "about", maker)
    move_off_main(s, ABOUT)
    for name, tip in (("Dorvel web sitesi", "Dorvel web sitesini ziyaret et"),
                      ("Facebook sayfamız", "Bizi Facebook'ta takip edin"),
                      ("Twitter sayfamız", "Bizi Twitter'da takip edin")):
        expect_tooltip(s, find(window, "link", name), tip)


@pytest.mark.needs("seat", "screen")
@pytest.mark.parametrize("by", ["keys", "pointer"])
def test_size_list(desktop, by):
    """Another size, chosen in the size list with the keys or the pointer:
    the code on screen and the saved ones are of that size."""
    s = desktop
    s.start()
    main = Main(s)
    main.type("abc")
    label, side = size(3)
    main.choose(label, by)
    press(main.olustur)
    wait_for("the larger code on screen", lambda: screen_reads(s, main, side, f"abc-{side}") == b"abc")
    for number in (1, 2):
        path = save(s, main, number)
        check(s.picture_size(path) == label, f"{path} is {s.picture_size(path)}")
        check(s.decode(path) == b"abc", f"{path} does not read abc")


@pytest.mark.needs("seat")
def test_keys(desktop, maker):
    """The window's keys: Ctrl+Return and Ctrl+keypad Enter create, Ctrl+S
    saves, F1 opens the capacity window, Escape closes an information
    window."""
    s = desktop
    s.start()
    main = Main(s)
    s.activate(MAIN)
    main.veri.queryComponent().grabFocus()
    wait_for("the data box to have the focus", lambda: "focused" in states(main.veri))
    for number, (text, create) in enumerate((("abc", "ctrl+Return"), ("tuş", "ctrl+KP_Enter")), 1):
        main.type(text)
        s.key(create)
        wait_for(f"{create} to make a code", lambda: main.enabled(main.kaydet))
        s.key("ctrl+s")
        path = os.path.join(s.pictures, facts.saved_name(number))
        wait_for(f"Ctrl+S to save {os.path.basename(path)}", lambda: os.path.exists(path))
        main.wait_status(facts.saved_line(s.pictures))
        check(s.decode(path) == text.encode(), f"{path} does not read {text!r}")
        # The next text has no code yet.
        main.type("")
        press(main.olustur)
        main.wait_status(facts.EMPTY_DATA)
    s.key("F1")
    s.window(CAPACITY)
    s.key("Escape")
    s.window_gone(CAPACITY)
    press(main.hakkinda)
    s.window(ABOUT)
    s.activate(ABOUT)
    s.key("Escape")
    s.window_gone(ABOUT)
    check(sorted(os.listdir(s.pictures)) == facts.saved_names(1, 2),
          f"Pictures holds {sorted(os.listdir(s.pictures))}")


def test_clipboard(desktop):
    """Ctrl+C and the picture's context menu put the code on the clipboard
    as image/png, which another client reads back."""
    s = desktop
    s.start()
    main = Main(s)
    main.create("kopya", size(1 if s.can("seat") else 0)[0])
    wait_for("Kaydet to be enabled", lambda: main.enabled(main.kaydet))
    reference = save(s, main, 1)
    if not s.can("seat"):
        paste = subprocess.run(["wl-paste", "--list-types"], env=s.env, capture_output=True, timeout=10)
        message = (paste.stderr or paste.stdout).decode().strip()
        check(paste.returncode != 0 or b"image/png" in paste.stdout,
              f"wl-paste answered but lists no image/png: {paste.stdout!r}")
        pytest.skip(f"{s.kind}: no clipboard. wl-paste says {message!r}: the headless backend offers "
                    "no seat, and a Wayland clipboard belongs to a seat; sway's session checks it.")
    # The clipboard of this fresh session holds nothing yet. The focus is
    # on the size list, where Ctrl+C is the window's copy.
    s.activate(MAIN)
    s.key("ctrl+c")
    expect_clipboard(s, reference, "Ctrl+C", b"kopya")
    # The picture's context menu, on another code: a real right click,
    # then "Kopyala", its only item, with the keys (Qt 6.4 puts no popup
    # menu on the bus).
    main.create("menü")
    other = save(s, main, 2)
    px, py, pw, ph = s.on_screen(main.resim)
    x, y = px + pw // 2, py + ph // 2
    # The menu is on no bus: it is open once it is on the screen, where it
    # opens at the pointer, to the right and below. The part compared
    # leaves the pointer itself out.

    def part(name):
        shot = s.screenshot(os.path.join(s.root, f"{name}.png"))
        cut = os.path.join(s.root, f"{name}-part.png")
        s.x("convert", shot, "-crop", f"100x16+{x + 40}+{y + 3}", "+repage", cut)
        return cut
    before = part("before-menu")
    s.click(x, y, button=3)
    wait_for("the picture's menu on the screen", lambda: s.differing_pixels(before, part("menu")) > 0)
    s.key("Down", "Return", delay=50)
    expect_clipboard(s, other, "Kopyala", "menü".encode())


def expect_clipboard(s, reference, how, text):
    """Another client (xclip, wl-paste) reads an image/png from the
    clipboard that is pixel for pixel the saved code and reads back as
    text."""
    path = os.path.join(s.logs, f"clipboard-{how}.png")

    def fetch():
        return s.clipboard_png(path) and s.picture_size(path) == s.picture_size(reference) \
            and s.differing_pixels(path, reference) == 0
    wait_for(f"the code as image/png on the clipboard after {how}", fetch)
    check(s.decode(path) == text, f"{how}: the clipboard's code does not read {text!r}")


def test_dead_program_fails_at_once(x11):
    """A program that dies fails the next wait at once, naming its end,
    not at the wait's deadline."""
    s = x11
    s.start()
    Main(s)
    s.program.kill()
    with pytest.raises(Failure) as failed:
        wait_for("what a dead program never does", lambda: False, timeout=60)
    check("tekmira ended (status -9)" in str(failed.value), f"the wait failed otherwise: {failed.value}")


def close_main_expect_exit(s):
    """Closing the main window ends the program with status 0."""
    s.ending = True
    s.close_window(MAIN)
    status = s.wait_exit()
    check(status == 0, f"the program ended with status {status}")


@pytest.mark.needs("seat")
def test_close_main(desktop):
    s = desktop
    s.start()
    Main(s)
    close_main_expect_exit(s)


# The information windows: the button that opens each, its client size and
# its links (on the bus by their text or accessible name, and the address
# the stand-in browser must be handed: the maker's values come from the
# build).
def info(which, maker):
    if which == "capacity":
        return ("?", CAPACITY, facts.CAPACITY_WINDOW,
                [("daha fazla bilgi için tıklatın...", "https://tr.wikipedia.org/wiki/QR_Code")])
    return ("Hakkında", ABOUT, facts.ABOUT_WINDOW,
            [("Yazan: " + maker["AuthorName"], maker["AuthorUrl"]),
             ("Dorvel web sitesi", maker["MakerUrl"]),
             ("Facebook sayfamız", maker["FacebookUrl"]),
             ("Twitter sayfamız", maker["TwitterUrl"])])


def move_off_main(s, title):
    """The user moves an information window off the main window's buttons;
    its place after."""
    return s.move_window(title, 40, 30) if s.server == X11 else s.move_window(title, 700, 30)


def expect_main_blocked(s, main):
    """The main window's buttons do not react while a modal window is open."""
    if s.can("seat"):
        told = s.pointer_events()
        x, y, w, h = s.on_screen(main.olustur)
        s.click(x + w // 2, y + h // 2)
        if s.server != X11:
            wait_for("the program to be told of the click", lambda: s.pointer_events() > told)
    # A press through the bus holds the button down till it clicks, 100 ms
    # later.
    press(main.olustur)
    wait_for("the press through the bus to click", lambda: "pressed" not in states(main.olustur))
    check(main.status() == facts.READY, f"the blocked main window reacted: {main.status()!r}")
    check(not main.enabled(main.kaydet), "the blocked main window enabled Kaydet")


def toplevel(requests, title):
    """The Wayland requests made for the window with this title, and its id."""
    ids = [r[0] for r in requests if r[1] == "set_title" and r[2] == f'"{title}"']
    check(ids, f"no window titled {title!r} asked of the compositor")
    return ids[-1], [(name, value) for tid, name, value in requests if tid == ids[-1]]


def expect_links(s, window, links):
    for name, address in links:
        link = find(window, "link", name)
        press(link)
        wait_for(f"the stand-in browser to be handed {address}",
                 lambda: os.path.exists(s.browser_log)
                 and address in open(s.browser_log).read().splitlines())
        check("showing" in states(window), f"the window closed after the link {name!r}")
    with open(s.browser_log) as f:
        opened = f.read().splitlines()
    check(opened == [a for _, a in links], f"the browser was handed {opened}")


def open_info(s, main, which, maker):
    button_name, title, size, links = info(which, maker)
    button = main.soru if button_name == "?" else main.hakkinda
    press(button)
    return button, s.window(title)


@pytest.mark.parametrize("which", ["capacity", "about"])
def test_info_window(desktop, which, maker):
    """An information window: a modal dialog of fixed size over the main
    window, its links handed to the browser."""
    s = desktop
    _, title, size, links = info(which, maker)
    s.start()
    main = Main(s)
    _, window = open_info(s, main, which, maker)
    check(role(window) == "dialog", f"{title} is a {role(window)}")
    check(extents(window)[2:] == size, f"{title} is {extents(window)[2:]}, not {size}")
    if s.server == X11:
        main_wid, wid = s.x_window(MAIN), s.x_window(title)
        transient = s.x_prop(wid, "WM_TRANSIENT_FOR")
        check(transient.split()[-1] == main_wid, f"not transient for the main window: {transient}")
        state = s.x_prop(wid, "_NET_WM_STATE")
        check("_NET_WM_STATE_MODAL" in state, f"not modal to the window manager: {state}")
        # Taskbars list neither a window that skips them nor a transient.
        listed = s.x_prop(wid, "_NET_WM_WINDOW_TYPE")
        print(f"{title}: {state.strip()}; {listed.strip()}")
        hints = s.x_prop(wid, "WM_NORMAL_HINTS")
        w, h = size
        check(f"program specified minimum size: {w} by {h}" in hints
              and f"program specified maximum size: {w} by {h}" in hints, f"resizable: {hints}")
        flags, functions, decorations = motif(s, wid)
        # Qt's Motif hints keep the resize function whatever the size
        # hints say; the fixed size is in WM_NORMAL_HINTS, checked above.
        check(not functions & (MWM_FUNC_MAXIMIZE | MWM_FUNC_MINIMIZE)
              and not decorations & (MWM_DECOR_MAXIMIZE | MWM_DECOR_MINIMIZE),
              f"Motif hints allow maximising or minimising: {functions:#x}, {decorations:#x}")
        allowed = s.x_prop(wid, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"):
            check(f"_NET_WM_ACTION_{action}" not in allowed, f"{title} allows {action}: {allowed}")
        print(f"{title} allowed by {s.window_manager}: {allowed.split('=')[1].strip()}")
    else:
        requests = s.wayland_requests()
        main_id, _ = toplevel(requests, MAIN)
        _, own = toplevel(requests, title)
        w, h = size
        check(("set_parent", main_id) in own, f"{title} has no parent: {own}")
        check(("set_min_size", f"{w}, {h}") in own and ("set_max_size", f"{w}, {h}") in own,
              f"{title} is not of fixed size: {own}")
        if s.kind == "sway":
            check(s.window_geometry(title)[2:] == size, f"sway shows {title} at {s.window_geometry(title)}")
    if s.can("seat"):
        move_off_main(s, title)
    expect_main_blocked(s, main)
    expect_links(s, window, links)


@pytest.mark.needs("seat")
@pytest.mark.parametrize("which", ["capacity", "about"])
def test_info_window_closed(desktop, which, maker):
    """Closed by the user: the main window reacts again, and the next
    opening shows the same window; then closing the main window ends the
    program with status 0."""
    s = desktop
    _, title, _, _ = info(which, maker)
    s.start()
    main = Main(s)
    button, window = open_info(s, main, which, maker)
    s.close_window(title)
    s.window_gone(title)
    press(main.olustur)
    main.wait_status(facts.EMPTY_DATA)
    press(button)
    again = s.window(title)
    check(again == window, f"another {title} window on the bus")
    s.close_window(title)
    s.window_gone(title)
    close_main_expect_exit(s)


@pytest.mark.needs("seat", "placing")
@pytest.mark.parametrize("which", ["capacity", "about"])
def test_info_window_where_left(desktop, which, maker):
    """An information window opens again where the user left it."""
    s = desktop
    _, title, _, _ = info(which, maker)
    s.start()
    main = Main(s)
    button, _ = open_info(s, main, which, maker)
    place = move_off_main(s, title)
    s.close_window(title)
    s.window_gone(title)
    press(button)
    s.window(title)
    wait_for(f"{title} where it was left, {place}", lambda: s.window_geometry(title) == place)


def holds_focus(s, title):
    """Whether the window manager or compositor gives this window the
    keyboard, and (X11) has it above the main window."""
    if s.server == X11:
        wid, main = int(s.x_window(title), 16), int(s.x_window(MAIN), 16)
        stacking = s.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        ours = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", stacking) if int(w, 16) in (wid, main)]
        return (int(s.x("xdotool", "getwindowfocus").strip()) == wid
                and int(s.x("xdotool", "getactivewindow").strip()) == wid and ours[-1:] == [wid])
    return s.sway_window(title)["focused"]


def sway_on_top(s):
    """The title of the program's floating window sway has on top."""
    stack = [json.loads(s.swaymsg("-t", "get_tree"))]
    floating = []
    while stack:
        node = stack.pop()
        floating += [n["name"] for n in node.get("floating_nodes", []) if n.get("pid") == s.program.pid]
        stack.extend(node.get("nodes", []))
    # Sway stacks floating windows in the order of the list, the last on top.
    return floating[-1] if floating else None


@pytest.mark.needs("seat")
@pytest.mark.parametrize("key", ["ctrl+Return", "F1", "ctrl+s", "shift+a", "F12"])
@pytest.mark.parametrize("kind", ["x11", "xfwm4", "weston", "sway"])
def test_key_on_blocked_main(request, kind, key, maker):
    """The window manager gives the blocked main window the focus, with no
    input of the user's, and keeps it there when the program hands it on
    to the capacity window; the user's next key there brings the capacity
    window back, on top and with the focus, and the main window does not
    act on the key (Ctrl+Return is Create). Any key does: one of the
    program's own (F1, Ctrl+S), a capital letter, the last function key.
    On X11 the window comes on top as well; sway focuses it where it is."""
    s = request.getfixturevalue(kind)
    _, title, _, _ = info("capacity", maker)
    s.start()
    if s.kind == "sway":
        # By default sway only marks a window that asks for the focus as
        # urgent; its users who let a program have it set this.
        s.swaymsg("focus_on_window_activation", "focus")
    main = Main(s)
    open_info(s, main, "capacity", maker)
    s.wait_shown(title)
    wait_for(f"{title} with the focus", lambda: holds_focus(s, title))
    if s.server == X11:
        s.xdotool("windowfocus", s.x_window(MAIN))
    else:
        s.swaymsg(s._criteria(MAIN, None), "focus")
    if holds_focus(s, title):
        print(f"{s.kind}: {title} took the focus back without a key")
    else:
        print(f"{s.kind}: the main window keeps the focus till a key")
    s.key(key)
    wait_for(f"{title} back with the focus after {key} on the main window", lambda: holds_focus(s, title))
    if s.server != X11:
        wait_for(f"{title} with the keyboard", lambda: compositors.keyboard_focus(s) == title)
        # Sway gives an activated window the focus, but raises none: no
        # protocol lets a program raise its window.
        print(f"sway: after the key, {sway_on_top(s)} is on top")
    # Escape comes to the program after Ctrl+Return, in turn: once it has
    # closed the window, whatever the main window made of Ctrl+Return is done.
    s.key("Escape")
    s.window_gone(title)
    check(main.status() == facts.READY, f"the blocked main window acted on the key: {main.status()!r}")



def test_key_on_blocked_main_asks_once(x11, xwatch, maker):
    """On X11 the capacity window asks the window manager for the focus
    once for each key pressed while it is open, not again at each parent
    the key goes up to. (Under xfwm4, which keeps the focus on the main
    window till a key, Qt itself asks once more as the focus comes.)"""
    s = x11
    _, title, _, _ = info("capacity", maker)
    s.start()
    main = Main(s)
    open_info(s, main, "capacity", maker)
    s.wait_shown(title)
    wait_for(f"{title} with the focus", lambda: holds_focus(s, title))
    watcher = watch(s, xwatch, "activations")
    capacity = int(s.x_window(title), 0)

    def asked_since():
        # Once the program answers on the bus again it has handled what
        # came before; once the watcher is synced it has said all it saw.
        main.status()
        watcher.stdin.write(b"sync\n")
        watcher.stdin.flush()
        asked = []
        while (line := read_line(watcher, "the watcher", 10)) != "synced":
            asked.append(line)
        return asked
    # Keys without a modifier: a modifier is a key of its own.
    for key in ("a", "F12"):
        # Whether or not the window manager lets the capacity window have
        # the focus back now, the key asks again.
        s.xdotool("windowfocus", s.x_window(MAIN))
        asked_since()
        s.key(key)
        more = asked_since()
        check(more[:1] == [f"activate {capacity:#x}"], f"{key} asked for no focus: {more}")
        more = more[1:]
        check(not more, f"{key} asked for the focus again: {more}")
    s.stop(watcher)

def drag_path(s, main, target):
    """Places the main window and the target's apart; the pointer's way
    from the shown code onto the target."""
    s.move_window(MAIN, 20, 20)
    tx, ty, tw, th = s.move_window("drop-target", 700, 300, pid=target.pid)
    px, py, pw, ph = s.on_screen(main.resim)
    start = (px + pw // 2, py + ph // 2)
    end = (tx + tw // 2, ty + th // 2)
    return [start] + [(start[0] + d, start[1] + d) for d in (5, 15, 30)] \
        + [((start[0] + end[0]) // 2, (start[1] + end[1]) // 2), end, (end[0] + 5, end[1] + 5)]


def start_drop_target(s, drop_target, out):
    env = dict(s.env, QT_QPA_PLATFORM="xcb" if s.server == X11 else "wayland")
    if s.server != X11:
        # Its protocol log shows where the pointer is.
        env["WAYLAND_DEBUG"] = "client"
    target = s.spawn("tekmira_droptarget", [drop_target, out], env=env)
    wait_for("the drop target's window", lambda: target.poll() is None and s.window_geometry("drop-target", target.pid))
    return target


def dropped(s, times=1):
    return open(s.log_files["tekmira_droptarget"]).read().count("dropped") >= times


def taken(s, times=1):
    """The target has taken the drag (the times-th), and on Wayland the
    program has heard that it takes a type: a drop before that is none."""
    if open(s.log_files["tekmira_droptarget"]).read().count("entered") < times:
        return False
    return s.server == X11 or len(re.findall(r'wl_data_source[@#]\d+\.target\("[^"]+"\)',
                                             open(s.log_files["tekmira"], errors="replace").read())) >= times


@pytest.mark.needs("seat")
def test_drag_out(desktop, drop_target):
    """The code dragged out onto another program's window: it gets the
    image/png a save writes, and a file of the same bytes."""
    s = desktop
    s.start()
    main = Main(s)
    main.create("sürükle", size(0)[0])
    reference = save(s, main, 1)
    out = os.path.join(s.root, "dropped")
    target = start_drop_target(s, drop_target, out)
    s.drag(drag_path(s, main, target), lambda: taken(s))
    wait_for("the drop", lambda: dropped(s), timeout=10)
    with open(out + ".png", "rb") as f, open(reference, "rb") as r:
        check(f.read() == r.read(), "the dropped image/png is not the saved code's bytes")
    check(s.decode(out + ".png") == "sürükle".encode(), "the dropped code does not read back")
    with open(out + ".uris") as f:
        uris = f.read().split()
    check(len(uris) == 1 and uris[0].endswith("/" + urllib.parse.quote(facts.DRAG_FILE_NAME)), f"the dropped files: {uris}")
    with open(out + ".file", "rb") as f, open(reference, "rb") as r:
        check(f.read() == r.read(), "the dropped file is not the saved code's bytes")
    s.stop(target)


@pytest.mark.needs("seat", "screen")
def test_drag_out_few_descriptors(desktop, drop_target):
    """With two descriptors left to open, a drag is refused and nothing else
    breaks: the window system's connection, which receives descriptors
    while a drag runs, stays, the window paints a new code, and once the
    limit is back the drag works."""
    s = desktop
    s.start()
    main = Main(s)
    label, side = size(0)
    main.create("az", label)
    out = os.path.join(s.root, "dropped")
    target = start_drop_target(s, drop_target, out)
    path = drag_path(s, main, target)
    # The soft limit, set as the program's own user may (root here may
    # lack the right to change another user's).
    pid = s.program.pid
    held = {int(fd) for fd in os.listdir(f"/proc/{pid}/fd")}
    limit, spare = 0, 0
    while spare < 2:
        spare += limit not in held
        limit += 1
    with open(f"/proc/{pid}/limits") as f:
        soft = next(line.split()[3] for line in f if line.startswith("Max open files"))
    s.x(*s.as_user(["prlimit", f"--pid={pid}", f"--nofile={limit}:"]))
    # Refused: nothing takes it, and nothing is waited for.
    s.drag(path)
    check(s.program.poll() is None, f"the program ended with status {s.program.returncode}")
    main.create("hâlâ burada")
    wait_for("the new code on the screen",
             lambda: screen_reads(s, main, side, "after") == "hâlâ burada".encode())
    check(not dropped(s), "a drag went out with two descriptors left")
    s.x(*s.as_user(["prlimit", f"--pid={pid}", f"--nofile={soft}:"]))
    s.drag(path, lambda: taken(s))
    wait_for("the drop", lambda: dropped(s), timeout=10)
    check(s.decode(out + ".file") == "hâlâ burada".encode(), "the dropped file does not hold the new code")
    s.stop(target)


def mount_fat(s, folder):
    """A FAT image mounted through fusefat over folder, as a USB stick's;
    the test is skipped where FUSE does not mount. The unmount, to call."""
    image = os.path.join(s.root, "stick.img")
    with open(image, "wb") as f:
        f.truncate(8 << 20)
    mkfs = [p for p in ("/usr/sbin/mkfs.fat", "/sbin/mkfs.fat") if os.path.exists(p)]
    if not mkfs or subprocess.run([mkfs[0], image], capture_output=True).returncode != 0:
        pytest.skip("needs mkfs.fat (dosfstools)")
    before = os.stat(folder).st_dev
    mounted = subprocess.run(["fusefat", "-o", "rw+", image, folder], capture_output=True)
    if mounted.returncode != 0 or os.stat(folder).st_dev == before:
        pytest.skip(f"FUSE does not mount here: {mounted.stderr.decode().strip()}")
    # Lazily: the program may still be running as the test ends.
    return lambda: subprocess.run(["fusermount", "-u", "-z", folder], capture_output=True)


@contextlib.contextmanager
def kaydet_while_held(s):
    """The program on a FAT Pictures folder with a code of "abc", and Kaydet
    pressed while another program holds the folder's lock (flock -x
    ~/Resimler), which it keeps till the block ends."""
    import fcntl
    s.start()
    main = Main(s)
    main.create("abc", size(0)[0])
    wait_for("Kaydet to be enabled", lambda: main.enabled(main.kaydet))
    held = os.open(s.pictures, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(held, fcntl.LOCK_EX)
        press(main.kaydet)
        yield main
    finally:
        os.close(held)


def test_save_beside_a_held_folder(x11):
    """On FAT the save takes the Pictures folder's lock; another program that
    holds it (flock -x ~/Resimler -c 'sleep 25') makes the save fail with its
    message at once, while the window goes on answering, and the save after
    the lock goes through."""
    s = x11
    unmount = mount_fat(s, s.pictures)
    try:
        with kaydet_while_held(s) as main:
            main.wait_status(facts.SAVE_FAILED)
            check(os.listdir(s.pictures) == [], f"a failed save left {os.listdir(s.pictures)}")
        save(s, main, 1)
        check(s.decode(os.path.join(s.pictures, facts.saved_name(1))) == b"abc", "the saved code does not read abc")
    finally:
        unmount()


def test_ended_while_a_save_meets_a_held_folder(x11):
    """SIGTERM while Kaydet meets the held Pictures folder on FAT: the
    program ends by it while the lock is still held, leaving nothing in the
    folder."""
    import signal
    s = x11
    unmount = mount_fat(s, s.pictures)
    try:
        with kaydet_while_held(s):
            # The save has the folder open from its first step to its last.
            pictures = os.path.realpath(s.pictures)
            fds = f"/proc/{s.program.pid}/fd"

            def saving():
                for fd in os.listdir(fds):
                    try:
                        if os.readlink(os.path.join(fds, fd)) == pictures:
                            return True
                    except OSError:
                        pass
                return False
            wait_for("the save to open the Pictures folder", saving, timeout=5, interval=0.01)
            s.program.send_signal(signal.SIGTERM)
            status = s.wait_exit(timeout=10)
            check(status == -signal.SIGTERM, f"the program ended with {status}, not by SIGTERM")
            check(os.listdir(s.pictures) == [], f"the ended save left {os.listdir(s.pictures)}")
    finally:
        unmount()


def test_hostile_text_client(x11):
    """A client of the accessibility bus asks the data box for what no screen
    reader would: ranges that end at 2^31 - 1 or 10^8, bounded ranges Qt
    never answers, and, since Qt's bridge counts in UTF-16 units, an insert
    of half an emoji, an insert and a removal that split one. The program
    answers each at once, keeps answering, and the box never holds half a
    character: Create and Save still make the code of what it holds."""
    s = x11
    s.start()
    main = Main(s)
    main.type("a\U0001F600b")
    text = main.veri.queryText()
    for end in (2 ** 31 - 1, 10 ** 8):
        text.getRangeExtents(0, end, 0)
        check(text.getText(0, -1) == "a\U0001F600b", f"the box no longer answers after a range to {end}")
    # Refused at once, as what Qt does not offer; waiting for no reply is
    # the fault.
    try:
        text.getBoundedRanges(0, 0, 100, 100, 0, 0, 0)
    except Exception as refused:  # noqa: BLE001 - the error is the answer
        check("not offered" in str(refused), f"bounded ranges went unanswered: {refused}")
    editable = main.veri.queryEditableText()
    # In UTF-16 units: 2 is between the emoji's halves, a length of 1 half
    # of it, and 2..3 the second half of the first emoji.
    steps = [
        (lambda: editable.insertText(2, "x", 1), "ax\U0001F600b"),
        (lambda: editable.insertText(0, "\U0001F600", 1), "\U0001F600ax\U0001F600b"),
        (lambda: editable.deleteText(1, 2), "ax\U0001F600b"),
    ]
    for step, held in steps:
        step()
        wait_for(f"the data box to hold {held!r}", lambda held=held: text.getText(0, -1) == held)
    press(main.olustur)
    saved = save(s, main, 1)
    check(s.decode(saved) == "ax\U0001F600b".encode(), "the saved code does not read what the box holds")



@pytest.mark.parametrize("held", ["abcdefg", "ab\n"], ids=["one_line", "line_break_last"])
def test_caret_extents(x11, held):
    """A screen reader asks where the character at the caret is, with the
    caret at the end of the text: the answer is the caret's place (after
    the last character, or at the start of the line a line break opens),
    in the screen's and the window's coordinates, and nothing goes to
    standard error, however often it asks."""
    s = x11
    s.start()
    main = Main(s)
    main.type(held)
    text = main.veri.queryText()
    for coordinates in (0, 1):
        first = text.getCharacterExtents(0, coordinates)
        before = text.getCharacterExtents(len(held) - 1, coordinates)
        for _ in range(50):
            caret = text.getCharacterExtents(len(held), coordinates)
        x, y, w, h = caret
        check(h > 0, f"no caret's place in coordinates {coordinates}: {caret}")
        if held.endswith("\n"):
            check(y >= first[1] + first[3] and abs(x - first[0]) <= 2,
                  f"the caret {caret} is not at the start of the line after {first}")
        else:
            # On the last character's line (Qt's character boxes are the
            # font's height, the caret the line's), at its right edge.
            check(y < before[1] + before[3] and y + h > before[1]
                  and before[0] + before[2] - 2 <= x <= before[0] + before[2] + 2,
                  f"the caret {caret} is not just after the last character {before}")
    window = text.getCharacterExtents(len(held), 1)
    screen = text.getCharacterExtents(len(held), 0)
    check(screen[0] - window[0] == first_of(text, 0)[0] - first_of(text, 1)[0],
          f"the window's coordinates {window} are not the screen's {screen} less the window's place")
    with open(s.log_files["tekmira"], errors="replace") as log:
        said = log.read()
    check("out of range" not in said, f"the program said on standard error: {said[-500:]}")


def first_of(text, coordinates):
    return text.getCharacterExtents(0, coordinates)

def plant_fifo(s, *parts):
    """A FIFO in the session's home, owned by whoever runs the program:
    nobody ever writes to it, so a read of it waits for good."""
    path = os.path.join(s.home, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.mkfifo(path)
    if s.user:
        for name in (os.path.dirname(path), path):
            os.chown(name, s.uid, s.gid)
    return path


def test_fifo_among_fonts(x11):
    """A FIFO among the user's fonts: the start still shows the window,
    with the fonts fontconfig finds beside it, and the program works."""
    s = x11
    plant_fifo(s, ".local", "share", "fonts", "bozuk.ttf")
    plant_fifo(s, ".local", "share", "fonts", "alt", "bozuk.otf")
    s.start()
    main = Main(s)
    main.create("yazı tipi")
    check(s.decode(save(s, main, 1)) == "yazı tipi".encode(), "the saved code")


def test_fifo_among_fonts_read_only(sway):
    """A FIFO among the fonts that the user may not write to (mode 0444):
    it cannot be held open as the scan meets it, so the scan's wait on it
    is cut short, and the window shows. (On sway, which runs the program
    as nobody when the tests run as root: root may write to any FIFO.)"""
    s = sway
    os.chmod(plant_fifo(s, ".local", "share", "fonts", "salt-okunur.ttf"), 0o444)
    s.start()
    main = Main(s)
    main.create("yazı tipi")
    check(s.decode(save(s, main, 1)) == "yazı tipi".encode(), "the saved code")


def test_compose_file_a_fifo(x11):
    """The user's compose file a FIFO: the first key, which makes Qt read
    the compose table, still types, and so does the next."""
    s = x11
    plant_fifo(s, ".config", "XCompose")
    s.start()
    main = Main(s)
    x, y, w, h = s.on_screen(main.veri)
    s.click(x + w // 2, y + h // 2)
    wait_for("the data box to take the focus", lambda: "focused" in states(main.veri))
    s.key("k", "l")
    wait_for("the keys typed in the data box", lambda: main.veri.queryText().getText(0, -1) == "kl")


# How soon a window that another program cannot hold answers again: well
# past the program's own wait for the other program (a second), well short
# of Qt's X11 wait for an answer (five seconds, twice for a paste).
ANSWERS_WITHIN = 4


def focus_data_box(s, main):
    """Clicks into the data box; returns the point clicked."""
    x, y, w, h = s.on_screen(main.veri)
    point = x + w // 2, y + h // 2
    s.click(*point)
    wait_for("the data box to take the focus", lambda: "focused" in states(main.veri))
    return point


def read_line(process, what, timeout):
    """The next line process says, within timeout seconds. Its output is
    unbuffered (bufsize=0): a buffered reader would take in lines that
    select() then no longer sees."""
    ready, _, _ = select.select([process.stdout], [], [], timeout)
    check(ready, f"no word from {what} within {timeout} s")
    return process.stdout.readline().decode().strip()


def expect_answering(s, main, held):
    """A key typed now is in the box, after what it held, soon: a question
    to a window that is held waits for it, and its answer comes too late."""
    deadline = time.monotonic() + ANSWERS_WITHIN
    s.key("x")
    wait_for("the window to answer a key", lambda: main.veri.queryText().getText(0, -1) == held + "x",
             timeout=ANSWERS_WITHIN)
    check(time.monotonic() < deadline, f"the window held the key for more than {ANSWERS_WITHIN} s")


@pytest.mark.parametrize("how", ["ctrl_v", "menu", "middle_button"])
def test_mute_clipboard_owner(x11, mute_owner, how):
    """Another program owns the clipboard (or the primary selection) and
    never answers: Ctrl+V, the data box's menu and the middle button do not
    hold the window, and nothing is pasted."""
    s = x11
    s.start()
    main = Main(s)
    point = focus_data_box(s, main)
    owner = s.spawn("tekmira_muteowner", [mute_owner, "select", "PRIMARY" if how == "middle_button" else "CLIPBOARD"],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    check(read_line(owner, "the clipboard's owner", 10) == "ok", "the clipboard's owner did not take it")
    if how == "ctrl_v":
        s.key("ctrl+v")
    elif how == "menu":
        s.click(*point, button=3)
        # Closes the menu (its Paste off: there is nothing to paste).
        s.key("Escape")
    else:
        s.click(*point, button=2)
    expect_answering(s, main, "")
    # The menu's Paste is off; a paste says why nothing came.
    check(main.status() == (facts.READY if how == "menu" else facts.TEXT_WITHHELD),
          f"the status line after the refused paste: {main.status()!r}")
    s.stop(owner)


def test_paste_from_other_program(x11):
    """Text another program holds on the clipboard (xclip, which answers)
    is pasted with Ctrl+V, without the NUL in it: what the box shows, what
    a screen reader hears and what the code holds stay the same."""
    s = x11
    s.start()
    main = Main(s)
    focus_data_box(s, main)
    owner = s.spawn("xclip", ["xclip", "-selection", "clipboard", "-i", "-quiet"], stdin=subprocess.PIPE)
    owner.stdin.write("ab\0cd ı".encode())
    owner.stdin.close()
    wait_for("xclip to own the clipboard",
             lambda: run(["xclip", "-selection", "clipboard", "-o"], s.env, timeout=10).stdout == "ab\0cd ı".encode())
    s.key("ctrl+v")
    wait_for("the pasted text", lambda: main.veri.queryText().getText(0, -1) == "abcd ı")
    press(main.olustur)
    check(s.decode(save(s, main, 1)) == "abcd ı".encode(), "the saved code does not read what the box holds")
    s.stop(owner)

def test_unasked_drop(x11, mute_owner):
    """Another program drops text on the window (XdndEnter, XdndPosition,
    XdndDrop) and never hands it over, again and again: each drop is over
    soon, with nothing dropped, and the window answers between them."""
    s = x11
    s.start()
    main = Main(s)
    x, y = focus_data_box(s, main)
    owner = s.spawn("tekmira_muteowner", [mute_owner, "drop", str(s.x_window(MAIN)), str(x), str(y)],
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    held = ""
    for _ in range(3):
        owner.stdin.write(b"drop\n")
        owner.stdin.flush()
        check(read_line(owner, "the window, done with the drop", ANSWERS_WITHIN) == "finished",
              "the dropping program says no more")
        expect_answering(s, main, held)
        held += "x"
    # Dropped on again and again, the window is not held a second each
    # time: a program that did not answer is not asked again for a while.
    deadline = time.monotonic() + ANSWERS_WITHIN
    for _ in range(8):
        owner.stdin.write(b"drop\n")
        check(read_line(owner, "the window, done with the drop", ANSWERS_WITHIN) == "finished",
              "the dropping program says no more")
    check(time.monotonic() < deadline, f"eight drops more held the window past {ANSWERS_WITHIN} s")
    check(main.status() == facts.TEXT_WITHHELD, f"the status line after the drops: {main.status()!r}")
    s.stop(owner)


def watch(s, xwatch, *args):
    """tekmira_xwatch in one of its watching modes, started and listening."""
    watcher = s.spawn("tekmira_xwatch", [xwatch, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    read_line(watcher, "the watcher", 10)
    return watcher


def line_where(process, what, test, timeout=10):
    """The first line process says from now on that passes test, within
    timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        line = read_line(process, what, max(0.0, end - time.monotonic()))
        # In the test's output when it fails: what the watcher saw.
        print(f"{what}: {line}")
        if test(line):
            return line


@pytest.mark.parametrize("which", ["main", "capacity"])
def test_full_screen_undone(x11, xwatch, which, maker):
    """The window manager makes a window full screen (a pager, a key of
    its own asks): the window goes back at once to its size."""
    s = x11
    s.start()
    main = Main(s)
    title = MAIN
    if which != "main":
        _, title = open_info(s, main, which, maker)[0], info(which, maker)[1]
        s.wait_shown(title)
    wid = s.x_window(title)
    _, _, width, height = s.x_geometry(wid)
    state = watch(s, xwatch, "property", str(wid), "_NET_WM_STATE")
    run([xwatch, "ask-state", str(wid), "_NET_WM_STATE_FULLSCREEN"], s.env)
    line_where(state, "the window manager's full screen", lambda line: "FULLSCREEN" in line)
    line_where(state, "the full screen undone", lambda line: "FULLSCREEN" not in line)
    wait_for(f"{title} at its size again", lambda: s.x_geometry(wid)[2:] == (width, height))
    s.stop(state)


def test_information_window_minimise_undone(x11, xwatch, drop_target, maker):
    """The window manager minimises the open capacity window while another
    program has the focus, so nothing brings it back by the focus: it comes
    back at once all the same, and the main window stays blocked."""
    s = x11
    s.start()
    main = Main(s)
    _, title, _, _ = info("capacity", maker)
    open_info(s, main, "capacity", maker)
    s.wait_shown(title)
    wid = s.x_window(title)
    other = start_drop_target(s, drop_target, os.path.join(s.root, "dropped"))
    s.xdotool("windowactivate", s.x_window("drop-target"))
    wait_for(f"{title} without the focus", lambda: not holds_focus(s, title))
    state = watch(s, xwatch, "property", str(wid), "WM_STATE")
    s.xdotool("windowminimize", wid)
    # ICCCM's states: 1 normal, 3 iconic.
    line_where(state, "the window minimised", lambda line: line.split()[1:2] == ["3"])
    line_where(state, "the window back", lambda line: line.split()[1:2] == ["1"])
    wait_for(f"{title} showing", lambda: "showing" in states(s.window(title)))
    expect_main_blocked(s, main)
    s.stop(state)
    s.stop(other)

def test_frames(xfwm4):
    """What a window manager that honours the Motif hints (xfwm4) allows."""
    s = xfwm4
    s.start()
    main = Main(s)
    wid = s.x_window(MAIN)
    expect_no_maximise(s, wid)
    for button, title in ((main.soru, CAPACITY), (main.hakkinda, ABOUT)):
        press(button)
        s.window(title)
        dialog = s.x_window(title)
        allowed = s.x_prop(dialog, "_NET_WM_ALLOWED_ACTIONS")
        for action in ("RESIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "MINIMIZE"):
            check(f"_NET_WM_ACTION_{action}" not in allowed, f"{title} allows {action}: {allowed}")
        check("_NET_WM_ACTION_CLOSE" in allowed, f"{title} cannot be closed: {allowed}")
        s.close_window(title)
        s.window_gone(title)
    close_main_expect_exit(s)


# Window managers draw a window's icon at 64 px at most.
ICON_LARGEST = 64
ICON_ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "icon")


def net_wm_icon(s, wid):
    """The icons of _NET_WM_ICON, side by side: {(width, height): [ARGB]}."""
    listed = s.x("xprop", "-len", "16777216", "-id", wid, "-notype", "32c", "_NET_WM_ICON")
    check("=" in listed, f"the window has no _NET_WM_ICON: {listed.strip()}")
    values = [int(v) for v in re.findall(r"\d+", listed.split("=", 1)[1])]
    icons, at = {}, 0
    while at < len(values):
        check(at + 2 <= len(values), f"_NET_WM_ICON ends inside a size, at value {at} of {len(values)}")
        width, height = values[at], values[at + 1]
        pixels = values[at + 2:at + 2 + width * height]
        check(width > 0 and height > 0 and len(pixels) == width * height,
              f"_NET_WM_ICON's {width}x{height} at value {at} has {len(pixels)} pixels")
        icons[(width, height)] = pixels
        at += 2 + width * height
    return icons, len(values)


def art_argb(side):
    """The program's icon art of this side as ARGB values, read by ImageMagick."""
    raw = subprocess.run(["convert", os.path.join(ICON_ART, f"tekmira-{side}.png"), "-depth", "8", "rgba:-"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
    check(raw.returncode == 0, f"convert could not read tekmira-{side}.png: {raw.stderr.decode()}")
    data = raw.stdout
    return [(data[i + 3] << 24) | (data[i] << 16) | (data[i + 1] << 8) | data[i + 2] for i in range(0, len(data), 4)]


def first_unlike(sent, art):
    """The first pixel where the sent icon is not the art: both are straight
    ARGB, and Qt holds the pixmap premultiplied on the way, so the colours
    are compared as premultiplied, within one step."""
    def premultiplied(argb):
        a = argb >> 24
        return a, [((argb >> shift) & 0xFF) * a // 255 for shift in (16, 8, 0)]
    for index, (got, want) in enumerate(zip(sent, art)):
        (ga, gc), (wa, wc) = premultiplied(got), premultiplied(want)
        if ga != wa or any(abs(g - w) > 1 for g, w in zip(gc, wc)):
            return index, f"{got:08x}", f"{want:08x}"
    return None


@pytest.mark.parametrize("kind", ["x11", "xfwm4", "mutter_x11", "kwin_x11"])
def test_window_icon(request, kind):
    """On X11 the main window hands the window manager its icon in the sizes
    window managers draw: 16 to 64 px square, each the program's own art,
    nothing larger (every size Qt finds it sends before the window maps)."""
    if kind == "mutter_x11":
        helped = subprocess.run(["mutter", "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=20)
        if b"--x11" not in helped.stdout:
            pytest.skip("this mutter is built without X11")
    s = request.getfixturevalue(kind)
    s.start()
    Main(s)
    wid = s.x_window(MAIN)
    icons, values = net_wm_icon(s, wid)
    sides = sorted(width for width, height in icons)
    print(f"{kind}: _NET_WM_ICON has {values} values, sizes {sides}")
    check(all(width == height for width, height in icons), f"a size is not square: {sorted(icons)}")
    check(sides and sides[-1] <= ICON_LARGEST, f"the icon goes above {ICON_LARGEST} px: {sides}")
    for drawn in (16, 32, 48):
        check(drawn in sides, f"the icon has no {drawn} px, which window managers draw: {sides}")
    for side in sides:
        unlike = first_unlike(icons[(side, side)], art_argb(side))
        if unlike:
            index, got, want = unlike
            row, column = divmod(index, side)
            raise Failure(f"the {side} px icon is not the program's art: at row {row}, column {column} "
                          f"it is {got}, the art {want}")
    s.stop_program()


def test_package(x11, request):
    """The program as a package installs it: the build's install rules into
    a scratch root under /usr, stripped, and that binary started."""
    s = x11
    cmake, build = request.config.getoption("cmake"), request.config.getoption("build")
    check(cmake and build, "the installed program's test needs --cmake and --build")
    root = os.path.join(s.root, "installed")
    made = subprocess.run([cmake, "--install", build, "--prefix", "/usr", "--strip"],
                          env={**os.environ, "DESTDIR": root}, capture_output=True, timeout=120)
    check(made.returncode == 0, f"cmake --install failed: {made.stdout.decode()[-2000:]}{made.stderr.decode()[-2000:]}")
    s.start(os.path.join(root, "usr", "bin", "tekmira"))
    main = Main(s)
    expect_size_row(s, main)
    main.create("paket")
    saved = save(s, main, 1)
    check(s.picture_size(saved) == size(0)[0] and s.decode(saved) == b"paket", "the installed program's code")
    press(main.hakkinda)
    s.window(ABOUT)
    s.close_window(ABOUT)
    s.window_gone(ABOUT)
    close_main_expect_exit(s)
