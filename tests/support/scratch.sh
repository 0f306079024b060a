# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# Sourced by the shell tests that start display servers and copies of the
# program: a scratch folder ($work) and the processes started ($pids), both
# gone when the test ends, however it ends; and no core files.
# shellcheck shell=bash
work=$(mktemp -d)
pids=()
# shellcheck disable=SC2317,SC2329 # run by the trap
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
ulimit -c 0

# need TOOL...: each on PATH. Under CI a missing one fails the test (the
# package list names it); elsewhere the test is skipped.
need() {
    local tool
    for tool; do
        if ! command -v "$tool" >/dev/null; then
            if [[ -n "${CI:-}" ]]; then
                echo "FAIL: $tool is missing (tools/debian-packages.txt lists it)"; exit 1
            fi
            echo "SKIP: $tool is missing"; exit 0
        fi
    done
}

# start_xvfb: an X server of the test's own, its number in $work/display.
start_xvfb() {
    Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$work/display" 2>/dev/null &
    pids+=($!)
}
