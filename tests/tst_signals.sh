#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The built program, holding a drag folder, ended from outside: by SIGTERM,
# SIGINT or SIGHUP it ends the normal way (the folder goes, and it dies of
# the signal as its sender expects); by SIGKILL its folder stays, and the
# next copy's first drag removes it, never a running copy's. Losing the X
# server (exit() in Qt's xcb plugin) or the Wayland compositor (Qt's
# qFatal) removes the folder too. Standard error a pipe no one reads and a
# file size limit of 0 end nothing: the write fails and the program runs on.
#   tst_signals.sh PROGRAM DRAG_PROBE
set -uo pipefail
set -m # job control: background copies get SIGINT as any program would
program=$1
probe=$2
# shellcheck source=tests/support/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/scratch.sh"
runtime=$work/runtime
mkdir -m 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime HOME=$work
# A sanitized build: the probe comes before the sanitizer's runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
# Where the window system's library ends the program halfway (exit() or
# _exit() under the event loop), what the program still held is no leak.
# Strict string checks stop libxkbcommon-x11 at the start on X11 (its
# strndup of the server's keymap names reads past their end), so they are
# off for the display servers' cases.
halfway=ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0:strict_string_checks=0
fail=0

folders() { compgen -G "$runtime/tekmira-surukle-*" | sort; }

# start ENV...: a copy with the probe, in the background ($copy); waits until
# it holds a drag folder of its own ($held).
start() {
    local before
    before=$(folders)
    env "$@" LD_PRELOAD="$probe" "$program" >"$work/out" 2>"$work/err" &
    copy=$!
    pids+=("$copy")
    held=
    for _ in $(seq 200); do
        held=$(comm -13 <(echo "$before") <(folders) | head -n1)
        [[ -n "$held" ]] && return 0
        kill -0 "$copy" 2>/dev/null || break
        sleep 0.05
    done
    echo "FAIL: with $*: no drag folder was made"; cat "$work/out" "$work/err"
    fail=1
    return 1
}

# ended STATUS WHAT: waits for the copy, which must end with STATUS and
# leave its folder gone.
ended() {
    local expected=$1 what=$2 status
    for _ in $(seq 200); do kill -0 "$copy" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$copy" 2>/dev/null; then
        echo "FAIL: $what: still running"; fail=1; kill -KILL "$copy"
    fi
    wait "$copy"
    status=$?
    if [[ $expected != any && $status -ne $expected ]]; then
        echo "FAIL: $what: exit status $status, expected $expected"; cat "$work/err"; fail=1
    fi
    if [[ -e "$held" ]]; then
        echo "FAIL: $what: the drag folder was left: $held"; fail=1
    fi
}

for signal in TERM INT HUP; do
    if start QT_QPA_PLATFORM=offscreen; then
        kill -s "$signal" "$copy"
        ended $((128 + $(kill -l "$signal"))) "SIG$signal"
    fi
done

# A kill leaves the folder; the next copy's drag removes it, and leaves
# alone the folder of a copy that still runs.
if start QT_QPA_PLATFORM=offscreen; then
    kill -KILL "$copy"
    wait "$copy" 2>/dev/null
    dead=$held
    [[ -d "$dead" ]] || { echo "FAIL: SIGKILL: expected the folder to stay"; fail=1; }
    if start QT_QPA_PLATFORM=offscreen; then
        first=$copy firstHeld=$held
        if start QT_QPA_PLATFORM=offscreen; then
            [[ -e "$dead" ]] && { echo "FAIL: a dead copy's folder stayed: $dead"; fail=1; }
            [[ -d "$firstHeld" ]] || { echo "FAIL: a running copy's folder was removed"; fail=1; }
            kill -TERM "$copy"
            ended 143 "the third copy"
        fi
        copy=$first held=$firstHeld
        kill -TERM "$copy"
        ended 143 "the second copy"
    fi
fi

# Standard error a pipe whose reader has gone (SIGPIPE at the first
# message), and no room for any file (SIGXFSZ at the drag's file): the
# write fails and the program goes on, until SIGTERM ends it as always.
# said TEXT: waits till the copy's probe prints TEXT; false if the copy ends
# first or it takes longer than 10 s.
said() {
    for _ in $(seq 200); do
        grep -q "$1" "$work/out" 2>/dev/null && return 0
        kill -0 "$copy" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
# lived WHAT: waits for the probe's drag; the copy must then still run.
lived() {
    local what=$1
    said dragging
    if ! kill -0 "$copy" 2>/dev/null; then
        wait "$copy"
        echo "FAIL: $what: ended by itself, status $?"; cat "$work/out" "$work/err"; fail=1
        return
    fi
    kill -TERM "$copy"
    held=
    ended 143 "$what"
}
exec {gone}> >(true)
wait $!
: >"$work/out"
env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*.debug=true' LD_PRELOAD="$probe" "$program" \
    >"$work/out" 2>&"$gone" &
copy=$!
pids+=("$copy")
exec {gone}>&-
lived "standard error a pipe no one reads"
# The output goes through cat, which has no limit of its own.
: >"$work/out"
bash -c 'ulimit -f 0 && exec env "$@"' limited QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" "$program" \
    > >(cat >"$work/out") 2> >(cat >"$work/err") &
copy=$!
pids+=("$copy")
lived "a file size limit of 0"

# The display server goes away while the copy holds its folder, in its drag.
# in_drag WHAT: waits till the probe says the drag runs.
in_drag() {
    said "in the drag" && return 0
    echo "FAIL: $1: the drag never ran"; cat "$work/out" "$work/err"
    fail=1
    return 1
}
missing() {
    if [[ -n "${CI:-}" ]]; then
        echo "FAIL: $1 is missing (tools/debian-packages.txt lists it)"; fail=1
    else
        echo "SKIP: $1 is missing"
    fi
}
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" 2>/dev/null &
    server=$!
    pids+=("$server")
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
    if start "$halfway" QT_QPA_PLATFORM=xcb DISPLAY=":$(cat "$work/display")" \
        && in_drag "the X server went away"; then
        kill -KILL "$server"
        wait "$server" 2>/dev/null
        ended 1 "the X server went away"
    fi
else
    missing Xvfb
fi
# Weston runs on that X server, so the copy has a seat to drag with.
if command -v weston >/dev/null && command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" 2>/dev/null &
    server=$!
    pids+=("$server")
    for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
    DISPLAY=":$(cat "$work/display")" weston --backend=x11-backend.so --socket=tekmira-test --idle-time=0 \
        >/dev/null 2>&1 &
    compositor=$!
    pids+=("$compositor")
    for _ in $(seq 200); do [[ -S "$runtime/tekmira-test" ]] && break; sleep 0.05; done
    if [[ ! -S "$runtime/tekmira-test" ]]; then
        echo "SKIP: weston's X11 backend did not start"
    elif start "$halfway" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=tekmira-test \
        && in_drag "the Wayland compositor went away"; then
        kill -KILL "$compositor"
        wait "$compositor" 2>/dev/null
        # Qt's Wayland plugin ends the program with a status of its own.
        ended any "the Wayland compositor went away"
    fi
    kill -KILL "$server"
else
    missing weston
fi

[[ $fail -eq 0 ]] && echo "PASS"
exit $fail
