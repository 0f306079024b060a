# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""Tekmira as a blind user hears it: Orca on the session's buses, speaking
with espeak-ng through speech-dispatcher into ALSA's null device, its debug
log recording every utterance (SPEECH OUTPUT). The user moves with real
keys; the checks read what Orca said. Each check runs on the X11 session and
on GNOME's Wayland session, where the program goes to Xwayland (Qt older
than 6.8) and the keys come through mutter, as a GNOME user's do.
"""

import json
import os
import re
import shutil
import threading
import time
import tty

import pytest

import compositors
import facts
from desktop import Failure, check, find, press, wait_for
from tst_desktops import start_on_xwayland

MAIN = "Tekmira"
HELP_NAME = "QR Kodu Veri Kapasitesi"

CAPACITY_TEXT = ("Nümerik en fazla 7.089 karakter.", "Alfanümerik en fazla 4.296 karakter.",
                 "İkilik sistem (8 Bit) olarak en fazla 2.953 Byte.", "Kanji/Kana olarak en fazla 1.817 karakter.")
ABOUT = "Hakkında"

# One utterance of Orca's debug log: SPEECH OUTPUT: 'text' and its voice. A
# text of several lines (the capacity window's) spans lines of the log too.
# Orca stops speaking at every key pressed, and logs that.
EVENT = re.compile(r"SPEECH OUTPUT: '(.*?)'[ \t]*(?:[\[{]|$)|(DEFAULT: Interrupting presentation)",
                   re.DOTALL | re.MULTILINE)


def described(text):
    """What a new code of text at the smallest size is heard as."""
    return f"{facts.SIZES[0][0]}: {text}"


def plain(utterance):
    """Orca ends a sentence it makes with a full stop; the program's texts
    have none. The lines of a text come on lines of the log of their own,
    indented: they are one text, heard as one."""
    return re.sub(r"\s*\n\s*", " ", utterance).rstrip(" .")


# Orca's command that repeats the last notification from its history has no
# key of its own; Orca takes one from its settings (here Orca+N), under the
# command's name: Orca 43's, and Orca 48's. Each ignores the other's.
HISTORY_KEY = "n"
HISTORY_HANDLERS = ("repeatLastNotificationMessageHandler", "present_last_notification")
ORCA_MODIFIER_MASK = 1 << 8
EVERY_MODIFIER_MASK = 0x1FF  # Orca's defaultModifierMask: Shift to Orca

# Every key event Orca has finished with: its debug log closes each so,
# in Orca 43 and 48 alike.
KEY_RELEASE_TAKEN = re.compile(r"\^{5} PROCESS ATSPI_KEY_RELEASED_EVENT")

# What Orca says for one change it says in one breath, as the events for it
# come in; nothing tells that it is done. Its debug log records every event
# it takes and every word it says, so once the log has stood still this long,
# anything more would be a second breath. It must be a pause: what is checked
# is that nothing more comes.
BREATH = 1.5


LISTENING = "ORCA: Starting Atspi main event loop"


def _says_when_listening():
    """Whether this Orca writes LISTENING to its log as it starts to listen."""
    import importlib.util
    module = importlib.util.find_spec("orca.orca")
    with open(module.origin, errors="replace") as f:
        return LISTENING in f.read()


def _settings_in_gsettings():
    """Whether this Orca keeps its settings in GSettings (Orca 51)."""
    import importlib.util
    return importlib.util.find_spec("orca.gsettings_registry") is not None


def _double_press_time():
    """Orca's double-click time: a setting up to Orca 48, a constant of its
    input event manager in Orca 51."""
    try:
        from orca import settings
        return settings.doubleClickTimeout
    except ImportError:
        from orca import input_event_manager
        return input_event_manager._DOUBLE_CLICK_TIMEOUT


class Orca:
    def __init__(self, s, history_key=False):
        for tool in ("orca", "speech-dispatcher", "espeak-ng"):
            check(shutil.which(tool), f"{tool} is not installed (see tools/debian-packages.txt)")
        self.s = s
        # speech-dispatcher with its own configuration and socket: espeak-ng
        # as its only voice, and its sound into ALSA's null device.
        conf = os.path.join(s.root, "speech-dispatcher")
        os.makedirs(os.path.join(conf, "modules"))
        open(os.path.join(conf, "modules", "espeak-ng.conf"), "w").close()
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n')
        socket = os.path.join(s.runtime, "speechd.sock")
        # Its own log and its voice module's in a folder of their own; what it
        # prints goes to logs/speech-dispatcher.log.
        speech_logs = os.path.join(s.logs, "speech-dispatcher")
        os.makedirs(speech_logs)
        s.env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"
        self.speech = s.spawn("speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                                    "--config-dir", conf, "--socket-path", socket,
                                                    "--log-dir", speech_logs])
        wait_for("speech-dispatcher to listen", lambda: self._running(self.speech, "speech-dispatcher")
                 and os.path.exists(socket))
        self.log = os.path.join(s.logs, "orca-debug.log")
        terminal, self._terminal = self._transcribe(self.log)
        prefs = os.path.join(s.root, "orca")
        os.makedirs(prefs)
        if history_key:
            binding = [[HISTORY_KEY, str(EVERY_MODIFIER_MASK), str(ORCA_MODIFIER_MASK), "1"]]
            profile = {"profile": ["Default", "default"], "pronunciations": {},
                       "keybindings": {handler: binding for handler in HISTORY_HANDLERS}}
            with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
                json.dump({"general": {}, "profiles": {"default": profile}, "pronunciations": {},
                           "keybindings": {}}, f)
        # Orca 51 reads its settings from GSettings alone: here from a key
        # file of the session's own, its key bindings under the default
        # profile.
        orca_env = s.env
        if _settings_in_gsettings():
            orca_env = dict(s.env, GSETTINGS_BACKEND="keyfile")
            if history_key:
                folder = os.path.join(s.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
                os.makedirs(folder, exist_ok=True)
                entries = ", ".join(f"'{handler}': [['{HISTORY_KEY}', '{EVERY_MODIFIER_MASK}', "
                                    f"'{ORCA_MODIFIER_MASK}', '1']]" for handler in HISTORY_HANDLERS)
                with open(os.path.join(folder, "keyfile"), "w") as f:
                    f.write(f"[org/gnome/orca/default/keybindings]\nentries={{{entries}}}\n")
        # Orca will not start while its user runs another Orca anywhere on
        # the machine (it asks pgrep); each test has its own, alone on its
        # session's buses. Started in a process session of its own, it is
        # shown only the Orca of that session.
        pgrep = os.path.join(s.bin, "pgrep")
        with open(pgrep, "w") as f:
            f.write(f'#!/bin/sh\nexec {shutil.which("pgrep")} --session 0 "$@"\n')
        os.chmod(pgrep, 0o755)
        self.orca = s.spawn("orca", ["orca", "--debug-file", terminal, "--user-prefs", prefs],
                            env=orca_env, start_new_session=True)
        # Orca takes a press of the key it took last as a second press within
        # this many seconds of it (its double-click time, which no user
        # setting changes).
        self.double_press = _double_press_time()
        self.releases = 0
        # Orca 43 greets the user once it listens to the bus. Orca 48 greets
        # first and listens a moment later, saying so in its log; a program
        # that comes in that moment is presented once, and what it does next
        # is never heard.
        self.wait("Orca to start", lambda u: u == "Screen reader on", since=0, timeout=30)
        if _says_when_listening():
            wait_for("Orca to listen to the bus", lambda: self._running(self.orca, "orca")
                     and LISTENING in open(self.log, errors="replace").read(), 30)

    @staticmethod
    def _transcribe(path):
        """A terminal for Orca's debug output, copied into path as it comes.
        Orca writes a file of its own in blocks, and its last utterance could
        wait there for the next; to a terminal it writes each line at once."""
        leader, follower = os.openpty()
        tty.setraw(follower)

        def copy():
            with open(path, "wb") as log:
                while True:
                    try:
                        chunk = os.read(leader, 65536)
                    except OSError:  # every writer is gone
                        break
                    if not chunk:
                        break
                    log.write(chunk)
                    log.flush()
            os.close(leader)
        threading.Thread(target=copy, daemon=True).start()
        # The follower stays open here, so the terminal lasts while Orca
        # opens and closes it.
        return os.ttyname(follower), follower

    def _running(self, process, name):
        if process.poll() is not None:
            raise Failure(f"{name} exited with status {process.returncode}\n{self.s._log_tail(name)}")
        return True

    def events(self):
        """Every utterance so far, and every stop, in order: None for a stop."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, errors="replace") as f:
            log = f.read()
        return [None if m.group(2) else plain(m.group(1)) for m in EVENT.finditer(log)]

    def said(self):
        """Every utterance so far, in order."""
        return [e for e in self.events() if e is not None]

    def mark(self):
        return len(self.said())

    def wait(self, what, heard, since, timeout=10):
        """Waits for an utterance after the mark since for which heard() is
        true, and returns it."""
        def found():
            self._running(self.orca, "orca")
            return next((u for u in self.said()[since:] if heard(u)), None)
        try:
            return wait_for(f"Orca to say {what}", found, timeout)
        except Failure as failure:
            raise Failure(f"{failure}\nOrca said since: {self.said()[since:]}") from None

    def expect(self, text, since, timeout=10):
        return self.wait(repr(text), lambda u: u == text, since, timeout)

    def breath(self):
        """Waits till Orca's log has stood still for BREATH seconds."""
        seen = [os.path.getsize(self.log) if os.path.exists(self.log) else 0, time.monotonic()]

        def still():
            self._running(self.orca, "orca")
            size, now = os.path.getsize(self.log), time.monotonic()
            if size != seen[0]:
                seen[:] = [size, now]
            return now - seen[1] >= BREATH
        wait_for(f"Orca to go quiet for {BREATH} s", still, timeout=30)

    def heard_in_full(self, what, heard, since):
        """Waits for an utterance after the mark since for which heard() is
        true; whatever Orca adds comes in the same breath, and nothing stops
        it (Orca stops speaking at every key pressed). Returns what it said
        from there on."""
        self.wait(what, heard, since)
        self.breath()
        told = self.said()[since:]
        start = next(i for i, u in enumerate(told) if heard(u))
        # The same utterances among every stop and utterance.
        events = self.events()
        spoken = [i for i, e in enumerate(events) if e is not None]
        after = events[spoken[since + start]:]
        check(None not in after, f"Orca was stopped while saying {what}: {after}")
        return told[start:]

    def keys_taken(self):
        if not os.path.exists(self.log):
            return 0
        with open(self.log, errors="replace") as f:
            return len(KEY_RELEASE_TAKEN.findall(f.read()))

    def keys(self, *keys):
        if self.s.kind == "gnome-xwayland":
            compositors.mutter_keys(self.s, *(mutter_chord(chord) for chord in keys))
        else:
            self.s.xdotool("key", "--delay", "80", *keys)
        # Each key of each chord ("ctrl+Return") is let go.
        self.releases += sum(len(chord.split("+")) for chord in keys)

    def command(self, key, times=1):
        """Orca's modifier (the keypad's Insert) held, key pressed times.
        Orca counts a press of a key that reads as the one before (KP_Enter
        as Return) within its double-press time as a second press; a user's
        command comes later than that after other keys: the wait starts once
        Orca has taken every key let go before."""
        wait_for("Orca to take the keys pressed before",
                 lambda: self.keys_taken() >= self.releases)
        time.sleep(self.double_press)
        if self.s.kind == "gnome-xwayland":
            # Each press is one call to mutter, a few milliseconds apart.
            compositors.mutter_key(self.s, "KP_Insert", True)
            compositors.mutter_keys(self.s, *[key] * times)
            compositors.mutter_key(self.s, "KP_Insert", False)
        else:
            # One xdotool for all the presses: a second press must follow the
            # first well within the double-press time, however busy the machine.
            delay = round(self.double_press * 1000 / 5)
            self.s.xdotool("keydown", "KP_Insert", "key", "--delay", delay, *[key] * times, "keyup", "KP_Insert")
        self.releases += times + 1


# xdotool's names of the modifiers, as keys of the keyboard.
MODIFIER_KEYS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}


def mutter_chord(chord):
    """An xdotool chord ("ctrl+Return") as mutter's remote desktop is given it."""
    return "+".join(MODIFIER_KEYS.get(name, name) for name in chord.split("+"))


def listening(s, history_key=False):
    """Orca listening, the program started and its main window active; the
    program's first words (its frame) already said."""
    reader = Orca(s, history_key)
    since = reader.mark()
    if s.kind == "gnome-xwayland":
        # Started as GNOME starts it, with no platform named.
        start_on_xwayland(s)
    else:
        s.start()
    frame = s.window(MAIN)
    # Orca 51 says the window's name alone, without its role.
    reader.wait(f"{MAIN!r} (frame)", lambda u: u in (f"{MAIN} frame", MAIN), since, timeout=20)
    s.xdotool("windowactivate", "--sync", s.x_window(MAIN))
    reader.frame = frame
    return reader


@pytest.fixture(params=["x11", "gnome_xwayland"])
def desktop_heard(request):
    """The X11 session, and GNOME's Wayland session with Xwayland."""
    return request.getfixturevalue(request.param)


@pytest.fixture
def orca(desktop_heard):
    return listening(desktop_heard)


@pytest.fixture
def orca_with_history_key(desktop_heard):
    return listening(desktop_heard, history_key=True)


def focus(orca, name, role):
    control = find(orca.frame, role, name)
    control.queryComponent().grabFocus()
    return control


def type_text(orca, text):
    veri = find(orca.frame, "text", "Veri")
    check(veri.queryEditableText().setTextContents(text), "the data box refused the text")
    wait_for(f"the data box to hold {text[:20]!r}", lambda: veri.queryText().getText(0, -1) == text)


def create_heard(orca, heard):
    """Ctrl+Return, and what Orca must say for it."""
    since = orca.mark()
    orca.keys("ctrl+Return")
    orca.expect(heard, since)


def test_help_button_said_once(orca):
    """ "?" is heard by its name, once: its tooltip is no second name."""
    since = orca.mark()
    focus(orca, HELP_NAME, "push button")
    heard = orca.wait("the button's name", lambda u: u.startswith(HELP_NAME), since)
    # Whatever Orca adds to the same object comes in the same breath.
    orca.breath()
    told = " ".join(orca.said()[since:])
    check(told.count(HELP_NAME) == 1, f"the name said {told.count(HELP_NAME)} times: {orca.said()[since:]}")
    check(f"{HELP_NAME}?" not in told, f"its tooltip was read as well: {orca.said()[since:]}")
    print(f"Orca said: {heard!r}")


def test_create_and_status_messages_heard(orca):
    """Ctrl+Return and Ctrl+S in the data box, as a blind user works: every
    outcome is said, while the focus stays in the data box."""
    s = orca.s
    focus(orca, "Veri", "text")
    create_heard(orca, facts.EMPTY_DATA)

    type_text(orca, "abc")
    create_heard(orca, described("abc"))

    since = orca.mark()
    orca.keys("ctrl+s")
    orca.expect(facts.saved_line(s.pictures), since)

    # Too long for the smallest size: the picture empties, and the user is told.
    type_text(orca, "a" * (facts.SIZES[0][2] + 1))
    create_heard(orca, facts.NO_CODE)

    # Where the Pictures folder cannot be made (a file holds its name),
    # even root cannot save.
    shutil.rmtree(s.pictures)
    open(s.pictures, "w").close()
    since = orca.mark()
    orca.keys("ctrl+s")
    orca.expect(facts.SAVE_FAILED, since)


def test_title_and_status_bar_commands(orca):
    """Orca+KP_Enter says the window's title; pressed twice, its status bar,
    which holds the status line's message."""
    focus(orca, "Veri", "text")
    create_heard(orca, facts.EMPTY_DATA)

    since = orca.mark()
    orca.command("KP_Enter")
    orca.expect(MAIN, since)

    since = orca.mark()
    orca.command("KP_Enter", times=2)
    # Orca 43 names the role "statusbar", later ones "status bar".
    bar = re.compile(f"{re.escape(facts.EMPTY_DATA)} status ?bar")
    heard = orca.wait("the status bar", lambda u: bar.fullmatch(u), since)
    print(f"Orca said: {heard!r}")


def test_notification_history(orca_with_history_key):
    """Orca keeps each message in its history of notifications, as the text
    of the label inside the status line's notification."""
    orca = orca_with_history_key
    focus(orca, "Veri", "text")
    create_heard(orca, facts.EMPTY_DATA)
    type_text(orca, "abc")
    create_heard(orca, described("abc"))

    since = orca.mark()
    orca.command(HISTORY_KEY)
    # Said again from the history, once; an empty entry would be a bare
    # pause. Orca 48 adds how long ago it came ("85x85: abc 1 saniye önce").
    def history(u):
        return u == described("abc") or u.startswith(described("abc") + " ")
    orca.wait("the last notification again", history, since)
    orca.breath()
    given = [u for u in orca.said()[since:] if history(u)]
    check(len(given) == 1, f"the history gave {orca.said()[since:]}")


def test_f1_heard_in_full_and_escape_heard(orca):
    """F1 in the data box: the capacity window's title, its four lines and
    the link with the focus, never cut off; Escape closes it, and where the
    focus went back is heard."""
    focus(orca, "Veri", "text")
    orca.wait("the data box", lambda u: u.startswith("Veri"), 0)
    # All Orca says of the data box is said before F1.
    orca.breath()
    since = orca.mark()
    # Let go as quickly as xdotool does it, 40 ms after the press: opened
    # with the press, the window was cut off by Orca 48's stop for it.
    orca.keys("F1")
    told = orca.heard_in_full("the capacity window", lambda u: u.startswith(f"{HELP_NAME} dialog"), since)
    text = " ".join(told)
    for line in CAPACITY_TEXT:
        check(plain(line) in text, f"{line!r} not heard: {told}")
    check("daha fazla bilgi için tıklatın" in text, f"the link not heard: {told}")

    since = orca.mark()
    orca.keys("Escape")
    told = orca.heard_in_full("the data box again", lambda u: u.startswith("Veri"), since)
    print(f"Orca said: {told!r}")


def test_size_list_heard_by_its_name(orca):
    """Shift+Tab from the data box to the size list: "Boyut" is heard with it."""
    focus(orca, "Veri", "text")
    orca.wait("the data box", lambda u: u.startswith("Veri"), 0)
    since = orca.mark()
    orca.keys("shift+Tab")
    heard = orca.wait("the size list", lambda u: "combo box" in u, since)
    check("Boyut" in heard, f"the size list heard as {heard!r}")
    print(f"Orca said: {orca.said()[since:]!r}")


def test_about_texts_and_links(orca, maker):
    """"Hakkında" opens the About window, read whole; Tab reads every text
    and link in turn, and Enter or Space on a link hands its address to the
    browser. The button is pressed through its action: Orca 48 echoes a key
    when it takes it from the X server, which may fall after the window has
    opened and cut its reading short; a key's echo is the F1 test's."""
    s = orca.s
    button = focus(orca, ABOUT, "push button")
    orca.wait("the About button", lambda u: u.startswith(ABOUT), 0)
    since = orca.mark()
    press(button)
    told = orca.heard_in_full("the About window", lambda u: u.startswith(f"{ABOUT} dialog"), since)
    check(told[-1].startswith("Tekmira"), f"the program's name not heard: {told}")
    steps = [("29/11/2012", None), ("QR Kodu ile resmin içine", None),
             (f"Yazan: {maker['AuthorName']} link", ("Return", maker["AuthorUrl"])),
             (f"E-posta: {maker['AuthorEmail']}", None), (maker["RightsNotice"], None),
             ("Dorvel web sitesi link", ("space", maker["MakerUrl"])),
             ("Facebook sayfamız link", ("Return", maker["FacebookUrl"])),
             ("Twitter sayfamız link", None)]
    opened = []
    # A notice the maker left empty is no stop.
    for text, press_with in [step for step in steps if step[0]]:
        since = orca.mark()
        orca.keys("Tab")
        orca.wait(repr(text), lambda u, text=text: u.startswith(plain(text)), since)
        if press_with:
            key, address = press_with
            orca.keys(key)
            opened.append(address)
            wait_for(f"the stand-in browser to be handed {address}",
                     lambda: os.path.exists(s.browser_log) and open(s.browser_log).read().splitlines() == opened)
    # Round again to the name.
    since = orca.mark()
    orca.keys("Tab")
    orca.wait("the name again", lambda u: u.startswith("Tekmira"), since)
