#!/usr/bin/env bash
# The program started where no window system can be reached: one line on
# standard error, Turkish then English, exit status 1, no abort. With a
# platform forced it still starts.
#   tst_nodisplay.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ulimit -c unlimited 2>/dev/null || true

expected='Grafik ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok). / No graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set).'
fail=0

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >out 2>err
status=$?
if [[ $status -ne 1 ]]; then
    echo "FAIL: exit status $status, expected 1"; fail=1
fi
if [[ "$(cat err)" != "$expected" || $(wc -l <err) -ne 1 ]]; then
    echo "FAIL: standard error was:"; cat err; fail=1
fi
if [[ -s out ]]; then
    echo "FAIL: standard output was:"; cat out; fail=1
fi
if compgen -G 'core*' >/dev/null; then
    echo "FAIL: a core file was left"; fail=1
fi

# An empty variable is no display either.
DISPLAY= WAYLAND_DISPLAY= env -u QT_QPA_PLATFORM "$program" >out 2>err
status=$?
if [[ $status -ne 1 || "$(cat err)" != "$expected" ]]; then
    echo "FAIL: with empty DISPLAY and WAYLAND_DISPLAY: status $status, standard error:"; cat err; fail=1
fi

# A forced platform needs no display: the program is still running when
# timeout ends it (status 124).
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 3 "$program" >out 2>err
status=$?
if [[ $status -ne 124 ]]; then
    echo "FAIL: with QT_QPA_PLATFORM=offscreen the program ended with status $status:"; cat err; fail=1
fi

[[ $fail -eq 0 ]] && echo "PASS"
exit $fail
