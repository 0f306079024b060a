#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""check-copyright.py SOURCE COPYRIGHT: the Debian copyright file COPYRIGHT
(machine-readable, DEP-5) says of every file of SOURCE what the file says
of itself (its SPDX lines, or its .license file beside it, as `reuse spdx`
reads them): the same licence and the same holders and years. Every
stanza names a file, and every licence it names has its text: Expat's is
LICENSES/MIT.txt, and a file under another wording of the MIT licence
(Debian's name MIT) holds that wording itself, whole."""
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

# SPDX's names as Debian's copyright format spells them. SPDX's MIT takes
# in a wording with "(including the next paragraph)" too, which Debian
# tells apart from Expat's as MIT.
DEBIAN_NAMES = {"MIT": "Expat"}
WORDINGS = {"Expat": {"Expat", "MIT"}}


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def source_files(source):
    """The sources' files: git's in a checkout, else all but the build's."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, text=True)
    if listed.returncode == 0:
        return [f for f in listed.stdout.split("\0") if f and os.path.isfile(os.path.join(source, f))]
    found = []
    for folder, folders, names in os.walk(source):
        folders[:] = [f for f in folders if f not in ("build", ".git", ".cache", "__pycache__")]
        found += [os.path.relpath(os.path.join(folder, n), source) for n in names]
    return found


def per_file_facts(source):
    """{path: (licence, {copyright lines})} as reuse reads the sources."""
    # reuse reads a copy of the sources' files alone, so that a build folder
    # in a copy without git is not read as sources.
    with tempfile.TemporaryDirectory() as copy:
        for name in source_files(source):
            os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
            shutil.copy2(os.path.join(source, name), os.path.join(copy, name))
        made = subprocess.run(["reuse", "--root", copy, "spdx"], capture_output=True, text=True)
    if made.returncode:
        fail(f"reuse spdx: {made.stderr}")
    facts, name = {}, None
    for line in made.stdout.splitlines():
        if line.startswith("FileName: "):
            name = line.removeprefix("FileName: ./")
            facts[name] = [set(), set()]
        elif name and line.startswith("LicenseInfoInFile: "):
            facts[name][0].add(line.removeprefix("LicenseInfoInFile: "))
        elif name and line.startswith("FileCopyrightText: "):
            text = re.sub(r"</?text>", "", line.removeprefix("FileCopyrightText: "))
            for held in text.split("\n"):
                held = re.sub(r"^(SPDX-FileCopyrightText:|Copyright)\s*(\(c\)|©)?\s*", "", held.strip())
                if held:
                    facts[name][1].add(held)
    return {path: (" AND ".join(sorted(DEBIAN_NAMES.get(l, l) for l in lic)), held)
            for path, (lic, held) in facts.items()}


def stanzas(copyright_file):
    """The copyright file's paragraphs, each a {field: value}."""
    paragraphs, current, field = [], {}, None
    with open(copyright_file, encoding="utf-8") as text:
        for line in text.read().splitlines() + [""]:
            if not line.strip():
                if current:
                    paragraphs.append(current)
                current, field = {}, None
            elif line[0] in " \t":
                current[field] += "\n" + line.strip()
            else:
                field, _, value = line.partition(":")
                current[field] = value.strip()
    return paragraphs


def main(source, copyright_file):
    facts = per_file_facts(source)
    if not facts:
        fail("reuse found no files")
    paragraphs = stanzas(copyright_file)
    files = [p for p in paragraphs if "Files" in p]
    texts = {p["License"].split("\n")[0]: p["License"] for p in paragraphs if "Files" not in p and "License" in p}
    used = set()
    for path, (licence, held) in sorted(facts.items()):
        # The last stanza whose pattern matches a file is the one that holds.
        match = None
        for index, stanza in enumerate(files):
            if any(fnmatch.fnmatchcase(path, pattern) for pattern in stanza["Files"].split()):
                match = index
        if match is None:
            fail(f"{copyright_file} says nothing of {path}")
        used.add(match)
        stanza = files[match]
        said = stanza["License"].split("\n")[0]
        if said not in WORDINGS.get(licence, {licence}):
            fail(f"{path} is {licence} by its own lines, {said} by {copyright_file}")
        said_held = {line.strip() for line in stanza["Copyright"].split("\n") if line.strip()}
        if said_held != held:
            fail(f"{path}'s copyright is {sorted(held)} by its own lines, {sorted(said_held)} by {copyright_file}")
    for index, stanza in enumerate(files):
        if index not in used:
            fail(f"{copyright_file}'s stanza 'Files: {stanza['Files']}' names no file that holds it")
        name = stanza["License"].split("\n")[0]
        if "\n" not in stanza["License"] and name not in texts:
            fail(f"{copyright_file} names the licence {name} without its text")
    # The licence's text is LICENSES/' own, line for line.
    for spdx, debian in DEBIAN_NAMES.items():
        if debian not in texts:
            continue
        with open(f"{source}/LICENSES/{spdx}.txt", encoding="utf-8") as text:
            kept = text.read()
        kept = kept[kept.index("Permission"):] if "Permission" in kept else kept
        said = "\n".join("" if line == "." else line for line in texts[debian].split("\n")[1:])
        if said.split() != kept.split():
            fail(f"{copyright_file}'s text of {debian} is not LICENSES/{spdx}.txt")
    # Another wording of MIT is the one its files hold, notice and all.
    if "MIT" in texts:
        wording = " ".join(line for line in texts["MIT"].split("\n")[1:] if line != ".").split()
        for stanza in files:
            if stanza["License"].split("\n")[0] != "MIT":
                continue
            for path in facts:
                if any(fnmatch.fnmatchcase(path, pattern) for pattern in stanza["Files"].split()):
                    with open(os.path.join(source, path), encoding="utf-8") as text:
                        if " ".join(wording) not in " ".join(text.read().split()):
                            fail(f"{path} does not hold the wording of MIT that {copyright_file} gives it")
    print(f"{copyright_file} agrees with the {len(facts)} files' own licence and copyright lines")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        fail("usage: check-copyright.py SOURCE COPYRIGHT")
    main(sys.argv[1], sys.argv[2])
