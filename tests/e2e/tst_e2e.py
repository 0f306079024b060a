# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""Tekmira end to end: the program as its own process on real display
servers (the fixtures in conftest.py), driven through the accessibility bus
as a screen reader drives it, and with real input where the bus cannot act.
"""

import json
import os
import re
import subprocess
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
    check((w, h) == (512, 289), f"main window's client area is {w}x{h}, not 512x289")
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
    main.create("a" * 18, label)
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
    check(geometry[2:] == (512, 289), f"maximised: {geometry}")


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
        check((gw, gh) == (512, 289), f"X client area is {gw}x{gh}")
        hints = s.x_prop(wid, "WM_NORMAL_HINTS")
        check("program specified minimum size: 512 by 289" in hints, f"no minimum size hint: {hints}")
        # The window manager keeps the window from being made smaller.
        s.xdotool("windowsize", wid, 300, 150)
        geometry = wm_caught_up(s, wid)
        check(geometry[2:] == (512, 289), f"made smaller: {geometry}")
        expect_no_maximise(s, wid)
    else:
        requests = s.wayland_requests()
        check(any(r[1] == "set_min_size" and r[2] == "512, 289" for r in requests),
              f"no minimum size 512x289 asked of the compositor: {requests}")
        if s.kind == "sway":
            check(s.window_geometry(MAIN)[2:] == (512, 289), f"sway shows {s.window_geometry(MAIN)}")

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

    # Too long for the smallest size (version 1 at level L holds 17
    # bytes): no code, the status line as it was.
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
        return ("?", CAPACITY, (329, 108),
                [("daha fazla bilgi için tıklatın...", "https://tr.wikipedia.org/wiki/QR_Code")])
    return ("Hakkında", ABOUT, (441, 209),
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
@pytest.mark.parametrize("kind", ["x11", "xfwm4", "weston", "sway"])
def test_key_on_blocked_main(request, kind, maker):
    """The window manager gives the blocked main window the focus, with no
    input of the user's, and keeps it there when the program hands it on
    to the capacity window; the user's next key there brings the capacity
    window back, on top and with the focus, and the main window does not
    act on the key (Ctrl+Return, Create). On X11 the window comes on top as
    well; sway focuses it where it is."""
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
    s.key("ctrl+Return")
    wait_for(f"{title} back with the focus after a key on the main window", lambda: holds_focus(s, title))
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
