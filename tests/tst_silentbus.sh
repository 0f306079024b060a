#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2012-2026 Tekmira Ekibi
# SPDX-License-Identifier: MIT
# The built program on an X server, with a bus that never answers for the
# accessibility bridge: a socket that takes the connection and says
# nothing, a dbus-daemon that was stopped, as the session bus (named, or
# found in XDG_RUNTIME_DIR) or as AT_SPI_BUS_ADDRESS. The window appears all
# the same, one line says accessibility is off, and the programs it starts
# get the variables as they were. With a bus that answers, or none there,
# nothing is said.
#   tst_silentbus.sh PROGRAM WINDOW_PROBE
set -uo pipefail
program=$1
probe=$2
# shellcheck source=tests/support/scratch.sh
source "$(dirname "${BASH_SOURCE[0]}")/support/scratch.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0:strict_string_checks=0
fail=0
line='Oturum veri yolu (D-Bus) yanıt vermiyor: erişilebilirlik (ekran okuyucu) bu çalışmada kapalı. / The session bus (D-Bus) does not answer: accessibility (screen readers) is off for this run.'

need Xvfb dbus-daemon
start_xvfb
for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.05; done
display=:$(cat "$work/display")

mkdir -m 700 "$work/runtime" "$work/silentruntime"
# Takes every connection and never says a word, at each path it is given.
python3 -c '
import select, socket, sys
servers = []
for path in sys.argv[1:]:
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(8)
    servers.append(server)
print(flush=True)
held = []
while True:
    for server in select.select(servers, [], [])[0]:
        held.append(server.accept()[0])
' "$work/silent" "$work/silentruntime/bus" >"$work/listening" &
pids+=($!)
# A bus that answers, and one that is stopped once it listens (it prints
# its address then).
dbus-daemon --session --address="unix:path=$work/live" --nofork --nopidfile --print-address=3 \
    3>"$work/live.address" 2>/dev/null &
pids+=($!)
dbus-daemon --session --address="unix:path=$work/stopped" --nofork --nopidfile --print-address=3 \
    3>"$work/stopped.address" 2>/dev/null &
stopped=$!
pids+=("$stopped")
for _ in $(seq 400); do
    [[ -s "$work/listening" && -s "$work/live.address" && -s "$work/stopped.address" ]] && break
    sleep 0.05
done
kill -STOP "$stopped"

# shown SAYS ENV...: the window must appear (the probe reports it and ends
# the program) with the line said when SAYS is 1, and not when 0; the
# programs started later get the bus variables as they were.
shown() {
    local says=$1 status expected
    shift
    env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" \
        QT_QPA_PLATFORM=xcb DISPLAY="$display" TEKMIRA_PROBE_ENV=DBUS_SESSION_BUS_ADDRESS,AT_SPI_BUS_ADDRESS "$@" \
        timeout 25 env LD_PRELOAD="$probe" "$program" >"$work/out" 2>"$work/err"
    status=$?
    if [[ $status -ne 0 ]] || ! grep -qx 'title=Tekmira' "$work/out"; then
        echo "FAIL: with $*: no window (status $status):"; cat "$work/out" "$work/err"; fail=1
        return
    fi
    if [[ $(grep -cxF "$line" "$work/err") -ne $says ]]; then
        echo "FAIL: with $*: the line said $(grep -cxF "$line" "$work/err") times, expected $says:"
        cat "$work/err"; fail=1
    fi
    for name in DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS; do
        expected="(unset)"
        for pair in "$@"; do
            [[ $pair == "$name="* ]] && expected=${pair#*=}
        done
        if ! grep -qxF "env $name=$expected" "$work/out"; then
            echo "FAIL: with $*: $name not as it was:"; grep "^env " "$work/out"; fail=1
        fi
    done
}
shown 1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/silent"
shown 1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/stopped"
shown 1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/none;unix:path=$work/silent"
shown 1 XDG_RUNTIME_DIR="$work/silentruntime"
shown 1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/live" AT_SPI_BUS_ADDRESS="unix:path=$work/silent"
shown 0 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/live"
shown 0 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/none"
shown 0 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/live" AT_SPI_BUS_ADDRESS="unix:path=$work/live"

[[ $fail -eq 0 ]] && echo "PASS"
exit $fail
