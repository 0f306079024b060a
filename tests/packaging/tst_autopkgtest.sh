#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# tst_autopkgtest.sh TEST: the package's autopkgtest TEST run on a tekmira
# that ends as it starts, as a broken package's would. The test must fail
# at once and say that the program ended, with what it said, rather than
# wait for a window that never comes.
set -euo pipefail
test=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$scratch/bin" "$scratch/tmp"
cat >"$scratch/bin/tekmira" <<'PROGRAM'
#!/bin/sh
echo "cannot start: a broken package" >&2
exit 3
PROGRAM
chmod +x "$scratch/bin/tekmira"
status=0
PATH=$scratch/bin:$PATH AUTOPKGTEST_TMP=$scratch/tmp sh "$test" >"$scratch/out" 2>"$scratch/err" || status=$?
cat "$scratch/out" "$scratch/err"
[[ $status -ne 0 ]] || fail "the autopkgtest passed on a program that ends at once"
grep -qF 'FAIL: tekmira ended (status 3) before its window showed: cannot start: a broken package' "$scratch/err" \
    || fail "the autopkgtest did not say that the program ended, with what it said"
echo "the autopkgtest fails at once on a program that ends, and says so"
