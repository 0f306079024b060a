# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""A private desktop session for driving Tekmira the way a screen reader does.

Session(kind) starts, each as its own process and stopped by its process
id: the display server (Xvfb with openbox, xfwm4, mutter or kwin_x11, or
weston's headless backend), a session bus under dbus-run-session, at-spi-bus-launcher, and
then the program; or sway's headless backend, whose seat gets a keyboard
(wtype) and a pointer (tekmira_pointer), all of it as the user who runs
the tests, or, when that is root (sway refuses root), as the unprivileged
user nobody, in a scratch folder of that user's. Anything
else a test needs beside them (a screen reader, a drop target) is started
with spawn() and stopped the same way. HOME, XDG_CONFIG_HOME and
XDG_RUNTIME_DIR point into one scratch folder, with a Pictures folder named
in user-dirs.dirs and a stand-in browser (xdg-open) first on PATH. Leaving
the session stops everything and fails if any process it started, or any
process they started, is still there.
"""

import ctypes
import itertools
import json
import os
import pwd
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

X11 = "x11"
WAYLAND = "wayland"

# Each kind of session: its display protocol, its window manager (X11),
# and what it cannot show, by need, with the reason. A test that needs one
# of these is skipped there with that reason.
NO_SEAT = ("weston's headless backend has no seat: no pointer or key reaches the program, so "
           "no close box Qt draws can be clicked and no size can be chosen with the keys (opening "
           "the size list's popup without a seat crashes Qt's Wayland plugin); the bus offers no "
           "close action for a window; sway's session checks all of this on Wayland")
NO_SCREEN = ("weston's headless backend lets no other client read the screen; sway's session "
             "reads the code on screen on Wayland")
NO_PLACING = ("Wayland lets no program place its windows, so where a window opens again is the "
              "compositor's choice, not the program's")
KINDS = {
    "x11": dict(server=X11, window_manager="openbox", cannot={}),
    "xfwm4": dict(server=X11, window_manager="xfwm4", cannot={}),
    # GNOME's and KDE Plasma's X11 sessions: their window managers on Xvfb.
    "mutter-x11": dict(server=X11, window_manager="mutter", cannot={}),
    "kwin-x11": dict(server=X11, window_manager="kwin_x11", cannot={}),
    "weston": dict(server=WAYLAND, window_manager=None,
                   cannot={"seat": NO_SEAT, "screen": NO_SCREEN, "placing": NO_PLACING}),
    "sway": dict(server=WAYLAND, window_manager=None, cannot={"placing": NO_PLACING}, root_as="nobody"),
    # The desktops most users run, on Wayland (compositors.py starts them).
    "kwin": dict(server=WAYLAND, window_manager=None, cannot={"placing": NO_PLACING}),
    "mutter": dict(server=WAYLAND, window_manager=None, cannot={"placing": NO_PLACING}),
    # GNOME's Wayland session as users have it: mutter with Xwayland, and
    # the program started with no platform named, to choose its own.
    "gnome-xwayland": dict(server=X11, window_manager=None, cannot={"placing": NO_PLACING}, platform=None),
}
COMPOSITORS = ("kwin", "mutter", "gnome-xwayland")

# The screen of every session.
SCREEN = (1280, 1024)

PICTURES = "Resimler"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# The processes of the open session whose end fails a wait at once (the
# program, the display server, the window manager): (name, Popen, whether
# its end is expected now, the log's end). Nothing waited for comes from a
# process that has ended.
_vital = []


def _check_vital():
    for name, process, ending, tail in _vital:
        if process.poll() is not None and not ending():
            raise Failure(f"{name} ended (status {process.returncode}) while the test waited for it\n{tail()}")


def wait_for(what, probe, timeout=10.0, interval=0.05):
    """Polls probe() until it returns something true; fails naming what,
    at its deadline, or at once when a process of the session it needs has
    ended."""
    end = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = probe()
        except Failure:
            raise
        except Exception as error:  # an object that is not there yet
            last = error
        if last and not isinstance(last, Exception):
            return last
        _check_vital()
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout} s waiting for {what} (last: {last!r})")
        time.sleep(interval)


def read_line(process, what, timeout=20.0):
    """The next line process writes to its pipe, without its end: a failure
    at the deadline, or at once when process ends first. (The helpers that
    are read so answer one line to each line they are sent.)"""
    end = time.monotonic() + timeout
    while True:
        ready, _, _ = select.select([process.stdout], [], [], 0.1)
        if ready:
            line = process.stdout.readline()
            if line:
                return line.strip()
        if process.poll() is not None or ready:
            raise Failure(f"{what} ended (status {process.poll()}) before it answered")
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout} s waiting for {what} to answer")


def _become_subreaper():
    # Orphaned grandchildren (the accessibility registry, the buses) then
    # become ours, so the end of the session can see and reap them.
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _children():
    me = str(os.getpid())
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[1] == me and fields[0] != "Z":
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            found.append((int(entry), name))
    return found


def _reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


_opened = False


def run(argv, env, timeout=20, **kwargs):
    return subprocess.run(argv, env=env, timeout=timeout, capture_output=True, **kwargs)


class Session:
    def __init__(self, kind, program=None, decoder=None, pointer=None):
        check(kind in KINDS, f"unknown kind of session {kind!r}")
        self.kind = kind
        self.server = KINDS[kind]["server"]
        self.window_manager = KINDS[kind]["window_manager"]
        self.cannot = KINDS[kind]["cannot"]
        # The unprivileged user the session's processes run as when the
        # tests run as root and the server refuses root; otherwise they run
        # as whoever runs the tests.
        self.user = KINDS[kind].get("root_as") if os.geteuid() == 0 else None
        self.pointer = None
        self.program_path = program
        self.pointer_helper = pointer
        self.decoder = decoder
        self.started = []   # (name, Popen), in start order
        self.program = None
        self.atspi = None
        self.app = None
        self.log_files = {}
        self.decoded = 0
        # Set once the program is told to end (its main window closed): its
        # end is then no failure of a wait.
        self.ending = False

    # ---- the session ---------------------------------------------------

    def __enter__(self):
        return self.open()

    def __exit__(self, kind, value, tb):
        self.close(failed=kind is not None)
        return False

    def open(self):
        global _opened
        # pyatspi keeps the first buses it was given for the life of the
        # process; a second session would talk to the first one's.
        check(not _opened, "one session per process: the accessibility library keeps the first one's bus")
        _opened = True
        _become_subreaper()
        self.t0 = time.monotonic()
        self.root = tempfile.mkdtemp(prefix="tekmira-e2e-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        self.bin = os.path.join(self.root, "bin")
        self.logs = os.path.join(self.root, "logs")
        self.pictures = os.path.join(self.home, PICTURES)
        self.browser_log = os.path.join(self.root, "xdg-open.log")
        for folder in (self.home, self.bin, self.logs, self.pictures):
            os.makedirs(folder)
        os.mkdir(self.runtime, 0o700)
        os.chmod(self.runtime, 0o700)
        os.makedirs(os.path.join(self.home, ".config"))
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_PICTURES_DIR="$HOME/{PICTURES}"\n')
        # The stand-in browser records each address it is handed.
        fake = os.path.join(self.bin, "xdg-open")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> "$TEKMIRA_E2E_BROWSER_LOG"\n')
        os.chmod(fake, 0o755)

        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "WAYLAND_", "WLR_", "XDG_", "DBUS_", "AT_SPI"))
               and k not in ("DISPLAY", "XAUTHORITY", "SWAYSOCK", "SESSION_MANAGER", "DESKTOP_SESSION")}
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_RUNTIME_DIR=self.runtime, PATH=self.bin + ":" + env.get("PATH", "/usr/bin:/bin"),
                   TEKMIRA_E2E_BROWSER_LOG=self.browser_log, LANG="C.UTF-8")
        self.env = env
        if self.user:
            # The session's user owns its scratch folder; this process, the
            # screen reader and the test, stays root and reaches it all.
            info = pwd.getpwnam(self.user)
            self.uid, self.gid = info.pw_uid, info.pw_gid
            os.chmod(self.root, 0o755)
            for folder, dirs, files in os.walk(self.root):
                for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    os.chown(name, self.uid, self.gid)
            env["USER"] = env["LOGNAME"] = self.user
        try:
            if self.kind in COMPOSITORS:
                # They want the session bus from their start.
                import compositors
                self._start_bus()
                compositors.start(self)
            elif self.kind == "sway":
                self._start_sway()
            elif self.server == X11:
                self._start_x11()
            else:
                self._start_wayland()
            if self.kind not in COMPOSITORS:
                self._start_bus()
            # The window manager after the bus: xfwm4 4.20 stops without its
            # settings service, which the session bus starts for it.
            if self.server == X11 and self.window_manager:
                self._start_window_manager()
            if self.kind == "sway":
                self._start_seat_devices()
        except BaseException:
            self._stop_all()
            self._dump_logs()
            raise
        return self

    def close(self, failed=False):
        """Stops everything; fails if anything is left running. The
        scratch folder and the logs stay when the test failed."""
        leftovers = self._stop_all()
        print(f"session on {self.kind} took {time.monotonic() - self.t0:.1f} s")
        if failed or leftovers:
            self._dump_logs()
        else:
            shutil.rmtree(self.root, ignore_errors=True)
        if not failed and leftovers:
            raise Failure("left running after the session: " + ", ".join(leftovers))

    def _log(self, name):
        path = os.path.join(self.logs, name + ".log")
        f = open(path, "w")
        self.log_files[name] = path
        return f

    def as_user(self, argv):
        """argv run as the session's user (the same process: setpriv execs)."""
        if not self.user:
            return list(argv)
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups", "--"] + list(argv)

    def spawn(self, name, argv, env=None, as_user=True, **kwargs):
        """Starts a process of the session (as its user), its output in
        logs/NAME.log; it is stopped by its process id when the session ends
        (or by stop())."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        with self._log(name) as log:
            process = subprocess.Popen(self.as_user(argv) if as_user else argv, env=env or self.env,
                                       stdout=kwargs.pop("stdout", log), stderr=subprocess.STDOUT,
                                       cwd=self.root, **kwargs)
        self.started.append((name, process))
        return process

    def vital(self, name, process):
        """From now on, a wait fails at once when process ends (unless the
        program is ending and process is the program). A program started
        again takes the place of the one before."""
        expected = (lambda: self.ending) if name == "tekmira" else (lambda: False)
        _vital[:] = [v for v in _vital if v[0] != name]
        _vital.append((name, process, expected, lambda: self._log_tail(name)))

    def _log_tail(self, name, lines=30):
        try:
            with open(self.log_files[name], errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except (KeyError, OSError):
            return ""

    def _fail_start(self, name, why):
        raise Failure(f"{name} could not start: {why}\n--- {name} log ---\n{self._log_tail(name)}")

    def _start_x11(self):
        for tool in ("Xvfb", "openbox", "xprop", "xwininfo", "xdotool", "import", "xclip"):
            check(shutil.which(tool), f"{tool} is not installed (see tools/debian-packages.txt)")
        read_end, write_end = os.pipe()
        xvfb = self.spawn("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                    "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        end = time.monotonic() + 15
        while not number.endswith(b"\n"):
            if xvfb.poll() is not None:
                self._fail_start("Xvfb", f"exited with status {xvfb.returncode}")
            if time.monotonic() > end:
                self._fail_start("Xvfb", "no display number after 15 s")
            ready, _, _ = select.select([read_end], [], [], 0.2)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    self._fail_start("Xvfb", "closed its display pipe")
                number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.vital("Xvfb", xvfb)

    def _start_window_manager(self):
        if self.window_manager == "openbox":
            wm = self.spawn("openbox", ["openbox", "--sm-disable"])
        elif self.window_manager == "mutter":
            check(shutil.which("mutter"), "mutter is not installed (see tools/debian-packages.txt)")
            # GNOME's default frame has a close box alone; a user who asks
            # for minimise and maximise boxes gets them on every window
            # that allows them (the settings in a key file of the session's).
            settings = os.path.join(self.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
            os.makedirs(settings, exist_ok=True)
            with open(os.path.join(settings, "keyfile"), "w") as f:
                # No animation: a screenshot shows a window as it stays.
                f.write("[org/gnome/desktop/wm/preferences]\nbutton-layout='appmenu:minimize,maximize,close'\n"
                        "[org/gnome/desktop/interface]\nenable-animations=false\n")
            self.env.update(GSETTINGS_BACKEND="keyfile", XDG_CURRENT_DESKTOP="GNOME", XDG_SESSION_TYPE="x11")
            wm = self.spawn("mutter", ["mutter", "--x11", "--replace"])
        elif self.window_manager == "kwin_x11":
            check(shutil.which("kwin_x11"), "kwin_x11 is not installed (see tools/debian-packages.txt)")
            self.env.update(XDG_CURRENT_DESKTOP="KDE", XDG_SESSION_TYPE="x11")
            # KWin 6 composites on X11 with OpenGL alone: Mesa's software
            # renderer on Xvfb.
            wm = self.spawn("kwin_x11", ["kwin_x11", "--replace"])
        else:
            check(shutil.which("xfwm4"), "xfwm4 is not installed (see tools/debian-packages.txt)")
            wm = self.spawn("xfwm4", ["xfwm4", "--compositor=off", "--sm-client-disable"])
        self.wm = wm

        def managed():
            if wm.poll() is not None:
                self._fail_start(self.window_manager, f"exited with status {wm.returncode}")
            out = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env).stdout.decode()
            return "window id" in out
        wait_for(f"{self.window_manager} to manage the screen", managed, timeout=15)
        self.vital(self.window_manager, wm)

        # The window manager names itself before it has finished starting,
        # and a window mapped in that time can be lost: openbox finds it
        # unmapped again when it comes to manage it, gives it up, and the
        # window stays unmanaged and unmapped for good. A window of our own
        # that it takes into its list shows it is past that; one it lost is
        # closed and another tried. It goes again before the test starts.
        def clients():
            if wm.poll() is not None:
                self._fail_start(self.window_manager, f"exited with status {wm.returncode}")
            return re.findall(r"0x[0-9a-f]+", self.x("xprop", "-root", "_NET_CLIENT_LIST"))
        check(shutil.which("xmessage"), "xmessage is not installed (see tools/debian-packages.txt)")
        for attempt in range(5):
            probe = self.spawn(f"xmessage-{attempt}", ["xmessage", "-geometry", "+0+0", "tekmira-e2e"])
            try:
                wait_for(f"{self.window_manager} to manage a new window", clients, timeout=3)
                break
            except Failure:
                if attempt == 4:
                    raise
            finally:
                self.stop(probe)
        wait_for(f"{self.window_manager} to let the closed window go", lambda: not clients())

    def _start_wayland(self):
        check(shutil.which("weston"), "weston is not installed (see tools/debian-packages.txt)")
        socket = f"tekmira-e2e-{os.getpid()}"
        weston = self.spawn("weston", ["weston", "--backend=headless-backend.so", "--use-pixman",
                                        f"--socket={socket}", "--idle-time=0", "--no-config",
                                        "--width=1280", "--height=1024"])

        def listening():
            if weston.poll() is not None:
                self._fail_start("weston", f"exited with status {weston.returncode}")
            # The desktop shell's panel is up once weston says so.
            return os.path.exists(os.path.join(self.runtime, socket))
        wait_for("weston to listen on its socket", listening, timeout=15)
        self.env["WAYLAND_DISPLAY"] = socket
        self.vital("weston", weston)

    def _start_sway(self):
        check(shutil.which("sway"), "sway is not installed (see tools/debian-packages.txt)")
        config = os.path.join(self.root, "sway.config")
        with open(config, "w") as f:
            # Every window floats at the size it asks for, as on a desktop,
            # with no border, bar or background of sway's around it.
            screen = getattr(self, "screen", SCREEN)
            f.write(f"output * resolution {screen[0]}x{screen[1]} position 0 0\n"
                    "xwayland disable\n"
                    "default_border none\n"
                    "default_floating_border none\n"
                    "focus_follows_mouse no\n"
                    "for_window [app_id=\".*\"] floating enable\n")
            if getattr(self, "scale", None):
                # A fractional scale, as on many laptops' screens.
                f.write(f"output * scale {self.scale}\n")
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        sway = self.spawn("sway", ["sway", "--config", config], env=env)

        def listening():
            if sway.poll() is not None:
                self._fail_start("sway", f"exited with status {sway.returncode}")
            names = os.listdir(self.runtime)
            display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(f".{sway.pid}.sock")]
            return display and ipc and (display[0], ipc[0])
        display, ipc = wait_for("sway to listen on its sockets", listening, timeout=15)
        self.env["WAYLAND_DISPLAY"] = display
        self.env["SWAYSOCK"] = os.path.join(self.runtime, ipc)
        self.sway_ipc = self.env["SWAYSOCK"]
        self.vital("sway", sway)

    def _start_seat_devices(self):
        """A keyboard and a pointer for sway's seat, there for the whole
        session: a seat without them offers the program neither."""
        for tool in ("wtype", "swaymsg", "grim", "wl-paste"):
            check(shutil.which(tool), f"{tool} is not installed (see tools/debian-packages.txt)")
        check(self.pointer_helper, "the sway session needs the pointer helper (--pointer)")
        # wtype's keyboard stays in the seat while it waits; the keys are
        # each typed by a wtype of their own.
        self.spawn("wtype", ["wtype", "-s", str(3600 * 1000)])
        # The pointer's places are those of the layout, whose size is the
        # screen's at the output's scale.
        width, height = getattr(self, "screen", SCREEN)
        scale = getattr(self, "scale", None) or 1
        self.layout = (round(width / scale), round(height / scale))
        self.pointer = self.spawn("tekmira_pointer", [self.pointer_helper, *map(str, self.layout)],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        ready = read_line(self.pointer, "tekmira_pointer")
        if ready != "ready":
            self._fail_start("tekmira_pointer", f"said {ready!r}")

        def both():
            seats = json.loads(self.swaymsg("-t", "get_seats"))
            return seats and seats[0]["capabilities"] & 3 == 3
        wait_for("sway's seat to have a keyboard and a pointer", both)

    def _start_bus(self):
        # dbus-run-session ends its bus when its command ends; the command
        # is a cat that ends when the session closes its standard input.
        command = ["dbus-run-session"]
        if self.user:
            # This process is the screen reader, and root: the bus of the
            # session's user lets it in too (the accessibility bus does).
            config = os.path.join(self.root, "session-bus.conf")
            with open(config, "w") as f:
                f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                        ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                        "<busconfig>\n"
                        "  <include>/usr/share/dbus-1/session.conf</include>\n"
                        '  <policy context="default"><allow user="root"/></policy>\n'
                        "</busconfig>\n")
            command += ["--config-file", config]
        with self._log("dbus-run-session") as log:
            bus = subprocess.Popen(self.as_user(command + ["--", "sh", "-c",
                                                           'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null']),
                                   env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=log, cwd=self.root, text=True)
        self.started.append(("dbus-run-session", bus))
        address = read_line(bus, "dbus-run-session")
        if not address:
            self._fail_start("dbus-run-session", f"printed no address (status {bus.poll()})")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address = address
        launcher = self.spawn("at-spi-bus-launcher", [self._libexec("at-spi-bus-launcher"),
                                                        "--launch-immediately"])

        def owned():
            if launcher.poll() is not None:
                self._fail_start("at-spi-bus-launcher", f"exited with status {launcher.returncode}")
            reply = run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                         "string:org.a11y.Bus"], self.env).stdout.decode()
            return "boolean true" in reply
        wait_for("at-spi-bus-launcher to own org.a11y.Bus", owned, timeout=15)
        # What a screen reader does when it starts: tell every toolkit that
        # assistive technology is listening. Qt then exposes its tree.
        result = run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                      "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                      "string:IsEnabled", "variant:boolean:true"], self.env)
        check(result.returncode == 0, f"could not enable accessibility: {result.stderr.decode()}")
        # This process is the screen reader: it talks to the same buses.
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            if key in self.env:
                os.environ[key] = self.env[key]
            else:
                os.environ.pop(key, None)
        import pyatspi
        self.atspi = pyatspi

    @staticmethod
    def _libexec(name):
        for folder in ("/usr/libexec", "/usr/lib/at-spi2-core"):
            path = os.path.join(folder, name)
            if os.access(path, os.X_OK):
                return path
        found = shutil.which(name)
        check(found, f"{name} not found (package at-spi2-core)")
        return found

    def stop(self, process, grace=5.0):
        """Stops one process this session started."""
        for name, started in self.started:
            if started is process:
                return self._stop(name, process, grace)
        raise Failure(f"process {process.pid} was not started by this session")

    def _stop(self, name, process, grace=5.0):
        if process.poll() is not None:
            return
        if name in ("dbus-run-session", "tekmira_pointer"):
            process.stdin.close()
        else:
            process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def _stop_all(self):
        _vital.clear()
        if self.program is not None:
            self._stop("tekmira", self.program)
        for name, process in reversed(self.started):
            self._stop(name, process)
        # Whatever they started and left behind is ours now.
        leftovers = []
        end = time.monotonic() + 3
        while True:
            _reap()
            alive = _children()
            if not alive or time.monotonic() > end:
                break
            time.sleep(0.05)
        for pid, name in alive:
            leftovers.append(f"{name} ({pid})")
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        # Reaped as they end, for a little while.
        end = time.monotonic() + 1
        while True:
            _reap()
            if not _children() or time.monotonic() > end:
                break
            time.sleep(0.05)
        return leftovers

    def _dump_logs(self):
        for name in self.log_files:
            tail = self._log_tail(name, 40)
            if tail.strip():
                sys.stderr.write(f"--- {name} log (last lines) ---\n{tail}\n")
        sys.stderr.write(f"(scratch folder kept: {self.root})\n")

    # ---- the program -----------------------------------------------------

    def start(self, program=None, extra_env=None):
        """Starts the program; returns its application object on the bus."""
        path = program or self.program_path
        env = dict(self.env)
        platform = KINDS[self.kind].get("platform", "xcb" if self.server == X11 else "wayland")
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        if self.server == WAYLAND or not platform:
            # The program's requests to the compositor go to its log: the
            # only place where sizes and parents asked of weston can be read.
            env["WAYLAND_DEBUG"] = "client"
        env.update(extra_env or {})
        with self._log("tekmira") as log:
            self.program = subprocess.Popen(self.as_user([path]), env=env, stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, cwd=self.root)
        self.ending = False
        self.vital("tekmira", self.program)

        def registered():
            if self.program.poll() is not None:
                raise Failure(f"the program exited with status {self.program.returncode} at start\n"
                              + self._log_tail("tekmira"))
            desktop = self.atspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == self.program.pid and app.childCount:
                    return app
            return None
        self.app = wait_for("the program on the accessibility bus", registered, timeout=20)
        return self.app

    def stop_program(self):
        """Ends the program (SIGTERM, then SIGKILL) and returns its status."""
        self.ending = True
        self._stop("tekmira", self.program)
        return self.program.returncode

    def wait_exit(self, timeout=10):
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout} s after its main window closed")

    def wayland_requests(self):
        """The xdg_toplevel requests the program has sent so far."""
        with open(self.log_files["tekmira"], errors="replace") as f:
            # Newer libwayland (Debian 13) writes objects as name#id, older as name@id.
            return re.findall(r"-> (xdg_toplevel[@#]\d+)\.(\w+)\((.*)\)", f.read())

    # ---- the accessibility tree ------------------------------------------

    def windows(self):
        return [self.app.getChildAtIndex(i) for i in range(self.app.childCount)]

    def window(self, title, timeout=10):
        def shown():
            for w in self.windows():
                if w is not None and w.name == title and "showing" in states(w):
                    return w
            return None
        return wait_for(f"the window {title!r}", shown, timeout)

    def window_gone(self, title, timeout=10):
        wait_for(f"the window {title!r} to close",
                 lambda: all(w is None or w.name != title or "showing" not in states(w)
                             for w in self.windows()), timeout)

    # ---- pictures --------------------------------------------------------

    def decode(self, path):
        """The bytes both independent readers find in the picture; both must agree."""
        self.decoded += 1
        framed = os.path.join(self.logs, f"framed-{self.decoded}.png")
        # zbar wants the quiet zone the program's pictures leave out.
        result = run(["convert", path, "-bordercolor", "white", "-border", "16", framed], self.env)
        check(result.returncode == 0, f"convert: {result.stderr.decode()}")
        zbar = run(["zbarimg", "--quiet", "--raw", "-Sbinary", "-Sdisable", "-Sqrcode.enable", framed],
                   self.env)
        check(zbar.returncode == 0, f"zbarimg found no code in {path}: {zbar.stderr.decode()}")
        zbar_bytes = zbar.stdout[:-1] if zbar.stdout.endswith(b"\n") else zbar.stdout
        zxing = run([self.decoder, path], self.env)
        check(zxing.returncode == 0, f"zxing-cpp found no code in {path}: {zxing.stderr.decode()}")
        check(zxing.stdout == zbar_bytes,
              f"the readers disagree on {path}: zxing {zxing.stdout!r}, zbar {zbar_bytes!r}")
        # What each shows a person: the text whose UTF-8 the bytes are.
        typed = zbar_bytes.decode("utf-8", errors="replace")
        for reader, command in (("zbar", ["zbarimg", "--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", framed]),
                                ("zxing-cpp", [self.decoder, "--text", path])):
            shown = run(command, self.env).stdout.decode("utf-8", errors="replace")
            shown = shown[:-1] if reader == "zbar" and shown.endswith("\n") else shown
            check(shown == typed, f"{reader} shows {path} as {shown!r} where its bytes say {typed!r}")
        return zxing.stdout

    def picture_size(self, path):
        out = run(["identify", "-format", "%wx%h", path], self.env)
        check(out.returncode == 0, f"identify {path}: {out.stderr.decode()}")
        return out.stdout.decode()

    def differing_pixels(self, a, b):
        out = run(["compare", "-metric", "AE", a, b, "null:"], self.env)
        check(out.returncode in (0, 1), f"compare {a} {b}: {out.stderr.decode()}")
        return int(float(out.stderr.decode().split()[0]))

    # ---- input, windows and the screen, whichever the server -------------

    def can(self, need):
        return need not in self.cannot

    def key(self, *keys, delay=30):
        """Presses each key in turn (xdotool's names: "ctrl+Return", "F1")."""
        if self.server == X11:
            self.xdotool("key", "--delay", delay, *keys)
            return
        check(self.kind == "sway", f"no keys reach the program on {self.kind}")
        argv = ["wtype", "-d", str(delay)]
        for chord in keys:
            *modifiers, name = chord.split("+")
            for m in modifiers:
                argv += ["-M", m]
            argv += ["-k", name]
            for m in reversed(modifiers):
                argv += ["-m", m]
        self.x(*argv)

    def _pointer(self, line):
        check(self.pointer is not None, f"no pointer on {self.kind}")
        self.pointer.stdin.write(line + "\n")
        answer = read_line(self.pointer, "the pointer helper")
        check(answer == "ok", f"the pointer helper answered {answer!r} to {line!r}")

    def move(self, x, y):
        if self.server == X11:
            self.xdotool("mousemove", x, y)
        else:
            self._pointer(f"move {x} {y}")

    def click(self, x, y, button=1):
        if self.server == X11:
            self.xdotool("mousemove", x, y, "click", button)
            return
        self.move(x, y)
        self._pointer(f"press {button}")
        self._pointer(f"release {button}")

    def pointer_events(self):
        """How many pointer events (entries, motions, buttons) the program
        has been told of on Wayland, from its protocol log."""
        with open(self.log_files["tekmira"], errors="replace") as f:
            return len(re.findall(r"wl_pointer[@#]\d+\.(?:enter|motion|button)\(", f.read()))

    def drag(self, path, taken=None, button=1):
        """Presses at the first point, moves through the others, and releases
        at the last, once taken() says the drop target has the drag (without
        taken, a drag that nothing takes, at once). Until then the pointer
        keeps moving by a pixel there: the drag may have begun only after
        the pointer arrived, and a target hears of it only from the
        pointer's motion."""
        (x, y), rest = path[0], path[1:]
        if self.server == X11:
            self.xdotool("mousemove", x, y, "mousedown", button)
        else:
            self.move(x, y)
            self._pointer(f"press {button}")
        for x, y in rest:
            self.move(x, y)
        nudges = itertools.cycle([(1, 0), (1, 1), (0, 1), (0, 0)])

        def nudged():
            dx, dy = next(nudges)
            self.move(x + dx, y + dy)
            return taken()
        if taken is not None:
            wait_for("the drop target to take the drag", nudged)
        if self.server == X11:
            self.xdotool("mouseup", button)
        else:
            self._pointer(f"release {button}")

    def swaymsg(self, *args):
        return self.x("swaymsg", "-s", self.sway_ipc, *args)

    def sway_window(self, title, pid=None):
        """The sway tree's node of the window with this title (of the program
        unless told another process)."""
        pid = pid or self.program.pid

        def find_node():
            stack = [json.loads(self.swaymsg("-t", "get_tree"))]
            while stack:
                node = stack.pop()
                if node.get("name") == title and node.get("pid") == pid:
                    return node
                stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
            return None
        return wait_for(f"the sway window {title!r}", find_node)

    def _criteria(self, title, pid):
        return f'[pid={pid or self.program.pid} title="^{re.escape(title)}$"]'

    def wait_shown(self, title, pid=None):
        """Waits till the window is on the screen: the bus shows a window as
        soon as the program has asked for it, before the window manager or
        compositor has put it there."""
        if self.server == X11:
            wid = self.x_window(title)
            wait_for(f"{title} to be mapped", lambda: "IsViewable" in self.x("xwininfo", "-id", wid))
        elif self.kind == "sway":
            wait_for(f"{title} to be shown by sway", lambda: self.sway_window(title, pid)["visible"])

    def window_geometry(self, title, pid=None):
        """The window's client area on the screen: x, y, width, height."""
        if self.server == X11:
            return self.x_geometry(self.x_window(title))
        check(self.kind == "sway", f"{self.kind} tells no window's place")
        rect = self.sway_window(title, pid)["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def activate(self, title, pid=None):
        if self.server == X11:
            self.xdotool("windowactivate", "--sync", self.x_window(title))
        else:
            self.sway_window(title, pid)
            self.swaymsg(self._criteria(title, pid), "focus")
            wait_for(f"{title} to have the focus", lambda: self.sway_window(title, pid)["focused"])

    def close_window(self, title, pid=None):
        """Closes the window as its user does: with the close box the window
        manager draws (openbox, xfwm4: the right end of the title bar), or,
        on sway, which draws none here, with its kill command."""
        if self.server == WAYLAND:
            check(self.kind == "sway", f"{self.kind} offers no way to close a window")
            # The bus may show a window before sway has it.
            self.sway_window(title, pid)
            self.swaymsg(self._criteria(title, pid), "kill")
            return
        wid = self.x_window(title)
        x, y, w, h = self.x_geometry(wid)
        left, right, top, bottom = [int(v) for v in
                                    self.x_prop(wid, "_NET_FRAME_EXTENTS").split("=")[1].split(",")]
        self.xdotool("mousemove", x + w + right - 12, y - top // 2, "click", 1)

    def move_window(self, title, x, y, pid=None):
        """Moves the window as its user would, and waits till it has moved."""
        before = self.window_geometry(title, pid)
        if self.server == X11:
            self.xdotool("windowmove", self.x_window(title), x, y)
        else:
            self.swaymsg(self._criteria(title, pid), "move", "position", str(x), str(y))
        wait_for(f"{title} to move", lambda: self.window_geometry(title, pid) != before)
        place = self.window_geometry(title, pid)
        if self.kind == "sway":
            # Sway's tree shows the new place at once, but its pointer finds
            # the window there only once the move has been carried out: the
            # pointer goes there till the window's client (its protocol log)
            # is told it is over the window, and then off every window.
            import compositors
            client = "tekmira" if pid in (None, self.program.pid) else next(
                name for name, process in self.started if process.pid == pid)
            nudges = itertools.cycle([(2, 2), (3, 3)])

            def found():
                dx, dy = next(nudges)
                self.move(place[0] + dx, place[1] + dy)
                return compositors.pointer_over(self, client) == title
            wait_for(f"sway's pointer to find {title} at its new place", found)
            self.move(self.layout[0] - 1, self.layout[1] - 1)
        elif self.server == X11 and pid is None and self.app is not None:
            # The bus gives places on the X screen as the program last heard
            # of them.
            wait_for(f"the program to hear that {title} moved", lambda: any(
                w is not None and w.name == title and extents(w)[:2] == place[:2] for w in self.windows()))
        return place

    def on_screen(self, acc):
        """An accessible's extents on the screen. On X11 the bus gives them
        so; on Wayland a program knows no place of its windows, so they are
        the window's own, moved by where the compositor put it."""
        x, y, w, h = extents(acc)
        if self.server == X11:
            return x, y, w, h
        window = acc
        while window.parent is not None and role(window.parent) != "application":
            window = window.parent
        wx, wy, _, _ = extents(window)
        sx, sy, _, _ = self.window_geometry(window.name)
        return sx + x - wx, sy + y - wy, w, h

    def screenshot(self, path):
        """The whole screen as a PNG."""
        if self.server == X11:
            self.x("import", "-window", "root", path)
        else:
            check(self.kind == "sway", f"no screenshot of {self.kind}")
            self.x("grim", "-t", "png", path)
        return path

    def clipboard_png(self, path):
        """What another client reads from the clipboard as image/png, in
        path; false when the clipboard has none."""
        argv = (["xclip", "-selection", "clipboard", "-t", "image/png", "-o"] if self.server == X11
                else ["wl-paste", "--no-newline", "--type", "image/png"])
        with open(path, "wb") as f:
            got = subprocess.run(argv, env=self.env, stdout=f, stderr=subprocess.PIPE, timeout=10)
        return got.returncode == 0 and os.path.getsize(path) > 0

    # ---- X11 --------------------------------------------------------------

    def x(self, *argv, timeout=20):
        out = run(list(argv), self.env, timeout=timeout)
        check(out.returncode == 0, f"{' '.join(argv)} failed: {out.stderr.decode()}{out.stdout.decode()}")
        return out.stdout.decode()

    def x_window(self, title, timeout=10):
        """The managed X window (a client of the window manager) with this title."""
        seen = []

        def find():
            if self.wm.poll() is not None:
                self._fail_start(self.window_manager, f"exited with status {self.wm.returncode}")
            listed = self.x("xprop", "-root", "_NET_CLIENT_LIST")
            seen[:] = []
            for wid in re.findall(r"0x[0-9a-f]+", listed):
                name = self.x("xprop", "-id", wid, "_NET_WM_NAME")
                seen.append(f"{wid} {name.strip()}")
                if f'= "{title}"' in name:
                    return wid
            return None
        try:
            return wait_for(f"X window {title!r} in the window manager's list", find, timeout)
        except Failure as failure:
            raise Failure(f"{failure}; it lists {seen or 'no window'}") from None

    def x_prop(self, wid, prop):
        return self.x("xprop", "-id", wid, prop)

    def x_geometry(self, wid):
        """The client area: x, y, width, height on the screen."""
        info = self.x("xwininfo", "-id", wid)
        get = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))

    def xdotool(self, *args):
        return self.x("xdotool", *[self._function_key_by_code(str(a)) for a in args])

    def _function_key_by_code(self, arg):
        """A chord ending in a function key ("F1", "shift+F10") with that key
        as its keycode. xkeyboard-config 2.48 (Debian unstable) maps Alt on
        the function keys to their first level, and xdotool, which takes the
        first modifiers a level is reached with, would hold Alt with F1."""
        *modifiers, name = arg.split("+")
        if not re.fullmatch(r"F([1-9]|1[0-2])", name):
            return arg
        if not hasattr(self, "_keycodes"):
            self._keycodes = {}
        if name not in self._keycodes:
            x11 = ctypes.CDLL("libX11.so.6")
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
            x11.XStringToKeysym.restype = ctypes.c_ulong
            x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
            x11.XKeysymToKeycode.restype = ctypes.c_ubyte
            x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
            display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
            check(display, f"cannot open the display {self.env['DISPLAY']} to look up {name}")
            try:
                self._keycodes[name] = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
            finally:
                x11.XCloseDisplay(display)
            check(self._keycodes[name], f"no key gives {name} on {self.env['DISPLAY']}")
        return "+".join(modifiers + [str(self._keycodes[name])])


# ---- small helpers over pyatspi -------------------------------------------

def states(acc):
    import pyatspi
    acc.clear_cache()
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def role(acc):
    """The role's name as the suite writes it. AT-SPI 2.56 (Debian 13) calls
    a push button "button"; 2.46 (Debian 12) "push button"."""
    import pyatspi
    if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON:
        return "push button"
    return acc.getRoleName()


def find(root, role_name, name=None, timeout=5):
    """The first descendant with this role name (and name, when given)."""
    def search():
        stack = [root]
        while stack:
            node = stack.pop(0)
            if node is None:
                continue
            node.clear_cache()
            if role(node) == role_name and (name is None or node.name == name):
                return node
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        return None
    return wait_for(f"{role_name} {name!r}", search, timeout)


def press(acc):
    """Presses through the Action interface. A press that opens a modal
    window may not answer until that window closes, so nothing waits here
    on the result."""
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    raise Failure(f"{role(acc)} {acc.name!r} offers no press action "
                  f"({[action.getName(i) for i in range(action.nActions)]})")


def extents(acc):
    import pyatspi
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def text_of(acc):
    acc.clear_cache()
    return acc.name
