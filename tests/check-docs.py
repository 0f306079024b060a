#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""check-docs.py FACTS SOURCE: the hand-written pages of SOURCE name the
program's files and quote its texts as the facts have them (FACTS: the
tests' facts.txt), so that a name or a text changed in the design fails
here, naming the page to change with it."""
import importlib.util
import os
import re
import sys


def load(path):
    # The end-to-end suite's reader of the facts, beside this script.
    reader = os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e", "facts.py")
    found = importlib.util.spec_from_file_location("tekmira_facts", reader)
    facts = importlib.util.module_from_spec(found)
    found.loader.exec_module(facts)
    return facts.read(path)


# The README is a user's page: short, with the set-up commands before the
# details.
README_MOST_LINES = 120
SETUP_COMMANDS = ("./dev run", "./dev test")
# A link in a page: [text](target), the target a file of the tree (a web
# address or an anchor of the page itself is not checked).
LINK = re.compile(r"\]\(([^)\s]+)\)")


def pages_hold_together(source):
    """The README's length and where its set-up commands come, and every
    relative link of the hand-written pages naming a file that is there."""
    held = True
    with open(os.path.join(source, "README.md"), encoding="utf-8") as file:
        lines = file.read().splitlines()
    if len(lines) > README_MOST_LINES:
        print(f"FAIL: README.md has {len(lines)} lines, at most {README_MOST_LINES}: move details to docs/",
              file=sys.stderr)
        held = False
    first_section = next((i for i, line in enumerate(lines) if line.startswith("## ")), len(lines))
    second_section = next((i for i, line in enumerate(lines) if line.startswith("## ") and i > first_section),
                          len(lines))
    for command in SETUP_COMMANDS:
        if not any(line.strip() == command for line in lines[:second_section]):
            print(f"FAIL: README.md does not give `{command}` in its first section", file=sys.stderr)
            held = False
    pages = ["README.md", "CONTRIBUTING.md"] + sorted(
        os.path.join("docs", name) for name in os.listdir(os.path.join(source, "docs")) if name.endswith(".md"))
    for page in pages:
        with open(os.path.join(source, page), encoding="utf-8") as file:
            text = file.read()
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target) or target.startswith("#"):
                continue
            path = os.path.normpath(os.path.join(source, os.path.dirname(page), target.split("#")[0]))
            if not os.path.exists(path):
                print(f"FAIL: {page} links to {target}, which is not there", file=sys.stderr)
                held = False
    return held


def main(facts_path, source):
    facts = load(facts_path)
    saved = facts["SAVE_NAME_PATTERN"].replace("{n}", "{}")
    # page: what it must say, and what that is; a page's lines are read as
    # one text, wherever they break.
    expected = {
        "README.md": [
            (f"`{saved.format(1)}`, `{saved.format(2)}`", "a save's file names"),
            (f"`{facts['DRAG_FILE_NAME']}`", "the dragged file's name"),
            (f'"{facts["SAVE_FAILED"]}"', "the failed save's status text"),
            (f'"{facts["NO_CODE"]}"', "the empty picture's status text"),
            (f'"{facts["SIZES"][0][0]}: abc"', "the smallest size's label in a code's description"),
        ],
        "CONTRIBUTING.md": [
            (f"`{saved.format('n')}`", "a save's file name"),
        ],
    }
    failed = not pages_hold_together(source)
    for page, sayings in expected.items():
        with open(os.path.join(source, page), encoding="utf-8") as file:
            text = re.sub(r"\s+", " ", file.read())
        for saying, what in sayings:
            if saying not in text:
                print(f"FAIL: {page} does not say {saying} ({what}, as the facts have it)", file=sys.stderr)
                failed = True
    if failed:
        sys.exit(1)
    print(f"the pages name and quote the program as the facts have it: {', '.join(expected)}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check-docs.py FACTS SOURCE")
    main(sys.argv[1], sys.argv[2])
