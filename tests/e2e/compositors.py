# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""The compositors of GNOME and KDE Plasma as sessions of desktop.py: mutter
(headless, one virtual monitor) and KWin (its virtual backend), each with
the session bus from its start, and the ways a test reaches into them:
KWin's scripting for the windows it manages and its fake input for keys
and clicks (tekmira_fakeinput), mutter's remote desktop for keys and
clicks, and the program's own protocol log for what both were asked.

KWin's binary carries a file capability (cap_sys_resource); where that
capability is not allowed (a container), executing it fails with EPERM. A
copy of the binary carries none, so the session runs a copy.
"""

import json
import os
import re
import shutil
import subprocess

from desktop import check, read_line, wait_for

SCREEN = (1280, 800)


def start(s):
    s.kwin_scripts = 0
    s.remote = None
    if s.kind == "kwin":
        _start_kwin(s)
    else:
        _start_mutter(s)


def _wait_socket(s, process, name, socket):
    def listening():
        if process.poll() is not None:
            s._fail_start(name, f"exited with status {process.returncode}")
        return os.path.exists(os.path.join(s.runtime, socket))
    wait_for(f"{name} to listen on its socket", listening, timeout=30)
    s.env["WAYLAND_DISPLAY"] = socket


def _start_kwin(s):
    found = shutil.which("kwin_wayland")
    check(found, "kwin_wayland is not installed (package kwin-wayland, see tools/debian-packages.txt)")
    copy = os.path.join(s.bin, "kwin_wayland")
    # A copy of the file without its capability (see above).
    shutil.copyfile(found, copy)
    os.chmod(copy, 0o755)
    socket = f"tekmira-kwin-{os.getpid()}"
    # Software painting (no GL needed), what scripts print in its log, and
    # its fake input for any client (the session's keyboard and pointer).
    env = dict(s.env, KWIN_COMPOSE="Q", QT_QPA_PLATFORM="offscreen", KWIN_WAYLAND_NO_PERMISSION_CHECKS="1",
               QT_LOGGING_RULES="kwin_scripting.debug=true;js.debug=true")
    screen = getattr(s, "screen", SCREEN)
    if getattr(s, "scale", None):
        _kwin_output_config(s, screen, s.scale)
    kwin = s.spawn("kwin_wayland", [copy, "--virtual", "--socket", socket, "--width", str(screen[0]),
                                    "--height", str(screen[1]), "--no-lockscreen", "--no-global-shortcuts"],
                   env=env)
    _wait_socket(s, kwin, "kwin_wayland", socket)
    wait_for("KWin's scripting on the bus", lambda: kwin_script(s, "result = 1;", timeout=5) == 1, timeout=20)
    check(s.pointer_helper, "the KWin session needs the fake input helper (--fake-input)")
    s.pointer = s.spawn("tekmira_fakeinput", [s.pointer_helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        text=True, bufsize=1)
    ready = read_line(s.pointer, "tekmira_fakeinput")
    if ready != "ready":
        s._fail_start("tekmira_fakeinput", f"said {ready!r}")
    s.env["XDG_CURRENT_DESKTOP"] = "KDE"


def _kwin_output_config(s, screen, scale):
    """KWin's own record of the virtual output (what Plasma's display
    settings write), with the scale. kwin_wayland --scale only makes the
    output that much larger: without a record KWin gives it the scale 1.
    KWin 5.27 reads no such record (its scales come from KScreen)."""
    output = {"connectorName": "Virtual-0", "mode": {"width": screen[0], "height": screen[1], "refreshRate": 60000},
              "scale": scale, "transform": "Normal"}
    setup = {"lidClosed": False, "outputs": [{"enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0},
                                              "priority": 0}]}
    with open(os.path.join(s.env["XDG_CONFIG_HOME"], "kwinoutputconfig.json"), "w") as f:
        json.dump([{"name": "outputs", "data": [output]}, {"name": "setups", "data": [setup]}], f)


def _start_mutter(s):
    check(shutil.which("mutter"), "mutter is not installed (see tools/debian-packages.txt)")
    socket = f"tekmira-mutter-{os.getpid()}"
    mutter = s.spawn("mutter", ["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                                f"{SCREEN[0]}x{SCREEN[1]}", "--wayland-display", socket])
    _wait_socket(s, mutter, "mutter", socket)
    # The remote desktop's keyboard and pointer are the seat's only ones:
    # made before the program starts, so that it sees a seat with both.
    wait_for("mutter's remote desktop", lambda: _open_remote(s) or True, timeout=20)
    # What GNOME sets: Qt then takes its GTK theme and, where it has one,
    # its GNOME frame.
    s.env["XDG_CURRENT_DESKTOP"] = "GNOME"


# ---- KWin ------------------------------------------------------------------

# What every script may use: the managed windows as plain values, and a
# window by its caption (of the program, unless given another process).
KWIN_PRELUDE = """
function managed() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }
function active() { return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient; }
function activate(w) { if (workspace.activeWindow !== undefined) workspace.activeWindow = w; else workspace.activeClient = w; }
function byCaption(caption, pid) {
    var all = managed();
    for (var i = 0; i < all.length; ++i)
        if (all[i].caption == caption && all[i].pid == pid) return all[i];
    return null;
}
function describe(w) {
    var c = w.clientGeometry || w.geometry, f = w.frameGeometry;
    return {caption: w.caption, pid: w.pid, x: c.x, y: c.y, width: c.width, height: c.height,
            frame: [f.x, f.y, f.width, f.height], modal: w.modal,
            parent: w.transientFor ? w.transientFor.caption : null, maximizable: w.maximizable,
            minimizable: w.minimizable, minimized: w.minimized, desktopFile: w.desktopFileName,
            active: w === active()};
}
var result = null;
"""


def _dbus(s, *args):
    return s.x("dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", *args)


def kwin_script(s, body, timeout=10):
    """Runs JavaScript in KWin and returns the value it left in `result`."""
    s.kwin_scripts += 1
    name = f"tekmira-{s.kwin_scripts}"
    marker = f"TEKMIRA-RESULT-{s.kwin_scripts} "
    path = os.path.join(s.root, name + ".js")
    with open(path, "w") as f:
        f.write(KWIN_PRELUDE + body + f'\nprint("{marker}" + JSON.stringify(result));\n')
    try:
        loaded = _dbus(s, "/Scripting", "org.kde.kwin.Scripting.loadScript", f"string:{path}", f"string:{name}")
    except AssertionError:
        return None
    number = loaded.split()[-1]
    # KWin 5 names a script's object by its number, KWin 6 under /Scripting.
    for object_path in (f"/Scripting/Script{number}", f"/{number}"):
        try:
            _dbus(s, object_path, "org.kde.kwin.Script.run")
            break
        except AssertionError:
            continue

    def printed():
        with open(s.log_files["kwin_wayland"], errors="replace") as f:
            for line in f:
                at = line.find(marker)
                if at >= 0:
                    return (json.loads(line[at + len(marker):]),)
        return None
    try:
        return wait_for(f"KWin to run {name}", printed, timeout=timeout)[0]
    finally:
        _dbus(s, "/Scripting", "org.kde.kwin.Scripting.unloadScript", f"string:{name}")


def kwin_window(s, caption):
    """What KWin knows of the program's window with this caption."""
    return wait_for(f"KWin's window {caption!r}", lambda: kwin_script(
        s, f"var w = byCaption({json.dumps(caption)}, {s.program.pid}); result = w ? describe(w) : null;"))


def kwin_do(s, caption, statement):
    """Runs a statement on the program's window `w` with this caption."""
    return kwin_script(s, f"var w = byCaption({json.dumps(caption)}, {s.program.pid}); "
                          f"if (w) {{ {statement}; result = true; }}")


ESCAPE = 1  # the evdev code of the key


def kwin_key(s, code):
    """Presses and releases a key through KWin's fake input."""
    s._pointer(f"key {code}")


# ---- mutter ----------------------------------------------------------------

KEYSYMS = {"Escape": 0xff1b, "Super_L": 0xffeb, "Up": 0xff52, "Alt_L": 0xffe9, "F4": 0xffc1, "Shift_L": 0xffe1}


def mutter_keys(s, *chords):
    """Presses each chord ("Super_L+Up") through mutter's remote desktop,
    whose virtual keyboard is the headless seat's; mutter takes them in
    turn."""
    for chord in chords:
        names = chord.split("+")
        for name in names:
            _remote(s, "NotifyKeyboardKeysym", ("(ub)", (KEYSYMS[name], True)))
        for name in reversed(names):
            _remote(s, "NotifyKeyboardKeysym", ("(ub)", (KEYSYMS[name], False)))


BUTTON_LEFT = 0x110  # the kernel's BTN_LEFT


def _corner(s):
    # Far past the corner: the pointer stops there.
    _remote(s, "NotifyPointerMotionRelative", ("(dd)", (-5000.0, -5000.0)))


def _step(s, dx, dy):
    """Moves the pointer; returns once the program has heard of every
    window the pointer entered or left on the way."""
    _remote(s, "NotifyPointerMotionRelative", ("(dd)", (float(dx), float(dy))))
    caught_up(s)


def mutter_find(s, title, step=40):
    """Moves the remote desktop's pointer (relative motion only: absolute
    needs a screen cast) row by row over the screen until it is over the
    program's window with this title, and not over another of its windows;
    returns the point. Only the program's own log tells where it is."""
    _corner(s)
    x = y = 0
    for row in range(0, SCREEN[1], 2 * step):
        if row:
            _step(s, 0, 2 * step)
            y += 2 * step
        direction = 1 if (row // (2 * step)) % 2 == 0 else -1
        for _ in range(SCREEN[0] // step - 1):
            _step(s, direction * step, 0)
            x += direction * step
            if pointer_over(s) == title:
                return x, y
    raise AssertionError(f"the pointer found no place over {title!r}")


def mutter_onto_content(s, title):
    """Moves the pointer, over the program's window with this title, off
    the frame Qt draws and onto the window's contents, near its top edge:
    a press on the frame is the start of a move, which mutter carries out
    only if the program's request for it comes before the release."""
    log = protocol(s)
    surface = next((sid for sid, t in _titles(log).items() if t == title), None)
    check(surface, f"no window titled {title!r} in the program's log")
    # The contents are what Qt marks opaque; the frame around them is not.
    content = re.findall(rf"-> wl_region[@#](\d+)\.add\((-?\d+), (-?\d+), (\d+), (\d+)\)\n.*"
                         rf"-> wl_surface[@#]{surface}\.set_opaque_region\(wl_region[@#]\1\)", log)
    check(content, f"the program marked no part of {title!r} opaque")
    left, top, width, height = (int(v) for v in content[-1][1:])
    x, y = pointer_at(s)
    _step(s, min(max(x, left + 8), left + width - 8) - x, top + 8 - y)
    check(pointer_over(s) == title, f"the pointer left {title!r} on its way onto the contents")


def _pointer_in_window(s):
    """Where the program was last told the pointer is in its window."""
    at = re.findall(r"wl_pointer[@#]\d+\.(?:enter\(\d+, wl_surface[@#]\d+, |motion\(\d+, )([-\d.]+), ([-\d.]+)\)",
                    protocol(s))
    check(at, "the program heard no place of the pointer")
    return tuple(float(v) for v in at[-1])


def mutter_window(s, title):
    """Where mutter shows the program's window with this title, as x, y,
    width, height on the screen. Mutter tells no client, but the program
    hears where the pointer is in its window: the pointer found over it
    (mutter_find) less that point is the corner of its surface, and the
    window is the part of the surface the program named its window (Qt's
    frame in, its shadow out). Measured at two points a step apart, to be
    sure the pointer moved as far as it was told."""
    x, y = mutter_find(s, title)
    corners = []
    for dx in (0, 8, -16):
        if dx:
            _step(s, dx, 0)
            x += dx
            if pointer_over(s) != title:
                continue
        lx, ly = _pointer_in_window(s)
        corners.append((round(x - lx), round(y - ly)))
    check(len(corners) >= 2 and len(set(corners)) == 1,
          f"the pointer did not move as told over {title!r}: its surface's corner at {corners}")
    log = protocol(s)
    surface = next(sid for sid, name in _titles(log).items() if name == title)
    xdg = re.findall(rf"-> xdg_wm_base[@#]\d+\.get_xdg_surface\(new id xdg_surface[@#](\d+), "
                     rf"wl_surface[@#]{surface}\)", log)[-1]
    geometry = re.findall(rf"-> xdg_surface[@#]{xdg}\.set_window_geometry\((-?\d+), (-?\d+), (\d+), (\d+)\)", log)
    check(geometry, f"the program named no window geometry for {title!r}")
    gx, gy, gw, gh = (int(v) for v in geometry[-1])
    return corners[0][0] + gx, corners[0][1] + gy, gw, gh


def mutter_leave_upwards(s, title, step=4):
    """Moves the pointer up until it has left the window with this title."""
    for _ in range(SCREEN[1] // step):
        if pointer_over(s) != title:
            return
        _step(s, 0, -step)
    raise AssertionError(f"the pointer did not leave {title!r}")


def mutter_click(s, held=None):
    """Clicks where the pointer is, as a hand does, the button held till the
    program has answered the press: held names what the answer is and tells
    whether it has come. A program asks for a window to be brought to the
    front with the serial of the input it had last, and mutter grants that
    for a press, not for a release."""
    _remote(s, "NotifyPointerButton", ("(ib)", (BUTTON_LEFT, True)))
    if held is not None:
        what, answered = held
        wait_for(what, answered)
    _remote(s, "NotifyPointerButton", ("(ib)", (BUTTON_LEFT, False)))


def activations(s, title):
    """How often the program has asked for its window with this title to be
    brought to the front."""
    log = protocol(s)
    surface = next((sid for sid, t in _titles(log).items() if t == title), None)
    return len(re.findall(rf"-> xdg_activation_v1[@#]\d+\.activate\(.*, wl_surface[@#]{surface}\)", log))


def _open_remote(s):
    from gi.repository import Gio, GLib
    bus = Gio.DBusConnection.new_for_address_sync(
        s.bus_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    path = bus.call_sync("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                         "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, GLib.VariantType("(o)"),
                         Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    # The session lives as long as the connection that made it.
    s.remote = (bus, path)
    _remote(s, "Start", None)
    # Its devices come with their first use: a key no window minds, and a
    # pointer moved into the corner.
    _remote(s, "NotifyKeyboardKeysym", ("(ub)", (KEYSYMS["Shift_L"], True)))
    _remote(s, "NotifyKeyboardKeysym", ("(ub)", (KEYSYMS["Shift_L"], False)))
    _remote(s, "NotifyPointerMotionRelative", ("(dd)", (-10000.0, -10000.0)))


def _remote(s, method, args):
    from gi.repository import Gio, GLib
    bus, path = s.remote
    parameters = GLib.Variant(*args) if args else None
    bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, "org.gnome.Mutter.RemoteDesktop.Session", method,
                  parameters, None, Gio.DBusCallFlags.NONE, 10000, None)


# ---- both -------------------------------------------------------------------

SHIFT = 42  # the evdev code of the left Shift key


def caught_up(s):
    """Taps Shift, a key no window minds, and waits till the program has
    it. A compositor handles its input in turn and tells the program in
    turn: whatever it made of the keys and the pointer before (a window
    entered or left, the keyboard given to another window, a new size),
    the program has been told by then. The program must hold the keyboard,
    and have nothing to answer to what came before: a window it brings to
    the front with the serial of the input before would then be refused as
    late."""
    released = re.compile(rf"wl_keyboard[@#]\d+\.key\(\d+, \d+, {SHIFT}, 0\)")
    before = len(released.findall(protocol(s)))
    if s.kind == "kwin":
        kwin_key(s, SHIFT)
    else:
        mutter_keys(s, "Shift_L")
    wait_for(f"the program to be told of a Shift let go on {s.kind}",
             lambda: len(released.findall(protocol(s))) > before)


def answered_maximise(s, width):
    """Whether the program has answered (acknowledged) the compositor's
    configure as wide as the screen: what it made of the maximise is done."""
    log = protocol(s)
    asked = re.findall(rf"xdg_toplevel[@#]\d+\.configure\({width}, .*\n.*xdg_surface[@#](\d+)\.configure\((\d+)\)",
                       log)
    return any(re.search(rf"-> xdg_surface[@#]{surface}\.ack_configure\({serial}\)", log) for surface, serial in asked)


# ---- the program's protocol log ------------------------------------------

def protocol(s, name="tekmira"):
    """The protocol log of the program (or of another client the session
    started with WAYLAND_DEBUG=client, by its name)."""
    with open(s.log_files[name], errors="replace") as f:
        return f.read()


def offers(s, interface):
    """Whether the compositor offers this global to the program."""
    return re.search(rf'wl_registry[@#]\d+\.global\(\d+, "{interface}"', protocol(s)) is not None


def _titles(log):
    """The program's windows' titles by their surface's id."""
    titles = {}
    surfaces = {}
    for xdg, surface in re.findall(r"-> xdg_wm_base[@#]\d+\.get_xdg_surface\(new id xdg_surface[@#](\d+), "
                                   r"wl_surface[@#](\d+)\)", log):
        surfaces[xdg] = surface
    toplevels = {}
    for top, xdg in [(t, x) for x, t in re.findall(r"-> xdg_surface[@#](\d+)\.get_toplevel\(new id "
                                                   r"xdg_toplevel[@#](\d+)\)", log)]:
        toplevels[top] = surfaces.get(xdg)
    for top, title in re.findall(r'-> xdg_toplevel[@#](\d+)\.set_title\("(.*)"\)', log):
        if toplevels.get(top):
            titles[toplevels[top]] = title
    return titles


def keyboard_entries(s):
    """The titles of the program's windows as they got the keyboard, in turn."""
    log = protocol(s)
    titles = _titles(log)
    return [titles.get(surface) for surface in re.findall(r"wl_keyboard[@#]\d+\.enter\(\d+, wl_surface[@#](\d+)", log)]


def keyboard_focus(s):
    """The title of the program's window that last got the keyboard focus."""
    entries = keyboard_entries(s)
    return entries[-1] if entries else None


def pointer_at(s):
    """Where the pointer is on the program's window it is over, in that
    window's own coordinates."""
    places = re.findall(r"wl_pointer[@#]\d+\.(?:enter\(\d+, wl_surface[@#]\d+, |motion\(\d+, )"
                        r"(-?[\d.]+), (-?[\d.]+)\)", protocol(s))
    check(places, "the pointer was never over the program's windows")
    return tuple(round(float(v)) for v in places[-1])


def pointer_over(s, name="tekmira"):
    """The title of the program's window (or another client's) the pointer
    is over, if any."""
    log = protocol(s, name)
    crossings = re.findall(r"wl_pointer[@#]\d+\.(enter|leave)\(\d+, wl_surface[@#](\d+)", log)
    if not crossings or crossings[-1][0] == "leave":
        return None
    return _titles(log).get(crossings[-1][1])
