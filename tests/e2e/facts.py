# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""The program's facts as tests/facts.txt states them by hand: the names of
its files, its status texts, the data box's limit, the sizes with their
versions and byte capacities, the windows' sizes and the version. The suite
holds the program to these; nothing here comes from the program.

Each line of the file is "name: value", the value to the end of the line
as it stands (the file's header says so). Read once, at the first use; a fact missing
or stated twice fails with the file's name and the line."""

import os

FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "facts.txt")

_text = str


def _number(value):
    if not value.isdigit():
        raise ValueError(f"not a whole number: {value!r}")
    return int(value)


def _size(value):
    width, height = value.split("x")
    return (_number(width), _number(height))


# A fact's name in the file: its name here, and how its value is read.
_NAMES = {
    "stem": ("NAME_STEM", _text),
    "save name": ("SAVE_NAME_PATTERN", _text),
    "drag name": ("DRAG_FILE_NAME", _text),
    "ready": ("READY", _text),
    "empty data": ("EMPTY_DATA", _text),
    "no code": ("NO_CODE", _text),
    "error": ("ERROR", _text),
    "saved": ("SAVED_PATTERN", _text),
    "save failed": ("SAVE_FAILED", _text),
    "text withheld": ("TEXT_WITHHELD", _text),
    "data limit": ("LIMIT", _number),
    "description cut": ("DESCRIPTION_LIMIT", _number),
    "main window": ("MAIN_WINDOW", _size),
    "capacity window": ("CAPACITY_WINDOW", _size),
    "about window": ("ABOUT_WINDOW", _size),
    "version": ("VERSION", _text),
}

_facts = None


def read(path=FILE):
    """The facts path states: a dict of the names above, and SIZES, a list
    of (label, version, capacity) in the size list's order."""
    facts = {"SIZES": []}
    seen = {}
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file.read().split("\n"), start=1):
            line = line.removesuffix("\r")
            if not line or line.startswith("#"):
                continue
            name, colon, value = line.partition(": ")
            where = f"{path}:{number}"
            if not colon or not name:
                raise ValueError(f"{where}: not \"name: value\": {line!r}")
            try:
                if name == "size":
                    label, version, capacity = value.split(" ")
                    facts["SIZES"].append((label, _number(version), _number(capacity)))
                    continue
                if name not in _NAMES:
                    raise ValueError(f"no such fact {name!r}")
                if name in seen:
                    raise ValueError(f"{name!r} again (first on line {seen[name]})")
                seen[name] = number
                own, kind = _NAMES[name]
                facts[own] = kind(value)
            except ValueError as error:
                raise ValueError(f"{where}: {error}") from None
    missing = [name for name in _NAMES if name not in seen] + ([] if facts["SIZES"] else ["size"])
    if missing:
        raise ValueError(f"{path} states no {', '.join(missing)}")
    return facts


def _load():
    global _facts
    if _facts is None:
        _facts = read()
    return _facts


def __getattr__(name):
    if name.startswith("__"):
        raise AttributeError(name)
    try:
        return _load()[name]
    except KeyError:
        raise AttributeError(f"no fact {name}") from None


def saved_name(number):
    """A save's file name for its number."""
    return _load()["SAVE_NAME_PATTERN"].replace("{n}", str(number))


def saved_names(*numbers):
    return [saved_name(number) for number in numbers]


def saved_line(folder):
    """The status line after a save into folder."""
    return _load()["SAVED_PATTERN"].replace("{folder}", folder)
