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
    failed = False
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
