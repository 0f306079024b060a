#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""check-debian.py SOURCE VERSION HOMEPAGE SOURCE_URL BUGTRACKER SECURITY:
SOURCE's packaging/debian is a plain debian folder (no template in it) that
says what the build says: its changelog's newest entry is of the release
VERSION, and the home page, the repository, the bug tracker and where
security faults go are the build's (the metainfo's and the manual pages').
Its autopkgtest wants the saved picture's name and the main window's size
that the tests' facts (tests/facts.txt) state."""
import os
import re
import sys


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def fields(path):
    """The fields of a deb822 file's stanzas, all in one {field: value}
    (the first stanza's where two have one)."""
    found, field = {}, None
    with open(path, encoding="utf-8") as text:
        for line in text.read().splitlines():
            if not line.strip() or line.startswith("#"):
                field = None
            elif line[0] in " \t":
                if field:
                    found[field] += "\n" + line.strip()
            else:
                field, _, value = line.partition(":")
                if field in found:
                    field = None
                else:
                    found[field] = value.strip()
    return found


def expect(where, field, have, want):
    if have.get(field) != want:
        fail(f"packaging/debian/{where}: {field} is {have.get(field)!r}, the build's is {want!r}")


def main(source, version, homepage, repository, bugs, security):
    debian = os.path.join(source, "packaging", "debian")
    repository = repository.rstrip("/")
    for folder, _, names in os.walk(debian):
        for name in names:
            path = os.path.join(folder, name)
            shown = os.path.relpath(path, source)
            if name.endswith(".in") or name == "CMakeLists.txt":
                fail(f"{shown} is a template: packaging/debian is used as it is")
            with open(path, encoding="utf-8") as text:
                placeholder = re.search(r"@[A-Z][A-Z0-9_]*@|\$\{TEKMIRA_", text.read())
            if placeholder:
                fail(f"{shown} holds {placeholder.group(0)}, which nothing fills in")

    with open(os.path.join(debian, "changelog"), encoding="utf-8") as text:
        top = text.readline()
    newest = re.match(r"^tekmira \(([^()\s]+)\) ", top)
    if not newest:
        fail(f"packaging/debian/changelog does not begin with an entry of tekmira: {top!r}")
    if newest.group(1).rpartition("-")[0] != version:
        fail(f"packaging/debian/changelog's newest entry is {newest.group(1)}, the release is {version}")

    # The Debian version lives in the changelog alone, so that a Debian
    # maintainer's -1 is one entry there.
    for folder, _, names in os.walk(debian):
        for name in names:
            path = os.path.join(folder, name)
            if path == os.path.join(debian, "changelog"):
                continue
            with open(path, encoding="utf-8") as text:
                if newest.group(1) in text.read():
                    fail(f"{os.path.relpath(path, source)} names the Debian version {newest.group(1)}: only the changelog may")

    control = fields(os.path.join(debian, "control"))
    expect("control", "Homepage", control, homepage)
    expect("control", "Vcs-Git", control, repository + ".git")
    if not control.get("Vcs-Browser", "").startswith(repository):
        fail(f"packaging/debian/control: Vcs-Browser {control.get('Vcs-Browser')!r} is not in {repository}")
    metadata = fields(os.path.join(debian, "upstream", "metadata"))
    expect("upstream/metadata", "Bug-Database", metadata, bugs)
    expect("upstream/metadata", "Repository", metadata, repository + ".git")
    expect("upstream/metadata", "Repository-Browse", metadata, repository)
    expect("upstream/metadata", "Security-Contact", metadata, security)
    copyright_ = fields(os.path.join(debian, "copyright"))
    expect("copyright", "Source", copyright_, repository)
    expect("copyright", "Upstream-Contact", copyright_, bugs)
    with open(os.path.join(debian, "watch"), encoding="utf-8") as text:
        if f"{repository}/tags " not in text.read():
            fail(f"packaging/debian/watch does not look for the releases on {repository}/tags")

    # The autopkgtest's picture name and window size are the tests' facts.
    facts = {}
    with open(os.path.join(source, "tests", "facts.txt"), encoding="utf-8") as text:
        for line in text.read().splitlines():
            if line and not line.startswith("#") and ": " in line:
                name, _, value = line.partition(": ")
                facts[name] = value
    saved = facts.get("save name", "").replace("{n}", "1")
    width, _, height = facts.get("main window", "").partition("x")
    if not saved or not height:
        fail("tests/facts.txt names no save name or main window size")
    with open(os.path.join(debian, "tests", "shows-window-and-saves"), encoding="utf-8") as text:
        autopkgtest = text.read()
    if f'saved="$HOME/Pictures/{saved}"' not in autopkgtest:
        fail(f"packaging/debian/tests/shows-window-and-saves does not wait for {saved}")
    if f"'Width: {width}$'" not in autopkgtest or f"'Height: {height}$'" not in autopkgtest:
        fail(f"packaging/debian/tests/shows-window-and-saves does not want the window at {width} x {height}")
    print(f"packaging/debian is plain, of release {version}, and names {repository} as the build does")


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit("usage: check-debian.py SOURCE VERSION HOMEPAGE SOURCE_URL BUGTRACKER SECURITY")
    main(*sys.argv[1:])
