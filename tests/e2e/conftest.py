# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""The end-to-end suite's fixtures: one desktop session per display server,
the helper programs, and the maker's values the program was built with.

Each test runs in a process of its own (ctest starts one pytest per test):
the accessibility library keeps the first bus it is given for the life of
the process.
"""

import os
import re

import pytest

from desktop import KINDS, Session


def pytest_addoption(parser):
    group = parser.getgroup("tekmira")
    group.addoption("--program", help="the built program")
    group.addoption("--decoder", help="tekmira_decode, the zxing-cpp reader")
    group.addoption("--pointer", help="tekmira_pointer, the seat's pointer in the sway session")
    group.addoption("--fake-input", help="tekmira_fakeinput, the seat's keyboard and pointer in the KWin session")
    group.addoption("--drop-target", help="tekmira_droptarget, another program's window to drop on")
    group.addoption("--mute-owner", help="tekmira_muteowner, an X client that offers text and never hands it over")
    group.addoption("--xwatch", help="tekmira_xwatch, another X client's view of window states and activations")
    group.addoption("--maker-header", help="the generated MakerInfo.h the program was built with")
    group.addoption("--cmake", help="cmake, for the installed program's test")
    group.addoption("--build", help="the build folder, for the installed program's test")


def pytest_configure(config):
    config.addinivalue_line("markers", "needs(what): skipped where the display server cannot show it")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # The session fixture keeps its logs when the test itself failed.
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.tekmira_failed = report.failed


def _option(config, name):
    value = config.getoption(name)
    if not value:
        pytest.fail(f"--{name.replace('_', '-')} is required (ctest passes it)", pytrace=False)
    # The session's processes run in its scratch folder.
    return os.path.abspath(value)


def open_session(request, kind, **settings):
    """A started session of this kind (with settings such as a sway
    session's output scale), or a skip naming what it cannot show."""
    for marker in request.node.iter_markers("needs"):
        for need in marker.args:
            reason = KINDS[kind]["cannot"].get(need)
            if reason:
                pytest.skip(f"{kind}: {reason}")
    session = Session(kind, _option(request.config, "program"), _option(request.config, "decoder"),
                      pointer=_option(request.config, "pointer") if kind == "sway"
                      else _option(request.config, "fake_input") if kind == "kwin" else None)
    for name, value in settings.items():
        setattr(session, name, value)
    session.open()
    try:
        yield session
    finally:
        session.close(failed=getattr(request.node, "tekmira_failed", True))


@pytest.fixture
def x11(request):
    """Xvfb with openbox."""
    yield from open_session(request, "x11")


@pytest.fixture
def xfwm4(request):
    """Xvfb with xfwm4, which honours the Motif hints openbox ignores."""
    yield from open_session(request, "xfwm4")


@pytest.fixture
def mutter_x11(request):
    """Xvfb with mutter: GNOME's X11 session."""
    yield from open_session(request, "mutter-x11")


@pytest.fixture
def kwin_x11(request):
    """Xvfb with kwin_x11: KDE Plasma's X11 session."""
    yield from open_session(request, "kwin-x11")


@pytest.fixture
def weston(request):
    """Weston's headless backend: Wayland without a seat."""
    yield from open_session(request, "weston")


@pytest.fixture
def sway(request):
    """Sway's headless backend: Wayland with a seat (a virtual keyboard and
    pointer), run as the user who runs the tests (as nobody when that is
    root)."""
    yield from open_session(request, "sway")


@pytest.fixture
def kwin(request):
    """KWin's virtual backend: Plasma's compositor, without a seat of ours."""
    yield from open_session(request, "kwin")


@pytest.fixture
def mutter(request):
    """Mutter headless with one virtual monitor: GNOME's compositor, with
    keys through its remote desktop."""
    yield from open_session(request, "mutter")


@pytest.fixture
def gnome_xwayland(request):
    """GNOME's Wayland session as users have it: mutter with Xwayland, and
    the program left to choose its platform."""
    yield from open_session(request, "gnome-xwayland")


@pytest.fixture(params=["x11", "weston", "sway"])
def desktop(request):
    """Each display server in turn."""
    return request.getfixturevalue(request.param)


@pytest.fixture(scope="session")
def maker(request):
    """The maker's values, read from the header the program was compiled
    with: every byte there is a hex escape."""
    path = _option(request.config, "maker_header")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    values = {name: bytes.fromhex(literal.replace("\\x", "")).decode("utf-8")
              for name, literal in re.findall(r'constexpr char (\w+)\[\] = "((?:\\x[0-9a-fA-F]{2})*)";', text)}
    for name in ("AuthorName", "AuthorUrl", "MakerUrl", "FacebookUrl", "TwitterUrl"):
        if name not in values:
            pytest.fail(f"{path} defines no {name}: {sorted(values)}", pytrace=False)
    return values


@pytest.fixture
def drop_target(request):
    return _option(request.config, "drop_target")


@pytest.fixture
def mute_owner(request):
    return _option(request.config, "mute_owner")


@pytest.fixture
def xwatch(request):
    return _option(request.config, "xwatch")
