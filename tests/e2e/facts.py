# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""The program's facts as the build under test holds them: the names of its
files, its status texts, the data box's limit, the sizes and the version.

The build writes them from the program's own values (tekmira_facts.py, named
by TEKMIRA_FACTS, which ctest sets); they are read at the first use, so that
the suite can be collected before anything is built."""

import importlib.util
import os

_facts = None


def _load():
    global _facts
    if _facts is None:
        path = os.environ.get("TEKMIRA_FACTS")
        if not path or not os.path.isfile(path):
            raise RuntimeError(f"no facts of the build (TEKMIRA_FACTS={path!r}): run the suite through ctest")
        found = importlib.util.spec_from_file_location("tekmira_facts", path)
        _facts = importlib.util.module_from_spec(found)
        found.loader.exec_module(_facts)
    return _facts


def __getattr__(name):
    if name.startswith("__"):
        raise AttributeError(name)
    return getattr(_load(), name)


def saved_name(number):
    """A save's file name for its number, as the program names it."""
    return _load().SAVE_NAME_PATTERN.replace("%1", str(number))


def saved_names(*numbers):
    return [saved_name(number) for number in numbers]


def saved_line(folder):
    """The status line after a save into folder."""
    return _load().SAVED_PATTERN.replace("%1", folder)
