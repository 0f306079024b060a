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
    xwayland = s.kind == "gnome-xwayland"
    if xwayland:
        check(shutil.which("Xwayland"), "Xwayland is not installed (see tools/debian-packages.txt)")
        # mutter puts Xwayland's socket there, and refuses a folder that is
        # not everyone's with the sticky bit, as X servers make it.
        try:
            os.mkdir("/tmp/.X11-unix", 0o1777)
            os.chmod("/tmp/.X11-unix", 0o1777)
        except FileExistsError:
            pass
    screen = getattr(s, "screen", SCREEN)
    mutter = s.spawn("mutter", ["mutter", "--headless", "--wayland", *([] if xwayland else ["--no-x11"]),
                                "--virtual-monitor", f"{screen[0]}x{screen[1]}", "--wayland-display", socket])
    _wait_socket(s, mutter, "mutter", socket)
    if xwayland:
        _xwayland_display(s, mutter)
    # The remote desktop's keyboard and pointer are the seat's only ones:
    # made before the program starts, so that it sees a seat with both.
    wait_for("mutter's remote desktop", lambda: _open_remote(s) or True, timeout=20)
    # What GNOME sets: Qt then takes its GTK theme and, where it has one,
    # its GNOME frame.
    s.env["XDG_CURRENT_DESKTOP"] = "GNOME"
    s.env["XDG_SESSION_TYPE"] = "wayland"


def _xwayland_display(s, mutter):
    """Xwayland's display, as mutter names it in its log, and the key it
    writes into a file of its own in the runtime folder. Display numbers
    are taken by whichever X server asks first, so no number is guessed."""
    def written():
        if mutter.poll() is not None:
            s._fail_start("mutter", f"exited with status {mutter.returncode}")
        with open(s.log_files["mutter"], errors="replace") as f:
            found = re.search(r"Using public X11 display :(\d+)", f.read())
        keys = [n for n in os.listdir(s.runtime) if n.startswith(".mutter-Xwaylandauth.")]
        return found and keys and (os.path.join(s.runtime, keys[0]), found.group(1))
    key, number = wait_for("mutter's Xwayland to name its display", written, timeout=30)
    s.env["DISPLAY"] = f":{number}"
    s.env["XAUTHORITY"] = key
    # The X side's window manager is mutter itself.
    s.wm = mutter
    wait_for("Xwayland to answer", lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                          env=s.env, capture_output=True, timeout=10).returncode == 0,
             timeout=30)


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


def kwin_key(s, *codes):
    """Presses and releases a key, or a chord of keys held in turn, through
    KWin's fake input."""
    s._pointer("key " + " ".join(str(code) for code in codes))


# ---- mutter ----------------------------------------------------------------

KEYSYMS = {"Escape": 0xff1b, "Super_L": 0xffeb, "Up": 0xff52, "Alt_L": 0xffe9, "F4": 0xffc1, "Shift_L": 0xffe1,
           "h": 0x68, "Control_L": 0xffe3, "c": 0x63}


def keysym(name):
    """The keysym of a key's X name ("Return", "KP_Insert")."""
    if name not in KEYSYMS:
        import ctypes
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        KEYSYMS[name] = x11.XStringToKeysym(name.encode())
        check(KEYSYMS[name], f"no keysym is named {name!r}")
    return KEYSYMS[name]


def mutter_key(s, name, pressed):
    """Presses (or lets go) one key, by its X name, through mutter's remote desktop."""
    _remote(s, "NotifyKeyboardKeysym", ("(ub)", (keysym(name), pressed)))


def mutter_keys(s, *chords):
    """Presses each chord ("Super_L+Up") through mutter's remote desktop,
    whose virtual keyboard is the headless seat's; mutter takes them in
    turn."""
    for chord in chords:
        names = chord.split("+")
        for name in names:
            mutter_key(s, name, True)
        for name in reversed(names):
            mutter_key(s, name, False)


def mutter_keycodes(s, *keys):
    """Presses and releases keys by their evdev codes (the keys of the
    keyboard, whatever the layout makes of them) through mutter's remote
    desktop; a code joined to another by "+" is held down while it is
    pressed (42+23: Shift and the key right of U)."""
    for key in keys:
        codes = [int(c) for c in str(key).split("+")]
        for code in codes:
            _remote(s, "NotifyKeyboardKeycode", ("(ub)", (code, True)))
        for code in reversed(codes):
            _remote(s, "NotifyKeyboardKeycode", ("(ub)", (code, False)))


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
    heard = _pointer_in_window(s)
    for dx in (8, -16, 8):
        _step(s, dx, 0)
        x += dx
        if pointer_over(s) != title:
            continue
        # The program hears of a motion with mutter's next frame, which can
        # come after the key that _step waits for (on a busy machine).
        before = heard
        heard = wait_for(f"the program to hear the pointer move over {title!r}",
                         lambda: _pointer_in_window(s) != before and _pointer_in_window(s))
        lx, ly = heard
        corners.append((round(x - lx), round(y - ly)))
    # The pointer's place is a fraction of a pixel: a rounding apart is the same corner.
    spread = max(max(c[i] for c in corners) - min(c[i] for c in corners) for i in (0, 1)) if corners else None
    check(len(corners) >= 2 and spread <= 1,
          f"the pointer did not move as told over {title!r}: its surface's corner at {corners}")
    corners.sort()
    log = protocol(s)
    surface = next(sid for sid, name in _titles(log).items() if name == title)
    xdg = re.findall(rf"-> xdg_wm_base[@#]\d+\.get_xdg_surface\(new id xdg_surface[@#](\d+), "
                     rf"wl_surface[@#]{surface}\)", log)[-1]
    geometry = re.findall(rf"-> xdg_surface[@#]{xdg}\.set_window_geometry\((-?\d+), (-?\d+), (\d+), (\d+)\)", log)
    check(geometry, f"the program named no window geometry for {title!r}")
    gx, gy, gw, gh = (int(v) for v in geometry[-1])
    middle = corners[len(corners) // 2]
    return middle[0] + gx, middle[1] + gy, gw, gh


def _x_pointer(s):
    at = s.x("xdotool", "getmouselocation", "--shell")
    return tuple(int(re.search(rf"^{axis}=(-?\d+)$", at, re.MULTILINE).group(1)) for axis in "XY")


def mutter_point_x(s, x, y, step=8):
    """Puts the remote desktop's pointer at a point of the screen over the
    program's X windows. Xwayland knows where the pointer is only over its
    own windows, and mutter speeds up long motions: so the pointer walks
    from the corner toward the point in short steps until Xwayland sees it
    move, then on to the point by what Xwayland says."""
    _corner(s)
    where = _x_pointer(s)
    walked = (0, 0)
    while _x_pointer(s) == where:
        check(walked[0] < x + step or walked[1] < y + step, f"the pointer walked to {walked} and no X window saw it")
        length = max(abs(x - walked[0]), abs(y - walked[1]), 1)
        dx, dy = round((x - walked[0]) * step / length), round((y - walked[1]) * step / length)
        if (dx, dy) == (0, 0):
            dx, dy = step, step
        _remote(s, "NotifyPointerMotionRelative", ("(dd)", (float(dx), float(dy))))
        walked = (walked[0] + dx, walked[1] + dy)
    for _ in range(200):
        px, py = _x_pointer(s)
        if (px, py) == (x, y):
            return
        dx, dy = max(-step, min(step, x - px)), max(-step, min(step, y - py))
        _remote(s, "NotifyPointerMotionRelative", ("(dd)", (float(dx), float(dy))))
        wait_for("Xwayland to see the pointer move", lambda: _x_pointer(s) != (px, py), timeout=5)
    raise AssertionError(f"the pointer did not come to {x}, {y}: Xwayland has it at {_x_pointer(s)}")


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


def mutter_drag_x(s, start, taken, step=8):
    """Drags from a point over the program's X windows, as a hand does:
    presses there, moves right in short steps, and lets go once taken()
    says the drop target has the drag. Nothing tells where the pointer is
    off the X windows, so the target must lie to the right of the start,
    and cover every point there (a window that fills the screen); until it
    takes the drag the pointer keeps moving by a pixel, back and forth: a
    target hears of a drag only from the pointer's motion."""
    mutter_point_x(s, *start)
    _remote(s, "NotifyPointerButton", ("(ib)", (BUTTON_LEFT, True)))
    for _ in range(SCREEN[0] // step):
        _remote(s, "NotifyPointerMotionRelative", ("(dd)", (float(step), 0.0)))
    nudges = iter(range(10 ** 6))

    def nudged():
        _remote(s, "NotifyPointerMotionRelative", ("(dd)", (-1.0 if next(nudges) % 2 else 1.0, 0.0)))
        return taken()
    wait_for("the drop target to take the drag", nudged)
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


def mutter_display_config(s, method, args=None):
    """Calls a method of mutter's org.gnome.Mutter.DisplayConfig (what
    GNOME's display settings use) and returns its unpacked answer."""
    from gi.repository import Gio
    bus = s.remote[0]
    return bus.call_sync("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                         "org.gnome.Mutter.DisplayConfig", method, args, None, Gio.DBusCallFlags.NONE, 10000,
                         None).unpack()


def mutter_fractional_scales(s):
    """Turns on mutter's fractional scaling (the experimental
    scale-monitor-framebuffer, as GNOME users turn it on) and returns the
    scales its monitor then offers above 1."""
    s.x("gsettings", "set", "org.gnome.mutter", "experimental-features", "['scale-monitor-framebuffer']")

    def offered():
        _, monitors, _, properties = mutter_display_config(s, "GetCurrentState")
        # Layout mode 1: logical pixels, where a monitor may take any of its scales.
        scales = [v for v in monitors[0][1][0][5] if v > 1] if properties.get("layout-mode") == 1 else []
        return [v for v in scales if v != round(v)]
    return wait_for("mutter to offer fractional scales", offered)


def mutter_scale(s, scale):
    """Gives mutter's monitor this scale, as GNOME's display settings do."""
    from gi.repository import GLib
    serial, monitors, _, _ = mutter_display_config(s, "GetCurrentState")
    connector, mode = monitors[0][0][0], monitors[0][1][0][0]
    # Method 1: for now, not written to monitors.xml.
    mutter_display_config(s, "ApplyMonitorsConfig", GLib.Variant(
        "(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, [(0, 0, scale, 0, True, [(connector, mode, {})])], {})))


def mutter_screenshot(s, path):
    """The monitor as mutter shows it, in the monitor's own pixels, as a
    PNG: one frame of mutter's screen cast (org.gnome.Mutter.ScreenCast,
    what GNOME's screen sharing uses), read through PipeWire. PipeWire and
    its session manager (WirePlumber, which links the cast to its reader)
    start with the first shot."""
    from gi.repository import Gio, GLib
    import gi
    gi.require_version("Gst", "1.0")
    from gi.repository import Gst
    if not getattr(s, "pipewire", None):
        for tool in ("pipewire", "wireplumber"):
            check(shutil.which(tool), f"{tool} is not installed (see tools/debian-packages.txt)")
        s.pipewire = s.spawn("pipewire", ["pipewire"])
        s.vital("pipewire", s.pipewire)
        wait_for("PipeWire to listen", lambda: os.path.exists(os.path.join(s.runtime, "pipewire-0")))
        s.vital("wireplumber", s.spawn("wireplumber", ["wireplumber"]))
        Gst.init(None)
    bus = s.remote[0]

    def call(path, interface, method, args, answer=None):
        return bus.call_sync("org.gnome.Mutter.ScreenCast", path, f"org.gnome.Mutter.ScreenCast{interface}", method,
                             args, GLib.VariantType(answer) if answer else None, Gio.DBusCallFlags.NONE, 10000,
                             None).unpack()
    session = call("/org/gnome/Mutter/ScreenCast", "", "CreateSession", GLib.Variant("(a{sv})", ({},)), "(o)")[0]
    _, monitors, _, _ = mutter_display_config(s, "GetCurrentState")
    # No pointer drawn into the picture.
    stream = call(session, ".Session", "RecordMonitor", GLib.Variant(
        "(sa{sv})", (monitors[0][0][0], {"cursor-mode": GLib.Variant("u", 0)})), "(o)")[0]
    nodes = []
    watch = bus.signal_subscribe("org.gnome.Mutter.ScreenCast", "org.gnome.Mutter.ScreenCast.Stream",
                                 "PipeWireStreamAdded", stream, None, Gio.DBusSignalFlags.NONE,
                                 lambda *signal: nodes.append(signal[5].unpack()[0]))
    try:
        call(session, ".Session", "Start", None)
        context = GLib.MainContext.default()
        # The signal comes through the main context.
        wait_for("mutter's screen cast in PipeWire", lambda: (context.iteration(False), nodes)[1])
        # The cast's first frame is the monitor as it is.
        pipeline = Gst.parse_launch(f"pipewiresrc path={nodes[0]} always-copy=true num-buffers=1 ! videoconvert ! "
                                    f"video/x-raw,format=RGB ! pngenc ! filesink location={path}")
        pipeline.set_state(Gst.State.PLAYING)
        try:
            ended = pipeline.get_bus().timed_pop_filtered(20 * Gst.SECOND,
                                                          Gst.MessageType.EOS | Gst.MessageType.ERROR)
        finally:
            pipeline.set_state(Gst.State.NULL)
        check(ended is not None, "no frame of mutter's screen cast in 20 s")
        if ended.type != Gst.MessageType.EOS:
            raise AssertionError(f"reading mutter's screen cast failed: {ended.parse_error()}")
    finally:
        bus.signal_unsubscribe(watch)
        call(session, ".Session", "Stop", None)
    return path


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
