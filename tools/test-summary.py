#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
"""tools/test-summary.py RESULTS.xml...: one total over the JUnit files that
./dev's test stages leave (debianN-STAGE.xml), and every skip with its reason.

A QtTest program is one ctest test that passes even when some of its cases
were skipped (QSKIP); its own count (its "Totals:" line) and its "SKIP" lines
say what ran, so each of its cases counts once. Any other test (an end-to-end
test, a shell check) counts as one, skipped with the reason it printed.
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

TOTALS = re.compile(r"^Totals: (\d+) passed, (\d+) failed, (\d+) skipped, (\d+) blacklisted", re.M)
QSKIP = re.compile(r"^SKIP   : (\S+?)(\(.*?\))? (.*)$", re.M)
PYTEST_SKIP = re.compile(r"^SKIPPED \[\d+\] [^:]+:\d+: (.*)$", re.M)


def main(paths):
    passed = failed = skipped = 0
    failures = []
    skips = {}  # reason: [(where, what)]
    for path in paths:
        where = os.path.splitext(os.path.basename(path))[0].replace("-", " ", 1)
        for case in ElementTree.parse(path).getroot().iter("testcase"):
            name = case.get("name")
            output = case.findtext("system-out") or ""
            status = case.get("status")
            totals = TOTALS.findall(output)
            if totals:
                p, f, s, b = (int(n) for n in totals[-1])
                # A program that failed after its cases passed (a sanitizer's
                # report at its end) failed all the same.
                if status == "fail" and f == 0:
                    f = 1
                passed, failed, skipped = passed + p, failed + f + b, skipped + s
                for function, row, reason in QSKIP.findall(output):
                    skips.setdefault(reason.strip(), []).append((where, function + (row or "")))
                if f:
                    failures.append(f"{where}: {name}")
            elif status == "notrun" or case.find("skipped") is not None:
                skipped += 1
                reasons = PYTEST_SKIP.findall(output) or ["(it printed no reason)"]
                skips.setdefault(reasons[0].strip(), []).append((where, name))
            elif status == "fail" or case.find("failure") is not None:
                failed += 1
                failures.append(f"{where}: {name}")
            else:
                passed += 1
    print(f"Tests: {passed} passed, {failed} failed, {skipped} skipped "
          "(a QtTest program's cases counted one by one)")
    for failure in failures:
        print(f"  failed: {failure}")
    if skips:
        print("Skipped, by reason:")
    for reason, cases in sorted(skips.items(), key=lambda item: item[1]):
        print(f"  {reason}")
        for stage in sorted({w for w, _ in cases}):
            print(f"    {stage}: " + ", ".join(what for w, what in cases if w == stage))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
