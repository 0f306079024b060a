#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# tst_notranslations.sh PROGRAM PROBE PLUGINS: the program where Qt's
# translations are not installed (qt6-translations-l10n is only
# recommended): a copy of PROGRAM whose qt.conf names an empty folder as
# Qt's translations, and PLUGINS as its plugins, shows its main window
# (PROBE says so) and says nothing at all.
set -euo pipefail
program=$1 probe=$2 plugins=$3
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$scratch/bin" "$scratch/translations" "$scratch/runtime"
chmod 0700 "$scratch/runtime"
cp -- "$program" "$scratch/bin/tekmira"
run() {
    cd "$scratch" && HOME=$scratch XDG_RUNTIME_DIR=$scratch/runtime QT_QPA_PLATFORM=offscreen \
        timeout 30 env LD_PRELOAD="$probe" "$scratch/bin/tekmira" 2>"$scratch/err"
}
# The copy reads its qt.conf: without plugins it cannot open its platform,
# and says so (status 1).
printf '[Paths]\nPlugins=%s\n' "$scratch/translations" >"$scratch/bin/qt.conf"
status=0
(run >/dev/null) || status=$?
if [[ $status -ne 1 ]] || ! grep -q 'QT_QPA_PLATFORM' "$scratch/err"; then
    cat "$scratch/err" >&2
    fail "the copy did not read its qt.conf: without plugins it ended with status $status"
fi
printf '[Paths]\nPlugins=%s\nTranslations=%s\n' "$plugins" "$scratch/translations" >"$scratch/bin/qt.conf"
status=0
shown=$(run) || status=$?
[[ $status -eq 0 ]] || { cat "$scratch/err" >&2; fail "the program ended with status $status"; }
echo "$shown"
grep -qx 'title=Tekmira' <<<"$shown" || fail "the main window did not show: $shown"
[[ ! -s $scratch/err ]] || { cat "$scratch/err" >&2; fail "without Qt's translations the program says the above"; }
echo "without Qt's translations the program shows its window and says nothing"
